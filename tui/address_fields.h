// The State and Zip fields of an address form (the entry form, the customer form): the two-letter
// state code with its long form on F2, and the ZIP mask that follows the state. One rule for
// every form, the differences the forms need as options. Edits through tui::Form only; owns no
// record layout and reads no file.
#pragma once

#include <cstdint>

#include "tui/form.h"

namespace shiplog::tui {

// How a form's State field differs from the plain rule.
struct StateFieldOptions {
  // Exit keys of the two-letter form (F2 and the form's own keys); 0: the field's exit flags.
  // The long form always takes the field's.
  int ShortExitFlags = 0;
  // Up leaves the two-letter form only with a code the state check passes, as Enter does; off,
  // Up leaves with whatever was typed (back to the field above to mend the address first).
  bool CheckOnUp = true;
  // A two-letter code leaves the rest of the field blank, as typed input is, instead of the
  // bytes that stood there (zero bytes of a record never filled).
  bool BlankRest = false;
};

// Edits the State field `index` (a text field of the whole state width). When the third
// character of the value is neither blank nor zero it is the long form of the whole width (a
// Canadian province, another country). Otherwise the two-letter form: F2 turns it into the long
// form; any other exit but Esc (and Up without CheckOnUp) needs a code StateCodeCheck passes,
// else the beep and the field is edited again. Returns the exit code that is to act.
int16_t EditStateField(Form& form, int index, const StateFieldOptions& options);

// Edits the Zip field `index` (a masked field under the US ZIP mask): a Canadian address takes
// the postal code mask "$$$ $$$" in upper case instead. Returns the exit code.
int16_t EditZipField(Form& form, int index, bool canadian);

}  // namespace shiplog::tui
