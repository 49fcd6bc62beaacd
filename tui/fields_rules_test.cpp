// Editing rules of the field editors, fed key by key, and the date and state code checks.
#include "tui/fields_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace shiplog::tui {
namespace {

// Keys written as text: plain characters are their ASCII codes; {Name} is an extended key
// (negated scan code) and {Bs} Backspace, {Cr} Enter, {Esc} Esc, {Del127} ASCII 127.
std::vector<int> Keys(std::string_view script) {
  // The negative numbers must match the negated scan constants the machines test for; a wrong one
  // would send a script down another branch.
  static const std::map<std::string, int> kNamed = {
      {"Bs", 8},          {"Cr", 13},         {"Esc", 27},       {"Del127", 127},
      {"Home", -71},      {"Up", -72},        {"PgUp", -73},     {"Left", -75},
      {"Right", -77},     {"End", -79},       {"Down", -80},     {"PgDn", -81},
      {"Ins", -82},       {"Del", -83},       {"AltR", -19},     {"AltD", -32},
      {"AltC", -46},      {"AltB", -48},      {"AltL", -38},     {"F1", -59},
      {"F2", -60},        {"F7", -65},        {"F8", -66},       {"F9", -67},
      {"F10", -68},       {"AltX", -45},      {"Tab", 9}};
  std::vector<int> out;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{') {
      size_t end = script.find('}', i);
      // at() throws for a name not in the table, so a misspelt key stops the test instead of being
      // skipped.
      out.push_back(kNamed.at(std::string(script.substr(i + 1, end - i - 1))));
      // Leaves i on the closing brace, and the loop's own step moves past it.
      i = end;
    } else {
      // Without the cast a byte above 127 could turn negative and be taken for an extended key.
      out.push_back(static_cast<unsigned char>(script[i]));
    }
  }
  return out;
}

// Outcomes has one entry for each key given to the machine, the exit key included. Keys of the
// script after an exit are not fed and leave no entry.
struct Fed {
  std::vector<KeyOutcome> Outcomes;
  bool Exited = false;
};

// Drives a machine in passes of Settle, then Key. The requires tests pick the calls by what the
// machine has: the money machine has no Settle, and its Key takes no Caps Lock argument, so caps
// has no effect on it.
template <typename Machine>
Fed FeedMachine(Machine& m, std::string_view script, bool caps = false) {
  Fed fed;
  for (int key : Keys(script)) {
    if constexpr (requires { m.Settle(); }) m.Settle();
    KeyOutcome o;
    if constexpr (requires { m.Key(key, caps); }) {
      o = m.Key(key, caps);
    } else {
      o = m.Key(key);
    }
    fed.Outcomes.push_back(o);
    // Stopping here keeps the machine as the exit key left it, so a test can read ExitCode and
    // Value as a caller would.
    if (o == KeyOutcome::Exit) {
      fed.Exited = true;
      break;
    }
  }
  if constexpr (requires { m.Settle(); }) {
    // Brings the cursor to where the next key would find it: "abc" in a field of 3 leaves Position
    // 4 after the last key, and the tables expect 3. After an exit there is no next pass.
    if (!fed.Exited) m.Settle();
  }
  return fed;
}

int Beeps(const Fed& fed) {
  int n = 0;
  // Each comparison counts as 1 or 0, so the sum is the number of refused keys.
  for (KeyOutcome o : fed.Outcomes) n += o == KeyOutcome::Beep;
  return n;
}

// ---- date and state checks ----

TEST(FieldChecksTest, DateCheck) {
  // The years 1900, 1901, 2099 and 2100 pin both ends of the range. "07- 4-2020" passes because
  // blanks in the day are ignored, while "1 -05-2020" fails although "1 " sorts between "01" and
  // "12". The blank date and the empty text both read as year 0.
  struct Case {
    const char* date;
    int valid;
  } cases[] = {
      {"02-29-2024", 1}, {"02-29-2023", 0}, {"02-28-2023", 1}, {"02-29-2000", 1},
      {"13-01-2020", 0}, {"00-10-2020", 0}, {"12-31-2099", 1}, {"01-01-2100", 0},
      {"06-15-1900", 0}, {"01-01-1901", 1}, {"04-31-2020", 0}, {"04-30-2020", 1},
      {"01-32-2020", 0}, {"01-00-2020", 0}, {"  -  -    ", 0}, {"1 -05-2020", 0},
      {"07- 4-2020", 1}, {"11-30-1999", 1}, {"09-31-1999", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DateCheck(c.date), c.valid) << c.date;
}

TEST(FieldChecksTest, MaskCharacterClasses) {
  // Letters of both cases are literals, which is why a mask needs '&' to ask for a letter.
  for (char c : std::string_view("()-/\\[]{}:<>.=+;,? AXzq")) {
    EXPECT_EQ(ClassifyMaskChar(c), MaskPosition::Literal) << c;
  }
  for (char c : std::string_view("0123456789")) EXPECT_EQ(ClassifyMaskChar(c), MaskPosition::Digit);
  EXPECT_EQ(ClassifyMaskChar('&'), MaskPosition::Letter);
  // These characters are in none of the machine's lists; the free class is what remains after
  // digits, '&', letters and the literal signs.
  for (char c : std::string_view("$#!*@_~|")) EXPECT_EQ(ClassifyMaskChar(c), MaskPosition::Free) << c;
}

// ---- text field ----

struct TextCase {
  const char* name;
  int length;
  const char* start;
  int caseWord;
  const char* keys;
  const char* value;
  // Counted from 1, and read after the closing Settle of FeedMachine, so a cursor past the end
  // shows as the field's length.
  int position;
};

TEST(TextFieldRulesTest, EditingTable) {
  // Two rows show the difference AtEnd makes. "abcdef" in a field of 3 keeps "abc", because d, e
  // and f find the cursor past the end. In "abcd{Left}Z" the d is lost the same way, then Left
  // goes from 3 to 2 and clears AtEnd, so Z replaces the b.
  const TextCase cases[] = {
      {"overwrite types over", 5, "abcde", 0, "XY", "XYcde", 3},
      {"overwrite ignores keys at the end", 3, "", 0, "abcdef", "abc", 3},
      {"overwrite again after moving", 3, "", 0, "abcd{Left}Z", "aZc", 3},
      {"insert at position 1", 5, "abcde", 0, "{Ins}X", "Xabcd", 2},
      {"insert in the middle", 5, "abcde", 0, "{Right}{Right}{Ins}X", "abXcd", 4},
      {"insert at the last position replaces", 5, "abcde", 0, "{End}{Left}{Ins}XY", "abcXY", 5},
      {"upper case word", 6, "", 1, "ab1-Cd", "AB1-CD", 6},
      {"lower case word", 4, "", 2, "AbCd", "abcd", 4},
      {"backspace removes before cursor", 5, "abcde", 0, "{Right}{Right}{Bs}", "acde ", 2},
      {"backspace at position 1 does nothing", 5, "abcde", 0, "{Bs}", "abcde", 1},
      {"ascii 127 acts as backspace", 5, "abcde", 0, "{End}{Left}{Del127}", "abde ", 3},
      {"delete under cursor", 5, "abcde", 0, "{Right}{Del}", "acde ", 2},
      {"home and end", 6, "ab", 0, "{End}x{Home}y", "ybx   ", 2},
      {"end after last non-blank", 6, "a c", 0, "{End}", "a c   ", 4},
      {"centre AB in 5 rounds 1.5 to 2", 5, "AB", 0, "{AltC}", "  AB ", 5},
      {"centre ABC in 6 rounds 1.5 to 2", 6, "ABC", 0, "{AltC}", "  ABC ", 6},
      {"centre A in 4 rounds 1.5 to 2", 4, "  A", 0, "{AltC}", "  A ", 4},
      {"centre A in 6 rounds 2.5 to 2", 6, "A", 0, "{AltC}", "  A   ", 4},
      {"left-justify", 6, "  ab  ", 0, "{AltL}", "ab    ", 3},
      {"right-justify", 6, " ab   ", 0, "{AltR}", "    ab", 6},
      {"right-justify leaves the cursor at the end", 6, " ab   ", 0, "{AltR}z", "    ab", 6},
      {"clear", 4, "abcd", 0, "{End}{AltD}", "    ", 1},
      {"restore start", 4, "abcd", 0, "xy{Del}{AltB}", "abcd", 1},
      {"NUL becomes blank, long value cut", 4, "", 0, "", "a bc", 1},
      {"enter without flag does nothing", 3, "abc", 0, "{Cr}{Esc}{Up}{F1}", "abc", 1},
  };
  for (const TextCase& c : cases) {
    std::string_view start = c.start;
    // A plain C string would end at the NUL, so this row gets its start with an explicit length of
    // 7. The row is found by the beginning of its name; renaming it would leave the start empty
    // and fail the test.
    if (std::string_view(c.name).starts_with("NUL")) start = std::string_view("a\0bcdef", 7);
    // No exit flag is set, so no key can end the edit and each script runs to its end.
    TextFieldMachine m(0, c.length, start, c.caseWord);
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_FALSE(fed.Exited) << c.name;
    EXPECT_EQ(m.Value, c.value) << c.name;
    EXPECT_EQ(m.Position, c.position) << c.name;
  }
}

// Whether a character was lost: what a scan longer than the field, or a scan into a field
// that already holds text, leaves; an editing key clears it.
TEST(TextFieldRulesTest, OverflowSaysACharacterWasLost) {
  // The field holds 8 characters. In "12{End}3456789" End puts the cursor on 3, and seven more
  // characters make nine, one too many. "{Ins}9" over "1234" loses nothing, because a blank is
  // what gets pushed off the end.
  const struct {
    const char* name;
    const char* start;
    const char* keys;
    bool overflowed;
  } cases[] = {
      {"fills the field exactly", "", "12345678", false},
      {"one past the end", "", "123456789", true},
      {"typed after text to past the end", "", "12{End}3456789", true},
      {"over earlier text, within the field", "12345678", "9", false},
      {"insert pushes a character off", "12345678", "{Ins}9", true},
      {"insert into room", "1234", "{Ins}9", false},
      {"insert at the last position replaces it", "12345678", "{End}{Ins}9", true},
      {"put right with Backspace", "", "123456789{Bs}", false},
      {"put right with Home and typed over", "", "123456789{Home}7", false},
      {"an exit keeps it", "", "123456789{Cr}", true},
  };
  for (const auto& c : cases) {
    // Only Enter may exit, which the last row needs: the flag must still be set when the edit is
    // over.
    TextFieldMachine m(kFlagsEnterOnly, 8, c.start, kCaseUpper);
    FeedMachine(m, c.keys);
    EXPECT_EQ(m.Overflowed, c.overflowed) << c.name;
  }
}

TEST(TextFieldRulesTest, CapsLockHeldUpperCasesWhateverTheWord) {
  // The lower case word is the hard case: the letters are lowered first, and the held Caps Lock
  // then raises them again.
  TextFieldMachine m(0, 3, "", kCaseLower);
  FeedMachine(m, "ab", /*caps=*/true);
  EXPECT_EQ(m.Value, "AB ");
}

TEST(TextFieldRulesTest, ExitCodesFollowFlags) {
  struct Case {
    // Rows with several keys show that a key without its flag is passed over: under kFlagsForm F2
    // does nothing, and the Enter after it ends the edit with code 5. The function keys follow n +
    // 7, from 8 for F1 to 17 for F10.
    int flags;
    const char* keys;
    int exitCode;
  } cases[] = {
      {kFlagsForm, "{Up}", 1},       {kFlagsForm, "{Down}", 3},   {kFlagsForm, "{Cr}", 5},
      {kFlagsForm, "{Esc}", 7},      {kFlagsForm, "{F10}", 17},   {kFlagsForm, "{F2}{Cr}", 5},
      {kFlagsFormF2, "{F2}", 9},     {kFlagsFormF9, "{F9}", 16},  {kFlagsFormF8F9, "{F8}", 15},
      {kFlagsForm, "{PgUp}{PgDn}{Cr}", 5}, {kExitPgUp, "{PgUp}", 2}, {kExitPgDn, "{PgDn}", 4},
      {kFlagsEnterOnly, "{Esc}{Up}{F10}{Cr}", 5}, {ExitFlagF(1), "{F1}", 8},
  };
  for (const auto& c : cases) {
    TextFieldMachine m(c.flags, 4, "", 0);
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_TRUE(fed.Exited) << c.keys;
    EXPECT_EQ(m.ExitCode, c.exitCode) << c.keys;
  }
}

TEST(TextFieldRulesTest, RefusedKeysBeep) {
  TextFieldMachine m(0, 4, "ab", 0);
  // One key from each branch that beeps: Tab is a control code the field does not use, Alt+X an
  // extended key it does not know.
  Fed fed = FeedMachine(m, "{Tab}{AltX}");
  EXPECT_EQ(Beeps(fed), 2);
  EXPECT_EQ(m.Value, "ab  ");
}

// ---- masked field ----

struct MaskCase {
  const char* name;
  const char* mask;
  const char* start;
  int type;
  const char* keys;
  const char* value;
  // As in TextCase, counted from 1 after the closing Settle; literals count as positions too, so
  // an empty phone field starts on 2.
  int position;
  int beeps;
};

TEST(MaskedFieldRulesTest, EditingTable) {
  // In the row that shifts following editables, four Rights go from 2 to 3, 4, 7 and 8, over the
  // parenthesis and the blank. Backspace steps to 7 and deletes there, so the later digits each
  // move back one editable position and the dash stays where it is.
  const MaskCase cases[] = {
      {"phone starts on position 2", "(999) 999-9999", "", 0, "", "(   )    -    ", 2, 0},
      {"phone takes ten digits", "(999) 999-9999", "", 0, "8005551234", "(800) 555-1234", 14, 0},
      {"phone ignores an eleventh digit", "(999) 999-9999", "", 0, "80055512349",
       "(800) 555-1234", 14, 0},
      {"backspace after - lands before -", "(999) 999-9999", "", 0, "800555{Bs}",
       "(800) 55 -    ", 9, 0},
      {"backspace shifts following editables", "(999) 999-9999", "(800) 555-1234", 0,
       "{Right}{Right}{Right}{Right}{Bs}", "(800) 551-234 ", 7, 0},
      {"delete under cursor", "(999) 999-9999", "(800) 555-1234", 0, "{Del}",
       "(005) 551-234 ", 2, 0},
      {"digit 1 accepts 0 1 blank and #, refuses the separators", "1111111", "", 0, "01 #-/.",
       "01 #   ", 5, 3},
      {"digit 1 refuses 2 and letters", "11", "", 0, "2aZ", "  ", 1, 3},
      {"letter position", "&&&", "", 0, "a1 Z", "a Z", 3, 1},
      {"free position takes any printable", "$$$", "", 0, "a#~", "a#~", 3, 0},
      {"type 1 upper-cases", "$$$ $$$", "", 1, "k1a2b3", "K1A 2B3", 7, 0},
      {"home and end", "(999) 999-9999", "", 0, "{End}9{Home}1", "(1  )    -   9", 3, 0},
      {"left and right skip literals", "99-99", "", 0, "{Right}{Right}{Left}5", " 5-  ", 4, 0},
      {"alt-d restores the start", "99-99", "12-34", 0, "56{AltD}", "12-34", 1, 0},
      {"function key without flag beeps", "99", "", 0, "{F1}", "  ", 1, 1},
      {"enter without flag beeps", "99", "", 0, "{Cr}{Esc}", "  ", 1, 2},
      {"up without flag does nothing", "99", "", 0, "{Up}", "  ", 1, 0},
      {"literal characters overwrite the value", "99-99", "1234567", 0, "", "12-45", 1, 0},
  };
  for (const MaskCase& c : cases) {
    MaskedFieldMachine m(0, c.start, c.mask, c.type);
    // Checked before any key is fed, since a mask without an editable position has no place for
    // the cursor.
    ASSERT_FALSE(m.AllLiteral()) << c.name;
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_FALSE(fed.Exited) << c.name;
    EXPECT_EQ(m.Value, c.value) << c.name;
    EXPECT_EQ(m.Position, c.position) << c.name;
    EXPECT_EQ(Beeps(fed), c.beeps) << c.name;
  }
}

TEST(MaskedFieldRulesTest, AllLiteralMask) {
  MaskedFieldMachine m(kFlagsForm, "xy", "--", 0);
  EXPECT_TRUE(m.AllLiteral());
  // An empty mask counts as all literal too, because there is no editable position to find.
  MaskedFieldMachine empty(kFlagsForm, "xy", "", 0);
  EXPECT_TRUE(empty.AllLiteral());
}

TEST(MaskedFieldRulesTest, DateValidationOnEnterOnly) {
  struct Case {
    // The digits alone are enough, since Settle skips the dashes. "13012020" gets as far as the
    // check because the mask limits each digit by itself: 1 and then 3 both fit "19".
    const char* start;
    const char* keys;
    bool exited;
    int exitCode;
  } cases[] = {
      {"", "02292024{Cr}", true, 5},
      {"", "02292023{Cr}", false, 0},
      {"", "13012020{Cr}", false, 0},
      {"", "01012100{Cr}", false, 0},
      {"", "{Cr}", true, 5},                      // the empty date passes
      {"02-30-2021", "{Up}", true, 1},            // other exits are not validated
      {"02-30-2021", "{Down}", true, 3},
      {"02-30-2021", "{Esc}", true, 7},
  };
  for (const auto& c : cases) {
    // kFlagsForm includes Up, Down and Esc, so the rows that leave without a check really end the
    // edit.
    MaskedFieldMachine m(kFlagsForm, c.start, kMaskDate, kTypeDate);
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_EQ(fed.Exited, c.exited) << c.keys;
    EXPECT_EQ(m.ExitCode, c.exitCode) << c.keys;
    if (!c.exited) {
      // A refused Enter beeps, leaves the exit code at 0 and puts the cursor back on the first
      // position.
      EXPECT_EQ(fed.Outcomes.back(), KeyOutcome::Beep) << c.keys;
      EXPECT_EQ(m.Position, 1) << c.keys;
    }
  }
}

TEST(MaskedFieldRulesTest, DateMaskRefusesOutOfRangeDigits) {
  // Month up to 19, day up to 39, year up to 2999.
  MaskedFieldMachine m(0, "", kMaskDate, kTypeDate);
  // The first 2 is above the mask's 1, the 4 above its 3 and the second 3 above its 2; these are
  // the three beeps. A refused digit does not move the cursor, so the digit after it lands in the
  // same place.
  Fed fed = FeedMachine(m, "21143931999");
  EXPECT_EQ(m.Value, "11-39-1999");
  EXPECT_EQ(Beeps(fed), 3);
}

TEST(MaskedFieldRulesTest, TypedSeparatorsStepOverTheMasksOwn) {
  // After two digits the cursor has already skipped the dash, so a typed "-" changes nothing.
  // After one digit the group is filled: "1/" gives "01". In "800-555-1234" the first dash beeps,
  // because the mask has a parenthesis and a blank there, and the second one matches the mask.
  const MaskCase cases[] = {
      {"date with dashes", "19-39-2999", "", 3, "01-11-2025", "01-11-2025", 10, 0},
      {"date with slashes", "19-39-2999", "", 3, "01/11/2025", "01-11-2025", 10, 0},
      {"date with points", "19-39-2999", "", 3, "01.11.2025", "01-11-2025", 10, 0},
      {"digits alone as before", "19-39-2999", "", 3, "01112025", "01-11-2025", 10, 0},
      {"a short group is finished with zeros", "19-39-2999", "", 3, "1/2/2025", "01-02-2025",
       10, 0},
      {"over a date shown", "19-39-2999", "12-20-2026", 3, "1/2/", "01-02-2026", 7, 0},
      {"refused before anything is typed", "19-39-2999", "", 3, "-", "  -  -    ", 1, 1},
      {"refused after the last group", "19-39-2999", "", 3, "01-11-2025-", "01-11-2025", 10, 1},
      {"refused in a group no separator ends", "19-39-2999", "", 3, "01-11-20/", "01-11-20  ",
       9, 1},
      {"phone: the dash after the exchange", "(999) 999-9999", "", 0, "800555-1234",
       "(800) 555-1234", 14, 0},
      {"phone: no dash where the mask has a blank", "(999) 999-9999", "", 0, "800-555-1234",
       "(800) 555-1234", 14, 1},
      {"zip: a dash is refused", "99999", "", 0, "606-01", "60601", 5, 1},
      {"a free position still takes a dash", "$$$ $$$", "", 1, "a-b", "A-B    ", 5, 0},
  };
  for (const MaskCase& c : cases) {
    // Without the Enter flag the date rows test only the typing; DateCheck is not reached.
    MaskedFieldMachine m(0, c.start, c.mask, c.type);
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_FALSE(fed.Exited) << c.name;
    EXPECT_EQ(m.Value, c.value) << c.name;
    EXPECT_EQ(m.Position, c.position) << c.name;
    EXPECT_EQ(Beeps(fed), c.beeps) << c.name;
  }
}

TEST(MaskedFieldRulesTest, ARefusedDateSaysWhy) {
  // One machine takes all four scripts, so each feed begins with the value, cursor and reason the
  // one before it left.
  MaskedFieldMachine m(kFlagsForm, "", kMaskDate, kTypeDate);
  FeedMachine(m, "13-01-2025{Cr}");
  EXPECT_EQ(m.Refusal, "Not a date: the month must be from 01 to 12. Type it as MM-DD-YYYY.");
  FeedMachine(m, "{Home}");
  EXPECT_EQ(m.Refusal, "");  // the next key takes the reason away
  // Typed straight over the refused date. The cursor is on position 1, and each separator finds
  // its group complete.
  FeedMachine(m, "02-29-2023{Cr}");
  EXPECT_EQ(m.Refusal,
            "Not a date: month 02 of 2023 has days 01 to 28. Type it as MM-DD-YYYY.");
  // The reason from the previous Enter is gone after the first key here, and the accepted Enter
  // does not set a new one.
  FeedMachine(m, "{Home}02-29-2024{Cr}");
  EXPECT_EQ(m.Refusal, "");
  EXPECT_EQ(m.ExitCode, kExitCodeEnter);
}

TEST(FieldChecksTest, DateRefusalNamesThePartAndRefusesWhatDateCheckRefuses) {
  // The rows of blanks and short years show which part is named when several are wrong: the year
  // comes before the month, and the month before the day. In "01-01-20  " the last four characters
  // read as year 20.
  const struct {
    const char* date;
    const char* part;  // what the reason names; empty for a date
  } cases[] = {
      {"02-29-2024", ""},      {"12-31-2099", ""},          {"02-29-2023", "02 of 2023 has days 01 to 28"},
      {"04-31-2020", "to 30"}, {"01-32-2020", "to 31"},     {"01-00-2020", "to 31"},
      {"13-01-2020", "month"}, {"00-10-2020", "month"},     {"1 -05-2020", "month"},
      {"01-01-2100", "year"},  {"06-15-1900", "year"},      {"  -  -    ", "year"},
      {"01--1-1-20", "year"},  {"01-01-20  ", "year"},
  };
  for (const auto& c : cases) {
    const std::string why = DateRefusal(c.date);
    // The promise callers depend on: there is a reason exactly when DateCheck refuses the text.
    EXPECT_EQ(why.empty(), DateCheck(c.date) == 1) << c.date;
    // An empty part is found at position 0 of any text, so the rows with valid dates pass this
    // line.
    EXPECT_NE(why.find(c.part), std::string::npos) << c.date << ": " << why;
    EXPECT_LE(why.size(), 80u) << c.date;
  }
}

// ---- money field ----

struct MoneyCase {
  const char* name;
  int width;
  int decimals;
  // In ten-thousandths, whatever decimals the field shows: the row starting at 123456 means
  // 12.3456.
  Money start;
  const char* keys;
  // Compared with Value(), so it is money as well and not the field's scaled integer.
  Money value;
  int beeps;
};

// The limits passed to the two tables below. Their machines have no exit flags, so Enter could not
// reach the range check and these limits do not affect a result.
constexpr Money kBig = MoneyFromDollars(1000000);

TEST(MoneyFieldRulesTest, EditingTable) {
  // "12.34{Bs}{Del}{Left}{Del127}7" goes 12.34, 12.30, 12.00, 1.00, 0.00; the point is still
  // there, so 7 is seven tenths and the result is 70 cents. In "5.{Bs}{Bs}5" the second Backspace
  // finds nothing before the point and takes it back, so the last 5 enters from the right as 5
  // cents.
  const MoneyCase cases[] = {
      {"digits enter from the right", 7, 2, 0, "1234", MoneyFromCents(1234), 0},
      {"full field refuses digits", 4, 0, 0, "12345", MoneyFromDollars(1234), 1},
      {"point shifts into the integer part", 7, 2, 0, "12.", MoneyFromDollars(12), 0},
      {"point refused when it would overflow", 7, 2, 0, "12345.", MoneyFromCents(12345), 0},
      {"point on a negative value needs a spare position", 7, 2, 0, "123-.",
       -MoneyFromCents(123), 0},
      {"point on a shorter negative value", 7, 2, 0, "12-.", -MoneyFromDollars(12), 0},
      {"minus and back", 5, 2, 0, "12--", MoneyFromCents(12), 0},
      {"minus needs room for the sign", 3, 0, 0, "12-", MoneyFromDollars(12), 0},
      {"minus on zero", 5, 2, 0, "-", 0, 0},
      {"negative digits grow negative", 6, 0, 0, "1-23", MoneyFromDollars(-123), 0},
      {"backspace on -12 then -1", 6, 0, MoneyFromDollars(-12), "{Bs}", MoneyFromDollars(-1), 0},
      {"backspace on -1 gives 0", 6, 0, MoneyFromDollars(-1), "{Bs}", 0, 0},
      {"del, left, 127 drop a digit", 7, 0, MoneyFromDollars(12345), "{Del}{Left}{Del127}",
       MoneyFromDollars(12), 0},
      {"one digit position replaces", 1, 0, 0, "47", MoneyFromDollars(7), 0},
      {"alt-d clears", 7, 2, MoneyFromCents(555), "{AltD}", 0, 0},
      {"alt-r restores", 7, 2, MoneyFromCents(555), "{AltD}99{AltR}", MoneyFromCents(555), 0},
      {"value rounded to the decimals", 7, 2, 123456, "", MoneyFromCents(1235), 0},
      {"value rounded half up", 7, 0, -MoneyFromCents(250), "", MoneyFromDollars(-2), 0},
      {"value cut to the digit positions", 4, 0, MoneyFromDollars(98765), "",
       MoneyFromDollars(8765), 0},
      {"letters beep", 5, 0, 0, "a{Tab}{Ins}", 0, 3},
      // After a point the digits fill the decimal places.
      {"digits alone enter from the right", 7, 2, 0, "25000", MoneyFromCents(25000), 0},
      {"trailing point", 7, 2, 0, "250.", MoneyFromCents(25000), 0},
      {"decimals after the point", 7, 2, 0, "250.00", MoneyFromCents(25000), 0},
      {"one decimal is tenths", 7, 2, 0, "100.5", MoneyFromCents(10050), 0},
      {"a decimal beyond the places beeps", 7, 2, 0, "12.345", MoneyFromCents(1234), 1},
      {"point on zero starts the decimals", 7, 2, 0, ".5", MoneyFromCents(50), 0},
      {"point that does not fit leaves digits entering from the right", 7, 2, 0, "12345.6",
       MoneyFromCents(123456), 0},
      {"second point beeps and shifts nothing", 7, 2, 0, "12.3.4", MoneyFromCents(1234), 1},
      {"backspace with no decimal drops an integer digit, the point stays", 7, 2, 0, "250.{Bs}5",
       MoneyFromCents(2550), 0},
      {"backspace keys take back decimals, then integer digits", 7, 2, 0,
       "12.34{Bs}{Del}{Left}{Del127}7", MoneyFromCents(70), 0},
      {"backspace on a bare point takes it back", 7, 2, 0, "5.{Bs}{Bs}5", MoneyFromCents(5), 0},
      {"backspace after the point keeps the sign", 7, 2, 0, "12-.34{Bs}{Bs}{Bs}",
       -MoneyFromCents(100), 0},
      {"minus typed first, decimals fill toward negative", 7, 2, 0, "12-.5",
       -MoneyFromCents(1250), 0},
      {"minus right after the point", 7, 2, 0, "12.-5", -MoneyFromCents(1250), 0},
      {"minus between decimals and back", 7, 2, 0, "12.-5-6", MoneyFromCents(1256), 0},
      {"minus after the point needs room for the sign", 7, 2, 0, "1234.-", MoneyFromCents(123400),
       0},
      {"f7 ends the decimals", 7, 2, 0, "12.{F7}250", MoneyFromCents(250), 0},
      {"alt-d ends the decimals", 7, 2, 0, "12.{AltD}250", MoneyFromCents(250), 0},
      {"alt-r ends the decimals", 7, 2, MoneyFromCents(555), "{End}1.{AltR}{End}2",
       MoneyFromCents(5552), 0},
      {"no decimals: the point changes nothing, digits after it beep", 3, 0, 0, "12.5",
       MoneyFromDollars(12), 1},
      {"no decimals: backspace takes the point back with the digit", 3, 0, 0, "12.{Bs}3",
       MoneyFromDollars(13), 0},
      {"no decimals: second point beeps", 2, 0, 0, "1..", MoneyFromDollars(1), 1},
  };
  for (const MoneyCase& c : cases) {
    // The maximum comes before the minimum in this constructor; both are Money, so the compiler
    // would not notice them swapped.
    MoneyFieldMachine m(0, c.width, c.decimals, kBig, -kBig, c.start);
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_FALSE(fed.Exited) << c.name;
    EXPECT_EQ(m.Value(), c.value) << c.name;
    EXPECT_EQ(Beeps(fed), c.beeps) << c.name;
  }
}

TEST(MoneyFieldRulesTest, TheFirstTypedKeyReplacesTheValueShown) {
  // In the minus row the 12 is cleared first, and a zero has no sign to toggle, so the result is
  // 0. Backspace both keeps the value and does its own work: 12 becomes 1, and the 5 makes it 15.
  // After Alt+R the 9 is again there to be replaced, so 7 gives 7 and not 97.
  const MoneyCase cases[] = {
      {"a rate typed over the one shown", 7, 2, MoneyFromCents(15), "15.00", MoneyFromDollars(15), 0},
      {"a weight typed over the one shown", 3, 0, MoneyFromDollars(9), "11", MoneyFromDollars(11), 0},
      {"a point starts a new value", 7, 2, MoneyFromDollars(250), ".5", MoneyFromCents(50), 0},
      {"a minus starts a new value", 5, 0, MoneyFromDollars(12), "-", 0, 0},
      {"only the first key replaces", 5, 0, MoneyFromDollars(12), "34", MoneyFromDollars(34), 0},
      {"backspace keeps the value for editing", 5, 0, MoneyFromDollars(12), "{Bs}5",
       MoneyFromDollars(15), 0},
      {"end keeps it", 5, 0, MoneyFromDollars(9), "{End}1", MoneyFromDollars(91), 0},
      {"home keeps it", 5, 0, MoneyFromDollars(9), "{Home}1", MoneyFromDollars(91), 0},
      {"right keeps it", 5, 0, MoneyFromDollars(9), "{Right}1", MoneyFromDollars(91), 0},
      {"left drops a digit and keeps the rest", 5, 0, MoneyFromDollars(123), "{Left}4",
       MoneyFromDollars(124), 0},
      {"f7 clears as before", 5, 0, MoneyFromDollars(9), "{F7}12", MoneyFromDollars(12), 0},
      {"alt-r brings the value back to be replaced", 5, 0, MoneyFromDollars(9), "{End}1{AltR}7",
       MoneyFromDollars(7), 0},
  };
  for (const MoneyCase& c : cases) {
    MoneyFieldMachine m(0, c.width, c.decimals, kBig, -kBig, c.start);
    Fed fed = FeedMachine(m, c.keys);
    EXPECT_FALSE(fed.Exited) << c.name;
    // Expected in money again, so a key that went to the wrong decimal place would show here.
    EXPECT_EQ(m.Value(), c.value) << c.name;
    EXPECT_EQ(Beeps(fed), c.beeps) << c.name;
  }
}

TEST(MoneyFieldRulesTest, AValueOutsideTheRangeSaysTheRange) {
  // The 6 shown is replaced by the first digit, so the field holds 26 when Enter is refused, one
  // above the maximum.
  MoneyFieldMachine height(kFlagsForm, 3, 0, MoneyFromDollars(25), 0, MoneyFromDollars(6));
  FeedMachine(height, "26{Cr}");
  EXPECT_EQ(height.Refusal, "Enter a number from 0 to 25.");
  // Any next key clears the reason, even though the value is not checked again until Enter.
  FeedMachine(height, "{Bs}");
  EXPECT_EQ(height.Refusal, "");
  MoneyFieldMachine amount(kFlagsForm, 7, 2, MoneyFromCents(999999), MoneyFromCents(100), 0);
  // Enter straight away, with 0 below the minimum of 1.00. The limits are written with the field's
  // two decimals.
  FeedMachine(amount, "{Cr}");
  EXPECT_EQ(amount.Refusal, "Enter a number from 1.00 to 9999.99.");
  MoneyFieldMachine weight(kFlagsForm, 3, 0, MoneyFromDollars(99), MoneyFromDollars(1), 0);
  // Set after construction, as a caller would; a text here takes the place of the range sentence.
  weight.RangeText = "The weight limit";
  FeedMachine(weight, "150{Cr}");
  EXPECT_EQ(weight.Refusal, "The weight limit");
}

TEST(MoneyFieldRulesTest, PictureAndText) {
  MoneyFieldMachine a(0, 2, 0, kBig, -kBig, MoneyFromDollars(5));
  EXPECT_EQ(a.Picture, "##");
  EXPECT_EQ(a.NumberText(), "5");
  // Width 7 gives 6 digit positions: four before the point and two after it. The value is below
  // one dollar, so the sign and the zero before the point both have to be added to the text.
  MoneyFieldMachine b(0, 7, 2, kBig, -kBig, -MoneyFromCents(5));
  EXPECT_EQ(b.Picture, "####.##");
  EXPECT_EQ(b.NumberText(), "-0.05");
}

TEST(MoneyFieldRulesTest, RangeCheckedOnEnterOnly) {
  const Money lo = MoneyFromDollars(2), hi = MoneyFromDollars(89);
  {
    // Two positions hold 90, so the digits fit and only the range check can refuse the value.
    MoneyFieldMachine m(kFlagsForm, 2, 0, hi, lo, 0);
    Fed fed = FeedMachine(m, "90{Cr}");
    EXPECT_FALSE(fed.Exited);
    EXPECT_EQ(fed.Outcomes.back(), KeyOutcome::Beep);
    EXPECT_EQ(m.ExitCode, 0);
    EXPECT_EQ(m.Value(), MoneyFromDollars(90));
    // Up still leaves with the value out of range.
    fed = FeedMachine(m, "{Up}");
    EXPECT_TRUE(fed.Exited);
    EXPECT_EQ(m.ExitCode, 1);
  }
  {
    MoneyFieldMachine m(kFlagsForm, 2, 0, hi, lo, 0);
    // Backspace takes 9 down to 0, so the 8 stands alone and lies between 2 and 89.
    Fed fed = FeedMachine(m, "9{Bs}8{Cr}");
    EXPECT_TRUE(fed.Exited);
    EXPECT_EQ(m.ExitCode, 5);
    EXPECT_EQ(m.Value(), MoneyFromDollars(8));
  }
}

TEST(MoneyFieldRulesTest, F7ClearsEvenWithItsExitFlag) {
  // These flags set the bits of all ten function keys, F7's 2^12 among them, so only the order of
  // the tests in Key keeps F7 from ending the edit.
  MoneyFieldMachine m(0xFFFF, 7, 2, kBig, -kBig, MoneyFromCents(999));
  Fed fed = FeedMachine(m, "{F7}");
  EXPECT_FALSE(fed.Exited);
  EXPECT_EQ(m.Value(), 0);
  // F8 has no meaning of its own in the field, so it follows its flag and returns 8 + 7.
  fed = FeedMachine(m, "{F8}");
  EXPECT_TRUE(fed.Exited);
  EXPECT_EQ(m.ExitCode, 15);
}

}  // namespace
}  // namespace shiplog::tui
