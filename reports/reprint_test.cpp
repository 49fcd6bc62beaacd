// The reprint's data half on real files: the typed number, the copy of a finalized day into
// UPSTemp.Dat (and of a number two days share, under the first day's date), a number that is
// not there, a work file an interrupted reprint left, and the way back to the log book or to
// the history view.
#include "reports/reprint.h"

#include <gtest/gtest.h>

#include "reports/day_close_test_support.h"
#include "reports/finalize.h"

namespace shiplog::reports {
namespace {

using testing::BoxLines;
using testing::Desk;
using testing::Entry;
using testing::ReadAll;
using testing::Refs;
using testing::SameBytes;
using testing::SeedFile;
using testing::SeedHistory;
using testing::SeedLog;
using testing::Stamped;
using testing::WriteShipperSettings;

// By hand from 01-01-2000 = 2451545: 2025 starts 9,132 days later, and March 1st is its 60th day.
constexpr int32_t kMarch1st2025 = 2460736;
constexpr int32_t kMarch2nd2025 = 2460737;

TEST(Reprint, TheTypedNumber) {
  const struct {
    const char* Typed;
    int32_t Number;
  } cases[] = {
      {"12345678", 12345678},
      {"00001234", 1234},     // leading zeros, as a code printed with them would scan
      {"0", 0},
      {"123 4567", 1234567},  // a blank between digits is skipped
      {" 1 2 3  ", 123},
      {"  42    ", 42},
      {"12a3", 12},           // reading stops at the letter
      {"abc", 0},
      {"", 0},
      {"2.5", 2},             // a half goes to the even number
      {"3.5", 4},
      {"1234567.5", 1234568},
      {"0.49", 0},
      {"-3", -3},
      {"+7", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPickupRecordNumber(c.Typed), c.Number) << c.Typed;
}

TEST(Reprint, BlankFieldOrNoHistoryEndsTheCommand) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 5, true, true);
  Desk desk(dir.path());
  desk.Start();
  EXPECT_EQ(ReprintNumber(desk.ctx, "12"), std::nullopt);  // no UPSHist.Dat
  SeedHistory(dir.path(), {Stamped(Entry("1"), 12, kMarch1st2025)});
  EXPECT_EQ(ReprintNumber(desk.ctx, "        "), std::nullopt);
  EXPECT_EQ(ReprintNumber(desk.ctx, ""), std::nullopt);
  EXPECT_EQ(ReprintNumber(desk.ctx, "12      "), 12);
  EXPECT_EQ(ReprintNumber(desk.ctx, "xyz"), 0);  // no digits: 0, which the search will not find
}

// Two days finalized one after the other; the reprint of the first lists that day's entries
// exactly, with that day's date, and the way back reopens the log book.
TEST(Reprint, ThePickupRecordJustFinalizedListsThatDay) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 20000001, true, true);
  SeedLog(dir.path(), {Entry("3003"), Entry("3001"), Entry("3002")});
  Desk desk(dir.path());
  desk.Start();
  FinalizeDay(desk.ctx, "03-01-2025", MoneyFromCents(100));
  desk.ctx.ReopenDataFiles();
  for (const char* ref : {"4001", "4002"}) {
    data::ShipmentRecord e = Entry(ref);
    std::string key(11, ' ');
    ASSERT_EQ(data::InsertRecord(desk.access, desk.logFileName, 0, e, key, 246), 0);
  }
  FinalizeDay(desk.ctx, "03-02-2025", MoneyFromCents(200));
  desk.ctx.ReopenDataFiles();
  const int reopensBefore = desk.reopens;

  int32_t date = 0;
  ASSERT_TRUE(CopyPickupRecordToTemp(desk.ctx, 20000001, date));
  EXPECT_EQ(date, kMarch1st2025);
  EXPECT_EQ(TrimRight(desk.logFileName), "UPSTemp.Dat");
  const auto temp = ReadAll<data::ShipmentRecord>(dir.path(), data::kTempFileName);
  ASSERT_EQ(Refs(temp), (std::vector<std::string>{"3001", "3002", "3003"}));
  for (const auto& t : temp) {
    EXPECT_TRUE(SameBytes(t, Stamped(Entry(TrimRight(FieldText(t.ReferenceNo))), 20000001, kMarch1st2025)));
  }

  FinishReprint(desk.ctx, true);
  EXPECT_FALSE(desk.Has(data::kTempFileName));
  EXPECT_EQ(desk.reopens, reopensBefore + 1);
  EXPECT_EQ(desk.historyMode, 0);
  // The history is as it was: both days, five entries.
  EXPECT_EQ(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName).size(), 5u);
}

// Bills were off, so two days share number 5: the reprint lists the entries of both, under the
// date of the first one found (the earlier day, stored first), and returns to the history view
// it started from.
TEST(Reprint, ANumberTwoDaysShareListsBothUnderTheFirstDate) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 5, true, false);
  SeedHistory(dir.path(), {
                              Stamped(Entry("B20"), 5, kMarch1st2025),
                              Stamped(Entry("B10"), 5, kMarch1st2025),
                              Stamped(Entry("C10"), 6, kMarch1st2025),
                              Stamped(Entry("A05"), 5, kMarch2nd2025),
                              Stamped(Entry("D10"), 4, kMarch2nd2025),
                          });
  // A work file an interrupted reprint left behind is replaced.
  SeedFile(dir.path(), data::kTempFileName, data::CreateTempFile,
           std::vector<data::ShipmentRecord>{Stamped(Entry("STALE"), 9, kMarch1st2025)});
  Desk desk(dir.path());
  desk.Start();
  desk.ShowHistory();

  int32_t date = 0;
  ASSERT_TRUE(CopyPickupRecordToTemp(desk.ctx, 5, date));
  EXPECT_EQ(date, kMarch1st2025);
  const auto temp = ReadAll<data::ShipmentRecord>(dir.path(), data::kTempFileName);
  ASSERT_EQ(Refs(temp), (std::vector<std::string>{"A05", "B10", "B20"}));
  EXPECT_TRUE(SameBytes(temp[0], Stamped(Entry("A05"), 5, kMarch2nd2025)));
  // The temporary file's pickup record index finds them too.
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kTempFileName, 3)),
            (std::vector<std::string>{"B20", "B10", "A05"}));

  FinishReprint(desk.ctx, true);
  EXPECT_FALSE(desk.Has(data::kTempFileName));
  EXPECT_EQ(desk.reopens, 0);
  EXPECT_EQ(desk.historyMode, 1);
  EXPECT_EQ(TrimRight(desk.logFileName), "UPSHIST.DAT");
  EXPECT_EQ(TrimRight(FieldText(desk.currentEntry.ReferenceNo)), "A05");
  data::ShipmentRecord next{};
  std::string key(11, ' ');
  EXPECT_EQ(data::GetRecord(desk.access, desk.logFileName, 0, next, key, "", "NX"), 0);
  EXPECT_EQ(TrimRight(FieldText(next.ReferenceNo)), "B10");
}

TEST(Reprint, ANumberThatIsNotThereWarnsAndMakesNoWorkFile) {
  for (const bool historyShown : {false, true}) {
    SCOPED_TRACE(historyShown ? "history shown" : "log book shown");
    sys::TempDir dir;
    WriteShipperSettings(dir.path(), 5, true, true);
    SeedHistory(dir.path(), {Stamped(Entry("B10"), 5, kMarch1st2025)});
    SeedLog(dir.path(), {Entry("L1")});
    Desk desk(dir.path());
    desk.Start();
    if (historyShown) desk.ShowHistory();
    desk.terminal.PushScript("<Wait 100><Enter>");
    int32_t date = -1;
    EXPECT_FALSE(CopyPickupRecordToTemp(desk.ctx, 77, date));
    EXPECT_EQ(date, -1);
    EXPECT_EQ(desk.dialogs.MessageLines[1], "- WARNING -");
    EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                          "The PICKUP RECORD that you entered",
                                          "could not be located.  Please check",
                                          "the number and try again!",
                                      }));
    EXPECT_FALSE(desk.Has(data::kTempFileName));
    FinishReprint(desk.ctx, false);
    EXPECT_EQ(desk.reopens, historyShown ? 0 : 1);
    EXPECT_EQ(desk.historyMode, historyShown ? 1 : 0);
    EXPECT_EQ(TrimRight(FieldText(desk.currentEntry.ReferenceNo)), historyShown ? "B10" : "L1");
  }
}

}  // namespace
}  // namespace shiplog::reports
