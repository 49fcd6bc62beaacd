// The billing history screen: the bills of UPSBill.Dat listed by pickup record number with
// their totals, marked in a pick list and deleted after RETURN. Reads and deletes bills only,
// into a bill buffer of its own; never touches the shipping history or the log book view, and
// leaves the "Record Bills" setting to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/bill_record.h"
#include "reports/report_context.h"

namespace shiplog::history {

inline constexpr std::string_view kBillingTitle = "DISPLAY/DELETE BILLING HISTORY";
inline constexpr std::string_view kBillingLine = "You May Review and Delete Any Previous Bills";
inline constexpr std::string_view kBillingArrows = "Use Up/Down Arrows to Move Through Bills";
inline constexpr std::string_view kBillingKeys[3] = {"SPACE BAR - ", "RETURN    - ", "ESC)ape   - "};
inline constexpr std::string_view kBillingActions[3] = {
    "Select Bill to Delete", "Exit and DELETE Selected Bills", "Exit With NO Changes"};

// The 16-character list item of a bill: the pickup record number right-aligned in 8, a blank,
// the total right-aligned in "####.##".
std::string BillItemText(const data::BillRecord& bill);

struct BillingHistoryResult {
  int Listed = 0;   // bills in the list
  int Deleted = 0;  // bills deleted after RETURN
  int Failed = 0;   // marked bills that could not be deleted
};

// The command: nothing when UPSBill.Dat is missing or empty; otherwise the list beside its
// explanation box, and after RETURN the marked bills deleted in list order (a bill that cannot
// be deleted is shown in the error dialog and the others still go). The screen is restored.
BillingHistoryResult ShowBillingHistory(reports::ReportContext& r);

}  // namespace shiplog::history
