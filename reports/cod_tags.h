// COD tags on the COD tag printer: the ship date dialog, one tag of CurrentEntry on an open
// channel with the question that repeats the first tag of a run until it came out right, every
// COD package of the log book, and the Print menu's "COD Tags" and "One COD Tag" (which the entry
// form's offer after a saved COD package runs too). Reads the log book and moves CurrentEntry
// through it; writes no file.
#pragma once

#include <string>
#include <string_view>

#include "reports/printer_control.h"
#include "reports/report_context.h"

namespace shiplog::reports {

inline constexpr std::string_view kShipDateTitle = "ENTER SHIPPING DATE";
inline constexpr std::string_view kShipDateLine2 = "Enter the date that you would";
inline constexpr std::string_view kShipDateLine3 = "like to show on the shipping";
inline constexpr std::string_view kShipDateLine4 = "manifest that you are printing.";
inline constexpr int kShipDateWidth = 10;
inline constexpr std::string_view kCodTagPrintedQuestion = "Was this COD tag printed properly";
// Each of the tag's two amounts.
inline constexpr std::string_view kCodAmountMask = "####.##";

// The date dialog: "ENTER SHIPPING DATE" over a date field of 10 prefilled with today's date.
// Returns the date as entered (the field checks what a date field checks, nothing more).
std::string AskCodShipDate(tui::Dialogs& dialogs);

// The tag of CurrentEntry on the open channel when it is a COD package (COD amount above 0.00),
// nothing otherwise. While `confirmed` is clear, after each printing the channel is closed, the
// operator is asked "Was this COD tag printed properly" and the channel is opened again on the
// same port: no prints the tag again, yes sets `confirmed`. A job cancelled in the run-time error
// dialog ends it (channel.Cancelled()).
void PrintCodTag(ReportContext& r, std::string_view shipDate, PrinterChannel& channel, bool& confirmed);

// Normal pitch (with its line end), then the tag of every COD package of the log book in
// reference number order, "Printing COD tag 3 of 12" on the help row; Escape stops it after
// the tag in hand (asked first), and so does a job cancelled in the run-time error dialog.
// CurrentEntry is left where the walk ended.
void PrintAllCodTags(ReportContext& r, std::string_view shipDate, PrinterChannel& channel,
                     bool& confirmed);

// "COD Tags": the ship date, every tag, and CurrentEntry back on the lowest reference number.
void CodTags(ReportContext& r);

// "One COD Tag" (and the entry form's "Print COD Tag now"): the ship date and CurrentEntry's
// tag. An entry without a COD amount opens and closes the printer and prints nothing.
void OneCodTag(ReportContext& r);

}  // namespace shiplog::reports
