// The additional charges and defaults form on the headless terminal: the form as drawn, the
// label-type rules both ways, the wrap, the range and yes/no refusals, each option bit, F10
// (through the retry dialog) and Esc with and without the save question, the re-read that drops
// what was not saved, and a fee typed here changing the charge of a package.
#include "setup/shipper_charges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "charges/charge.h"
#include "core/money.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::setup {
namespace {

// Runs EditShipperCharges on a headless terminal from scripted keys and checks the screen, the
// record in memory and the bytes of the stored file. The fixture saves a known ShipperSetup first,
// because the form starts by reading the file. RunToEnd wants the form to leave with its keys used
// up; RunUntilKeysEnd wants the keys to run out while the form waits, so that an open form can be
// examined. Downs(n) counts from field 1, which makes n the index of the field reached. Tests that
// run the form more than once clear the pending keys in between.
std::string Downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<Down>";
  return s;
}

class ShipperChargesTest : public ::testing::Test {
 protected:
  ShipperChargesTest() {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, main);
    EXPECT_EQ(data::LoadChartFiles(charts), 0);
    data::ShipperSetup& s = charts.ShipperSetup;
    // The fees and letter rates all differ, so a field tied to the wrong offset shows a wrong
    // amount instead of passing by chance.
    s.NextPickupRecordNo = 10000123;
    s.CodCharge = MoneyFromCents(250);
    s.CallTagCharge = MoneyFromCents(300);
    s.InsuranceRate = MoneyFromCents(25);
    s.ResidentialCharge = MoneyFromCents(50);
    s.GroundTrackCharge = MoneyFromCents(75);
    s.LetterRate12 = MoneyFromCents(1125);
    s.LetterRate14 = MoneyFromCents(1200);
    s.LetterRate15 = MoneyFromCents(1350);
    s.LetterRate16 = MoneyFromCents(1475);
    s.LetterRate22 = MoneyFromCents(2100);
    s.LetterRate24 = MoneyFromCents(2200);
    s.LetterRate25 = MoneyFromCents(2300);
    s.LetterRate26 = MoneyFromCents(2400);
    s.LetterRate87 = MoneyFromCents(3100);
    s.LetterRate88 = MoneyFromCents(3200);
    s.LetterRate89 = MoneyFromCents(3300);
    s.DefaultRefNo = MoneyFromDollars(1001);
    s.RecordHistory = 1;
    s.RecordBills = 0;
    // Print Return has to be on here, because label type 1 below would otherwise set off the
    // return address warning as soon as the cursor passed through the label type.
    s.OptionFlags = data::kOptionColorMonitor | data::kOptionPrintReturn;
    s.LabelType = 1;
    s.LabelHeight = 12;
    s.LabelStartLine = 3;
    SaveFile();
  }
  ~ShipperChargesTest() override { data::CloseChartFiles(charts); }

  // The in-memory record as the file's record 1.
  void SaveFile() { ASSERT_EQ(data::WriteShipperSetup(charts), 0); }
  std::string FileBytes() {
    std::string bytes;
    EXPECT_TRUE(files.Contents(data::kShipperSetupFileName, bytes));
    return bytes;
  }
  data::ShipperSetup FileRecord() {
    data::ShipperSetup r{};
    const std::string bytes = FileBytes();
    EXPECT_EQ(bytes.size(), sizeof r);
    // EXPECT_EQ does not stop the function, so the copy is bounded by the shorter length; missing
    // bytes leave the zeros of `r`.
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
  }
  void Script(const std::string& keys) {
    std::string error;
    // A failed ASSERT returns from Script only. The test is marked as failed, but the calling
    // helper still goes on to run the form.
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  // Runs the form to its end on `keys`; false when the keys ran out while it still waited.
  bool RunToEnd(const std::string& keys) {
    Script(keys);
    try {
      EditShipperCharges(context);
    } catch (const term::ScriptExhausted&) {
      return false;
    }
    // A form that ended too early leaves keys in the queue, and that counts as a failure just as
    // running out of keys does.
    return term.PendingEvents() == 0;
  }
  // Runs the form on `keys` and stops it where they run out (the form is then still open).
  void RunUntilKeysEnd(const std::string& keys) {
    Script(keys);
    // The exception leaves EditShipperCharges before its closing re-read and window restore. That
    // is why the callers can still find the form on the screen and the unsaved edits in
    // charts.ShipperSetup.
    EXPECT_THROW(EditShipperCharges(context), term::ScriptExhausted);
  }
  // Columns `col` to `col + n - 1` of a row, as code page 437 bytes.
  std::string Cols(int row, int col, int n) {
    // Screen columns count from 1 and the string from 0: Cols(20, 43, 2) takes the bytes at 42 and
    // 43.
    return term::DisplayRowBytes(screen.Display(), row)
        .substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
  std::string Screen() { return term::DisplayText(screen.Display()); }
  // Counts over all sounds the terminal lists, so the tests that loop over cases subtract the
  // count taken before each run.
  int Beeps() {
    int n = 0;
    for (int s : term.SoundsPlayed()) n += s == tui::kBeepSound;
    return n;
  }
  int CursorRow() { return screen.Display().CursorRow; }

  // Members are built in this order and destroyed in reverse, and the later ones are given the
  // earlier ones: the manager before the access, the files before the charts, the terminal before
  // the screen, and the context last.
  sys::TempDir dir;
  std::unique_ptr<recman::RecordManager> manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess access{*manager};
  sys::MemoryFileSystem files;
  data::ChartFiles charts{files};
  term::HeadlessTerminal term;
  tui::Screen screen{term};
  tui::ScreenConfig main{};
  tui::Dialogs dialogs{screen, main};
  int quits = 0;
  reports::RuntimeErrorHandler errors{dialogs, [this] { ++quits; }};
  // The ports and the shipment members below only complete the ReportContext. The charges form
  // itself works with the screen, the dialogs, the main configuration, the charts and the error
  // handler.
  printer::TestPrinterPorts ports;
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord current = data::BlankShipmentRecord();
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
  reports::ReportContext context{screen,  dialogs,     main,    access,       charts,
                                 files,   ports,       errors,  logFileName,  current,
                                 currentIndex, historyMode, [] {}};
};

// A row as the window shows it: nine blanks, the left edge, the interior (columns 11 to 76,
// blank-padded), the right edge, three blanks.
std::string Framed(const std::string& interior) {
  std::string inside = interior;
  // Pads or cuts to 66 characters, so that 9 + 1 + 66 + 1 + 3 gives the 80 columns of a row.
  inside.resize(66, ' ');
  return std::string(9, ' ') + '\xB3' + inside + '\xB3' + std::string(3, ' ');
}

TEST_F(ShipperChargesTest, TheFormShowsItsLabelsAndTheStoredValues) {
  // Values in memory that the file does not hold: the form shows the file's.
  charts.ShipperSetup.CodCharge = MoneyFromDollars(77);
  // With an empty script the form stops at its first wait for a key, drawn in full and with
  // nothing edited.
  RunUntilKeysEnd("");
  // The corners are in columns 10 and 77. Eight line characters fill columns 11 to 18, the
  // 51-character title runs from 19 to 69, and seven more reach column 76.
  const std::string top = std::string(9, ' ') + '\xDA' + std::string(8, '\xC4') +
                          "ADDITIONAL SHIPPING CHARGES AND DEFAULT INFORMATION" +
                          std::string(7, '\xC4') + '\xBF' + std::string(3, ' ');
  EXPECT_EQ(Cols(2, 1, 80), top);
  EXPECT_EQ(Cols(3, 1, 80), Framed(" Pickup Record : 10000123"));
  // A fee is eight wide from column 28 to 35, so 2.50 stands behind four blanks of its own plus
  // the blank after the colon.
  EXPECT_EQ(Cols(4, 1, 80), Framed(" COD Charge    :     2.50"));
  EXPECT_EQ(Cols(5, 1, 80), Framed(" Call Tag      :     3.00"));
  EXPECT_EQ(Cols(6, 1, 80), Framed(" Insurance     :     0.25"));
  EXPECT_EQ(Cols(7, 1, 80), Framed(" Residential   :     0.50"));
  EXPECT_EQ(Cols(8, 1, 80), Framed(" GroundTrac    :     0.75"));
  EXPECT_EQ(Cols(9, 1, 80), Framed(" Blue Label Zone       12        14        15        16"));
  EXPECT_EQ(Cols(10, 1, 80), Framed(" Letter Rate   :    11.25     12.00     13.50     14.75"));
  EXPECT_EQ(Cols(11, 1, 80), Framed(" Red Label Zone        22        24        25        26"));
  EXPECT_EQ(Cols(12, 1, 80), Framed(" Letter Rate   :    21.00     22.00     23.00     24.00"));
  EXPECT_EQ(Cols(13, 1, 80), Framed(" Canada Zone           87        88        89"));
  EXPECT_EQ(Cols(14, 1, 80), Framed(" Letter Rate   :    31.00     32.00     33.00"));
  // The label is printed first with a gap in it, and the 11-wide number then fills columns 28 to
  // 38 without reaching the 0 in column 41.
  EXPECT_EQ(Cols(15, 1, 80), Framed(" Default Ref#  :        1001  0 Defeats Automatic Default"));
  EXPECT_EQ(Cols(16, 1, 80), Framed(" Record History: Y   Record Bills: N"));
  EXPECT_EQ(Cols(17, 1, 80), Framed(" Color Monitor : Y"));
  EXPECT_EQ(Cols(18, 1, 80), Framed(" New Customers : N"));
  EXPECT_EQ(Cols(19, 1, 80), Framed(" Pkg ID on COD : N"));
  EXPECT_EQ(Cols(20, 1, 80), Framed(" Print Return  : Y   Label Type: 1"));
  EXPECT_EQ(Cols(21, 1, 80), Framed(" Shipping Label: 12  height in lines"));
  EXPECT_EQ(Cols(22, 1, 80), Framed(" Start on Line :  3"));
  EXPECT_EQ(Cols(23, 1, 80), Framed(" Pkg ID = Alt #: N"));
  EXPECT_EQ(Cols(24, 1, 80), Framed(" Print Alt Manf: N"));
  const std::string bottom = std::string(9, ' ') + '\xC0' + std::string(12, '\xC4') +
                             "F10 to Save Information - ESC)ape to Quit" +
                             std::string(13, '\xC4') + '\xD9' + std::string(3, ' ');
  EXPECT_EQ(Cols(25, 1, 80), bottom);
  // Frame and title in 12, labels in 6, values in 7, the keys in 14.
  const term::DisplayMemory& d = screen.Display();
  EXPECT_EQ(d.Attr(2, 10), 12);
  EXPECT_EQ(d.Attr(2, 19), 12);
  EXPECT_EQ(d.Attr(3, 12), 6);
  EXPECT_EQ(d.Attr(20, 32), 6);
  // Taken from row 17 because the cursor is in field 1, whose cells may carry the editing colours
  // instead.
  EXPECT_EQ(d.Attr(17, 28), 7);
  EXPECT_EQ(d.Attr(25, 23), 14);
  // The cursor is in field 1.
  EXPECT_EQ(CursorRow(), 3);
}

// The two label-type rules: "Print Return" N allows only label type 0.
TEST_F(ShipperChargesTest, PrintReturnOffAllowsOnlyLabelTypeZero) {
  // Downs(23) reaches Print Return and Downs(24) the label type. Both are on row 20, so a
  // cursorRow of 20 fits either one, while 21 means that the cursor went on to the label height.
  // The <Space> in a script closes the warning box; a case without a warning has no need of it.
  const struct {
    const char* name;
    int16_t options;    // OptionFlags in the file
    int16_t labelType;  // LabelType in the file
    std::string keys;   // stops with the form still open
    int warnings;
    int16_t labelTypeAfter;
    int16_t printReturnAfter;  // the bit
    int cursorRow;
    std::string labelShown;    // row 20, columns 43-44
  } cases[] = {
      {"Print Return set to N with label type 1: warned, type 0, on to the type", data::kOptionPrintReturn,
       1, Downs(23) + "N<Enter><Wait 100><Space>", 1, 0, 0, 20, " 0"},
      {"Print Return set to N with label type 0: no warning", data::kOptionPrintReturn, 0,
       Downs(23) + "N<Enter>", 0, 0, 0, 20, " 0"},
      {"Print Return left at Y with label type 2: no warning", data::kOptionPrintReturn, 2,
       Downs(23) + "<Enter>", 0, 2, data::kOptionPrintReturn, 20, " 2"},
      {"label type 2 while Print Return is N: warned, type 0, the cursor stays", 0, 0,
       Downs(24) + "2<Enter><Wait 100><Space>", 1, 0, 0, 20, " 0"},
      {"label type 2 while Print Return is Y: taken, on to the label height",
       data::kOptionPrintReturn, 0, Downs(24) + "2<Enter>", 0, 2, data::kOptionPrintReturn, 21,
       " 2"},
      {"label type 1 while Print Return is N, left with Up: warned, stays", 0, 0,
       Downs(24) + "1<Up><Wait 100><Space>", 1, 0, 0, 20, " 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    term.ClearPending();
    // The form reads the file before anything else, so a case set up in memory alone would be
    // lost; SaveFile below carries it over.
    charts.ShipperSetup.OptionFlags = c.options;
    charts.ShipperSetup.LabelType = c.labelType;
    SaveFile();
    const int beepsBefore = Beeps();
    RunUntilKeysEnd(c.keys);
    // The warning box beeps; nothing else here does.
    EXPECT_EQ(Beeps() - beepsBefore, c.warnings);
    // No script here presses F10, so the file still holds c.labelType and the result can only be
    // seen in memory.
    EXPECT_EQ(charts.ShipperSetup.LabelType, c.labelTypeAfter);
    EXPECT_EQ(charts.ShipperSetup.OptionFlags & data::kOptionPrintReturn, c.printReturnAfter);
    EXPECT_EQ(CursorRow(), c.cursorRow);
    EXPECT_EQ(Cols(20, 43, 2), c.labelShown);
  }
}

TEST_F(ShipperChargesTest, TheReturnAddressWarningSaysWhy) {
  // No key follows <Enter>, so the script runs out inside the warning box and its text is still on
  // the screen.
  RunUntilKeysEnd(Downs(23) + "N<Enter>");
  const std::string shown = Screen();
  EXPECT_NE(shown.find("- WARNING -"), std::string::npos);
  EXPECT_NE(shown.find("You may elect to NOT"), std::string::npos);
  EXPECT_NE(shown.find("print the return address"), std::string::npos);
  EXPECT_NE(shown.find("only with LABEL TYPE 0."), std::string::npos);
}

TEST_F(ShipperChargesTest, TheRuleSavedWithF10ReachesTheFile) {
  // The first <Space> closes the warning and the second the saved message. Esc then leaves without
  // a question, because the save cleared the changed flag.
  ASSERT_TRUE(RunToEnd(Downs(23) + "N<Enter><Wait 100><Space><F10><Wait 100><Space><Esc>"));
  const data::ShipperSetup r = FileRecord();
  EXPECT_EQ(r.LabelType, 0);
  // The fixture had both Color Monitor and Print Return on: clearing one bit must leave the other
  // in place.
  EXPECT_EQ(r.OptionFlags, data::kOptionColorMonitor);
}

TEST_F(ShipperChargesTest, TheCursorWrapsAtBothEnds) {
  // A number field starts with the cursor on its last column, 28 + 8 - 1 = 35 for the pickup
  // record and the COD fee, while a one-character yes/no field has it on column 28. With 29
  // fields, 29 Downs make one full round.
  const struct {
    const char* name;
    std::string keys;
    int row, column;  // where the cursor is then
  } cases[] = {
      {"Up on field 1 goes to field 29", "<Up>", 24, 28},
      {"Enter on field 29 goes to field 1", "<Up><Enter>", 3, 35},
      {"Down through all 29 fields comes back to field 1", Downs(29), 3, 35},
      {"Down 28 times reaches field 29", Downs(28), 24, 28},
      {"F9 stays on the field", "<Down><F9>", 4, 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    term.ClearPending();
    RunUntilKeysEnd(c.keys);
    EXPECT_EQ(CursorRow(), c.row);
    EXPECT_EQ(screen.Display().CursorCol, c.column);
  }
}

TEST_F(ShipperChargesTest, F10SavesStaysOnTheFieldAndEscThenAsksNothing) {
  // After <F7> the typed digits replace the old amount, and without a point they count as cents,
  // so 375 becomes 3.75. The script stops at the saved message, which is therefore still shown.
  RunUntilKeysEnd("<Down><F7>375<F10>");
  EXPECT_NE(Screen().find("- INFORMATION HAS BEEN SAVED -"), std::string::npos);
  EXPECT_EQ(Money{FileRecord().CodCharge}, MoneyFromCents(375));

  term.ClearPending();
  // The question would wait for Y or N and the keys would run out: the form ends instead.
  ASSERT_TRUE(RunToEnd("<Down><F7>425<F10><Wait 100><Space><Esc>"));
  EXPECT_EQ(Money{FileRecord().CodCharge}, MoneyFromCents(425));
  EXPECT_EQ(Money{charts.ShipperSetup.CodCharge}, MoneyFromCents(425));
}

TEST_F(ShipperChargesTest, F10KeepsTheCursorOnTheField) {
  // Two Downs reach Call Tag on row 5. The <Space> closes the saved message, and the save
  // handler's Stay keeps the form on that field.
  RunUntilKeysEnd("<Down><Down><F10><Wait 100><Space>");
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(ShipperChargesTest, EscWithoutAChangeAsksNothing) {
  const std::string before = FileBytes();
  // Passing through a field leaves its stored bytes equal, so the changed flag stays off. A save
  // question would wait for one more key and make RunToEnd return false.
  ASSERT_TRUE(RunToEnd("<Down><Down><Up><Esc>"));
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(ShipperChargesTest, EscAnsweredNoLeavesFileAndMemoryAsBefore) {
  const std::string before = FileBytes();
  // The constructor saved this record, so memory and file agree at the start. In the script the
  // two Enters lead to index 2, 19 Downs to New Customers at 21, and its Enter with three more
  // Downs to the label height at 25.
  data::ShipperSetup memoryBefore = charts.ShipperSetup;
  // The COD fee, the pickup record number, an option bit and the label height change.
  ASSERT_TRUE(RunToEnd("<F7>20000001<Enter><F7>9<Enter>" + Downs(19) + "Y<Enter>" + Downs(3) +
                       "<F7>20<Esc><Wait 100>N"));
  EXPECT_EQ(FileBytes(), before);
  // The edits went straight into this record while the form was open; only the re-read on leaving
  // brings the old bytes back.
  EXPECT_EQ(std::memcmp(&charts.ShipperSetup, &memoryBefore, sizeof memoryBefore), 0);
}

TEST_F(ShipperChargesTest, EscAnsweredYesWritesWhatWasTyped) {
  // Esc also stores what was typed in the current field, so the 9 counts as 0.09 and is part of
  // what is written. No key follows the Y, because this save shows no message.
  ASSERT_TRUE(RunToEnd("<F7>20000001<Enter><F7>9<Esc><Wait 100>Y"));
  const data::ShipperSetup r = FileRecord();
  EXPECT_EQ(r.NextPickupRecordNo, 20000001);
  EXPECT_EQ(Money{r.CodCharge}, MoneyFromCents(9));
  EXPECT_EQ(Money{charts.ShipperSetup.CodCharge}, MoneyFromCents(9));
}

TEST_F(ShipperChargesTest, EachYesNoFieldSetsAndClearsItsOwnSetting) {
  const struct {
    int field;
    int16_t bit;  // 0: the field is a whole int16 (RecordHistory, RecordBills)
  } cases[] = {
      {kChargesRecordHistory, 0}, {kChargesRecordBills, 0},
      {kChargesColorMonitor, data::kOptionColorMonitor},
      {kChargesNewCustomers, data::kOptionNewCustomers},
      {kChargesPkgIdOnCod, data::kOptionPkgIdOnCod},
      {kChargesPrintReturn, data::kOptionPrintReturn},
      {kChargesPkgIdIsAlt, data::kOptionPkgIdIsAlt},
      {kChargesPrintAltManifest, data::kOptionPrintAltManifest},
  };
  // Bit 6 carries no option and stays as it is.
  constexpr int16_t kOther = 64;
  for (const auto& c : cases) {
    for (const char* answer : {"Y", "N"}) {
      SCOPED_TRACE(std::to_string(c.field) + answer);
      term.ClearPending();
      data::ShipperSetup& s = charts.ShipperSetup;
      const bool yes = answer[0] == 'Y';
      // Each field starts at the opposite of the answer, so that a field that does nothing cannot
      // pass.
      s.RecordHistory = s.RecordBills = yes ? 0 : 1;
      s.OptionFlags = static_cast<int16_t>(kOther | (yes ? 0 : 63));
      // With Print Return off, any other label type would open the warning, on the answer N or on
      // passing through the field, and the box would take keys meant for the form.
      s.LabelType = 0;
      SaveFile();
      ASSERT_TRUE(RunToEnd(Downs(c.field) + answer + "<F10><Wait 100><Space><Esc>"));
      const data::ShipperSetup r = FileRecord();
      // For Y the flags start at 64 and may gain only the field's bit; for N they start at 64 + 63
      // = 127 and may lose only that bit. A field with bit 0 must leave them at 64 or 127.
      int16_t expectedFlags = static_cast<int16_t>(kOther | (yes ? c.bit : 63 & ~c.bit));
      EXPECT_EQ(r.OptionFlags, expectedFlags);
      // The integer setting that is not being edited must keep its starting value, 0 for Y and 1
      // for N.
      const int16_t historyWanted =
          c.field == kChargesRecordHistory ? (yes ? 1 : 0) : (yes ? 0 : 1);
      const int16_t billsWanted = c.field == kChargesRecordBills ? (yes ? 1 : 0) : (yes ? 0 : 1);
      EXPECT_EQ(r.RecordHistory, historyWanted);
      EXPECT_EQ(r.RecordBills, billsWanted);
    }
  }
}

TEST_F(ShipperChargesTest, AYesNoFieldIsEditedAgainUntilYOrN) {
  RunUntilKeysEnd(Downs(18) + "X<Enter>");
  EXPECT_EQ(CursorRow(), 16);
  // Record History and Record Bills share row 16, so only the column tells them apart: 28 for the
  // first, 46 for the second.
  EXPECT_EQ(screen.Display().CursorCol, 28);
  EXPECT_EQ(charts.ShipperSetup.RecordHistory, 1);

  term.ClearPending();
  // This run starts again at field 1 with the file's values. The X is refused, and the N typed
  // after it is what counts.
  RunUntilKeysEnd(Downs(18) + "X<Enter>N<Enter>");
  EXPECT_EQ(screen.Display().CursorCol, 46);  // on to Record Bills
  EXPECT_EQ(charts.ShipperSetup.RecordHistory, 0);
}

// The field editor checks the range only on Enter; an arrow must not carry a value past it.
TEST_F(ShipperChargesTest, AValueOutsideItsRangeIsRefusedWhateverKeyLeavesIt) {
  // The values lie outside limits set in the field table: 9999.00 for a fee, 2 for the label type,
  // 25 for the label height and 0 as the minimum. The pickup record number has a case of its own
  // because EditChargesField checks it in a separate loop.
  const struct {
    const char* name;
    std::string keys;
    int row;
  } cases[] = {
      {"a fee over 9999.00 left with Down", "<Down><F7>99999.99<Down>", 4},
      {"a negative fee left with Up", "<Down><F7>5-<Up>", 4},
      {"label type 5 left with Down", Downs(24) + "<F7>5<Down>", 20},
      {"label height 30 left with F10", Downs(25) + "<F7>30<F10>", 21},
      {"a negative pickup record number left with Down", "<F7>5-<Down>", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    term.ClearPending();
    const std::string before = FileBytes();
    const data::ShipperSetup memoryBefore = charts.ShipperSetup;
    const int beepsBefore = Beeps();
    // The refused field is edited again and the keys run out there, so the cursor is still on its
    // row.
    RunUntilKeysEnd(c.keys);
    EXPECT_EQ(CursorRow(), c.row);
    EXPECT_GE(Beeps() - beepsBefore, 1);
    // Compared while the form is still open, before any re-read could hide it: a refused value
    // must not reach the record even for a moment.
    EXPECT_EQ(std::memcmp(&charts.ShipperSetup, &memoryBefore, sizeof memoryBefore), 0);
    EXPECT_EQ(FileBytes(), before);
  }
}

TEST_F(ShipperChargesTest, ASaveThatFailsGoesThroughTheRetryDialogAndIsNotReportedUntilDone) {
  // One failing write is enough. WriteSetup waits in the error dialog, so the handler gets neither
  // to clearing the changed flag nor to the saved message.
  files.FailNextWrites(1, sys::kErrDiskFull);
  RunUntilKeysEnd("<Down><F7>375<F10>");
  // The run-time error dialog is up; nothing is written and nothing said to be saved.
  EXPECT_EQ(Screen().find("- INFORMATION HAS BEEN SAVED -"), std::string::npos);
  EXPECT_EQ(Money{FileRecord().CodCharge}, MoneyFromCents(250));

  term.ClearPending();
  // The first run used up its failure, so it is set again. Here <Enter> in the error dialog tries
  // the write once more, which succeeds, and <Space> closes the saved message.
  files.FailNextWrites(1, sys::kErrDiskFull);
  ASSERT_TRUE(RunToEnd("<Down><F7>375<F10><Wait 100><Enter><Wait 100><Space><Esc>"));
  EXPECT_EQ(Money{FileRecord().CodCharge}, MoneyFromCents(375));
  EXPECT_EQ(quits, 0);
}

TEST_F(ShipperChargesTest, TheScreenUnderTheWindowComesBack) {
  // Row 10, column 30 lies inside the window's rectangle, so the form covers this text while it is
  // open.
  tui::PrintAt(screen, "LOG BOOK", 10, 30, 0x1F);
  const std::string before = Screen();
  ASSERT_TRUE(RunToEnd("<Esc>"));
  EXPECT_EQ(Screen(), before);
  // The window's configuration asks for the saved cells to be released on restore, so none may be
  // left behind.
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
}

TEST_F(ShipperChargesTest, TheDialogColoursFollowTheSavedColorMonitorSetting) {
  // The flag is set to true beforehand so that the false below can only come from the form.
  dialogs.ColorMonitor = true;
  ASSERT_TRUE(RunToEnd(Downs(20) + "N<F10><Wait 100><Space><Esc>"));
  EXPECT_FALSE(dialogs.ColorMonitor);
  // Not saved: the setting stays as the file has it.
  term.ClearPending();
  // The file has N from the run above. The typed Y is dropped by the re-read, and the dialogs'
  // flag is taken from the record after that.
  ASSERT_TRUE(RunToEnd(Downs(20) + "Y<Esc><Wait 100>N"));
  EXPECT_FALSE(dialogs.ColorMonitor);
}

// A COD fee typed on the form prices the next COD package; one that was not saved does not.
TEST_F(ShipperChargesTest, ACodFeeTypedHereChangesTheTotalOfTheNextEntry) {
  // Rate record 4 belongs to the package's zone 4, and the rate for weight 10 is at index 9, as
  // the array counts from 0.
  ASSERT_EQ(data::ReadRateRecord(charts, 4), 0);
  charts.RateRecord.Rate[10 - 1] = MoneyFromCents(800);
  ASSERT_EQ(data::WriteRateRecord(charts, 4), 0);
  data::ShipmentRecord package = data::BlankShipmentRecord();
  package.Zone = 4;
  package.Weight = 10;
  package.CodAmount = MoneyFromCents(5000);
  EXPECT_EQ(charges::ComputeTotalCharge(charts, package), MoneyFromCents(1050));  // 8.00 + 2.50

  ASSERT_TRUE(RunToEnd("<Down><F7>4.00<F10><Wait 100><Space><Esc>"));
  EXPECT_EQ(charges::ComputeTotalCharge(charts, package), MoneyFromCents(1200));  // 8.00 + 4.00

  term.ClearPending();
  // A saved fee of 6.00 would give 14.00. The re-read puts 4.00 back into the record, so the total
  // stays at 12.00.
  ASSERT_TRUE(RunToEnd("<Down><F7>6.00<Esc><Wait 100>N"));
  EXPECT_EQ(charges::ComputeTotalCharge(charts, package), MoneyFromCents(1200));
}

}  // namespace
}  // namespace shiplog::setup
