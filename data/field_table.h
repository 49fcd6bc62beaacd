// Field descriptor tables: every record layout of the program listed field by field (name as
// the layout names it, offset, width, kind, and the rule of the values it may hold), so that
// tools can dump and load records without knowing each struct. Owns only the descriptor and rule
// types and their checks; the tables themselves live beside their layouts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace shiplog::data {

static_assert(std::endian::native == std::endian::little,
              "record layouts are little-endian on disk and are read by plain copies");

enum class FieldKind : uint8_t {
  Text,       // fixed width, blank-padded; an untouched field holds zero bytes
  Int16,      // signed 16-bit
  Int32,      // signed 32-bit
  Money,      // signed 64-bit ten-thousandths of a dollar
  Flag,       // 16-bit yes/no: 1 or 0 when stored, non-zero read as yes
  DayNumber,  // 32-bit Julian Day Number, 0 = no date
  Reserved,   // bytes not interpreted, copied unchanged
};

// What a text field may hold.
enum class TextRule : uint8_t {
  Any,         // no rule: bytes no form edits
  Characters,  // what the text editors let be typed: no control bytes (0 to 31, 127)
  Required,    // the same, and not all blanks (a key the forms refuse blank)
};

// The values a field may hold: the rules of the form that edits it, or of the program step
// that fills it, written once for the forms and for the tools that store records no form has
// seen (shiplog-files load). Whole numbers and flags count in units, money in ten-thousandths.
struct FieldRule {
  bool Ranged = false;  // numbers: Minimum to Maximum
  int64_t Minimum = 0;
  int64_t Maximum = 0;
  // Within the range, only the values this lets in (the zones); null: the whole range.
  bool (*Allowed)(int64_t value) = nullptr;
  // 0, the blank record's value, stands for "not filled in yet" (a zone not looked up) and is
  // kept although the form's range starts above it.
  bool ZeroUnset = false;
  // The values allowed in words, for messages ("1 to 70, or 99 for a letter").
  const char* Shown = nullptr;
  TextRule Text = TextRule::Any;
  // Texts: a further check of the text (blanks around it included), described by Shown.
  bool (*TextCheck)(std::string_view text) = nullptr;
};

constexpr FieldRule RangeRule(int64_t minimum, int64_t maximum, const char* shown,
                              bool (*allowed)(int64_t) = nullptr, bool zeroUnset = false) {
  return {true, minimum, maximum, allowed, zeroUnset, shown, TextRule::Any};
}
inline constexpr FieldRule kFlagRule = RangeRule(0, 1, "0 or 1");
inline constexpr FieldRule kCharactersRule = {.Text = TextRule::Characters};
inline constexpr FieldRule kRequiredRule = {.Text = TextRule::Required};

// True when a number, flag or money value keeps the rule.
constexpr bool ValueAllowed(const FieldRule& rule, int64_t value) {
  if (!rule.Ranged || (rule.ZeroUnset && value == 0)) return true;
  if (value < rule.Minimum || value > rule.Maximum) return false;
  return rule.Allowed == nullptr || rule.Allowed(value);
}

// True when `text` (as a form would store it, before its padding) keeps the rule. When it does
// not, `at` is the first control byte, or `size` for a Required text of blanks alone (or empty).
constexpr bool TextAllowed(TextRule rule, const char* text, size_t size, size_t& at) {
  at = size;
  if (rule == TextRule::Any) return true;
  bool blank = true;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      at = i;
      return false;
    }
    blank = blank && c == ' ';
  }
  return !(rule == TextRule::Required && blank);
}

struct FieldDescriptor {
  const char* Name;
  uint16_t Offset;
  uint16_t Width;
  FieldKind Kind;
  FieldRule Rule = {};
};

// True when the fields follow each other without gap or overlap and fill exactly `size` bytes,
// and each numeric kind has its width.
constexpr bool FieldsCoverRecord(std::span<const FieldDescriptor> fields, size_t size) {
  size_t next = 0;
  for (const FieldDescriptor& f : fields) {
    if (f.Offset != next || f.Width == 0) return false;
    switch (f.Kind) {
      case FieldKind::Int16:
      case FieldKind::Flag:
        if (f.Width != 2) return false;
        break;
      case FieldKind::Int32:
      case FieldKind::DayNumber:
        if (f.Width != 4) return false;
        break;
      case FieldKind::Money:
        if (f.Width != 8) return false;
        break;
      default:
        break;
    }
    next += f.Width;
  }
  return next == size;
}

// One layout: its name and its fields. The records of the indexed files have theirs as constants
// beside their tables (kShipmentRecordLayout ...), for tools that know the file they read.
struct RecordLayout {
  const char* Name;
  uint16_t Size;
  std::span<const FieldDescriptor> Fields;
};

// Every layout of the program (records, charts and settings), for tools that pick one by name.
std::span<const RecordLayout> AllRecordLayouts();

// The layout of that name ("ShipmentRecord" ...), or nullptr.
const RecordLayout* FindRecordLayout(const char* name);

}  // namespace shiplog::data
