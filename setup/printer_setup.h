// The "Printer Setup" form: the port and printer type of the standard, C.O.D. tag and label
// printers in the in-memory PrinterSetup, saved to upsprtr.dat on request. What is typed takes
// effect at once and for the rest of the run, saved or not. Sends nothing to a printer.
#pragma once

#include <string_view>

#include "reports/report_context.h"

namespace shiplog::setup {

inline constexpr std::string_view kPrinterSetupTitle = "PRINTER SETUP";
inline constexpr std::string_view kPrinterSetupLabels[3] = {"Standard Printer:     Type:",
                                                             "C.O.D. Printer  :     Type:",
                                                             "Label Printer   :     Type:"};
inline constexpr std::string_view kPrinterTypeLegend = "0-Unknown 1-Epson 2-LaserJet 3-Okidata";

// The highest printer type the form takes (4 sends no control sequences, like 0).
inline constexpr int kHighestPrinterType = 4;

// Edits PrinterSetup in place: six fields (port, type; for each printer in turn). F10 writes
// upsprtr.dat without a message; Esc after a change asks whether to save. PrinterSetup is not
// read back, so a declined change stays in effect until the program ends.
void EditPrinterSetup(reports::ReportContext& r);

}  // namespace shiplog::setup
