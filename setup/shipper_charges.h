// The additional charges and defaults form: the fees, letter rates, numbers, yes/no options and
// label settings of ShipperSetup, edited in place on the in-memory record and written as record 1
// of upsshipr.dat on F10 (or on the save question at Esc). Owns the form's field table, its
// window and its two label-type rules; must not touch the shipper's name, address and ZIP range.
#pragma once

#include <span>
#include <string_view>

#include "reports/report_context.h"
#include "tui/form.h"

namespace shiplog::setup {

// The fields in the order the cursor visits them (index = field number - 1).
enum ShipperChargesField : int {
  kChargesPickupRecord = 0,
  kChargesCod,
  kChargesCallTag,
  kChargesInsurance,
  kChargesResidential,
  kChargesGroundTrac,
  kChargesLetter12,
  kChargesLetter14,
  kChargesLetter15,
  kChargesLetter16,
  kChargesLetter22,
  kChargesLetter24,
  kChargesLetter25,
  kChargesLetter26,
  kChargesLetter87,
  kChargesLetter88,
  kChargesLetter89,
  kChargesDefaultRefNo,
  kChargesRecordHistory,
  kChargesRecordBills,
  kChargesColorMonitor,
  kChargesNewCustomers,
  kChargesPkgIdOnCod,
  kChargesPrintReturn,
  kChargesLabelType,
  kChargesLabelHeight,
  kChargesLabelStartLine,
  kChargesPkgIdIsAlt,
  kChargesPrintAltManifest,
};
inline constexpr int kShipperChargesFieldCount = 29;

// The form's texts.
inline constexpr std::string_view kShipperChargesTitle =
    "ADDITIONAL SHIPPING CHARGES AND DEFAULT INFORMATION";
inline constexpr std::string_view kShipperChargesKeys = "F10 to Save Information - ESC)ape to Quit";
inline constexpr std::string_view kReturnAddressLine2 = "You may elect to NOT";
inline constexpr std::string_view kReturnAddressLine3 = "print the return address";
inline constexpr std::string_view kReturnAddressLine4 = "only with LABEL TYPE 0.";

// The 29 fields over a ShipperSetup record: where each is edited and shown, its editor and range.
std::span<const tui::FormField> ShipperChargesFields();

// Draws the form's window, labels and the values of ctx.Charts.ShipperSetup (no window saved).
void DrawShipperChargesForm(reports::ReportContext& ctx);

// The Charts menu's "Additional Rate Chart/Setup": reads record 1 of upsshipr.dat, runs the form
// on the in-memory ShipperSetup, and on Esc (after the save question when something changed)
// reads record 1 again, so that values not saved are dropped; restores the screen under the
// window. Every read and write of the file goes through the run-time error dialog. The dialogs'
// colour setting follows the Color Monitor option as it stands in the file afterwards.
void EditShipperCharges(reports::ReportContext& ctx);

}  // namespace shiplog::setup
