// The US and Canadian zone chart editors and their printouts: the in-memory ZoneChart (two
// pages of 96 entries) and CanadaZoneChart (168 entries) edited on their grid screens, saved
// whole to upszone.dat / upsczone.dat, emptied on disk on request, printed on the standard
// printer. Works on the charts of the context only; the zone look-up and the chart file layout
// belong to charges/ and data/, the menu that calls these to app/.
#pragma once

#include <cstdint>

#include "core/money.h"
#include "reports/report_context.h"
#include "tui/screen.h"

namespace shiplog::setup {

// The US zone chart editor (Charts / "US Zone Chart"): returns on Esc.
void EditUsZoneChart(reports::ReportContext& ctx);
// The Canadian zone chart editor (Charts / "Canadian Zone Ground Chart"): returns on Esc.
void EditCanadaZoneChart(reports::ReportContext& ctx);

// The US grid image with the 96 entries of page 0 or 1.
void ShowUsZonePage(reports::ReportContext& ctx, int page);
// The Canadian grid image with all 168 entries.
void ShowCanadaZoneChart(reports::ReportContext& ctx);

// The printouts on the standard printer (F9 of the editors).
void PrintUsZoneChart(reports::ReportContext& ctx);
void PrintCanadaZoneChart(reports::ReportContext& ctx);

}  // namespace shiplog::setup
