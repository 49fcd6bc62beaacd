#include "history/billing_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/money.h"
#include "history/history_test_support.h"

namespace shiplog::history {
namespace {

using testing::Bill;
using testing::ReadAll;

TEST(BillItemText, NumbersAndTotalsAreRightAlignedInTheirColumns) {
  struct Case {
    int32_t no;
    Money total;
    const char* item;
  };
  const Case cases[] = {
      {10000000, MoneyFromCents(1234), "10000000   12.34"},
      {4711, MoneyFromCents(15320), "    4711  153.20"},
      {7, 0, "       7    0.00"},
      {12345678, MoneyFromCents(999999), "12345678 9999.99"},
      // Too wide for its column: given in full after a "%", as a print mask does.
      {123456789, MoneyFromCents(500), "%123456789    5.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BillItemText(Bill(c.no, "01-01-2000", c.total)), c.item) << c.no;
  }
}

class BillingHistoryTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    testing::SeedFile(Dir(), data::kBillFileName, data::CreateBillFile,
                      std::vector<data::BillRecord>{
                          Bill(10000002, "01-12-2026", MoneyFromCents(2000)),
                          Bill(4711, "01-02-2026", MoneyFromCents(15320)),
                          Bill(10000001, "01-11-2026", MoneyFromCents(100)),
                          Bill(10000003, "01-13-2026", MoneyFromCents(30000))});
    testing::SeedFile(Dir(), data::kHistoryFileName, data::CreateHistoryFile,
                      std::vector<data::ShipmentRecord>{testing::HistoryEntry("1001", 4711, "01-02-2026"),
                                                        testing::HistoryEntry("1002", 10000001, "01-11-2026")});
  }
  std::vector<int32_t> Numbers() {
    std::vector<int32_t> out;
    for (const data::BillRecord& b : ReadAll<data::BillRecord>(Dir(), data::kBillFileName)) {
      out.push_back(b.BillPickupRecordNo);
    }
    return out;
  }
  std::string Text(int row, int col, int n) {
    return term::DisplayRowBytes(screen.Display(), row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
};

TEST_F(BillingHistoryTest, TheListShowsTheBillsInNumberOrderBesideItsExplanation) {
  Script("<Down>");
  EXPECT_THROW(ShowBillingHistory(context), term::ScriptExhausted);
  EXPECT_EQ(Text(2, 14, 16), "    4711  153.20");
  EXPECT_EQ(Text(3, 14, 16), "10000001    1.00");
  EXPECT_EQ(Text(4, 14, 16), "10000002   20.00");
  EXPECT_EQ(Text(5, 14, 16), "10000003  300.00");
  EXPECT_EQ(Text(14, 43, 30), "DISPLAY/DELETE BILLING HISTORY");
  EXPECT_EQ(Text(15, 36, 44), "You May Review and Delete Any Previous Bills");
  EXPECT_EQ(Text(16, 38, 40), "Use Up/Down Arrows to Move Through Bills");
  EXPECT_EQ(Text(18, 37, 33), "SPACE BAR - Select Bill to Delete");
  EXPECT_EQ(Text(19, 37, 42), "RETURN    - Exit and DELETE Selected Bills");
  EXPECT_EQ(Text(20, 37, 32), "ESC)ape   - Exit With NO Changes");
}

TEST_F(BillingHistoryTest, EscapeDeletesNoneAndEnterDeletesExactlyTheMarked) {
  tui::PrintAt(screen, "THE LOG BOOK SCREEN", 5, 20, 0x1E);
  const std::string before = term::DisplayText(screen.Display());
  const std::vector<data::ShipmentRecord> history = ReadAll<data::ShipmentRecord>(Dir(), data::kHistoryFileName);
  // Mark 4711, 10000001 and 10000003.
  Script("<Space><Down><Space><Down><Down><Space><Esc>");
  BillingHistoryResult result = ShowBillingHistory(context);
  EXPECT_EQ(result.Listed, 4);
  EXPECT_EQ(result.Deleted, 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{4711, 10000001, 10000002, 10000003}));
  EXPECT_EQ(term::DisplayText(screen.Display()), before);

  Script("<Space><Down><Space><Down><Down><Space><Enter>");
  result = ShowBillingHistory(context);
  EXPECT_EQ(result.Deleted, 3);
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{10000002}));
  EXPECT_EQ(term::DisplayText(screen.Display()), before);
  EXPECT_EQ(screen.SavedWindowCount(), 0u);
  EXPECT_EQ(term.PendingEvents(), 0u);
  // The shipping history of those pickup records is untouched.
  const std::vector<data::ShipmentRecord> after = ReadAll<data::ShipmentRecord>(Dir(), data::kHistoryFileName);
  ASSERT_EQ(after.size(), history.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(std::memcmp(&after[i], &history[i], sizeof after[i]), 0);
}

TEST_F(BillingHistoryTest, ABillThatCannotBeDeletedIsShownAndTheOthersStillGo) {
  manager.Refuse = recman::kOpDelete;
  manager.Status = 80;
  manager.Times = 1;
  term.SetIdleLimitMs(5000);
  Script("<Space><Down><Space><Enter><Wait 100><Enter>");
  const BillingHistoryResult result = ShowBillingHistory(context);
  EXPECT_EQ(result.Deleted, 1);
  EXPECT_EQ(result.Failed, 1);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{4711, 10000002, 10000003}));
}

TEST_F(BillingHistoryTest, ABillWhoseNumberDoesNotFitItsColumnIsStillDeleted) {
  testing::SeedFile(Dir(), data::kBillFileName, data::CreateBillFile,
                    std::vector<data::BillRecord>{Bill(12345678, "01-02-2026", 0),
                                                  Bill(123456789, "01-03-2026", MoneyFromCents(500))});
  Script("<Down><Space><Enter>");
  const BillingHistoryResult result = ShowBillingHistory(context);
  EXPECT_EQ(result.Deleted, 1);
  EXPECT_EQ(result.Failed, 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{12345678}));
}

TEST_F(BillingHistoryTest, NoBillFileOrAnEmptyOneShowsNothing) {
  const std::string before = term::DisplayText(screen.Display());
  testing::SeedFile(Dir(), data::kBillFileName, data::CreateBillFile, std::vector<data::BillRecord>{});
  EXPECT_EQ(ShowBillingHistory(context).Listed, 0);
  files->Remove(data::kBillFileName);
  EXPECT_EQ(ShowBillingHistory(context).Listed, 0);
  EXPECT_EQ(term::DisplayText(screen.Display()), before);
  EXPECT_FALSE(files->Exists(data::kBillFileName));
}

}  // namespace
}  // namespace shiplog::history
