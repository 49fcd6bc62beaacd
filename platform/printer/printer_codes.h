// The printer types of the printer setup and the control sequences each one takes for pitch and
// width: the one table of those bytes, used by the reports that send them (reports/
// printer_control.h) and by the page renderer that reads them back (page_layout.h).
// Pure value code: no port, no report.
#pragma once

#include <string_view>

namespace shiplog::printer {

// Printer types of the printer setup: 0 unknown, 1 Epson, 2 LaserJet, 3 Okidata; 4 is accepted
// by the setup and sends nothing, like 0.
inline constexpr int kPrinterUnknown = 0;
inline constexpr int kPrinterEpson = 1;
inline constexpr int kPrinterLaserJet = 2;
inline constexpr int kPrinterOkidata = 3;

enum class PrinterPurpose { NormalPitch, CondensedPitch, DoubleWidthOn, DoubleWidthOff };
inline constexpr PrinterPurpose kPrinterPurposes[] = {
    PrinterPurpose::NormalPitch, PrinterPurpose::CondensedPitch, PrinterPurpose::DoubleWidthOn,
    PrinterPurpose::DoubleWidthOff};

// The bytes a printer type gets for a purpose (empty where the type has none).
std::string_view ControlSequence(int printerType, PrinterPurpose purpose);

}  // namespace shiplog::printer
