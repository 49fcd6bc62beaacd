// The rate chart editor and the rate chart printout.
#include "setup/rate_chart.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/print_mask.h"
#include "reports/printer_control.h"
#include "screens/screen_images.h"
#include "tui/form.h"
#include "tui/grid.h"
#include "tui/screen_image.h"

namespace shiplog::setup {
namespace {

constexpr Money kHighestRate = 9999900;   // 999.99: above it a rate is shown and edited as 0.00
constexpr std::string_view kCellMask = "###.##";
constexpr std::string_view kZeroAllQuestion = "Zero All Fields";

// One cell a weight: the money field with the mouse, 6 wide, 2 decimals, 0.00 to 999.00 (what
// Enter lets leave the cell), in five columns of 15 weights from row 5 and column 5, 13 apart.
constexpr tui::GridCell kRateCell[] = {
    {.Offset = 0, .Width = 6, .Decimals = 2, .Maximum = MoneyFromDollars(999), .Mouse = true},
};
constexpr tui::GridLayout kRateGrid{
    .Cells = kRateCell,
    .Entries = data::kRateWeights,
    .FirstRow = 5,
    .RowsPerBlock = 15,
    .FirstColumn = 5,
    .BlockWidth = 13,
    .PressTop = 5,
    .PressBottom = 19,
    .PressLeft = 4,
    .PressRight = 62,
    // Up, PgUp, Down, PgDn, Enter, Esc, F5, F6, F8, F9, F10.
    .ExitFlags = tui::kExitUp | tui::kExitPgUp | tui::kExitDown | tui::kExitPgDn |
                 tui::kExitEnter | tui::kExitEsc | tui::ExitFlagF(5) | tui::ExitFlagF(6) |
                 tui::ExitFlagF(8) | tui::ExitFlagF(9) | tui::ExitFlagF(10),
};

bool ZoneChange(int16_t code) {
  return code == tui::kExitCodePgUp || code == tui::ExitCodeF(5) || code == tui::kExitCodePgDn ||
         code == tui::ExitCodeF(6);
}

Money ShownRate(Money rate) { return rate > kHighestRate || rate < 0 ? 0 : rate; }

void ReadRates(reports::ReportContext& c, int zone) {
  reports::RetryUntilDone(c.Errors, [&] { return data::ReadRateRecord(c.Charts, zone); });
}

void WriteRates(reports::ReportContext& c, int zone) {
  reports::RetryUntilDone(c.Errors, [&] { return data::WriteRateRecord(c.Charts, zone); });
}

}  // namespace

int NextRateZone(int zone) {
  auto it = std::find(kRateZoneOrder.begin(), kRateZoneOrder.end(), zone);
  if (it == kRateZoneOrder.end() || it + 1 == kRateZoneOrder.end()) return zone;
  return *(it + 1);
}

int PreviousRateZone(int zone) {
  auto it = std::find(kRateZoneOrder.begin(), kRateZoneOrder.end(), zone);
  if (it == kRateZoneOrder.end() || it == kRateZoneOrder.begin()) return zone;
  return *(it - 1);
}

int RateCellRow(int weight) { return tui::GridRowOf(kRateGrid, weight); }

int RateCellColumn(int weight) { return tui::GridBlockColumnOf(kRateGrid, weight); }

int RateWeightAt(int row, int column) { return tui::GridCellAt(kRateGrid, row, column).Place; }

void ShowRateGrid(reports::ReportContext& c, int zone) {
  tui::ShowScreenImage(c.Screen, c.MainConfig, screens::RateChartScreen(), 1, 1);
  const uint8_t attr = tui::ColorAttr(7, 0);
  tui::PrintAt(c.Screen, PrintUsingInt("##", zone), 1, 6, attr);
  tui::PrintAt(c.Screen, "COMMERCIAL", 1, 60, attr);
  for (int w = 1; w <= data::kRateWeights; ++w) {
    const Money rate = c.Charts.RateRecord.Rate[w - 1];
    tui::PrintAt(c.Screen, PrintUsingMoney(kCellMask, ShownRate(rate)), RateCellRow(w),
                 RateCellColumn(w), attr);
  }
}

void EditRateChart(reports::ReportContext& c) {
  int zone = 2;
  ReadRates(c, zone);
  ShowRateGrid(c, zone);
  tui::Grid grid(c.Screen, kRateGrid);
  // A zone change or Esc after a change asks first; no leaves the flag set, so it asks again.
  auto askSave = [&] {
    if (grid.Changed && tui::AskYesNo(c.Dialogs, tui::kSaveBeforeExitQuestion) == 1) {
      WriteRates(c, zone);
      grid.Changed = false;
    }
  };
  tui::GridHandlers h;
  h.Number = [&](const tui::GridCursor& at) {
    Money& cell = c.Charts.RateRecord.Rate[at.Place() - 1];
    if (cell > kHighestRate || cell < 0) cell = 0;
    return cell;
  };
  h.SetNumber = [&](const tui::GridCursor& at, Money value) {
    c.Charts.RateRecord.Rate[at.Place() - 1] = value;
  };
  h.Leave = [&](tui::Grid&) {
    askSave();
    return tui::GridStep::Done;
  };
  h.Save = [&](tui::Grid& g) {
    g.Changed = false;
    WriteRates(c, zone);
    tui::MessageBox(c.Dialogs, {std::string(tui::kInformationSaved)});
    return tui::GridStep::Stay;
  };
  h.OtherExit = [&](tui::Grid&, int16_t code) {
    if (ZoneChange(code)) {
      askSave();
      const bool forward = code == tui::kExitCodePgDn || code == tui::ExitCodeF(6);
      const int next = forward ? NextRateZone(zone) : PreviousRateZone(zone);
      if (next != zone) {
        zone = next;
        ReadRates(c, zone);
        ShowRateGrid(c, zone);
      }
    } else if (code == tui::ExitCodeF(8)) {
      if (tui::AskYesNo(c.Dialogs, kZeroAllQuestion) == 1) {
        std::fill(std::begin(c.Charts.RateRecord.Rate), std::end(c.Charts.RateRecord.Rate), 0);
        ShowRateGrid(c, zone);
      }
    } else if (code == tui::ExitCodeF(9)) {
      PrintRateCharts(c);
      // The print leaves the buffer to be read again: unsaved edits of this zone are gone.
      ReadRates(c, zone);
      ShowRateGrid(c, zone);
    }
    return tui::GridStep::Stay;
  };
  tui::RunGrid(grid, h);
}

namespace {

// One printout: the channel, the setup values of the headings and a rate read from the file.
class RateChartPrint {
 public:
  explicit RateChartPrint(reports::ReportContext& c)
      : c_(c), channel_(c.Printers, c.Errors, c.Charts.PrinterSetup, reports::LogicalPrinter::Standard) {
    const data::ShipperSetup& s = c.Charts.ShipperSetup;
    name_.assign(s.ShipperName, sizeof s.ShipperName);
    number_.assign(c.Charts.ShipperNumber.Number, sizeof c.Charts.ShipperNumber.Number);
  }

  void Run() {
    channel_.Open();
    channel_.Control(reports::PrinterPurpose::CondensedPitch);
    GroundChart();
    GroundTrackChart();
    AirChart();
    CanadaChart();
    channel_.Control(reports::PrinterPurpose::NormalPitch);
    channel_.FormFeed();
    channel_.Close();
  }

 private:
  static std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
  static std::string Hyphens(int n) { return std::string(static_cast<size_t>(n), '-'); }

  Money Rate(int zone, int weight) {
    ReadRates(c_, zone);
    return c_.Charts.RateRecord.Rate[weight - 1];
  }
  std::vector<MaskValue> Rates(std::initializer_list<int> zones, int weight, Money add = 0) {
    std::vector<MaskValue> v;
    for (int z : zones) v.push_back(MaskMoney(Rate(z, weight) + add));
    return v;
  }
  std::string Title(int blanks, std::string_view title) {
    return Blanks(blanks) + std::string(title) + name_ + " SHIPPER NUMBER " + number_;
  }
  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) channel_.Line(l);
  }
  // True when the operator pressed Esc: one key, read without waiting.
  bool EscPressed() { return tui::GetKey(c_.Screen) == tui::kKeyEscAscii; }

  // Rows 1 to 70 (until Esc), the headings again after weight 45. False when Esc ended them.
  template <typename RowFn>
  bool Rows(const std::vector<std::string>& heading, RowFn row) {
    for (int w = 1; w <= data::kRateWeights; ++w) {
      channel_.Line(row(w));
      if (EscPressed()) return false;
      if (w == 45) {
        channel_.FormFeed();
        Lines(heading);
      }
    }
    return true;
  }

  void ChargeLines() {
    const data::ShipperSetup& s = c_.Charts.ShipperSetup;
    channel_.Line(" ");
    channel_.Line("ADDITIONAL SERVICE CHARGES");
    channel_.Line(PrintUsingMoney("COD CHARGE           ######.##", s.CodCharge));
    channel_.Line(PrintUsingMoney("CALL TAG CHARGE      ######.##", s.CallTagCharge));
    channel_.Line(PrintUsingMoney("INSURANCE CHARGE     ######.##", s.InsuranceRate));
    channel_.FormFeed();
  }

  void GroundChart() {
    const std::vector<std::string> heading = {
        Title(25, "UPS RATE CHART FOR "),
        " ",
        Blanks(35) + "UPS Ground Service",
        Hyphens(86) + " " + Hyphens(45),
        Blanks(12) + "Commercial Deliveries" + Blanks(22) + "Residential Deliveries" + Blanks(23) +
            "UPS 3 Day Select",
        Hyphens(44) + " " + Hyphens(41) + " " + Hyphens(45),
        "WT   2     3     4     5     6     7     8" + Blanks(3) +
            "  2     3     4     5     6     7     8" + Blanks(3) + "   32    33    34    35" +
            " " + "   36    37    38",
    };
    Lines(heading);
    const Money residential = c_.Charts.ShipperSetup.ResidentialCharge;
    Rows(heading, [&](int w) {
      std::vector<MaskValue> first = {MaskInt(w)};
      for (const MaskValue& v : Rates({2, 3, 4, 5, 6, 7, 8}, w)) first.push_back(v);
      return PrintUsingValues("## ##.## ##.## ##.## ##.## ##.## ##.## ##.##", first) + " " +
             PrintUsingValues("##.## ##.## ##.## ##.## ##.## ##.## ##.##",
                              Rates({2, 3, 4, 5, 6, 7, 8}, w, residential)) +
             " " + PrintUsingValues(" ##.## ##.## ##.## ##.##", Rates({32, 33, 34, 35}, w)) + " " +
             PrintUsingValues("##.## ##.## ##.##", Rates({36, 37, 38}, w));
    });
    ChargeLines();
  }

  void GroundTrackChart() {
    const std::vector<std::string> heading = {
        Title(19, "UPS GROUNDTRAC RATE CHART FOR "),
        " ",
        Hyphens(86),
        Blanks(12) + "Commercial Deliveries" + Blanks(22) + "Residential Deliveries",
        Hyphens(44) + " " + Hyphens(41),
        "WT   2     3     4     5     6     7     8" + Blanks(3) +
            "  2     3     4     5     6     7     8",
    };
    Lines(heading);
    const Money track = c_.Charts.ShipperSetup.GroundTrackCharge;
    const Money residential = c_.Charts.ShipperSetup.ResidentialCharge;
    Rows(heading, [&](int w) {
      std::vector<MaskValue> first = {MaskInt(w)};
      for (const MaskValue& v : Rates({2, 3, 4, 5, 6, 7, 8}, w, track)) first.push_back(v);
      return PrintUsingValues("## ##.## ##.## ##.## ##.## ##.## ##.## ##.##", first) + " " +
             PrintUsingValues("##.## ##.## ##.## ##.## ##.## ##.## ##.##",
                              Rates({2, 3, 4, 5, 6, 7, 8}, w, residential + track));
    });
    channel_.Line(" ");
    channel_.FormFeed();
  }

  void AirChart() {
    const std::vector<std::string> heading = {
        Title(25, "UPS RATE CHART FOR "),
        " ",
        Blanks(30) + "UPS Air Service",
        Hyphens(86),
        Blanks(8) + "UPS 2nd Day Air" + Blanks(15) + "UPS Next Day Air",
        Hyphens(30) + Blanks(2) + Hyphens(27) + " " + Hyphens(25),
        "WT    12     14     15     16" + Blanks(2) + "    22     24     25     26",
    };
    Lines(heading);
    const data::ShipperSetup& s = c_.Charts.ShipperSetup;
    constexpr std::string_view kLetters = "###.## ###.## ###.## ###.##";
    channel_.Line("LTR" +
                  PrintUsingValues(kLetters, {MaskMoney(s.LetterRate12), MaskMoney(s.LetterRate14),
                                              MaskMoney(s.LetterRate15), MaskMoney(s.LetterRate16)}) +
                  Blanks(2) +
                  PrintUsingValues(kLetters, {MaskMoney(s.LetterRate22), MaskMoney(s.LetterRate24),
                                              MaskMoney(s.LetterRate25), MaskMoney(s.LetterRate26)}));
    Rows(heading, [&](int w) {
      std::vector<MaskValue> v = {MaskInt(w)};
      for (const MaskValue& r : Rates({12, 14, 15, 16, 22, 24, 25, 26}, w)) v.push_back(r);
      return PrintUsingValues("## ###.## ###.## ###.## ###.##  ###.## ###.## ###.## ###.##", v);
    });
    ChargeLines();
  }

  void CanadaChart() {
    const std::vector<std::string> heading = {
        Title(23, "UPS CANADA RATE CHART FOR "),
        " ",
        Blanks(4) + "UPS Ground Service" + Blanks(16) + "UPS Air Service",
        Hyphens(30) + Blanks(6) + Hyphens(23) + " " + Hyphens(72),
        "WT    51     52     53     54          87     88     89",
    };
    Lines(heading);
    const data::ShipperSetup& s = c_.Charts.ShipperSetup;
    // The masks stop after their last value: the lines end there, with no blank after it.
    channel_.Line(PrintUsingValues("LTR                                 ###.## ###.## ###.##",
                                   {MaskMoney(s.LetterRate87), MaskMoney(s.LetterRate88),
                                    MaskMoney(s.LetterRate89)}));
    Rows(heading, [&](int w) {
      std::vector<MaskValue> v = {MaskInt(w)};
      for (const MaskValue& r : Rates({51, 52, 53, 54, 87, 88, 89}, w)) v.push_back(r);
      return PrintUsingValues("## ###.## ###.## ###.## ###.##      ###.## ###.## ###.##", v);
    });
  }

  reports::ReportContext& c_;
  reports::PrinterChannel channel_;
  std::string name_;
  std::string number_;
};

}  // namespace

void PrintRateCharts(reports::ReportContext& c) { RateChartPrint(c).Run(); }

}  // namespace shiplog::setup
