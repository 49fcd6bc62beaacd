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
  };
  const std::vector<std::string> all = {"1001", "1002", "1003", "1004", "1005"};
  const Case cases[] = {
      {"01102026", 0, all},                                      // the first day itself is kept
      {"01112026", 2, {"1003", "1004", "1005"}},                 // the day after removes it
      {"01122026", 3, {"1004", "1005"}},
      {"01132026", 5, {}},                                       // after the last day: empty
      {"", 0, all},                                              // empty date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUp();
    Script(std::string(c.keys) + "<Enter>");
    const HistoryDeleteResult result = DeleteOldHistory(context);
    EXPECT_EQ(result.Deleted, c.deleted);
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(Left(), c.left);
    EXPECT_EQ(term.PendingEvents(), 0u);
    EXPECT_TRUE(files->Exists(data::kHistoryFileName));
  }
}

TEST_F(DeleteHistoryTest, AnInvalidDateDeletesNothing) {
  // The date field does not let a date that is no day go; a cut-off that is no day number is
  // still refused here.
  for (const char* date : {"02-30-2026", "13-01-2026", "", "01/12/2026"}) {
    SCOPED_TRACE(date);
    const HistoryDeleteResult result = DeleteHistoryBefore(context, DateToDays(date));
    EXPECT_EQ(result.Deleted, 0);
    EXPECT_FALSE(result.Stopped);
  }
  EXPECT_EQ(DeleteHistoryBefore(context, -5).Deleted, 0);
  EXPECT_EQ(Left(), (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005"}));
  // Typed in the dialog, 02-30-2026 is refused until it is mended.
  Script("02302026<Enter><Home>01112026<Enter>");
  EXPECT_EQ(DeleteOldHistory(context).Deleted, 2);
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(DeleteHistoryTest, TheDateDialogAsksForTheCutOff) {
  Script("0111");
  EXPECT_THROW(DeleteOldHistory(context), term::ScriptExhausted);
  const std::string text = term::DisplayText(screen.Display());
  EXPECT_NE(text.find("DELETE SHIPPING HISTORY"), std::string::npos) << text;
  EXPECT_NE(text.find("Enter the date prior to which you would"), std::string::npos) << text;
  EXPECT_NE(text.find("like to DELETE all shipping history."), std::string::npos) << text;
}

TEST_F(DeleteHistoryTest, TheProgressLineShowsEachDateReached) {
  std::vector<std::string> seen;
  manager.Watch = [&](int16_t op) {
    if (op == recman::kOpDelete) seen.push_back(Row(25).substr(0, 26));
  };
  DeleteHistoryBefore(context, DateToDays("01-12-2026"));
  EXPECT_EQ(seen, (std::vector<std::string>{"Working on date:01-10-2026", "Working on date:01-10-2026",
                                            "Working on date:01-11-2026"}));
  // The first kept day is shown last.
  EXPECT_EQ(Row(25).substr(0, 26), "Working on date:01-12-2026");
  const std::string attrs = term::DisplayRowAttrs(screen.Display(), 25);
  EXPECT_EQ(attrs.substr(0, 2), "0C");
  EXPECT_EQ(attrs.substr(2 * 16, 2), "07");
}

TEST_F(DeleteHistoryTest, ADeleteThatKeepsFailingStopsAndKeepsTheWholeDay) {
  struct Case {
    const char* name;
    int16_t status;
    const char* dialogKey;
  };
  // The second entry of the first day is refused every time: busy answered with Escape, and a
  // status that is not busy answered with RETURN.
  const Case cases[] = {{"busy, Escape", recman::kRecordInUse, "<Esc>"},
                        {"not busy, Enter", 80, "<Enter>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    manager.Refuse = recman::kOpDelete;
    manager.Status = c.status;
    manager.Times = -1;
    manager.Pass = 1;
    manager.Refused = 0;
    term.SetIdleLimitMs(5000);
    Script(std::string("<Wait 100>") + c.dialogKey + "<Wait 100><Enter>");
    const HistoryDeleteResult result = DeleteHistoryBefore(context, DateToDays("01-13-2026"));
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Deleted, 0);
    EXPECT_EQ(manager.Refused, 1);
    EXPECT_EQ(dialogs.MessageLines[2], "0 entries were deleted;");
    // The entry deleted before the failure comes back with the rest of its day.
    EXPECT_EQ(Left(), (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005"}));
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

TEST_F(DeleteHistoryTest, ABusyDeleteAnsweredWithReturnIsTriedAgain) {
  manager.Refuse = recman::kOpDelete;
  manager.Status = recman::kRecordInUse;
  manager.Times = 2;
  term.SetIdleLimitMs(5000);
  Script("<Wait 100><Enter><Wait 100><Enter>");
  const HistoryDeleteResult result = DeleteHistoryBefore(context, DateToDays("01-12-2026"));
  EXPECT_FALSE(result.Stopped);
  EXPECT_EQ(result.Deleted, 3);
  EXPECT_EQ(manager.Refused, 2);
  EXPECT_EQ(Left(), (std::vector<std::string>{"1004", "1005"}));
  EXPECT_EQ(term.PendingEvents(), 0u);
}

TEST_F(DeleteHistoryTest, TheCommandReopensTheDataFilesAndDoesNothingWithoutAHistory) {
  Script("01112026<Enter>");
  DeleteOldHistoryCommand(context);
  EXPECT_EQ(reopens, 1);
  EXPECT_EQ(Left(), (std::vector<std::string>{"1003", "1004", "1005"}));
  files->Remove(data::kHistoryFileName);
  ASSERT_FALSE(files->Exists(data::kHistoryFileName));
  DeleteOldHistoryCommand(context);
  EXPECT_EQ(reopens, 1);
  EXPECT_FALSE(files->Exists(data::kHistoryFileName));
}

}  // namespace
}  // namespace shiplog::history
