// The zone chart editors: the grid screens, the grid tables with their cells, clicks, pages and
// wraps, the whole-chart save, the emptied file, and the two printouts.
#include "setup/zone_charts.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/print_mask.h"
#include "core/text.h"
#include "reports/printer_control.h"
#include "screens/screen_images.h"
#include "tui/dialogs.h"
#include "tui/dialogs_input.h"
#include "tui/fields_rules.h"
#include "tui/form.h"
#include "tui/grid.h"
#include "tui/screen_image.h"

namespace shiplog::setup {
namespace {

constexpr int kUsPerPage = 96;
constexpr int kRowsPerBlock = 24;
constexpr int kUsBlockWidth = 20;
constexpr int kCanadaBlockWidth = 11;
constexpr uint8_t kValueAttr = 7;

constexpr std::string_view kInitializeQuestion = "Initalize chart";

// Both zone grids: blocks of 24 rows from row 1 and column 1, presses in rows 1 to 24 from
// column 3 to `pressRight`.
constexpr tui::GridLayout ZoneGrid(std::span<const tui::GridCell> cells, int entries, int pages,
                                   int blockWidth, int pressRight, int exitFlags) {
  return {.Cells = cells,
          .Entries = entries,
          .Pages = pages,
          .RowsPerBlock = kRowsPerBlock,
          .BlockWidth = blockWidth,
          .PressTop = 1,
          .PressBottom = kRowsPerBlock,
          .PressLeft = 3,
          .PressRight = pressRight,
          .ExitFlags = exitFlags};
}

// A US entry: the two prefixes with the mouse (3 wide, 0 to 999), the four zones without it
// (2 wide, 0 to 99), no decimals; two pages of 96, presses up to column 77.
constexpr tui::GridCell kUsCells[] = {
    {.Offset = 1, .Width = 3, .Maximum = MoneyFromDollars(999), .Mouse = true},
    {.Offset = 5, .Width = 3, .Maximum = MoneyFromDollars(999), .Mouse = true},
    {.Offset = 9, .Width = 2, .Maximum = MoneyFromDollars(99)},
    {.Offset = 12, .Width = 2, .Maximum = MoneyFromDollars(99)},
    {.Offset = 15, .Width = 2, .Maximum = MoneyFromDollars(99)},
    {.Offset = 18, .Width = 2, .Maximum = MoneyFromDollars(99)},
};
constexpr tui::GridLayout kUsGrid =
    ZoneGrid(kUsCells, kUsPerPage, 2, kUsBlockWidth, 77,
             tui::kExitUp | tui::kExitPgUp | tui::kExitDown | tui::kExitPgDn | tui::kExitEnter |
                 tui::kExitEsc | tui::ExitFlagF(8) | tui::ExitFlagF(9) | tui::ExitFlagF(10));

// A Canadian entry: the two prefixes as 3 upper-case characters (the high one shows 4, and a
// press on the fourth reaches it too), the zone with the mouse (2 wide, 0 to 89); one page,
// presses up to column 78.
constexpr tui::GridCell kCanadaCells[] = {
    {.Offset = 2, .Width = 3, .Kind = tui::GridCellKind::Text},
    {.Offset = 6, .Width = 3, .Kind = tui::GridCellKind::Text, .PressWidth = 4},
    {.Offset = 10, .Width = 2, .Maximum = MoneyFromDollars(89), .Mouse = true},
};
constexpr tui::GridLayout kCanadaGrid =
    ZoneGrid(kCanadaCells, data::kCanadaZoneChartEntries, 1, kCanadaBlockWidth, 78,
             tui::kExitUp | tui::kExitDown | tui::kExitEnter | tui::kExitEsc | tui::ExitFlagF(8) |
                 tui::ExitFlagF(9) | tui::ExitFlagF(10));

// A prefix as three digits with leading zeros.
std::string ThreeDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", value);
  return text;
}

std::string UsZones(const data::ZoneChartEntry& e) {
  return PrintUsingValues("## ## ## ##", {MaskInt(e.GroundZone), MaskInt(e.ThreeDayZone),
                                          MaskInt(e.SecondDayZone), MaskInt(e.NextDayZone)});
}

// Stored text as it shows: the zero bytes of a never written record as blanks.
std::string Shown(std::string_view stored) {
  std::string text(stored);
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return text;
}

data::ZoneChartEntry& UsEntry(reports::ReportContext& ctx, int number) {
  return ctx.Charts.ZoneChart[static_cast<size_t>(number - 1)];
}
data::CanadaZoneEntry& CanadaEntry(reports::ReportContext& ctx, int number) {
  return ctx.Charts.CanadaZoneChart[static_cast<size_t>(number - 1)];
}

void ShowUsEntry(reports::ReportContext& ctx, int page, int place) {
  const data::ZoneChartEntry& e = UsEntry(ctx, kUsPerPage * page + place);
  const int row = tui::GridRowOf(kUsGrid, place), c = tui::GridBlockColumnOf(kUsGrid, place);
  tui::PrintAt(ctx.Screen, ThreeDigits(e.ZipLow), row, c + kUsCells[0].Offset, kValueAttr);
  tui::PrintAt(ctx.Screen, ThreeDigits(e.ZipHigh), row, c + kUsCells[1].Offset, kValueAttr);
  // The four zones through one picture, from the first zone's cell.
  tui::PrintAt(ctx.Screen, UsZones(e), row, c + kUsCells[2].Offset, kValueAttr);
}

void ShowCanadaEntry(reports::ReportContext& ctx, int number) {
  const data::CanadaZoneEntry& e = CanadaEntry(ctx, number);
  const int row = tui::GridRowOf(kCanadaGrid, number);
  const int c = tui::GridBlockColumnOf(kCanadaGrid, number);
  tui::PrintAt(ctx.Screen, Shown(FieldText(e.PostalLow)), row, c + kCanadaCells[0].Offset,
               kValueAttr);
  tui::PrintAt(ctx.Screen, Shown(FieldText(e.PostalHigh)), row, c + kCanadaCells[1].Offset,
               kValueAttr);
  tui::PrintAt(ctx.Screen, PrintUsingInt("##", e.CanadaZone), row, c + kCanadaCells[2].Offset,
               kValueAttr);
}

void ShowSaved(reports::ReportContext& ctx) {
  tui::MessageBox(ctx.Dialogs, {std::string(tui::kInformationSaved)});
}

// A column heading four times over, `gap` between.
std::string FourTimes(std::string_view piece, std::string_view gap) {
  std::string out(piece);
  for (int k = 1; k < 4; ++k) out += std::string(gap) + std::string(piece);
  return out;
}

}  // namespace

void ShowUsZonePage(reports::ReportContext& ctx, int page) {
  tui::ShowScreenImage(ctx.Screen, screens::UsZoneGridScreen(), 1, 1);
  for (int place = 1; place <= kUsPerPage; ++place) ShowUsEntry(ctx, page, place);
}

void ShowCanadaZoneChart(reports::ReportContext& ctx) {
  tui::ShowScreenImage(ctx.Screen, screens::CanadaZoneGridScreen(), 1, 1);
  for (int i = 1; i <= data::kCanadaZoneChartEntries; ++i) ShowCanadaEntry(ctx, i);
}

namespace {

// The value of a US entry's field: the entries are packed, so a field is copied out and in,
// never bound by reference.
int16_t UsField(const data::ZoneChartEntry& e, int cell) {
  switch (cell) {
    case 0: return e.ZipLow;
    case 1: return e.ZipHigh;
    case 2: return e.GroundZone;
    case 3: return e.ThreeDayZone;
    case 4: return e.SecondDayZone;
    default: return e.NextDayZone;
  }
}
void SetUsField(data::ZoneChartEntry& e, int cell, int16_t v) {
  switch (cell) {
    case 0: e.ZipLow = v; break;
    case 1: e.ZipHigh = v; break;
    case 2: e.GroundZone = v; break;
    case 3: e.ThreeDayZone = v; break;
    case 4: e.SecondDayZone = v; break;
    default: e.NextDayZone = v; break;
  }
}

// The first three bytes of a Canadian prefix field (its fourth stays as it is).
char* CanadaPrefix(data::CanadaZoneEntry& e, int cell) {
  return cell == 0 ? e.PostalLow : e.PostalHigh;
}

// Esc, F8 and F10 of both editors, over their own file's save, read and erase.
struct ChartFile {
  int (*Save)(data::ChartFiles&);
  int (*Read)(data::ChartFiles&);
  int (*Erase)(data::ChartFiles&);
};

// The chart is saved whole in one write and one sync, read back whole when a save is declined,
// its file emptied by F8; each through the retry dialog.
void AddChartKeys(reports::ReportContext& ctx, const ChartFile& file,
                  void (*print)(reports::ReportContext&), tui::GridHandlers& h) {
  auto run = [&ctx](int (*step)(data::ChartFiles&)) {
    reports::RetryUntilDone(ctx.Errors, [&] { return step(ctx.Charts); });
  };
  h.Leave = [&ctx, file, run](tui::Grid& g) {
    if (g.Changed) {
      run(tui::AskYesNo(ctx.Dialogs, tui::kSaveBeforeExitQuestion) == 1 ? file.Save : file.Read);
    }
    return tui::GridStep::Done;
  };
  h.Save = [&ctx, file, run](tui::Grid& g) {
    run(file.Save);
    g.Changed = false;
    ShowSaved(ctx);
    return tui::GridStep::Stay;
  };
  h.OtherExit = [&ctx, file, run, print](tui::Grid&, int16_t exitCode) {
    if (exitCode == tui::ExitCodeF(9)) {
      print(ctx);
    } else if (exitCode == tui::ExitCodeF(8)) {
      if (tui::AskYesNo(ctx.Dialogs, kInitializeQuestion) == 1) run(file.Erase);
    }
    return tui::GridStep::Stay;
  };
}

}  // namespace

void EditUsZoneChart(reports::ReportContext& ctx) {
  ShowUsZonePage(ctx, 0);
  tui::Grid grid(ctx.Screen, kUsGrid);
  tui::GridHandlers h;
  h.Number = [&](const tui::GridCursor& at) {
    return MoneyFromDollars(UsField(UsEntry(ctx, at.Entry()), at.Cell()));
  };
  h.SetNumber = [&](const tui::GridCursor& at, Money value) {
    SetUsField(UsEntry(ctx, at.Entry()), at.Cell(), static_cast<int16_t>(value / kMoneyScale));
  };
  h.AfterCell = [&](const tui::GridCursor& at) { ShowUsEntry(ctx, at.Page(), at.Place()); };
  h.ShowPage = [&](int page) { ShowUsZonePage(ctx, page); };
  AddChartKeys(ctx, {data::WriteZoneChart, data::ReadZoneChart, data::EraseZoneChartFile},
               PrintUsZoneChart, h);
  tui::RunGrid(grid, h);
}

void EditCanadaZoneChart(reports::ReportContext& ctx) {
  ShowCanadaZoneChart(ctx);
  tui::Grid grid(ctx.Screen, kCanadaGrid);
  tui::GridHandlers h;
  h.Number = [&](const tui::GridCursor& at) {
    return MoneyFromDollars(CanadaEntry(ctx, at.Entry()).CanadaZone);
  };
  h.SetNumber = [&](const tui::GridCursor& at, Money value) {
    CanadaEntry(ctx, at.Entry()).CanadaZone = static_cast<int16_t>(value / kMoneyScale);
  };
  // Zero bytes show as blanks and stay as they are when the field is left alone: the grid
  // hands a text back only when it differs from what was shown.
  h.Text = [&](const tui::GridCursor& at) {
    return Shown(std::string_view(CanadaPrefix(CanadaEntry(ctx, at.Entry()), at.Cell()), 3));
  };
  h.SetText = [&](const tui::GridCursor& at, const std::string& value) {
    std::memcpy(CanadaPrefix(CanadaEntry(ctx, at.Entry()), at.Cell()), value.data(), 3);
  };
  h.AfterCell = [&](const tui::GridCursor& at) { ShowCanadaEntry(ctx, at.Entry()); };
  AddChartKeys(ctx,
               {data::WriteCanadaZoneChart, data::ReadCanadaZoneChart,
                data::EraseCanadaZoneChartFile},
               PrintCanadaZoneChart, h);
  tui::RunGrid(grid, h);
}

void PrintUsZoneChart(reports::ReportContext& ctx) {
  const data::ShipperSetup& s = ctx.Charts.ShipperSetup;
  reports::PrinterChannel channel(ctx.Printers, ctx.Errors, ctx.Charts.PrinterSetup,
                                  reports::LogicalPrinter::Standard);
  channel.Open();
  channel.Control(reports::PrinterPurpose::NormalPitch);
  channel.Line("ZONE CHART FOR " + FieldText(s.ShipperName) + " SHIPPER NO. " +
               FieldText(ctx.Charts.ShipperNumber.Number));
  channel.Line(" ");
  channel.Line("   UPS Ground Service ZONE CHART for Shipper with Zip Code " +
               FieldText(s.ShipperZipFrom) + " to " + FieldText(s.ShipperZipTo));
  channel.Line(" ");
  channel.Line(FourTimes("ZIP CD GN 3D 2D 1D", "  "));
  channel.Line(FourTimes("PREFIX ZN ST AR AR", "  "));
  for (int i = 1; i <= 48; ++i) {
    std::string line;
    for (int k = 0; k < 4; ++k) {
      const data::ZoneChartEntry& e = UsEntry(ctx, i + 48 * k);
      if (e.ZipHigh <= 0) continue;
      if (k != 0) line += "  ";
      line += ThreeDigits(e.ZipLow) + "-" + ThreeDigits(e.ZipHigh) + UsZones(e);
    }
    channel.Line(line + " ");
    if (tui::GetKey(ctx.Screen) == tui::kKeyEscAscii) break;
  }
  channel.FormFeed();
  channel.Close();
}

void PrintCanadaZoneChart(reports::ReportContext& ctx) {
  const data::ShipperSetup& s = ctx.Charts.ShipperSetup;
  reports::PrinterChannel channel(ctx.Printers, ctx.Errors, ctx.Charts.PrinterSetup,
                                  reports::LogicalPrinter::Standard);
  channel.Open();
  channel.Control(reports::PrinterPurpose::NormalPitch);
  channel.Line("CANADIAN ZONE CHART FOR " + FieldText(s.ShipperName));
  channel.Line(" SHIPPER NO. " + FieldText(ctx.Charts.ShipperNumber.Number));
  channel.Line(" ");
  channel.Line("   UPS Air Service ZONE CHART for Shipper with Zip Code " +
               FieldText(s.ShipperZipFrom) + " to " + FieldText(s.ShipperZipTo));
  channel.Line(" ");
  channel.Line("   " + FourTimes("ZIP CODE   UPS", "     "));
  channel.Line("   " + FourTimes("PREFIXES  ZONE", "     "));
  for (int i = 1; i <= 42; ++i) {
    std::string line;
    for (int k = 0; k < 4; ++k) {
      const data::CanadaZoneEntry& e = CanadaEntry(ctx, i + 42 * k);
      // A never written slot holds zero bytes, which count as the blank of an empty one.
      if (e.PostalHigh[0] == ' ' || e.PostalHigh[0] == '\0') continue;
      line += k == 0 ? "   " : "    ";
      line += FieldText(e.PostalLow) + " - " + FieldText(e.PostalHigh) + "..." +
              PrintUsingInt("##", e.CanadaZone);
    }
    channel.Line(line + " ");
    if (tui::GetKey(ctx.Screen) == tui::kKeyEscAscii) break;
  }
  channel.FormFeed();
  channel.Close();
}

}  // namespace shiplog::setup
