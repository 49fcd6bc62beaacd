// The field table's display and editing, and the form loop.
#include "tui/form.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/print_mask.h"
#include "core/text.h"
#include "tui/fields.h"

namespace shiplog::tui {
namespace {

// Offset counts bytes from the record's start and is not checked here, so the field table must
// describe the very record it is used with.
const uint8_t* Bytes(const void* record, const FieldStore& store) {
  return static_cast<const uint8_t*>(record) + store.Offset;
}
uint8_t* Bytes(void* record, const FieldStore& store) {
  return static_cast<uint8_t*>(record) + store.Offset;
}

// Records are packed: every number is copied out and in, never referenced in place.
int16_t ReadInt16(const void* record, const FieldStore& store) {
  int16_t v = 0;
  // The copy takes the size of the number, not store.Size, so two bytes of the record must follow
  // the offset.
  std::memcpy(&v, Bytes(record, store), sizeof v);
  return v;
}
void WriteInt16(void* record, const FieldStore& store, int16_t v) {
  std::memcpy(Bytes(record, store), &v, sizeof v);
}
Money ReadMoney(const void* record, const FieldStore& store) {
  Money v = 0;
  std::memcpy(&v, Bytes(record, store), sizeof v);
  return v;
}
void WriteMoney(void* record, const FieldStore& store, Money v) {
  std::memcpy(Bytes(record, store), &v, sizeof v);
}

// Stored text has a fixed width and no terminator: Size bytes are taken, trailing blanks included,
// so "ACME    " comes back with all 8 characters.
std::string ReadText(const void* record, const FieldStore& store) {
  return std::string(reinterpret_cast<const char*>(Bytes(record, store)), store.Size);
}

// A flag as the yes/no field shows it: a whole int16, or some bits of one.
int16_t ReadFlag(const void* record, const FieldStore& store) {
  const int16_t v = ReadInt16(record, store);
  // One set bit under the mask is enough: with Mask 4, 0x0103 reads as 0 and 0x0107 as 1. A whole
  // int16 is returned as stored, so callers test for nonzero, not for 1.
  if (store.Kind == StoreKind::Bit) return (v & store.Mask) != 0 ? 1 : 0;
  return v;
}
void WriteFlag(void* record, const FieldStore& store, int16_t flag) {
  if (store.Kind != StoreKind::Bit) {
    WriteInt16(record, store, flag);
    return;
  }
  // The int16 is read first because other flags may share it. With Mask 4, yes turns 0x0103 into
  // 0x0107 and no turns it back, leaving the other bits alone.
  const int16_t v = ReadInt16(record, store);
  WriteInt16(record, store,
             static_cast<int16_t>(flag != 0 ? (v | store.Mask) : (v & ~store.Mask)));
}

// Where a field's editor runs, in the form's colours.
FieldPlace PlaceOf(const FormField& field, const FormStyle& style) {
  // Column is where the editor runs, which can differ from ShowColumn: 12 printed through "####"
  // at column 10 has its digits in columns 12 and 13, so its editor belongs at 12.
  return {.Row = field.Row,
          .Column = field.Column,
          .EditFg = style.EditFg,
          .EditBg = style.EditBg,
          .Fg = style.FinalFg,
          .Bg = style.FinalBg};
}

}  // namespace

std::string FieldDisplayText(const FormField& field, const void* record) {
  if (field.ShowSpecial != nullptr) return field.ShowSpecial(record);
  // This test comes before the switch on the store: a yes/no field kept as an int16 would
  // otherwise be printed as a number through its picture.
  if (field.Kind == FieldKind::YesNo) return ReadFlag(record, field.Store) != 0 ? "Y" : "N";
  switch (field.Store.Kind) {
    case StoreKind::Int16: return PrintUsingInt(field.Picture, ReadInt16(record, field.Store));
    case StoreKind::Money: return PrintUsingMoney(field.Picture, ReadMoney(record, field.Store));
    case StoreKind::Bit: return ReadFlag(record, field.Store) != 0 ? "Y" : "N";
    case StoreKind::Text: break;
  }
  return ReadText(record, field.Store);
}

// Needs no Form, so a record can be shown without being edited. Fields are drawn in table order;
// where two overlap, the later one stays visible.
void ShowFormValues(Screen& screen, std::span<const FormField> fields, const void* record,
                    const FormStyle& style) {
  for (const FormField& field : fields) {
    PrintAt(screen, FieldDisplayText(field, record), field.Row, field.ShowColumn, style.ShowAttr);
  }
}

// Only the style is copied. The screen, configuration, dialogs, field table and record must
// outlive the form, and edits go straight into the caller's record.
Form::Form(Screen& screen, ScreenConfig& editorConfig, Dialogs& dialogs,
           std::span<const FormField> fields, void* record, FormStyle style)
    : screen_(screen),
      editorConfig_(editorConfig),
      dialogs_(dialogs),
      fields_(fields),
      record_(record),
      style_(style) {}

void Form::ShowHelp(int index) {
  if (style_.HelpRow < 1) return;  // a small window's form has no help line
  const FormField& field = Field(index);
  // The padded name goes first because its blanks wipe the previous help line or refusal. The text
  // is then written over those blanks; in the opposite order it would be erased.
  PrintAt(screen_, PadRight(field.HelpName, 80), style_.HelpRow, 1, style_.HelpNameAttr);
  PrintAt(screen_, field.HelpText, style_.HelpRow, style_.HelpTextColumn, style_.HelpTextAttr);
}

void Form::ShowRefusal(std::string_view text) {
  if (style_.HelpRow < 1) return;
  // Cut and then padded to 80 columns, so a long reason stays on its row and a short one leaves
  // nothing of the help line behind.
  PrintAt(screen_, PadRight(text.substr(0, 80), 80), style_.HelpRow, 1, style_.HelpNameAttr);
}

void Form::ShowValue(int index) {
  const FormField& field = Field(index);
  PrintAt(screen_, FieldDisplayText(field, record_), field.Row, field.ShowColumn, style_.ShowAttr);
}

void Form::ShowValues() { ShowFormValues(screen_, fields_, record_, style_); }

int16_t Form::EditYesNo(const FormField& field, const EditOverrides& overrides) {
  const int flags = overrides.ExitFlags != 0 ? overrides.ExitFlags : field.ExitFlags;
  int16_t flag = ReadFlag(record_, field.Store);
  int16_t exitCode = 0;
  for (;;) {
    // The text is rebuilt from the flag on each pass, so after a refused "Y" the editor starts
    // from the flag again and not from what was typed.
    std::string value = flag != 0 ? "Y" : "N";
    TextField(screen_, editorConfig_, PlaceOf(field, style_), flags, 1, kCaseUpper, value,
              exitCode);
    // Tested before the exit code, so that Up cannot carry a refused "Y" out either: y, Up, n,
    // Enter beeps once and stores 0.
    if (overrides.RefuseYes && value == "Y") {
      PlaySound(screen_, kBeepSound);
      continue;
    }
    // Up leaves before the typed text is looked at, so the write below puts back the number that
    // was read.
    if (exitCode == kExitCodeUp) break;
    flag = value == "Y" ? 1 : 0;
    if (value != "Y" && value != "N") continue;
    break;
  }
  WriteFlag(record_, field.Store, flag);
  return exitCode;
}

int16_t Form::EditField(int index, const EditOverrides& overrides) {
  const FormField& field = Field(index);
  const int flags = overrides.ExitFlags != 0 ? overrides.ExitFlags : field.ExitFlags;
  // Here 0 is a usable case word, so a negative number means "keep"; for the width and the exit
  // flags it is 0.
  const int caseWord = overrides.CaseWord >= 0 ? overrides.CaseWord : field.CaseWord;
  // A copy of the raw bytes lets one comparison at the end serve every store kind. It covers
  // store.Size bytes, so number stores need their Size set too.
  const std::vector<uint8_t> before(Bytes(record_, field.Store),
                                    Bytes(record_, field.Store) + field.Store.Size);
  int16_t exitCode = 0;
  switch (field.Kind) {
    case FieldKind::Text: {
      const size_t width = static_cast<size_t>(overrides.Width > 0 ? overrides.Width : field.Width);
      // The editor sees only the leading characters: at width 2, "ACME    " is edited as "AC", and
      // typing XY leaves "XYME    " in the record.
      std::string value = ReadText(record_, field.Store).substr(0, width);
      TextField(screen_, editorConfig_, PlaceOf(field, style_), flags, static_cast<int>(width),
                caseWord, value, exitCode);
      // Only the edited width is written: a short form leaves the rest of the text as it was.
      std::memcpy(Bytes(record_, field.Store), value.data(), std::min(width, field.Store.Size));
      break;
    }
    case FieldKind::Masked: {
      const std::string_view mask = overrides.Mask.empty() ? field.Mask : overrides.Mask;
      std::string value = ReadText(record_, field.Store);
      // A mask shorter than the stored text (a ZIP code where a postal code stood) must leave
      // none of the longer value on screen beside it.
      if (mask.size() < field.Store.Size) {
        PrintAt(screen_, std::string(field.Store.Size, ' '), field.Row, field.Column,
                style_.ShowAttr);
      }
      MaskedField(screen_, editorConfig_, PlaceOf(field, style_), flags, mask, caseWord, value,
                  exitCode);
      // A short mask yields fewer characters than the store holds. Padding gives the copy its full
      // length and blanks the old tail: "10001" over "K1A 0B1" is stored as "10001  ".
      const std::string stored = PadRight(value, field.Store.Size);
      std::memcpy(Bytes(record_, field.Store), stored.data(), field.Store.Size);
      break;
    }
    case FieldKind::Money: {
      const bool whole = field.Store.Kind == StoreKind::Int16;
      // A form without a help row lends row 25 for the refusal until the field is left.
      HelpRowNotice notice(screen_);
      for (;;) {
        // A whole number is scaled up to money so that the one editor and the Minimum and Maximum,
        // which are money values, fit both stores. It is divided by the same scale before it is
        // stored.
        Money value = whole ? static_cast<Money>(ReadInt16(record_, field.Store)) * kMoneyScale
                            : ReadMoney(record_, field.Store);
        MoneyField(screen_, editorConfig_,
                   {.Place = PlaceOf(field, style_),
                    .Flags = flags,
                    .Width = field.Width,
                    .Decimals = field.Decimals,
                    .Minimum = field.Minimum,
                    .Maximum = field.Maximum,
                    .RangeText = field.RangeText},
                   value, exitCode);
        // Both ends of the range are allowed: for 1 to 99, 99 is stored and 0 refused. Without
        // RangeOnEveryExit the value is stored as the editor returned it.
        if (!field.RangeOnEveryExit || (value >= field.Minimum && value <= field.Maximum)) {
          if (whole) {
            WriteInt16(record_, field.Store, static_cast<int16_t>(value / kMoneyScale));
          } else {
            WriteMoney(record_, field.Store, value);
          }
          break;
        }
        // Refused: the record keeps the value before the edit, and the field is edited again
        // from it.
        PlaySound(screen_, kBeepSound);
        const std::string why = field.RangeText.empty()
                                    ? RangeRefusal(field.Minimum, field.Maximum, field.Decimals)
                                    : std::string(field.RangeText);
        if (style_.HelpRow >= 1) {
          ShowRefusal(why);
        } else {
          notice.Show(why);
        }
      }
      // Reached once a value is accepted, whether or not one was refused before; a refusal shown
      // on the form's own help row stays until ShowHelp runs again.
      notice.Clear();
      break;
    }
    case FieldKind::YesNo:
      exitCode = EditYesNo(field, overrides);
      break;
  }
  // Bytes are compared, not keystrokes, so retyping the same value is no change. Changed is only
  // ever set here, not reset, and one changed field marks the whole form.
  if (std::memcmp(before.data(), Bytes(record_, field.Store), field.Store.Size) != 0) {
    Changed = true;
  }
  return exitCode;
}

// The table must hold at least one field, since the current one is looked up before any key is
// read.
void RunForm(Form& form, const FormHandlers& h) {
  for (;;) {
    form.ShowHelp(form.Current);
    const int16_t exitCode = h.EditCurrent ? h.EditCurrent(form) : form.EditCurrent();
    // Runs after the value is stored but before the exit code moves Current, so the handler sees
    // the new value and the field it came from.
    if (h.AfterField) h.AfterField(form);
    FormStep step = FormStep::Stay;
    switch (exitCode) {
      case kExitCodeUp:
        form.Previous();
        break;
      case kExitCodeDown:
      case kExitCodeEnter:
        form.Next();
        break;
      case kExitCodeEsc:
        // The question needs a change and a Save handler. What Save returns is ignored here: Leave
        // alone decides whether the form ends. An answer other than 1 goes on to Leave without
        // saving.
        if (h.AskSaveOnEsc && form.Changed && h.Save &&
            AskYesNo(form.Dlg(), kSaveBeforeExitQuestion) == 1) {
          h.Save(form);
        }
        step = h.Leave ? h.Leave(form) : FormStep::Done;
        break;
      default:
        if (exitCode == ExitCodeF(10)) {
          // The loop does not clear Changed after a save. A handler that returns Stay must do so
          // itself, or a later Esc asks the question again.
          if (h.Save) step = h.Save(form);
        } else if (h.OtherExit) {
          step = h.OtherExit(form, exitCode);
        }
        break;
    }
    if (step == FormStep::Done) return;
  }
}

}  // namespace shiplog::tui
