// The zone chart editors: the grid screens, the edit loops with their clicks, pages and wraps,
// the whole-chart save, the emptied file, and the two printouts.
#include "setup/zone_charts.h"

#include "setup/mouse_money_field.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/print_mask.h"
#include "core/text.h"
#include "reports/printer_control.h"
#include "screens/screen_images.h"
#include "tui/dialogs.h"
#include "tui/dialogs_input.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"
#include "tui/form.h"
#include "tui/screen_image.h"

namespace shiplog::setup {
namespace {

constexpr int kUsPerPage = 96;
constexpr int kRowsPerBlock = 24;
constexpr int kUsBlockWidth = 20;
constexpr int kCanadaBlockWidth = 11;
constexpr uint8_t kValueAttr = 7;
constexpr int kEditFg = 0, kEditBg = 7, kFinalFg = 7, kFinalBg = 0;

constexpr int kUsExitFlags = tui::kExitUp | tui::kExitPgUp | tui::kExitDown | tui::kExitPgDn |
                             tui::kExitEnter | tui::kExitEsc | tui::ExitFlagF(8) |
                             tui::ExitFlagF(9) | tui::ExitFlagF(10);
constexpr int kCanadaExitFlags = tui::kExitUp | tui::kExitDown | tui::kExitEnter | tui::kExitEsc |
                                 tui::ExitFlagF(8) | tui::ExitFlagF(9) | tui::ExitFlagF(10);

constexpr std::string_view kInitializeQuestion = "Initalize chart";
constexpr int kEscKey = 27;

// Screen place of an entry's place on its page (1-based), 24 rows to a block.
int RowOf(int place) { return (place - 1) % kRowsPerBlock + 1; }
int BlockColumnOf(int place, int blockWidth) {
  return 1 + blockWidth * ((place - 1) / kRowsPerBlock);
}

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
  const int row = RowOf(place), c = BlockColumnOf(place, kUsBlockWidth);
  tui::PrintAt(ctx.Screen, ThreeDigits(e.ZipLow), row, c + 1, kValueAttr);
  tui::PrintAt(ctx.Screen, ThreeDigits(e.ZipHigh), row, c + 5, kValueAttr);
  tui::PrintAt(ctx.Screen, UsZones(e), row, c + 9, kValueAttr);
}

void ShowCanadaEntry(reports::ReportContext& ctx, int number) {
  const data::CanadaZoneEntry& e = CanadaEntry(ctx, number);
  const int row = RowOf(number), c = BlockColumnOf(number, kCanadaBlockWidth);
  tui::PrintAt(ctx.Screen, Shown(FieldText(e.PostalLow)), row, c + 2, kValueAttr);
  tui::PrintAt(ctx.Screen, Shown(FieldText(e.PostalHigh)), row, c + 6, kValueAttr);
  tui::PrintAt(ctx.Screen, PrintUsingInt("##", e.CanadaZone), row, c + 10, kValueAttr);
}

// The in-memory chart written back whole, in one write and one sync, through the retry dialog.
void SaveUsChart(reports::ReportContext& ctx) {
  reports::RetryUntilDone(ctx.Errors, [&] { return data::WriteZoneChart(ctx.Charts); });
}
void SaveCanadaChart(reports::ReportContext& ctx) {
  reports::RetryUntilDone(ctx.Errors, [&] { return data::WriteCanadaZoneChart(ctx.Charts); });
}

void ShowSaved(reports::ReportContext& ctx) {
  tui::MessageBox(ctx.Dialogs, {std::string(tui::kInformationSaved)});
}

// A whole number edited in the money field (no decimals); true when the value changed.
// `stored` is a copy: the chart entries are packed, and a field of theirs is never bound by
// reference.
bool EditNumber(reports::ReportContext& ctx, tui::ScreenConfig& editorCfg, bool mouse, int flags,
                int width, int maximum, int16_t& stored, int row, int column, int16_t& exitCode) {
  Money value = MoneyFromDollars(stored);
  if (mouse) {
    MouseMoneyField(ctx.Screen, editorCfg, flags, width, 0, MoneyFromDollars(maximum), 0, value,
                    row, column, exitCode, kEditFg, kEditBg, kFinalFg, kFinalBg);
  } else {
    tui::MoneyField(ctx.Screen, editorCfg, flags, width, 0, MoneyFromDollars(maximum), 0, value,
                    row, column, exitCode, kEditFg, kEditBg, kFinalFg, kFinalBg);
  }
  const auto typed = static_cast<int16_t>(value / kMoneyScale);
  if (typed == stored) return false;
  stored = typed;
  return true;
}

// A text of three characters in upper case over the first three bytes of `stored`; true when
// the typed text differs from what was shown (zero bytes show as blanks and stay as they are
// when the field is left alone).
bool EditPrefix(reports::ReportContext& ctx, tui::ScreenConfig& editorCfg, char* stored, int row,
                int column, int16_t& exitCode) {
  const std::string before = Shown(std::string_view(stored, 3));
  std::string value = before;
  tui::TextField(ctx.Screen, editorCfg, kCanadaExitFlags, 3, value, column, row, tui::kCaseUpper,
                 exitCode, kEditFg, kEditBg, kFinalFg, kFinalBg);
  return value != before ? (std::memcpy(stored, value.data(), 3), true) : false;
}

// A column heading four times over, `gap` between.
std::string FourTimes(std::string_view piece, std::string_view gap) {
  std::string out(piece);
  for (int k = 1; k < 4; ++k) out += std::string(gap) + std::string(piece);
  return out;
}

// The field of a US block under a click at `offset` columns right of the block column.
int UsFieldAt(int offset) {
  if (offset >= 1 && offset <= 3) return 1;
  if (offset >= 5 && offset <= 7) return 2;
  if (offset >= 9 && offset <= 10) return 3;
  if (offset >= 12 && offset <= 13) return 4;
  if (offset >= 15 && offset <= 16) return 5;
  if (offset >= 18 && offset <= 19) return 6;
  return 0;
}

int CanadaFieldAt(int offset) {
  if (offset >= 2 && offset <= 4) return 1;
  if (offset >= 6 && offset <= 9) return 2;
  if (offset >= 10 && offset <= 11) return 3;
  return 0;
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

void EditUsZoneChart(reports::ReportContext& ctx) {
  tui::ScreenConfig editorCfg{};
  int page = 0, place = 1, field = 1;
  bool changed = false;
  ShowUsZonePage(ctx, page);
  for (;;) {
    data::ZoneChartEntry& e = UsEntry(ctx, kUsPerPage * page + place);
    const int row = RowOf(place), c = BlockColumnOf(place, kUsBlockWidth);
    int16_t exitCode = 0;
    switch (field) {
      case 1: { int16_t v = e.ZipLow; changed |= EditNumber(ctx, editorCfg, true, kUsExitFlags, 3, 999, v, row, c + 1, exitCode); e.ZipLow = v; } break;
      case 2: { int16_t v = e.ZipHigh; changed |= EditNumber(ctx, editorCfg, true, kUsExitFlags, 3, 999, v, row, c + 5, exitCode); e.ZipHigh = v; } break;
      case 3: { int16_t v = e.GroundZone; changed |= EditNumber(ctx, editorCfg, false, kUsExitFlags, 2, 99, v, row, c + 9, exitCode); e.GroundZone = v; } break;
      case 4: { int16_t v = e.ThreeDayZone; changed |= EditNumber(ctx, editorCfg, false, kUsExitFlags, 2, 99, v, row, c + 12, exitCode); e.ThreeDayZone = v; } break;
      case 5: { int16_t v = e.SecondDayZone; changed |= EditNumber(ctx, editorCfg, false, kUsExitFlags, 2, 99, v, row, c + 15, exitCode); e.SecondDayZone = v; } break;
      default: { int16_t v = e.NextDayZone; changed |= EditNumber(ctx, editorCfg, false, kUsExitFlags, 2, 99, v, row, c + 18, exitCode); e.NextDayZone = v; } break;
    }
    ShowUsEntry(ctx, page, place);
    if (exitCode == 0) {
      const int clickRow = editorCfg.Ascii, clickColumn = editorCfg.Scan;
      if (clickRow >= 1 && clickRow <= kRowsPerBlock && clickColumn >= 3 && clickColumn <= 77) {
        const int block = (clickColumn - 1) / kUsBlockWidth;
        const int at = UsFieldAt(clickColumn - (1 + kUsBlockWidth * block));
        if (at != 0) {
          place = kRowsPerBlock * block + clickRow;
          field = at;
        }
      }
      continue;
    }
    switch (exitCode) {
      case tui::kExitCodeUp: --place; field = 1; break;
      case tui::kExitCodeDown: ++place; field = 1; break;
      case tui::kExitCodeEnter:
        if (field < 6) {
          ++field;
        } else {
          ++place;
          field = 1;
        }
        break;
      case tui::kExitCodePgDn:
        if (page == 0) {
          page = 1;
          ShowUsZonePage(ctx, page);
          place = field = 1;
        }
        break;
      case tui::kExitCodePgUp:
        if (page == 1) {
          page = 0;
          ShowUsZonePage(ctx, page);
          place = field = 1;
        }
        break;
      case tui::kExitCodeEsc:
        if (changed) {
          if (tui::AskYesNo(ctx.Dialogs, tui::kSaveBeforeExitQuestion) == 1) {
            SaveUsChart(ctx);
          } else {
            reports::RetryUntilDone(ctx.Errors, [&] { return data::ReadZoneChart(ctx.Charts); });
          }
        }
        return;
      default:
        if (exitCode == tui::ExitCodeF(9)) {
          PrintUsZoneChart(ctx);
        } else if (exitCode == tui::ExitCodeF(8)) {
          if (tui::AskYesNo(ctx.Dialogs, kInitializeQuestion) == 1) {
            reports::RetryUntilDone(ctx.Errors, [&] {
              return data::EraseZoneChartFile(ctx.Charts);
            });
          }
        } else if (exitCode == tui::ExitCodeF(10)) {
          SaveUsChart(ctx);
          changed = false;
          ShowSaved(ctx);
        }
        break;
    }
    if (place > kUsPerPage) place = 1;
    if (place < 1) place = kUsPerPage;
  }
}

void EditCanadaZoneChart(reports::ReportContext& ctx) {
  tui::ScreenConfig editorCfg{};
  int entry = 1, field = 1;
  bool changed = false;
  ShowCanadaZoneChart(ctx);
  for (;;) {
    data::CanadaZoneEntry& e = CanadaEntry(ctx, entry);
    const int row = RowOf(entry), c = BlockColumnOf(entry, kCanadaBlockWidth);
    int16_t exitCode = 0;
    switch (field) {
      case 1: changed |= EditPrefix(ctx, editorCfg, e.PostalLow, row, c + 2, exitCode); break;
      case 2: changed |= EditPrefix(ctx, editorCfg, e.PostalHigh, row, c + 6, exitCode); break;
      default: { int16_t v = e.CanadaZone; changed |= EditNumber(ctx, editorCfg, true, kCanadaExitFlags, 2, 89, v, row, c + 10, exitCode); e.CanadaZone = v; } break;
    }
    ShowCanadaEntry(ctx, entry);
    if (exitCode == 0) {
      const int clickRow = editorCfg.Ascii, clickColumn = editorCfg.Scan;
      if (clickRow >= 1 && clickRow <= kRowsPerBlock && clickColumn >= 3 && clickColumn <= 78) {
        const int block = (clickColumn - 1) / kCanadaBlockWidth;
        const int at = CanadaFieldAt(clickColumn - (1 + kCanadaBlockWidth * block));
        if (at != 0) {
          entry = kRowsPerBlock * block + clickRow;
          field = at;
        }
      }
      continue;
    }
    switch (exitCode) {
      case tui::kExitCodeUp: --entry; field = 1; break;
      case tui::kExitCodeDown: ++entry; field = 1; break;
      case tui::kExitCodeEnter:
        if (field < 3) {
          ++field;
        } else {
          ++entry;
          field = 1;
        }
        break;
      case tui::kExitCodeEsc:
        if (changed) {
          if (tui::AskYesNo(ctx.Dialogs, tui::kSaveBeforeExitQuestion) == 1) {
            SaveCanadaChart(ctx);
          } else {
            reports::RetryUntilDone(ctx.Errors,
                                    [&] { return data::ReadCanadaZoneChart(ctx.Charts); });
          }
        }
        return;
      default:
        if (exitCode == tui::ExitCodeF(9)) {
          PrintCanadaZoneChart(ctx);
        } else if (exitCode == tui::ExitCodeF(8)) {
          if (tui::AskYesNo(ctx.Dialogs, kInitializeQuestion) == 1) {
            reports::RetryUntilDone(ctx.Errors, [&] {
              return data::EraseCanadaZoneChartFile(ctx.Charts);
            });
          }
        } else if (exitCode == tui::ExitCodeF(10)) {
          SaveCanadaChart(ctx);
          changed = false;
          ShowSaved(ctx);
        }
        break;
    }
    if (entry > data::kCanadaZoneChartEntries) entry = 1;
    if (entry < 1) entry = data::kCanadaZoneChartEntries;
  }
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
    if (tui::GetKey(ctx.Screen) == kEscKey) break;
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
    if (tui::GetKey(ctx.Screen) == kEscKey) break;
  }
  channel.FormFeed();
  channel.Close();
}

}  // namespace shiplog::setup
