// The notice for a command whose setup option is switched off.
#include "setup/option_notice.h"

namespace shiplog::setup {

void ShowOptionOffNotice(tui::Dialogs& dialogs) {
  // Line 1 is the warning box's own title.
  tui::WarningBox(dialogs, {
      "You have turned off this option.",
      "",
      "Please check",
      "ADDITIONAL SHIPPING CHARGES AND DEFAULT INFORMTION",
      "to change this option's status.",
  });
}

}  // namespace shiplog::setup
