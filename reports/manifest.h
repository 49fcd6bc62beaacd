// The pickup record and shipping manifest: one pass over a record file of shipments (the log
// book, or the reprint's temporary file) that prints the page headers, a detail line per entry
// and the 100-item subtotals on the standard printer while it keeps the totals, then the summary
// pages, and returns the revenue. Shows its progress on the help row and puts the row back.
// Writes no file and changes no setting; asking for the ship date and closing the day are the
// caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"
#include "reports/printer_control.h"
#include "reports/report_context.h"

namespace shiplog::reports {

// What PrintManifest returns when it stopped before the end (an entry with an invalid zone, or
// a read of the file that failed): -1.00.
inline constexpr Money kManifestStopped = -MoneyFromDollars(1);

inline constexpr int kManifestLineWidth = 133;
// A page holds 48 detail lines; the subtotal lines come on top of them.
inline constexpr int kManifestLinesPerPage = 48;
inline constexpr int kManifestSubtotalItems = 100;
// The progress line on the help row is written again after every this many entries.
inline constexpr int kManifestProgressEvery = 50;

// How the caller names the copy on the progress line, and which entries the copy takes.
struct ManifestOptions {
  // "Printing manifest copy 1 of 2: ..." when both are above 0, else "Printing manifest: ...".
  int Copy = 0;
  int Copies = 0;
  // When given, filled with the ReferenceNo (as stored, 11 bytes) of every entry printed, in
  // the order printed: the day a finalize closes is the entries its manifest listed.
  std::vector<std::string>* Listed = nullptr;
  // When given (sorted), only the entries whose ReferenceNo it holds are printed and counted,
  // so that the second copy lists what the first did whatever another station stored between
  // them; the progress line's total is its size.
  const std::vector<std::string>* Only = nullptr;
};

// The page being printed: its number (from 1) and the detail and subtotal lines on it.
struct ManifestPage {
  int Number = 1;
  int Lines = 0;
};

// The pickup record number in groups: digits 1-3, a blank, digits 4-6, a blank, the rest, so an
// 8-digit number shows as "123 456 78". A shorter number shows each digit once ("123 456 7",
// "5"); a negative one keeps its sign in front.
std::string FormatPickupRecordNo(int32_t number);

// The progress line: "Printing manifest: 340 of 1,250 entries" (with the copy when the options
// name one); "Printing manifest: 340 entries" when the total is not known (below 0).
std::string ManifestProgressText(const ManifestOptions& options, int64_t done, int64_t total);

// One 133-character detail line of an entry, its ship charge given (the freight with the
// residential surcharge and the Ground Track fee).
std::string ManifestDetailLine(const data::ShipmentRecord& entry, Money shipCharge);

// The ten header lines of a page with the page's number; the page's line count goes back to 0.
void PrintManifestHeader(PrinterChannel& channel, const data::ChartFiles& charts,
                         std::string_view shipDate, int32_t pickupRecordNo, ManifestPage& page);

// Prints the manifest of the open record file named by ctx.LogFileName, reading its entries by
// key 0 ("LO", then "NX") into ctx.CurrentEntry, and returns the total revenue; or
// kManifestStopped after the warning for an entry with an invalid zone (or the record manager
// error of a failed read), the pages printed so far staying printed. The file is left positioned
// at its end (or at the entry it stopped at).
Money PrintManifest(ReportContext& ctx, std::string_view shipDate, int32_t pickupRecordNo,
                    const ManifestOptions& options = {});

}  // namespace shiplog::reports
