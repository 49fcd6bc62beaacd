// The customer file's printouts and the label stock setup: the customer listing on the standard
// printer, the mailing labels (one to four across, with the alignment question) and the label
// setup window over LABELSET.DAT. Reads UPSCust.Dat through the record access layer only and
// never writes it; writes nothing but LABELSET.DAT. Leaves the screen as it found it, except the
// labels, which clear it (the customer screen draws itself again afterwards).
#pragma once

#include <string>
#include <string_view>

#include "data/chart_records.h"
#include "data/customer_record.h"
#include "reports/report_context.h"

namespace shiplog::customers {

inline constexpr std::string_view kListingTitle = "CUSTOMER LISTING";
inline constexpr std::string_view kLabelsAlignedQuestion = "Are labels properly aligned?";
inline constexpr std::string_view kPrintZipCodeText = "Print Zip Code:";
inline constexpr std::string_view kLabelSetupTitle = "MAILING LABEL SETUP";
inline constexpr std::string_view kLabelSetupPrompts[4] = {
    "Number of Labels Across     (1-4):", "Label Height in Lines      (5-12):",
    "Label Width in Characters (30-60):", "Left Hand Offset           (0-10):"};
inline constexpr std::string_view kLabelSetupKeys = "F10 to Save  ESC)ape to Abort";
inline constexpr std::string_view kLabelSetupConfirm = "Is this correct";

// The customer listing of the open UPSCust.Dat in the order of customer index `index` (1 to 5),
// on the standard printer in condensed print: 26 customers of two lines a page under the page
// header. `buffer` is the record buffer of the reads; it ends holding the last customer printed
// (the customer screen passes its current customer). An index without any customer prints the
// page header alone. Both printouts show their progress on the help row; Escape stops them after
// the customer (or label row) in hand, asked first, and so does a job cancelled in the run-time
// error dialog.
void PrintCustomerListing(reports::ReportContext& r, int index, data::CustomerRecord& buffer);
// The same with a record buffer of its own.
void PrintCustomerListing(reports::ReportContext& r, int index);

// The mailing labels of every customer in account-number order on the standard printer, the
// label stock as LABELSET.DAT gives it (read afresh at every run; values outside their ranges are
// held to the ranges). Clears the screen; asks "Are labels properly aligned?" after each row until
// the first Yes; Esc waiting after a row asks "stop after this one? " and Y ends the run. `index` is the customer screen's current
// index: the labels always go by account number, and the index is not changed.
void PrintMailingLabels(reports::ReportContext& r, int index);

// The label setup window: the four values of LABELSET.DAT (written at once with the defaults when
// the file has no record), F10 and Yes to "Is this correct" saves, Esc leaves without saving.
void EditLabelSetup(reports::ReportContext& r);

// The label stock with each value held to its range (1-4, 5-12, 30-60, 0-10).
data::LabelSetup LabelSetupInRange(const data::LabelSetup& setup);

// The city line of a label `width` characters wide.
std::string LabelCityLine(const data::CustomerRecord& c, int width);

}  // namespace shiplog::customers
