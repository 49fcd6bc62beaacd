// The billing history screen.
#include "history/billing_history.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/money.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/record_manager_error.h"
#include "platform/system/file_services.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::history {
namespace {

constexpr int16_t kBillNumberKey = 0;
constexpr size_t kBillKeyLength = 11;

void DrawExplanationBox(reports::ReportContext& r) {
  tui::DrawPickListKeysBox(r.Screen, r.MainConfig,
                           {.Bottom = 22,
                            .Title = kBillingTitle,
                            .Line = kBillingLine,
                            .Hint = kBillingArrows,
                            .Keys = {kBillingKeys[0], kBillingKeys[1], kBillingKeys[2]},
                            .Actions = {kBillingActions[0], kBillingActions[1], kBillingActions[2]},
                            .FirstKeyRow = 18});
}

}  // namespace

std::string BillItemText(const data::BillRecord& bill) {
  return FormatNumber(std::to_string(bill.BillPickupRecordNo), "########") + " " +
         FormatNumber(FormatMoney(bill.BillTotal, 4), "####.##");
}

BillingHistoryResult ShowBillingHistory(reports::ReportContext& r) {
  BillingHistoryResult result;
  if (!sys::FileExists(r.Files, data::kBillFileName)) return result;

  tui::ScreenConfig whole = tui::WindowAt(r.MainConfig, 1, 1, 25, 80);
  whole.ShadowAttr = 0;
  tui::SaveWindow(r.Screen, whole);

  data::RecordAccess& a = r.Access;
  std::string name = data::kBillFileName;
  data::BillRecord bill{};
  std::vector<std::string> items;
  // The pickup record numbers beside the items: the deletes look bills up by the number itself,
  // not by the item's text, which cannot hold a number of more than 8 digits.
  std::vector<int32_t> numbers;
  if (data::OpenRecordFile(a, name, 0, data::kBillRecordLength, data::kBillRecordLength) == 0) {
    std::string key(kBillKeyLength, ' ');
    for (int16_t status = data::GetRecord(a, name, kBillNumberKey, bill, key, "", "LO"); status == 0;
         status = data::GetRecord(a, name, kBillNumberKey, bill, key, "", "NX")) {
      items.push_back(BillItemText(bill));
      numbers.push_back(bill.BillPickupRecordNo);
    }
  }
  result.Listed = static_cast<int>(items.size());

  if (!items.empty()) {
    DrawExplanationBox(r);
    tui::ScreenConfig list = tui::WindowAt(r.MainConfig, 1, 12, 24, 31);
    list.FrameAttr = tui::ColorAttr(6, 0);
    list.TextAttr = tui::ColorAttr(4, 0);
    list.MarkAttr = tui::ColorAttr(4, 7);
    list.ShadowAttr = tui::ColorAttr(8, 0);
    list.ItemNumber = 1;
    // A list that cannot be shown returns at once: that counts as Escape, nothing is deleted.
    list.Scan = tui::kKeyEscScan;
    list.Ascii = tui::kKeyEscAscii;
    std::vector<int16_t> marks(items.size(), 0);
    const std::vector<std::string> exitKeys = {"\r", "\x1b"};
    tui::PickList(r.Screen, list, items, marks, exitKeys, {});

    if (list.Scan != tui::kKeyEscScan) {
      for (size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] == 0) continue;
        std::string key(sizeof(int32_t), '\0');
        std::memcpy(key.data(), &numbers[i], sizeof(int32_t));
        // The delete and its journal entry are one unit of work where the engine allows it.
        int16_t status = data::WriteJournaled(a, [&](std::optional<data::ChangeEvent>& entry) {
          std::string search = key;
          int16_t done = data::GetRecord(a, name, kBillNumberKey, bill, search, "", "EQ");
          if (done == 0) done = data::DeleteRecord(a, name, kBillNumberKey);
          if (done == 0) {
            entry = data::ChangeEvent{data::ChangeKind::BillDeleted, "", "",
                                      "pickup record " + std::to_string(bill.BillPickupRecordNo) +
                                          "; date " + DaysToDate(bill.BillPickupDate) + "; total " +
                                          FormatMoney(bill.BillTotal)};
          }
          return done;
        });
        if (status == 0) {
          ++result.Deleted;
        } else {
          ++result.Failed;
          reports::ShowRecordManagerError(r.Screen, a, status, name);
        }
      }
    }
  }

  tui::RestoreWindow(r.Screen, whole);
  data::CloseRecordFile(a, name);
  return result;
}

}  // namespace shiplog::history
