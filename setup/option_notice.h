// The notice shown when a command needs a setup option that is switched off ("Record History",
// "Record Bills"). Only the message: the options themselves belong to the charges and defaults
// form, and this module neither reads nor changes them.
#pragma once

#include "tui/dialogs.h"

namespace shiplog::setup {

// Warning box (beep, "- WARNING -" title) with the lines "You have turned off this option.",
// "", "Please check", "ADDITIONAL SHIPPING CHARGES AND DEFAULT INFORMTION", "to change this
// option's status."; waits for a key and restores the screen.
void ShowOptionOffNotice(tui::Dialogs& dialogs);

}  // namespace shiplog::setup
