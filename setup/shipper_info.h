// The shipper's identity: the "Shipper Information" form (name, address, city line and the ZIP
// range of the zone chart, in ShipperSetup / upsshipr.dat) and the "Enter Shipper Number" form
// (ShipperNumber / upsno.dat). Changes only those fields of the in-memory settings and writes
// only those two files, through the run-time error dialog.
#pragma once

#include <string_view>

#include "reports/report_context.h"
#include "setup/setup_form_window.h"

namespace shiplog::setup {

inline constexpr std::string_view kShipperInfoTitle = "SETUP FOR SHIPPER INFORMATION";
inline constexpr std::string_view kShipperNumberTitle = "SETUP SHIPPER NUMBER";
inline constexpr std::string_view kShipperNumberLabel = "Shipper No.   :";
inline constexpr std::string_view kShipperInfoLabels[5] = {
    "Shipper       :", "Address       :", "City/State/Zip:", "Shipper Zone 1:", "Shipper Zone 2:"};

// "Shipper Information": reads record 1 of upsshipr.dat, edits the five fields (F10 saves and
// says so, Esc after a change asks whether to save), and reads record 1 back at the end, so that
// what was not saved is gone.
void EditShipperInfo(reports::ReportContext& r);

// "Enter Shipper Number": edits ShipperNumber under "$$ $$$-$$$"; a number that does not begin
// with a state code is refused with the beep and the number before it comes back. F10 writes
// upsno.dat without a message; Esc after a change asks whether to save. The number entered
// stays in use for the rest of the run whether it was saved or not.
void EditShipperNumber(reports::ReportContext& r);

}  // namespace shiplog::setup
