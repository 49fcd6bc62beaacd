// The State and Zip field rules of the address forms.
#include "tui/address_fields.h"

#include <cstring>
#include <string>

#include "core/text.h"
#include "tui/fields_rules.h"

namespace shiplog::tui {

// Both functions edit the form's record in place through Form::EditField: the state rule loops
// between a two-character edit and the full-width one until an exit may stand, while the zip rule
// only swaps the mask.
int16_t EditStateField(Form& form, int index, const StateFieldOptions& options) {
  const FormField& field = form.Field(index);
  char* state = static_cast<char*>(form.Record()) + field.Store.Offset;
  const size_t size = field.Store.Size;
  bool longForm = size > 2 && state[2] != ' ' && state[2] != '\0';
  for (;;) {
    if (longForm) return form.EditField(index);
    EditOverrides shortForm;
    shortForm.Width = 2;
    shortForm.ExitFlags = options.ShortExitFlags;
    const int16_t exitCode = form.EditField(index, shortForm);
    if (exitCode == ExitCodeF(2)) {
      // Stays set for the rest of the call, so the long form's exit returns without a code check.
      longForm = true;
      continue;
    }
    // Comes before the check, so a refused code or an Esc blanks the rest as well.
    if (options.BlankRest && size > 2) std::memset(state + 2, ' ', size - 2);
    const bool checked = exitCode != kExitCodeEsc && (options.CheckOnUp || exitCode != kExitCodeUp);
    if (checked && StateCodeCheck(Trim(std::string(state, size < 2 ? size : 2))) == 0) {
      PlaySound(form.Scr(), kBeepSound);
      continue;
    }
    return exitCode;
  }
}

int16_t EditZipField(Form& form, int index, bool canadian) {
  EditOverrides mask;
  if (canadian) {
    mask.Mask = kMaskPostalCode;
    mask.CaseWord = kCaseUpper;
  }
  return form.EditField(index, mask);
}

}  // namespace shiplog::tui
