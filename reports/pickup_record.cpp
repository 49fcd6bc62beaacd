// The end of the day and the reprint of a prior manifest, step by step.
#include "reports/pickup_record.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "reports/cod_tags.h"
#include "reports/finalize.h"
#include "reports/manifest.h"
#include "reports/reprint.h"
#include "tui/dialogs.h"

namespace shiplog::reports {

void PrintAndFinalize(ReportContext& ctx) {
  // The same date dialog as the COD tags': "ENTER SHIPPING DATE", today's date to start from.
  const std::string shipDate = AskCodShipDate(ctx.Dialogs);
  std::string key(data::kReferenceNoLength, ' ');
  if (data::GetRecord(ctx.Access, ctx.LogFileName, 0, ctx.CurrentEntry, key, "", "LO") == 0) {
    const int32_t pickupRecordNo = ctx.Charts.ShipperSetup.NextPickupRecordNo;
    // The day is the entries the manifest lists: the second copy lists those of the first, and
    // the finalize takes those of the second. An entry another station stores meanwhile is on
    // neither copy and stays in the log book for the next day. A copy whose print job the
    // operator cancelled in the run-time error dialog stops the end of the day as a copy that
    // stopped does: no second copy, no finalize.
    const int cancelledBefore = ctx.Errors.CancelledJobs;
    std::vector<std::string> firstListed, listed;
    const Money first =
        PrintManifest(ctx, shipDate, pickupRecordNo, {.Copy = 1, .Copies = 2, .Listed = &firstListed});
    if (first != kManifestStopped && ctx.Errors.CancelledJobs == cancelledBefore) {
      std::sort(firstListed.begin(), firstListed.end());
      const Money revenue = PrintManifest(ctx, shipDate, pickupRecordNo,
                                          {.Copy = 2, .Copies = 2, .Listed = &listed, .Only = &firstListed});
      // A second copy that stopped (a read that failed in between) is no pickup record to close
      // the day on.
      if (revenue != kManifestStopped && ctx.Errors.CancelledJobs == cancelledBefore &&
          tui::AskYesNo(ctx.Dialogs, kFinalizeQuestion) == 1) {
        FinalizeDay(ctx, shipDate, revenue, listed);
      }
    }
  }
  ctx.ReopenDataFiles();
}

void ReprintManifest(ReportContext& ctx) {
  tui::Dialogs& d = ctx.Dialogs;
  std::string typed;
  const bool fitted = tui::InputDialog(d, {
      std::string(kReprintTitle),
      "Enter the pickup record that",
      "you would like to reprint.",
      "Do NOT include any spaces.",
  }, typed, kReprintNumberWidth);
  const std::optional<int32_t> number = ReprintNumber(ctx, typed);
  if (!number) return;
  // More than the field holds (a scanned code that is no manifest's, or a scan behind digits
  // already typed): the first 8 characters would be another pickup record, whose manifest
  // nobody asked for.
  if (!fitted) {
    tui::WarningBox(d, {
        "The PICKUP RECORD that you entered",
        "is longer than 8 characters.  Please",
        "check the number and try again!",
    });
    return;
  }
  int32_t pickupDate = 0;
  const bool copied = CopyPickupRecordToTemp(ctx, *number, pickupDate);
  if (copied) PrintManifest(ctx, DaysToDate(pickupDate), *number);
  FinishReprint(ctx, copied);
}

}  // namespace shiplog::reports
