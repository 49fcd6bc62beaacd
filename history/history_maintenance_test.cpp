#include "history/history_maintenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_test_support.h"

namespace shiplog::history {
namespace {

using testing::HistoryEntry;
using testing::ReadAll;
using testing::Refs;

// Three days: 01-10-2026 (1001, 1002), 01-11-2026 (1003), 01-12-2026 (1004, 1005), inserted out
// of date order.
class DeleteHistoryTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    testing::SeedFile(Dir(), data::kHistoryFileName, data::CreateHistoryFile,
                      std::vector<data::ShipmentRecord>{
                          HistoryEntry("1004", 12, "01-12-2026"), HistoryEntry("1001", 10, "01-10-2026"),
                          HistoryEntry("1003", 11, "01-11-2026"), HistoryEntry("1005", 12, "01-12-2026"),
                          HistoryEntry("1002", 10, "01-10-2026")});
  }
  std::vector<std::string> Left() { return Refs(ReadAll<data::ShipmentRecord>(Dir(), data::kHistoryFileName)); }
};

TEST_F(DeleteHistoryTest, TheCutOffDateDecidesWhichDaysGo) {
  struct Case {
    const char* keys;
    int64_t deleted;
    std::vector<std::string> left;
    const char* box;  // the last box's line, "" when none is shown
  };
  const std::vector<std::string> all = {"1001", "1002", "1003", "1004", "1005"};
  // The keys typed while the deletes run are dropped: the box's key comes after a pause.
  const Case cases[] = {
      // the first day itself is kept: nothing to delete, and the box says so
      {"01102026<Enter>x", 0, all, "There is no shipping history before 01-10-2026."},
      // the day after removes it
      {"01112026<Enter>Y<Wait 10>x", 2, {"1003", "1004", "1005"}, "2 entries of 1 day before 01-11-2026 were deleted."},
      {"01122026<Enter>y<Wait 10>x", 3, {"1004", "1005"}, "3 entries of 2 days before 01-12-2026 were deleted."},
      // after the last day: empty
      {"01132026<Enter>Y<Wait 10>x", 5, {}, "5 entries of 3 days before 01-13-2026 were deleted."},
      {"01132026<Enter>N", 0, all, ""},  // the question answered no
      {"<Enter>", 0, all, ""},           // empty date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    dialogs.ClearMessageLines();
    Script(c.keys);
    const HistoryDeleteResult result = DeleteOldHistory(context);
    EXPECT_EQ(result.Deleted, c.deleted);
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(Left(), c.left);
    EXPECT_EQ(term.PendingEvents(), 0u);
    EXPECT_TRUE(files->Exists(data::kHistoryFileName));
    if (*c.box != '\0') {
      EXPECT_EQ(dialogs.MessageLines[c.deleted == 0 ? 1 : 2], c.box);
    }
  }
}

TEST_F(DeleteHistoryTest, TheQuestionCountsWhatWouldGo) {
  Script("01122026<Enter>");
  EXPECT_THROW(DeleteOldHistory(context), term::ScriptExhausted);
  EXPECT_NE(term.RowText(25).find("Delete 3 entries of 2 days before 01-12-2026 (Y/N)?"), std::string::npos)
      << term.RowText(25);
  EXPECT_EQ(Left().size(), 5u);
  const struct {
    int64_t Entries, Days;
    const char* Text;
  } cases[] = {{1, 1, "Delete 1 entry of 1 day before 01-12-2026"},
               {1234567, 365, "Delete 1,234,567 entries of 365 days before 01-12-2026"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DeleteHistoryQuestion({c.Entries, c.Days}, DateToDays("01-12-2026")), c.Text);
  }
}

TEST_F(DeleteHistoryTest, TheProgressReachesTheTerminalAsItGoes) {
  // What the terminal itself showed at each delete, not only what the display memory held.
  std::vector<std::string> seen;
  manager.Watch = [&](int16_t op) {
    if (op == recman::kOpDelete) seen.push_back(term.RowText(25).substr(0, 50));
  };
  DeleteHistoryBefore(context, DateToDays("01-12-2026"), kDeleteBatchEntries, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Working on date:01-10-2026  deleted: 0 of 3       ",
                      "Working on date:01-10-2026  deleted: 0 of 3       ",
                      "Working on date:01-11-2026  deleted: 2 of 3       "}));
  EXPECT_EQ(term.RowText(25).substr(0, 44), "Working on date:01-12-2026  deleted: 3 of 3 ");
}

TEST_F(DeleteHistoryTest, EscapeStopsAfterTheDayInHand) {
  struct Case {
    const char* name;
    int afterDeletes;  // the keys are typed once this many entries are gone
    const char* keys;
    int64_t deleted;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"yes before the first day", 0, "<Esc>y", 0, {"1001", "1002", "1003", "1004", "1005"}},
      {"yes in the first day", 1, "<Esc>y", 2, {"1003", "1004", "1005"}},
      {"yes after the first day", 2, "<Esc>Y", 2, {"1003", "1004", "1005"}},
      {"no goes on", 1, "<Esc>n", 5, {}},
      {"Escape to the question goes on", 2, "<Esc><Esc>", 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    term.ClearPending();
    int deletes = 0;
    if (c.afterDeletes == 0) Script(c.keys);
    manager.Watch = [&](int16_t op) {
      if (op == recman::kOpDelete && ++deletes == c.afterDeletes) Script(c.keys);
    };
    const HistoryDeleteResult result = DeleteHistoryBefore(context, DateToDays("01-13-2026"), 1);
    EXPECT_EQ(result.Deleted, c.deleted);
    EXPECT_EQ(result.Days, c.deleted == 0 ? 0 : c.deleted == 2 ? 1 : 3);
    EXPECT_EQ(result.StoppedByOperator, c.deleted != 5);
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(Left(), c.left);
  }
  manager.Watch = nullptr;
}

TEST_F(DeleteHistoryTest, AStopAskedInTheMiddleOfADayFinishesThatDay) {
  // 1,500 entries on one day, then one more day: the look after 1,000 entries of the first day
  // finds the Escape, and the stop waits for the day's end.
  std::vector<data::ShipmentRecord> entries;
  for (int i = 0; i < 1500; ++i) entries.push_back(HistoryEntry(std::to_string(100000 + i), 10, "01-10-2026"));
  entries.push_back(HistoryEntry("900001", 11, "01-11-2026"));
  testing::SeedFile(Dir(), data::kHistoryFileName, data::CreateHistoryFile, entries);
  int deletes = 0;
  manager.Watch = [&](int16_t op) {
    if (op == recman::kOpDelete && ++deletes == 500) Script("<Esc>y");
  };
  const HistoryDeleteResult result = DeleteHistoryBefore(context, DateToDays("01-13-2026"));
  manager.Watch = nullptr;
  EXPECT_TRUE(result.StoppedByOperator);
  EXPECT_EQ(result.Deleted, 1500);
  EXPECT_EQ(result.Days, 1);
  EXPECT_EQ(Left(), (std::vector<std::string>{"900001"}));
}

}  // namespace
}  // namespace shiplog::history
