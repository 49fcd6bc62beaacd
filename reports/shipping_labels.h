// Shipping labels on the label printer: one label of CurrentEntry in the shipper's label layout
// (types 0, 1 and 2), the Print menu's "Shipping Labels" (all of them, or those marked on the
// selection screen) and "cUrrent Entry Shipping Label", with the question that repeats the first
// label of a run until it came out right. Reads the log book and moves CurrentEntry through it;
// writes no file, and owns no printer state between labels (each label opens and closes the port).
#pragma once

#include <string_view>

#include "reports/report_context.h"

namespace shiplog::reports {

inline constexpr std::string_view kPrintAllLabelsQuestion = "Print all labels";
inline constexpr std::string_view kLabelPrintedQuestion = "Was this label printed properly";

// The texts of the selection screen's explanation box.
inline constexpr std::string_view kSelectLabelsTitle = "PRINT SELECTED SHIPPING LABELS";
inline constexpr std::string_view kSelectLabelsLine = "You May Review and Select Any Label to Print";
inline constexpr std::string_view kSelectLabelsKeys[3] = {"SPACE BAR - ", "RETURN    - ", "ESC)ape   - "};
inline constexpr std::string_view kSelectLabelsActions[3] = {
    "Select Labels to Print", "Exit and PRINT Selected Labels", "Exit With NO Labels Printed"};

// One label of CurrentEntry: opens the label printer, sets normal pitch (with its line end), prints
// the label and closes the printer. False when the operator cancelled the job in the run-time
// error dialog: a run of labels stops there.
bool PrintShippingLabel(ReportContext& r);

// Prints CurrentEntry's label; while `confirmed` is clear, asks "Was this label printed properly":
// no prints the same label again, yes sets `confirmed`. False when a job was cancelled (then
// nothing more is asked).
bool PrintConfirmedLabel(ReportContext& r, bool& confirmed);

// The selection screen over the log book in the order of index `indexNumber` (1 to 3): the
// references in a marking pick list beside an explanation box. Escape prints nothing; Enter
// prints the marked labels in list order (the first one printed is confirmed). The screen is
// restored; CurrentEntry is left where the walk ended.
void SelectLabels(ReportContext& r, int indexNumber);

// "Shipping Labels": all labels in reference number order, or the selection screen on the
// current index; CurrentEntry ends on the lowest reference number. Both runs show "Printing
// label 340 of 1,000" on the help row and stop after the label in hand on Escape (asked first)
// or at a job cancelled in the run-time error dialog.
void ShippingLabels(ReportContext& r);

// "cUrrent Entry Shipping Label": CurrentEntry's label, printed again until the operator says it
// came out right. CurrentEntry and the log book's position stay as they were.
void CurrentEntryShippingLabel(ReportContext& r);

}  // namespace shiplog::reports
