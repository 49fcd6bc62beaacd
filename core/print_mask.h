// Print masks: numbers laid out by a picture such as "####.##" or "PAGE ##". Owns only the
// formatting of values into masks; it knows nothing of printers or screens.
// Rule: a run of "#" (with at most one "." followed by more "#"), or a "." followed by "#", is a
// numeric field; every other mask character prints as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"

namespace shiplog {

// Formats the value scaled / 10^scaleDecimals (scaleDecimals 0 to 18) into `mask`:
// - the value is rounded to the field's decimals, a half going away from zero (the PRINT USING
//   rule; money carries two decimals, so a tie only arises from a computed amount);
// - it is right-aligned in the field, blanks on the left; a minus sign takes a digit position;
// - a zero whole part prints as "0" when the field has room for it (".50" otherwise);
// - a value too wide for the field prints in full, preceded by "%", and the field grows;
// - characters outside the field print as they stand; a mask without "#" is printed as it is.
std::string PrintUsing(std::string_view mask, int64_t scaled, int scaleDecimals);

// Whole numbers: PrintUsing("####", 12) is "  12".
inline std::string PrintUsingInt(std::string_view mask, int64_t value) {
  return PrintUsing(mask, value, 0);
}

// Money amounts: PrintUsingMoney("####.##", 123400) is "  12.34".
inline std::string PrintUsingMoney(std::string_view mask, Money value) {
  return PrintUsing(mask, value, kMoneyDecimals);
}

// One value of a mask with several fields: scaled / 10^ScaleDecimals, as PrintUsing takes it.
struct MaskValue {
  int64_t Scaled = 0;
  int ScaleDecimals = 0;
};
constexpr MaskValue MaskInt(int64_t value) { return {value, 0}; }
constexpr MaskValue MaskMoney(Money value) { return {value, kMoneyDecimals}; }

// Fills the fields of `mask` left to right, one value each, every field by the rules of
// PrintUsing (a value too wide for its field prints in full after "%" and pushes the rest of
// the line to the right): PrintUsingValues("##### ######.##", {MaskInt(3), MaskMoney(75000)})
// is "    3      7.50". As with PRINT USING, the text ends before the first field left without a
// value; values beyond the last field are not printed. With one value and one field it is
// PrintUsing.
std::string PrintUsingValues(std::string_view mask, std::span<const MaskValue> values);
inline std::string PrintUsingValues(std::string_view mask, std::initializer_list<MaskValue> values) {
  return PrintUsingValues(mask, std::span<const MaskValue>(values.begin(), values.size()));
}

// A mask read once into its fields, for a line printed over and over (a report's detail line):
// Append lays out the values exactly as AppendPrintUsingValues does with the same mask, without
// looking for the fields again. The mask text is copied; the parsed form is never changed, so
// one PrintMask may serve any number of lines.
class PrintMask {
 public:
  // One numeric field of the mask: where it is and what it holds.
  struct Field {
    size_t Begin = std::string_view::npos;  // npos: no field
    size_t End = 0;                         // one past the last field character
    size_t WholePositions = 0;              // the "#" before the point
    int Decimals = 0;                       // the "#" after it
    bool Point = false;
  };

  // The bytes Write may touch past what it writes.
  static constexpr size_t kSlack = 32;

  explicit PrintMask(std::string_view mask);

  // AppendPrintUsingValues(out, mask, values).
  void Append(std::string& out, std::span<const MaskValue> values) const;
  void Append(std::string& out, std::initializer_list<MaskValue> values) const {
    Append(out, std::span<const MaskValue>(values.begin(), values.size()));
  }

  // The same text written at `to`, which must have Room() bytes; returns the end of the text.
  // Bytes between that end and to + Room() may be overwritten with bytes of no meaning.
  char* Write(char* to, std::span<const MaskValue> values) const;
  char* Write(char* to, std::initializer_list<MaskValue> values) const {
    return Write(to, std::span<const MaskValue>(values.begin(), values.size()));
  }
  // The most characters the mask can print (every field grown to its widest) and kSlack.
  size_t Room() const { return bound_ + kSlack; }

  std::string_view Text() const { return std::string_view(text_).substr(0, text_.size() - kSlack); }
  const std::vector<Field>& Fields() const { return fields_; }

 private:
  std::string text_;  // the mask and kSlack blanks
  std::vector<Field> fields_;
  size_t bound_ = 0;  // the most characters the mask can print: its text, every field grown
};

// PrintUsingValues appended to `out`, for a line composed piece by piece without a string for
// each piece.
void AppendPrintUsingValues(std::string& out, std::string_view mask, std::span<const MaskValue> values);
inline void AppendPrintUsingValues(std::string& out, std::string_view mask,
                                   std::initializer_list<MaskValue> values) {
  AppendPrintUsingValues(out, mask, std::span<const MaskValue>(values.begin(), values.size()));
}

// AppendPrintUsingValues for a line of totals, which must print whole however busy the day:
// a value too wide for its field prints without the "%" and takes the blanks that stand before
// it (in `out` as composed so far, or in the mask), leaving one of them; only what those blanks
// cannot hold pushes the rest of the line to the right. Values that fit their fields print
// exactly as AppendPrintUsingValues prints them.
void AppendPrintUsingTotals(std::string& out, std::string_view mask, std::span<const MaskValue> values);
inline void AppendPrintUsingTotals(std::string& out, std::string_view mask,
                                   std::initializer_list<MaskValue> values) {
  AppendPrintUsingTotals(out, mask, std::span<const MaskValue>(values.begin(), values.size()));
}
// The same as a new string: `lead` and then the mask's fields.
inline std::string PrintUsingTotals(std::string_view lead, std::string_view mask,
                                    std::initializer_list<MaskValue> values) {
  std::string out(lead);
  AppendPrintUsingTotals(out, mask, values);
  return out;
}

}  // namespace shiplog
