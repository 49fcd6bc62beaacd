// Forms: a table of fields (where each is shown and edited, its editor, range, case, help line and
// where its value lives in the record) that drives both the display of a record and its editing,
// and the one form loop every form runs (next and previous field with wrap-around, the changed
// flag, the save question on Esc, F10). Owns no record layout: records are byte buffers whose
// fields the table names by offset. Must not read or write a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/money.h"
#include "tui/dialogs.h"
#include "tui/fields_rules.h"
#include "tui/screen.h"

namespace shiplog::tui {

// How a field is edited.
enum class FieldKind {
  Text,    // text field of Width characters (the first Width bytes of the stored text)
  Masked,  // masked field under Mask
  Money,   // money field of Width positions and Decimals decimals, Minimum to Maximum
  YesNo,   // a text field of width 1 holding "Y" or "N" over a flag
};

// Where a field's value lives in the record, and in what form.
enum class StoreKind {
  Text,   // Size bytes of text
  Int16,  // a little-endian int16: a whole number (edited as money without decimals) or a flag
  Money,  // an int64 money value
  Bit,    // the bits Mask of an int16: "Y" when any of them is set
};

struct FieldStore {
  StoreKind Kind = StoreKind::Text;
  size_t Offset = 0;
  size_t Size = 0;    // bytes of a text
  int16_t Mask = 0;   // bits of a Bit field
};

constexpr FieldStore TextAt(size_t offset, size_t size) { return {StoreKind::Text, offset, size, 0}; }
constexpr FieldStore Int16At(size_t offset) { return {StoreKind::Int16, offset, 2, 0}; }
constexpr FieldStore MoneyAt(size_t offset) { return {StoreKind::Money, offset, 8, 0}; }
constexpr FieldStore BitAt(size_t offset, int16_t mask) { return {StoreKind::Bit, offset, 2, mask}; }

// One field of a form.
struct FormField {
  // Editing: the editor runs at (Row, Column), Width characters or positions wide.
  int Row = 0;
  int Column = 0;
  int Width = 0;
  FieldKind Kind = FieldKind::Text;
  FieldStore Store;
  int ExitFlags = kFlagsForm;  // the keys that end the field
  int CaseWord = kCaseUpper;   // text case word, or the masked field's type word
  std::string_view Mask;       // masked fields
  int Decimals = 0;            // money fields
  Money Minimum = 0;
  Money Maximum = 0;
  // The money editor checks the range on Enter only; with this set a value outside it is refused
  // whatever key leaves the field: the beep, the value before the edit put back, and the field
  // edited again, so that no arrow or function key can carry it into the record.
  bool RangeOnEveryExit = false;
  // What the help row says when the range refuses a value; empty: "Enter a number from MIN to
  // MAX." from the range itself.
  std::string_view RangeText;
  // Display: the value is written at (Row, ShowColumn); numbers through Picture (a print mask,
  // "####"), texts as stored (Size bytes), yes/no as "Y" or "N". ShowSpecial, when set, gives
  // the text to write instead.
  int ShowColumn = 0;
  std::string_view Picture;
  std::string (*ShowSpecial)(const void* record) = nullptr;
  // The help line while the field is edited.
  std::string_view HelpName;
  std::string_view HelpText;
};

// The colours and the help line of a form.
struct FormStyle {
  int EditFg = 0, EditBg = 7;    // while a field is edited
  int FinalFg = 7, FinalBg = 0;  // once it is left
  uint8_t ShowAttr = 7;          // values written by ShowFormValues
  int HelpRow = 25;              // 0: no help line (a small window over another screen)
  uint8_t HelpNameAttr = 12;     // the name, padded to 80 columns
  int HelpTextColumn = 14;
  uint8_t HelpTextAttr = 7;
};

// The value of a field of `record` as the display shows it (a text as stored, "Y"/"N", a number
// through the field's picture, or ShowSpecial's text).
std::string FieldDisplayText(const FormField& field, const void* record);

// Writes every field's value of `record` at its display place in style.ShowAttr.
void ShowFormValues(Screen& screen, std::span<const FormField> fields, const void* record,
                    const FormStyle& style);

// What one field edit may change for this one call (the field's rules decide it at run time).
struct EditOverrides {
  int Width = 0;              // another width (a text field's short or long form); 0 keeps it
  std::string_view Mask;      // another mask; empty keeps it
  int CaseWord = -1;          // another case or type word; -1 keeps it
  int ExitFlags = 0;          // other exit flags; 0 keeps them
  bool RefuseYes = false;     // a yes/no field refuses "Y" with the beep, whatever key left it
};

// A form over one record: the field table, the record it edits, the field under the cursor and
// whether any edit changed a value.
class Form {
 public:
  Form(Screen& screen, ScreenConfig& editorConfig, Dialogs& dialogs,
       std::span<const FormField> fields, void* record, FormStyle style = {});

  // Runs the field's editor on the record's value and returns the exit code. A yes/no field is
  // edited again until the answer is Y or N (Up leaves at once without a change). Sets Changed
  // when the stored value differs afterwards.
  int16_t EditField(int index, const EditOverrides& overrides = {});
  int16_t EditCurrent(const EditOverrides& overrides = {}) { return EditField(Current, overrides); }

  // The help line of field `index` on the style's help row; nothing without a help row.
  void ShowHelp(int index);
  // Why a value was refused, on the help row in place of the help line until the next field's
  // help line is shown. Nothing without a help row (a range refused on every exit then borrows
  // row 25 until the field is left).
  void ShowRefusal(std::string_view text);
  // Writes one field's, or every field's, value at its display place.
  void ShowValue(int index);
  void ShowValues();

  // The next or previous field, wrapping around at either end.
  void Next() { Current = Current + 1 >= Count() ? 0 : Current + 1; }
  void Previous() { Current = Current <= 0 ? Count() - 1 : Current - 1; }

  int Count() const { return static_cast<int>(fields_.size()); }
  const FormField& Field(int index) const { return fields_[static_cast<size_t>(index)]; }
  std::span<const FormField> Fields() const { return fields_; }
  void* Record() const { return record_; }
  Screen& Scr() { return screen_; }
  Dialogs& Dlg() { return dialogs_; }
  const FormStyle& Style() const { return style_; }

  int Current = 0;
  bool Changed = false;

 private:
  int16_t EditYesNo(const FormField& field, const EditOverrides& overrides);

  Screen& screen_;
  ScreenConfig& editorConfig_;
  Dialogs& dialogs_;
  std::span<const FormField> fields_;
  void* record_;
  FormStyle style_;
};

// The question a form asks when it is left with Esc after a change.
inline constexpr std::string_view kSaveBeforeExitQuestion =
    "You have made a change! Save before exiting";
// The message a form shows after a save it confirms.
inline constexpr std::string_view kInformationSaved = "- INFORMATION HAS BEEN SAVED -";

// What a form's handler tells the loop.
enum class FormStep { Stay, Done };

// The parts of one form: its field rules and what its keys do.
struct FormHandlers {
  // Edits the current field with its rules and returns the exit code that is to act (the rules
  // may move Current first). Unset: the table's editor alone.
  std::function<int16_t(Form&)> EditCurrent;
  // Runs after every field, whatever its exit (a summary drawn from the values, say).
  std::function<void(Form&)> AfterField;
  // F10. Unset: F10 does nothing.
  std::function<FormStep(Form&)> Save;
  // Esc, after the save question when the form asks it. Unset: the form is done.
  std::function<FormStep(Form&)> Leave;
  // Any other exit code (F1, F9 ...). Unset: nothing.
  std::function<FormStep(Form&, int16_t exitCode)> OtherExit;
  // Esc with Changed set asks kSaveBeforeExitQuestion; yes runs Save before Leave.
  bool AskSaveOnEsc = false;
};

// The form loop: the help line of the current field, its edit, then its exit code: Up the
// previous field, Down and Enter the next one (both wrapping), Esc Leave, F10 Save, the rest
// OtherExit; until a handler says Done.
void RunForm(Form& form, const FormHandlers& handlers);

}  // namespace shiplog::tui
