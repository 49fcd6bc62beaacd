// The notice for a command whose setup option is switched off.
#include "setup/option_notice.h"

namespace shiplog::setup {

void ShowOptionOffNotice(tui::Dialogs& dialogs) {
  dialogs.ClearMessageLines();
  // Line 1 is the warning box's own title.
  dialogs.MessageLines[2] = "You have turned off this option.";
  dialogs.MessageLines[3] = "";
  dialogs.MessageLines[4] = "Please check";
  dialogs.MessageLines[5] = "ADDITIONAL SHIPPING CHARGES AND DEFAULT INFORMTION";
  dialogs.MessageLines[6] = "to change this option's status.";
  tui::WarningBox(dialogs, 6);
}

}  // namespace shiplog::setup
