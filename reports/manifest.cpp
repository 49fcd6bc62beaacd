// The pickup record and shipping manifest.
#include "reports/manifest.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "charges/charge.h"
#include "charges/service_class.h"
#include "core/print_mask.h"
#include "core/text.h"
#include "data/chart_records.h"
#include "data/record_access.h"
#include "reports/record_manager_error.h"
#include "platform/recman/record_manager.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::reports {
namespace {

// ---- the texts of the pages ----

constexpr std::string_view kColumnHeads1 =
    "REF         CONSIGNEE                    CONSIGNEE                                            "
    "ZIP           SHIP    COD     DECLD GOC";
constexpr std::string_view kColumnHeads2 =
    "NO          NAME                         ADDRESS                        CITY               ST "
    "CODE   ZN WT CHARGE  AMOUNT   VALUE TST";
static_assert(kColumnHeads1.size() == kManifestLineWidth && kColumnHeads2.size() == kManifestLineWidth);

constexpr std::string_view kEmptyLine = " ";
constexpr std::string_view kTotalMask = "#######.##";
// The record book summary's columns after the label: pieces, weight, charges, COD count and
// fees, AOD count and fees.
constexpr std::string_view kBookRowMask =
    "#####          #####          ######.##          ##### ######.##          ##### ######.##";
// The manifest summary's zone table after the zone: pieces, weight, charges.
constexpr std::string_view kZoneRowMask = "#####      #####     ######.##";

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// A text as it goes to the printer (control bytes as blanks, reports::PrintableText); the
// fields are cleaned as the lines are composed, so that ManifestDetailLine gives the line as
// printed.
std::string Printable(std::string_view text) { return PrintableText(text); }

template <size_t N>
std::string Printable(const char (&field)[N], size_t width = N) {
  return Printable(std::string_view(field, width < N ? width : N));
}

// ---- service classes and totals ----

using charges::ClassOf;
using enum charges::ServiceClass;

// The zone table keeps zones 0 to 99.
constexpr int kZoneSlots = 100;

// Counts and weights are 32-bit: a busy day's pounds do not fit 16 bits. Held at the limit
// rather than wrapping, whatever a damaged record holds.
void AddCount(int32_t& total, int64_t value) {
  const int64_t sum = static_cast<int64_t>(total) + value;
  if (sum > std::numeric_limits<int32_t>::max()) {
    total = std::numeric_limits<int32_t>::max();
  } else if (sum < std::numeric_limits<int32_t>::min()) {
    total = std::numeric_limits<int32_t>::min();
  } else {
    total = static_cast<int32_t>(sum);
  }
}

void AddAmount(Money& total, Money value) { total = charges::AddMoney(total, value); }

// `count` times a fee.
Money Times(Money fee, int64_t count) { return MoneyMulDiv(fee, count, 1); }

struct ClassTotals {
  int32_t Pieces = 0;
  int32_t Weight = 0;
  Money Charges = 0;
  int32_t Cods = 0;

  void Add(const ClassTotals& o) {
    AddCount(Pieces, o.Pieces);
    AddCount(Weight, o.Weight);
    AddAmount(Charges, o.Charges);
    AddCount(Cods, o.Cods);
  }
};

struct ZoneTotals {
  int32_t Pieces = 0;
  int32_t Weight = 0;
  Money Charges = 0;
};

struct GroundTotals {
  int32_t Count = 0;
  int32_t Weight = 0;
  Money Revenue = 0;
};

struct Totals {
  std::array<ClassTotals, kClassCount> Classes{};
  std::array<ZoneTotals, kZoneSlots> Zones{};
  int32_t ExtraValueUnits = 0;
  int32_t CallTags = 0;
  int32_t GroundTrack = 0;
  GroundTotals Residential;
  GroundTotals Commercial;

  // The sum of the classes from `first` to `last`.
  ClassTotals Sum(int first, int last) const {
    ClassTotals s;
    for (int k = first; k <= last; ++k) s.Add(Classes[static_cast<size_t>(k)]);
    return s;
  }
  ClassTotals All() const { return Sum(0, kClassCount - 1); }
};

// The fee totals of the summaries.
struct Fees {
  Money Cod = 0;        // total COD count x CodCharge
  Money Insurance = 0;  // extra value units x InsuranceRate
  Money CallTag = 0;    // call tags x CallTagCharge
  Money Sum() const { return charges::AddMoney(charges::AddMoney(Cod, Insurance), CallTag); }
};

Fees FeesOf(const Totals& t, const data::ShipperSetup& s) {
  return {Times(s.CodCharge, t.All().Cods), Times(s.InsuranceRate, t.ExtraValueUnits),
          Times(s.CallTagCharge, t.CallTags)};
}

// Revenue R: the fees plus the class charges.
Money Revenue(const Totals& t, const data::ShipperSetup& s) {
  return charges::AddMoney(FeesOf(t, s).Sum(), t.All().Charges);
}

// A zone that stops the report: a package below zone 2, or any entry outside the zones 0 to 99
// the zone table keeps (a damaged record), which no chart can hold either.
bool HasInvalidZone(const data::ShipmentRecord& e) {
  if (e.Zone < 0 || e.Zone >= kZoneSlots) return true;
  return e.Weight != data::kLetterWeight && e.Zone < 2;
}

// One entry into the totals, `c` being its charges.
void Accumulate(Totals& t, const data::ShipperSetup& s, const data::ShipmentRecord& e,
                const charges::ChargeBreakdown& c) {
  const int weight = e.Weight;
  const int zone = e.Zone;
  const bool letter = weight == data::kLetterWeight;

  if (e.DeclaredValue > charges::kInsuranceThreshold) {
    AddCount(t.ExtraValueUnits, charges::InsuranceUnits(e.DeclaredValue));
  }
  if (e.CodAmount != 0) {
    // Every COD letter counts under the Next Day Air letters; a package under its own class.
    const int k = letter ? kNextDayAirLetters : ClassOf(zone, false);
    if (k != kNoClass) AddCount(t.Classes[static_cast<size_t>(k)].Cods, 1);
  }
  if (e.CallTag != 0) AddCount(t.CallTags, 1);
  if (zone < 9 && e.GroundTrac != 0) AddCount(t.GroundTrack, 1);

  ZoneTotals& z = t.Zones[static_cast<size_t>(zone)];
  AddCount(z.Pieces, 1);
  if (weight < 81) AddCount(z.Weight, weight);
  AddAmount(z.Charges, c.Total);

  const int k = ClassOf(zone, letter);
  if (letter) {
    // Letters add a piece and their letter rate (none outside the letter zones), no weight.
    ClassTotals& ct = t.Classes[static_cast<size_t>(k)];
    AddCount(ct.Pieces, 1);
    AddAmount(ct.Charges, charges::LetterRate(s, zone));
    return;
  }
  // The rate of the rated weight (30 pounds for a light oversize package); 0.00 for a weight
  // the rate record does not price.
  const Money rate = c.Freight;
  if (k == kNoClass) return;
  ClassTotals& ct = t.Classes[static_cast<size_t>(k)];
  AddCount(ct.Pieces, 1);
  AddCount(ct.Weight, weight);
  AddAmount(ct.Charges, rate);
  if (zone >= 9) return;
  // Ground zones 2 to 8.
  Money revenue = rate;
  if (e.GroundTrac != 0) {
    AddAmount(ct.Charges, s.GroundTrackCharge);
    AddAmount(revenue, s.GroundTrackCharge);
  }
  GroundTotals* g = &t.Commercial;
  if (e.Residential != 0) {
    AddAmount(ct.Charges, s.ResidentialCharge);
    AddAmount(revenue, s.ResidentialCharge);
    g = &t.Residential;
  }
  AddCount(g->Count, 1);
  AddCount(g->Weight, weight);
  AddAmount(g->Revenue, revenue);
}

// The ship charge column: the total less the COD, insurance and call tag fees it holds. An
// entry the charge formula does not price has a total of 0.00 without any fee in it, and a
// ship charge of 0.00 rather than minus its fees.
Money ShipCharge(const charges::ChargeBreakdown& c) {
  if (!c.Priced) return 0;
  return c.Total - c.Cod - c.Insurance - c.CallTag;
}

// ---- summary pages ----

struct SummaryInput {
  const data::ChartFiles& Charts;
  std::string_view ShipDate;
  int32_t PickupRecordNo;
  const Totals& Sums;
  Money Revenue;
};

// The shipper lines of both summary pages, the ship date and the empty lines around it.
void PrintSummaryShipper(PrinterChannel& ch, const SummaryInput& in) {
  const data::ShipperSetup& s = in.Charts.ShipperSetup;
  ch.Line(Printable(s.ShipperName) + Spaces(67) + "SHIPPER NUMBER " +
          Printable(in.Charts.ShipperNumber.Number));
  ch.Line(Printable(s.ShipperAddress) + Spaces(68) + "PICKUP RECORD " +
          FormatPickupRecordNo(in.PickupRecordNo));
  ch.Line(Printable(s.ShipperCityStateZip));
  ch.Line(kEmptyLine);
  ch.Line("SHIP DATE: " + Printable(in.ShipDate));
  ch.Line(kEmptyLine);
}

// The block that ends both summary pages.
void PrintClassSummary(PrinterChannel& ch, const SummaryInput& in) {
  const Totals& t = in.Sums;
  const Fees fees = FeesOf(t, in.Charts.ShipperSetup);
  const ClassTotals all = t.All();
  const std::string lead = Spaces(11);

  ClassTotals commercial;
  commercial.Pieces = t.Commercial.Count;
  commercial.Weight = t.Commercial.Weight;
  commercial.Charges = t.Commercial.Revenue;
  commercial.Add(t.Classes[kCanadaGround]);
  ClassTotals secondDay = t.Classes[kSecondDayAir];
  secondDay.Add(t.Classes[kCanadaAir]);
  const ClassTotals nextDay = t.Sum(kNextDayAirPackages, kNextDayAirLetters);
  const ClassTotals& threeDay = t.Classes[kThreeDaySelect];
  ClassTotals total = t.Sum(kCanadaGround, kThreeDaySelect);
  AddCount(total.Pieces, static_cast<int64_t>(t.Residential.Count) + t.Commercial.Count);
  AddCount(total.Weight, static_cast<int64_t>(t.Residential.Weight) + t.Commercial.Weight);
  AddAmount(total.Charges, charges::AddMoney(t.Residential.Revenue, t.Commercial.Revenue));
  const int64_t units = static_cast<int64_t>(t.ExtraValueUnits) + all.Cods + t.CallTags;

  ch.Line(lead + "========== CLASS SUMMARY ==========  ==== EXTRA FEE SUMMARY ====");
  ch.Line(lead + "--CLASS--  COUNT    WEIGHT  ZN CHGS  ---TYPE---  UNITS      FEES");
  ch.Line(PrintUsingTotals(lead, "GRND RES   #####     #####  ####.##  COD         #####  #####.##",
                                  {MaskInt(t.Residential.Count), MaskInt(t.Residential.Weight),
                                   MaskMoney(t.Residential.Revenue), MaskInt(all.Cods),
                                   MaskMoney(fees.Cod)}));
  ch.Line(PrintUsingTotals(lead, "GRND CMRCL #####     #####  ####.##  DECLR VAL   #####  #####.##",
                                  {MaskInt(commercial.Pieces), MaskInt(commercial.Weight),
                                   MaskMoney(commercial.Charges), MaskInt(t.ExtraValueUnits),
                                   MaskMoney(fees.Insurance)}));
  ch.Line(PrintUsingTotals(lead, "2ND DAY    #####     #####  ####.##  CALL TAGS   #####  #####.##",
                                  {MaskInt(secondDay.Pieces), MaskInt(secondDay.Weight),
                                   MaskMoney(secondDay.Charges), MaskInt(t.CallTags),
                                   MaskMoney(fees.CallTag)}));
  ch.Line(PrintUsingTotals(lead, "NEXT DAY   #####     #####  ####.##  ",
                                  {MaskInt(nextDay.Pieces), MaskInt(nextDay.Weight),
                                   MaskMoney(nextDay.Charges)}));
  ch.Line(PrintUsingTotals(lead, "3 DAY      #####     #####  ####.##  ",
                                  {MaskInt(threeDay.Pieces), MaskInt(threeDay.Weight),
                                   MaskMoney(threeDay.Charges)}));
  ch.Line(lead + "           -----    ------  -------              -----  --------");
  ch.Line(PrintUsingTotals(lead,
                           "TOTALS     #####     #####  ####.##  TOTALS      #####  #####.##"
                           "   UPS TOTAL REVENUE   #######.##",
                           {MaskInt(total.Pieces), MaskInt(total.Weight), MaskMoney(total.Charges),
                            MaskInt(units), MaskMoney(fees.Sum()), MaskMoney(in.Revenue)}));
}

std::string BookRow(std::string_view label, const ClassTotals& c, const data::ShipperSetup& s) {
  return PrintUsingTotals(Spaces(11) + PadRight(label, 27), kBookRowMask,
                          {MaskInt(c.Pieces), MaskInt(c.Weight), MaskMoney(c.Charges),
                           MaskInt(c.Cods), MaskMoney(Times(s.CodCharge, c.Cods)), MaskInt(0),
                           MaskMoney(0)});
}

// The record book summary page ("Print Alt Manf").
void PrintRecordBookSummary(PrinterChannel& ch, const SummaryInput& in) {
  const data::ShipperSetup& s = in.Charts.ShipperSetup;
  const Totals& t = in.Sums;
  const Fees fees = FeesOf(t, s);
  PrintSummaryShipper(ch, in);
  ch.Line(Spaces(59) + "SHIPPING RECORD BOOK SUMMARY");
  ch.Line(kEmptyLine);
  ch.Line(PrintUsingTotals(Spaces(10), "EXTRA VALUE UNITS ### AT .## TOTALS #####.##",
                                        {MaskInt(t.ExtraValueUnits), MaskMoney(s.InsuranceRate),
                                         MaskMoney(fees.Insurance)}));
  ch.Line(kEmptyLine);
  ch.Line(Spaces(10) + "ZONE" + Spaces(23) + "PIECES" + Spaces(9) + "WEIGHT" + Spaces(12) +
          "CHARGES" + Spaces(7) + "NO COD'S   CHARGES" + Spaces(7) + "NO AOD'S   CHARGES");
  for (int zone = 2; zone <= 8; ++zone) {
    ch.Line(BookRow(std::to_string(zone), t.Classes[static_cast<size_t>(kGround2 + zone - 2)], s));
  }
  ClassTotals canada = t.Classes[kCanadaGround];
  canada.Add(t.Classes[kCanadaAir]);
  ch.Line(BookRow("CANADA", canada, s));
  ch.Line(BookRow("NEXT DAY AIR PKGS", t.Classes[kNextDayAirPackages], s));
  ch.Line(BookRow("NEXT DAY AIR LTRS", t.Classes[kNextDayAirLetters], s));
  ch.Line(BookRow("2ND DAY AIR PKGS", t.Classes[kSecondDayAir], s));
  ch.Line(BookRow("3DAY SELECT PKGS", t.Classes[kThreeDaySelect], s));
  ch.Line(kEmptyLine);
  ch.Line(BookRow("TOTALS", t.All(), s));
  ch.Line(kEmptyLine);
  ch.Line(PrintUsingTotals(Spaces(11), "NUMBER OF CALL TAGS ### AT ###.## TOTALS ####.##",
                                        {MaskInt(t.CallTags), MaskMoney(s.CallTagCharge),
                                         MaskMoney(fees.CallTag)}));
  ch.Line(kEmptyLine);
  ch.Line(PrintUsingTotals(Spaces(11), "TOTAL CHARGES ######.##", {MaskMoney(in.Revenue)}));
  ch.Line(kEmptyLine);
  PrintClassSummary(ch, in);
}

// The manifest summary page, printed at the end of every manifest.
void PrintManifestSummary(PrinterChannel& ch, const SummaryInput& in) {
  const data::ShipperSetup& s = in.Charts.ShipperSetup;
  const Totals& t = in.Sums;
  const ClassTotals all = t.All();
  ch.Line(Spaces(59) + "UPS SHIPPING MANIFEST SUMMARY");
  ch.Line(kEmptyLine);
  PrintSummaryShipper(ch, in);
  ch.Line("TYPE SERVICE:");
  ch.Line(kEmptyLine);
  ch.Line(Spaces(10) + "ZONE" + Spaces(13) + "PIECES" + Spaces(5) + "WEIGHT" + Spaces(7) + "CHARGES");
  auto zoneRow = [&](std::string lead, int zone) {
    const ZoneTotals& z = t.Zones[static_cast<size_t>(zone)];
    return PrintUsingTotals(lead, kZoneRowMask,
                            {MaskInt(z.Pieces), MaskInt(z.Weight), MaskMoney(z.Charges)});
  };
  for (int zone = 2; zone <= 8; ++zone) {
    ch.Line(zoneRow(Spaces(11) + std::to_string(zone) + Spaces(16), zone));
  }
  for (int zone = 10; zone < kZoneSlots; ++zone) {
    const ZoneTotals& z = t.Zones[static_cast<size_t>(zone)];
    if (z.Pieces == 0 && z.Weight == 0 && z.Charges <= 0) continue;
    ch.Line(zoneRow(Spaces(11) + PrintUsingInt("##", zone) + Spaces(15), zone));
  }
  Money zoneCharges = 0;
  for (int zone = 1; zone < kZoneSlots; ++zone) AddAmount(zoneCharges, t.Zones[static_cast<size_t>(zone)].Charges);
  ch.Line(PrintUsingTotals(Spaces(11) + "TOTALS" + Spaces(11), kZoneRowMask,
                           {MaskInt(all.Pieces), MaskInt(all.Weight), MaskMoney(zoneCharges)}) +
          Spaces(10));
  ch.Line(kEmptyLine);
  ch.Line(PrintUsingTotals(Spaces(23), "NUMBER OF GROUNDTRAC PACKAGES #####", {MaskInt(t.GroundTrack)}));
  ch.Line(kEmptyLine);
  ch.Line(PrintUsingTotals(Spaces(23), "NUMBER OF COD'S               #####" + Spaces(25) +
                                            "COD CHARGES     ######.##",
                                        {MaskInt(all.Cods), MaskMoney(Times(s.CodCharge, all.Cods))}));
  ch.Line(kEmptyLine);
  ch.Line(PrintUsingTotals(Spaces(75), "   UPS TOTAL REVENUE   #######.##", {MaskMoney(in.Revenue)}));
  ch.Line(kEmptyLine);
  PrintClassSummary(ch, in);
}

// ---- progress on the help row ----

// Entries in the file, from its statistics (one call, no pass over the records); -1 when the
// file cannot tell.
int64_t CountEntries(ReportContext& ctx) {
  // The file block and the largest number of key blocks a file can have.
  std::vector<uint8_t> stat(recman::kFileBlockSize + 119 * recman::kKeyBlockSize, 0);
  std::string key(64, ' ');
  if (data::StatRecordFile(ctx.Access, ctx.LogFileName, {stat.data(), stat.size()}, key) != 0) {
    return -1;
  }
  // The record count: 4 bytes, little-endian, at offset 6 of the file block.
  return static_cast<int64_t>(static_cast<uint32_t>(stat[6]) | static_cast<uint32_t>(stat[7]) << 8 |
                              static_cast<uint32_t>(stat[8]) << 16 |
                              static_cast<uint32_t>(stat[9]) << 24);
}

// A count with a comma between groups of three digits: "1,250".
std::string WithThousands(int64_t n) {
  const std::string digits = std::to_string(n);
  if (n < 0) return digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The help row while the manifest prints: saved before the first progress line and put back
// at the end. A program end in the middle (the run-time error dialog's Escape) only gives the
// saved cells back.
class ProgressRow {
 public:
  ProgressRow(ReportContext& ctx, const ManifestOptions& options, int64_t total)
      : screen_(ctx.Screen), options_(options), total_(total) {
    row_ = ctx.MainConfig.HelpRow > 0 && ctx.MainConfig.HelpRow <= term::kRows ? ctx.MainConfig.HelpRow
                                                                                 : term::kRows;
    attr_ = static_cast<uint8_t>(ctx.MainConfig.HelpAttr);
    saved_.Top = saved_.Bottom = static_cast<int16_t>(row_);
    saved_.Left = 1;
    saved_.Right = term::kColumns;
    // Without the room to keep the row, nothing is shown: the row must come back as it was.
    shown_ = tui::SaveWindow(screen_, saved_) > 0;
  }
  ~ProgressRow() {
    if (shown_) tui::ReleaseBlock(screen_, saved_.SaveBuffer);
  }
  ProgressRow(const ProgressRow&) = delete;
  ProgressRow& operator=(const ProgressRow&) = delete;

  void Show(int64_t done) {
    if (!shown_) return;
    tui::PrintAt(screen_, PadRight(" " + ManifestProgressText(options_, done, total_), term::kColumns),
                 row_, 1, attr_);
    tui::Present(screen_);
  }

  void Restore() {
    if (!shown_) return;
    saved_.Param1 = 0;  // give the saved cells back
    tui::RestoreWindow(screen_, saved_);
    shown_ = false;
    tui::Present(screen_);
  }

 private:
  tui::Screen& screen_;
  ManifestOptions options_;
  int64_t total_;
  int row_ = term::kRows;
  uint8_t attr_ = 0;
  tui::ScreenConfig saved_{};
  bool shown_ = false;
};

// The log book in key order, into the current entry one entry at a time, read a run of
// entries ahead: the record manager's reads of a run go on together, then its entries are
// printed one by one. A day of thousands of entries prints much faster so than with a read
// between every two printed lines, each kind of work running with its own code and data at
// hand. Every entry is still read once from the file, by the same calls in the same order;
// only their moment moves, up to a run ahead of the printing.
class LogBookReader {
 public:
  explicit LogBookReader(ReportContext& ctx) : ctx_(ctx), run_(kRunLength), key_(64, ' ') {}

  // The next entry into ctx.CurrentEntry: true, or false once the entries are over (Status
  // then tells whether the file ended or a read failed).
  bool Next() {
    if (next_ == count_) {
      if (status_ != 0) return false;
      ReadRun();
      if (count_ == 0) return false;
    }
    ctx_.CurrentEntry = run_[next_++];
    return true;
  }

  // The status of the read that ended the entries: recman::kEndOfFile at the end of the file.
  int16_t Status() const { return status_; }

 private:
  static constexpr size_t kRunLength = 50;

  void ReadRun() {
    count_ = next_ = 0;
    while (count_ < run_.size()) {
      status_ = data::GetRecord(ctx_.Access, ctx_.LogFileName, 0, run_[count_], key_, "",
                                first_ ? "LO" : "NX");
      first_ = false;
      if (status_ != 0) break;
      ++count_;
    }
  }

  ReportContext& ctx_;
  std::vector<data::ShipmentRecord> run_;
  std::string key_;
  size_t count_ = 0;  // entries of the run read
  size_t next_ = 0;   // the next of them to hand out
  int16_t status_ = 0;
  bool first_ = true;
};

}  // namespace

std::string FormatPickupRecordNo(int32_t number) {
  const int64_t wide = number;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  std::string out = wide < 0 ? "-" : "";
  out += digits.substr(0, 3);
  if (digits.size() > 3) out += " " + digits.substr(3, 3);
  if (digits.size() > 6) out += " " + digits.substr(6);
  return out;
}

std::string ManifestProgressText(const ManifestOptions& options, int64_t done, int64_t total) {
  std::string text = "Printing manifest";
  if (options.Copy > 0 && options.Copies > 0) {
    text += " copy " + std::to_string(options.Copy) + " of " + std::to_string(options.Copies);
  }
  text += ": " + WithThousands(done);
  if (total >= 0) text += " of " + WithThousands(total);
  return text + " entries";
}

namespace {

// The number columns of a detail line after the zip code: zone, weight (or "LTR" for a
// letter), ship charge, COD amount and declared value. Read once, laid out for every entry.
const PrintMask kPackageColumns(" ## ## ###.## ####.## ####.##");
const PrintMask kLetterColumns(" ##LTR ###.## ####.## ####.##");

// The detail line of an entry, composed at the start of `buffer` (grown to the room it needs
// the first time, kept from one entry to the next) without a string for each piece, since the
// manifest prints one for every entry of the day. Returns the line, which lives in `buffer`.
std::string_view ComposeManifestDetailLine(std::string& buffer, const data::ShipmentRecord& e,
                                           Money shipCharge) {
  const bool letter = e.Weight == data::kLetterWeight;
  const PrintMask& columns = letter ? kLetterColumns : kPackageColumns;
  // The text pieces, each followed by its blank, then the zip code (100 characters), the
  // number columns and the flags.
  constexpr size_t kTextWidth = 100;
  const size_t room = kTextWidth + columns.Room() + 4;
  if (buffer.size() < room) buffer.resize(room);
  char* const text = buffer.data();
  size_t at = 0;
  auto field = [&](const char* bytes, size_t width) {
    CopyPrintable(text + at, std::string_view(bytes, width));
    at += width;
    text[at++] = ' ';
  };
  field(e.ReferenceNo, sizeof e.ReferenceNo);
  field(e.Company, 28);
  field(e.Address, sizeof e.Address);
  field(e.City, sizeof e.City);
  field(e.State, 2);
  char zip[sizeof e.Zip];
  CopyPrintable(zip, std::string_view(e.Zip, sizeof e.Zip));
  size_t zipLength = 0;  // without trailing blanks
  for (size_t i = 0; i < sizeof zip; ++i) {
    if (zip[i] != ' ') zipLength = i + 1;
  }
  // A postal code of more than five characters loses the blank in its middle.
  const size_t second = zipLength > 5 ? 4 : 3;
  for (size_t i = 0; i < 3; ++i) text[at++] = zip[i];
  for (size_t i = 0; i < 3; ++i) text[at++] = zip[second + i];

  MaskValue values[5];
  size_t count = 0;
  values[count++] = MaskInt(e.Zone);
  if (!letter) values[count++] = MaskInt(e.Weight);
  values[count++] = MaskMoney(shipCharge);
  values[count++] = MaskMoney(e.CodAmount);
  values[count++] = MaskMoney(e.DeclaredValue);
  char* end = columns.Write(text + at, std::span<const MaskValue>(values, count));
  *end++ = ' ';
  *end++ = e.GroundTrac != 0 ? 'X' : ' ';
  *end++ = e.Oversize != 0 ? 'X' : ' ';
  *end++ = e.CallTag != 0 ? 'X' : ' ';
  return {text, static_cast<size_t>(end - text)};
}

}  // namespace

std::string ManifestDetailLine(const data::ShipmentRecord& e, Money shipCharge) {
  std::string buffer;
  return std::string(ComposeManifestDetailLine(buffer, e, shipCharge));
}

namespace {

// The page header's lines, composed once for a whole report: only the page number changes from
// one page to the next.
class ManifestHeader {
 public:
  ManifestHeader(const data::ChartFiles& charts, std::string_view shipDate, int32_t pickupRecordNo) {
    const data::ShipperSetup& s = charts.ShipperSetup;
    title_ = Spaces(63) + "UPS SHIPPING MANIFEST";
    shipper_ = Printable(s.ShipperName) + Spaces(68) + "SHIPPER NUMBER " +
               Printable(charts.ShipperNumber.Number);
    address_ = Printable(s.ShipperAddress) + Spaces(69) + "PICKUP RECORD " +
               FormatPickupRecordNo(pickupRecordNo);
    cityLead_ = Printable(s.ShipperCityStateZip) + Spaces(86);
    shipDate_ = "SHIP DATE: " + Printable(shipDate);
  }

  void Print(PrinterChannel& ch, ManifestPage& page) const {
    ch.Line(title_);
    ch.Line(shipper_);
    ch.Line(address_);
    ch.Line(PageLine(page.Number));
    ch.Line(kEmptyLine);
    ch.Line(shipDate_);
    ch.Line(kEmptyLine);
    ch.Line(kColumnHeads1);
    ch.Line(kColumnHeads2);
    ch.Line(rule_);
    page.Lines = 0;
  }

 private:
  // "PAGE ##" at the right edge of the line; from page 100 on, the number's extra digits come
  // out of the blanks before "PAGE", so that a long day's pages keep the line width.
  std::string PageLine(int number) const {
    std::string line = cityLead_;
    const std::string digits = std::to_string(number);
    const size_t extra = digits.size() > 2 ? digits.size() - 2 : 0;
    line.resize(line.size() - std::min(extra, size_t{85}));
    line += extra > 0 ? "PAGE " + digits : PrintUsingInt("PAGE ##", number);
    return line;
  }

  std::string title_, shipper_, address_, cityLead_, shipDate_;
  std::string rule_ = std::string(kManifestLineWidth, '-');
};

}  // namespace

void PrintManifestHeader(PrinterChannel& ch, const data::ChartFiles& charts,
                         std::string_view shipDate, int32_t pickupRecordNo, ManifestPage& page) {
  ManifestHeader(charts, shipDate, pickupRecordNo).Print(ch, page);
}

Money PrintManifest(ReportContext& ctx, std::string_view shipDate, int32_t pickupRecordNo,
                    const ManifestOptions& options) {
  const data::ShipperSetup& setup = ctx.Charts.ShipperSetup;
  // Every package of the report is priced by the rate chart as it is now.
  const data::RateSnapshot rates(ctx.Charts);
  ProgressRow progress(ctx, options,
                       options.Only != nullptr ? static_cast<int64_t>(options.Only->size()) : CountEntries(ctx));
  if (options.Listed != nullptr) options.Listed->clear();
  PrinterChannel channel(ctx.Printers, ctx.Errors, ctx.Charts.PrinterSetup, LogicalPrinter::Standard);
  channel.Open();
  // The first page's heading carries the pickup record number as the reprint asks for it.
  channel.Barcode(std::to_string(pickupRecordNo));
  channel.Control(PrinterPurpose::CondensedPitch);
  ManifestPage page;
  const ManifestHeader header(ctx.Charts, shipDate, pickupRecordNo);
  header.Print(channel, page);

  auto stop = [&] {
    channel.Control(PrinterPurpose::NormalPitch);
    channel.FormFeed();
    channel.Close();
    progress.Restore();
    return kManifestStopped;
  };

  // A full page is ejected when the next line for it comes, so that the last detail line of a
  // full page is not followed by a page holding only its header.
  bool pageFull = false;
  auto nextPageIfFull = [&] {
    if (!pageFull) return;
    pageFull = false;
    ++page.Number;
    channel.FormFeed();
    header.Print(channel, page);
  };

  Totals totals;
  Money subtotal = 0;
  int subtotalItems = 0;
  int64_t done = 0;
  progress.Show(0);
  std::string lineRoom;  // where the detail line is composed, kept from one entry to the next
  LogBookReader reader(ctx);
  while (reader.Next()) {
    const data::ShipmentRecord& e = ctx.CurrentEntry;
    if (options.Only != nullptr &&
        !std::binary_search(options.Only->begin(), options.Only->end(),
                            std::string_view(e.ReferenceNo, sizeof e.ReferenceNo))) {
      continue;  // stored by another station after the first copy: the next day's
    }
    if (HasInvalidZone(e)) {
      tui::Dialogs& d = ctx.Dialogs;
      // Line 1 is the warning box's own title.
      tui::WarningBox(d, {
          "Reference #" + Printable(e.ReferenceNo) + " contains an INVALID ZONE.",
          "The invalid zone must be corrected before a valid pickup record",
          "can be generated.  Printing has been terminated!",
      });
      return stop();
    }
    // The charge reads the zone's rate record; a failed read is a run-time error like any other.
    charges::ChargeBreakdown c = charges::ComputeCharges(ctx.Charts, e);
    if (c.Error != 0) {
      // The failed read's dialog first, then the charge again until its read succeeds.
      bool failedOnce = true;
      RetryUntilDone(ctx.Errors, [&] {
        if (!failedOnce) c = charges::ComputeCharges(ctx.Charts, e);
        failedOnce = false;
        return c.Error;
      });
    }
    Accumulate(totals, setup, e, c);

    nextPageIfFull();
    channel.Line(ComposeManifestDetailLine(lineRoom, e, ShipCharge(c)));
    if (options.Listed != nullptr) options.Listed->emplace_back(e.ReferenceNo, sizeof e.ReferenceNo);
    AddAmount(subtotal, c.Total);
    ++subtotalItems;
    ++page.Lines;
    if (page.Lines >= kManifestLinesPerPage) pageFull = true;
    if (subtotalItems == kManifestSubtotalItems) {
      nextPageIfFull();
      channel.Line(PrintUsingTotals(Spaces(80) + "SUB-TOTAL FOR 100 ITEMS" + Spaces(15), kTotalMask,
                                    {MaskMoney(subtotal)}));
      channel.Line(kEmptyLine);
      page.Lines += 2;
      subtotal = 0;
      subtotalItems = 0;
    }
    if (++done % kManifestProgressEvery == 0) progress.Show(done);
  }
  if (reader.Status() != recman::kEndOfFile) {
    // A read that failed is not the end of the file: a manifest missing entries must not pass
    // for the day's pickup record.
    reports::ReportRecordManagerStatus(ctx.Screen, ctx.Access, ctx.LogFileName);
    return stop();
  }

  const SummaryInput summary{ctx.Charts, shipDate, pickupRecordNo, totals, Revenue(totals, setup)};
  if ((setup.OptionFlags & data::kOptionPrintAltManifest) != 0) {
    channel.Line(PrintUsingTotals(Spaces(92) + "UPS TOTAL REVENUE" + Spaces(10), kTotalMask,
                                  {MaskMoney(summary.Revenue)}));
    channel.FormFeed();
    PrintRecordBookSummary(channel, summary);
  }
  channel.FormFeed();
  PrintManifestSummary(channel, summary);
  channel.Control(PrinterPurpose::NormalPitch);
  channel.FormFeed();
  channel.Close();
  progress.Restore();
  return summary.Revenue;
}

}  // namespace shiplog::reports
