// The rate chart editor: one zone's 70 rates of upsrates.dat in a grid on the stored rate chart
// screen, the zones stepped through in the fixed zone order, and the printout of all rate charts
// on the standard printer. Works on the one shared rate buffer and the chart files of the
// context; never touches the zone charts, the log book or the printer setup.
#pragma once

#include <array>

#include "reports/report_context.h"

namespace shiplog::setup {

// The zones with rate records, in the order the editor steps through them.
inline constexpr std::array<int, 29> kRateZoneOrder = {2,  3,  4,  5,  6,  7,  8,  12, 14, 15,
                                                       16, 22, 24, 25, 26, 32, 33, 34, 35, 36,
                                                       37, 38, 51, 52, 53, 54, 87, 88, 89};

// The zone after or before `zone` in the zone order; the zone itself at either end.
int NextRateZone(int zone);
int PreviousRateZone(int zone);

// Grid place of weight w (1 to 70): five columns of 15 weights, rows 5 to 19, columns 5, 18, 31,
// 44, 57, cells 6 wide.
int RateCellRow(int weight);
int RateCellColumn(int weight);
// The weight whose cell holds the screen position, or 0 when the position is on no cell.
int RateWeightAt(int row, int column);

// The stored rate chart screen with the zone number, "COMMERCIAL" and the rates of the rate
// buffer in their cells (a rate outside 0.00 to 999.99 shows as 0.00, as it is edited).
void ShowRateGrid(reports::ReportContext& c, int zone);

// The editor, from zone 2 weight 1 until Esc. F8 clears the buffer (unsaved), F9 prints all
// charts, F10 saves the zone; a zone change or Esc after a change asks whether to save first.
void EditRateChart(reports::ReportContext& c);

// The four rate charts (ground and 3 Day Select, Ground Track, air, Canada) on the standard
// printer in condensed print, from the saved rates. Esc after a printed weight line ends the
// rows of the chart being printed (charts 1 to 3 go on with their next part; in chart 4 the
// printout ends). Reads nothing back into the rate buffer: the editor does that.
void PrintRateCharts(reports::ReportContext& c);

}  // namespace shiplog::setup
