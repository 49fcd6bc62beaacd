// The report command: the history read along its pickup date key over the range, the bills
// along theirs, the figures gathered per day and per consignee, then laid out as pages or CSV
// and written to OUT under a name of its own first.
#include "tools/files/history_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "charges/charge.h"
#include "charges/service_class.h"
#include "core/dates.h"
#include "data/change_journal.h"
#include "data/chart_files.h"
#include "data/chart_records.h"
#include "data/file_specs.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/system/dos_names.h"
#include "platform/system/file_services.h"
#include "platform/system/file_system.h"
#include "platform/system/record_file.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/text_codec.h"
#include "tools/files/csv.h"
#include "tools/files/date_option.h"
#include "tools/files/files_tool.h"
#include "tools/files/migrate.h"
#include "tools/files/record_file.h"
#include "tools/files/record_store.h"

namespace shiplog::files {

// ---- buckets and services --------------------------------------------------------------------

ReportBucket BucketForRange(int32_t from, int32_t to) {
  // Both ends count, so a range with from equal to to is one day. The subtraction is done in 64
  // bits because two far apart 32-bit day numbers could overflow it.
  const int64_t days = static_cast<int64_t>(to) - from + 1;
  if (days <= kMostDailyBars) return ReportBucket::Day;
  if (days <= kMostWeeklyDays) return ReportBucket::Week;
  return ReportBucket::Month;
}

// Maps a day to the first day of its bucket. The result can lie before the day asked for: with
// weeks, day 10 leaves the remainder 3 and gives 7. A month goes through the date text, so
// "03-17-2027" becomes "03-01-2027" and month lengths and leap years are left to the date
// functions.
int32_t BucketStart(int32_t day, ReportBucket bucket) {
  switch (bucket) {
    case ReportBucket::Day:
      return day;
    case ReportBucket::Week:
      // Day numbers count from a Monday: the remainder by 7 is the day of the week, 0 Monday.
      return day - day % 7;
    case ReportBucket::Month: {
      const std::string date = DaysToDate(day);  // MM-DD-YYYY
      return DateToDays(date.substr(0, 2) + "-01-" + date.substr(6, 4));
    }
  }
  return day;
}

// Steps from one bucket to the next; start must be a bucket's first day, as BucketStart gives it.
// For months, 31 days past the 1st land on the 1st to the 4th of the following month whatever the
// length (February 1 gives March 3 or 4, January 1 gives February 1), and BucketStart takes that
// back to the 1st.
int32_t NextBucketStart(int32_t start, ReportBucket bucket) {
  switch (bucket) {
    case ReportBucket::Day:
      return start + 1;
    case ReportBucket::Week:
      return start + 7;
    case ReportBucket::Month:
      return BucketStart(start + 31, ReportBucket::Month);
  }
  return start + 1;
}

// These words are the section names of the CSV and part of the sentences and titles on the pages.
// FiguresDocument also makes a column head by raising the first letter, so a name here must not be
// empty and must start with a lower-case ASCII letter.
const char* BucketName(ReportBucket bucket) {
  switch (bucket) {
    case ReportBucket::Day: return "day";
    case ReportBucket::Week: return "week";
    case ReportBucket::Month: return "month";
  }
  return "day";
}

// The class depends on the zone and on whether the weight is the mark of a letter; letters and
// packages of next day air are counted together. The default takes in whatever class has no case
// here, so a class added to the charges counts as Ground until it gets a case of its own.
ReportService ServiceOf(const data::ShipmentRecord& entry) {
  using namespace charges;
  switch (ClassOf(entry.Zone, entry.Weight == data::kLetterWeight)) {
    case kCanadaGround:
    case kCanadaAir:
      return ReportService::Canada;
    case kNextDayAirPackages:
    case kNextDayAirLetters:
      return ReportService::NextDay;
    case kSecondDayAir:
      return ReportService::SecondDay;
    case kThreeDaySelect:
      return ReportService::ThreeDay;
    case kNoClass:
      return ReportService::Other;
    default:
      return ReportService::Ground;  // the ground classes of zones 2 to 8
  }
}

const char* ServiceName(ReportService service) {
  switch (service) {
    case ReportService::Ground: return "Ground";
    case ReportService::ThreeDay: return "3 Day Select";
    case ReportService::SecondDay: return "2nd Day Air";
    case ReportService::NextDay: return "Next Day Air";
    case ReportService::Canada: return "Canada";
    case ReportService::Other: return "Other";
  }
  return "Other";
}

// ---- gathering -------------------------------------------------------------------------------

void ReportTally::Add(const data::ShipmentRecord& entry) {
  // A package counts as COD when its amount is not zero; there is no separate flag. The sums go
  // through AddMoney, as do the other money sums of the report, rather than a plain plus.
  ++Packages;
  if (entry.CodAmount != 0) {
    ++CodPackages;
    CodAmount = charges::AddMoney(CodAmount, entry.CodAmount);
  }
}

namespace {

void AddTally(ReportTally& to, const ReportTally& from) {
  to.Packages += from.Packages;
  to.CodPackages += from.CodPackages;
  to.CodAmount = charges::AddMoney(to.CodAmount, from.CodAmount);
}

// A text field without its trailing blanks and zero bytes.
std::string_view Trimmed(const char* at, size_t width) {
  // The view points into the record's own bytes and lasts no longer than the record. ReadDays
  // hands out a record that is gone after the call, so a name that is to be kept must be copied. A
  // field of blanks gives an empty view, which the callers take as not filled in; leading blanks
  // stay.
  std::string_view text(at, width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// Code page 437 as UTF-8 for the pages and the CSV; control bytes as blanks.
std::string Utf8(std::string_view cp437) {
  std::string printable(cp437);
  for (char& c : printable) {
    // The cast matters where char is signed: the bytes from 0x80 up, accented letters among them,
    // would be negative, pass as less than 0x20 and be blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  std::string utf8;
  if (!sys::Cp437ToUtf8Text(printable, utf8)) return printable;
  return utf8;
}

bool InRange(int32_t day, int32_t from, int32_t to) { return day >= from && day <= to; }

}  // namespace

// Finds the day's figures, making an empty set on first use. last_ points into days_, so that
// container must leave its elements where they are when others are added, as std::map does. When
// the bills follow the entries the day jumps back, the lookup runs again and finds the same
// figures, so revenue joins the packages of its day.
HistoryFiguresBuilder::Day& HistoryFiguresBuilder::DayOf(int32_t day) {
  // The history comes in date order: the day of the entry before is nearly always this one.
  if (last_ == nullptr || lastDay_ != day) {
    last_ = &days_[day];
    lastDay_ = day;
  }
  return *last_;
}

void HistoryFiguresBuilder::AddEntry(const data::ShipmentRecord& entry) {
  // The walk has already bounded the days; checking again here keeps the totals to the range
  // whatever the caller hands in.
  if (!InRange(entry.PickupDate, from_, to_)) return;
  DayOf(entry.PickupDate).Tally.Add(entry);
  services_[static_cast<size_t>(ServiceOf(entry))].Add(entry);
  // The consignee is the company the package goes to, or the person when no company is given.
  std::string_view name = Trimmed(entry.Company, sizeof entry.Company);
  if (name.empty()) name = Trimmed(entry.Attention, sizeof entry.Attention);
  // An entry with neither name has already been counted in its day and its service, so the
  // consignee tallies may add up to less than the total.
  if (name.empty()) return;
  // The lookup goes by the view, and a string is built just for a name not met before, which
  // spares a copy for each repeated consignee. The keys stay in the record's code page; Finish
  // converts the few that are shown.
  auto it = consignees_.find(name);
  if (it == consignees_.end()) it = consignees_.emplace(std::string(name), ReportTally{}).first;
  it->second.Add(entry);
}

void HistoryFiguresBuilder::AddBill(const data::BillRecord& bill) {
  if (!InRange(bill.BillPickupDate, from_, to_)) return;
  // A bill's day need not have entries. DayOf then makes a day with revenue and no packages, which
  // adds to the revenue but not to the days shipped.
  Day& day = DayOf(bill.BillPickupDate);
  day.Revenue = charges::AddMoney(day.Revenue, bill.BillTotal);
  ++bills_;
}

// Turns the per-day figures into buckets, totals and the consignee ranking. It changes nothing in
// the builder, so it gives the figures as of the entries and bills added so far and belongs after
// both walks.
HistoryFigures HistoryFiguresBuilder::Finish() const {
  HistoryFigures f;
  f.From = from_;
  f.To = to_;
  f.RevenueRecorded = revenueRecorded_;
  f.Bills = bills_;
  f.Services = services_;
  // A range starting at 0 stands for a history without entries; it gets no buckets, and the bucket
  // kind keeps its initial value.
  if (from_ > 0 && to_ >= from_) {
    f.Bucket = BucketForRange(from_, to_);
    // Buckets are laid out over the whole range before the days are shared out, so a day, week or
    // month without packages still has its zero row and bar. The first may start before the range:
    // by weeks, 10 to 24 gives the starts 7, 14 and 21, and 28 ends the loop. Days 7 to 9 are not
    // counted in it, since the builder turned them away.
    for (int32_t start = BucketStart(from_, f.Bucket); start <= to_; start = NextBucketStart(start, f.Bucket)) {
      f.Buckets.push_back({start, {}, 0});
    }
  }
  // Days and buckets are walked side by side, the index moving forward alone, which needs days_ in
  // ascending order. With starts 7, 14 and 21, day 16 moves the index to 14 and stops there
  // because 21 is later. The last bucket takes whatever follows its start.
  size_t bucket = 0;
  for (const auto& [day, figures] : days_) {
    while (bucket + 1 < f.Buckets.size() && f.Buckets[bucket + 1].Start <= day) ++bucket;
    if (bucket < f.Buckets.size()) {
      AddTally(f.Buckets[bucket].Tally, figures.Tally);
      f.Buckets[bucket].Revenue = charges::AddMoney(f.Buckets[bucket].Revenue, figures.Revenue);
    }
    AddTally(f.Total, figures.Tally);
    f.Revenue = charges::AddMoney(f.Revenue, figures.Revenue);
    if (figures.Tally.Packages > 0) ++f.DaysShipped;
    // Strictly greater, so of several days with the same count the earliest is kept. A day with
    // bills alone has no packages and cannot become the busiest, which leaves BusiestDay at its
    // initial value when nothing was shipped.
    if (figures.Tally.Packages > f.BusiestDayPackages) {
      f.BusiestDayPackages = figures.Tally.Packages;
      f.BusiestDay = day;
    }
  }
  // The busiest consignees: most packages first, equal counts by name.
  std::vector<std::pair<const std::string*, const ReportTally*>> all;
  // The ranking moves pointers into consignees_ rather than names and tallies; they hold because
  // the map is not changed while they are in use.
  all.reserve(consignees_.size());
  for (const auto& [name, tally] : consignees_) all.push_back({&name, &tally});
  // Just the places shown are put in order, the rest stay unsorted. The count is held to the
  // number of consignees, since partial_sort must not be given a middle beyond the end. Equal
  // counts are settled by the stored name, so the same history gives the same list.
  const size_t shown = std::min(all.size(), kBusiestConsignees);
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(shown), all.end(),
                    [](const auto& a, const auto& b) {
                      if (a.second->Packages != b.second->Packages) return a.second->Packages > b.second->Packages;
                      return *a.first < *b.first;
                    });
  for (size_t i = 0; i < shown; ++i) f.Busiest.push_back({Utf8(*all[i].first), *all[i].second});
  return f;
}

// ---- the figures as text ---------------------------------------------------------------------

namespace {

// Amounts as the exports write them: two decimals, four where they are not whole cents.
std::string Amount(Money m) { return FormatMoney(m, m % 100 == 0 ? 2 : 4); }

// Puts commas between the thousands of a number already in text, leaving sign and decimals alone.
// In "-1234567.50" the point is at 8, so commas go in before positions 2 and 5: "-1,234,567.50".
std::string Grouped(std::string digits) {
  const size_t lead = !digits.empty() && digits[0] == '-' ? 1 : 0;
  // Without a decimal point find gives npos, and the minimum turns that into the length, so the
  // digits are counted from the end of the text.
  const size_t point = std::min(digits.find('.'), digits.size());
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The test against lead keeps a comma from following the sign or opening the number: in "-123"
    // position 1 is three places from the end, yet gets none.
    if (i > lead && i < point && (point - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Count(int64_t n) { return Grouped(std::to_string(n)); }
std::string Dollars(Money m) { return "$" + Grouped(Amount(m)); }

std::string RangeText(const HistoryFigures& f) {
  // Without a range there are no dates to write; the CSV then leaves the name of its total row
  // empty and the page footer drops the dates.
  if (f.From == 0) return "";
  return DaysToDate(f.From) + " to " + DaysToDate(f.To);
}

// Indexed by the day number modulo 7, so Monday must stay first, in step with the weeks of
// BucketStart.
constexpr const char* kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A bucket as the pages name it: "Mon 01-04-2027", "01-04-2027" (the week's Monday), "Jan 2027".
std::string BucketLabel(int32_t start, ReportBucket bucket) {
  const std::string date = DaysToDate(start);
  switch (bucket) {
    case ReportBucket::Day:
      return std::string(kWeekdays[start % 7]) + " " + date;
    case ReportBucket::Week:
      return date;
    case ReportBucket::Month:
      // The month's two digits are read as a number and lowered by one for the table: "01" gives
      // index 0, "Jan".
      return std::string(kMonths[std::stoi(date.substr(0, 2)) - 1]) + " " + date.substr(6, 4);
  }
  return date;
}

// The check on whole avoids a division by zero when a range has bills but no packages. Shares are
// rounded one by one, so they need not add up to 100.0%: three equal parts show as 33.3% each.
std::string Share(int64_t part, int64_t whole) {
  if (whole <= 0) return "0.0%";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// The double is for the value of a chart bar; the amount printed with the bar is made from the
// exact Money.
double AsDollars(Money m) { return static_cast<double>(m) / static_cast<double>(kMoneyScale); }

// The services shown: the five, and Other when a package fell outside them.
std::vector<ReportService> ShownServices(const HistoryFigures& f) {
  // The five are listed even at zero, so reports of different ranges have the same rows. Their
  // order here is the order in the CSV, the chart and the table.
  std::vector<ReportService> shown = {ReportService::Ground, ReportService::ThreeDay, ReportService::SecondDay,
                                      ReportService::NextDay, ReportService::Canada};
  if (f.Services[static_cast<size_t>(ReportService::Other)].Packages > 0) shown.push_back(ReportService::Other);
  return shown;
}

// The tallies are indexed by the enumerator's value, the same cast AddEntry uses when it counts.
const ReportTally& ServiceTally(const HistoryFigures& f, ReportService s) {
  return f.Services[static_cast<size_t>(s)];
}

}  // namespace

// Every row has the same six columns. Revenue is left empty, not written as zero, where it is not
// known: in the whole file when no bills are kept, and in the service and consignee rows, because
// bills are gathered by day alone. Amounts have no dollar sign or grouping, unlike on the pages.
std::string FiguresCsv(const HistoryFigures& f) {
  std::ostringstream csv;
  const std::string none;
  auto row = [&](const std::string& section, const std::string& name, const ReportTally& t,
                 const std::string& revenue) {
    WriteUtf8CsvRow(csv, {section, name, std::to_string(t.Packages), revenue, std::to_string(t.CodPackages),
                      Amount(t.CodAmount)});
  };
  auto revenue = [&](Money m) { return f.RevenueRecorded ? Amount(m) : none; };
  WriteUtf8CsvRow(csv, {"section", "name", "packages", "revenue", "cod_packages", "cod_amount"});
  row("total", RangeText(f), f.Total, revenue(f.Revenue));
  for (const ReportBucketFigures& b : f.Buckets) {
    row(BucketName(f.Bucket), DaysToDate(b.Start), b.Tally, revenue(b.Revenue));
  }
  for (ReportService s : ShownServices(f)) row("service", ServiceName(s), ServiceTally(f, s), none);
  for (const ReportConsignee& c : f.Busiest) row("consignee", c.Name, c.Tally, none);
  return csv.str();
}

// Builds the pages as a list of blocks, in the order in which they are added here. A history
// without packages and a range without any activity each end the document early with one sentence
// in place of empty tables.
printer::FigureDocument FiguresDocument(const HistoryFigures& f) {
  using printer::FigureBar;
  using printer::FigureChart;
  using printer::FigureGap;
  using printer::FigureHeading;
  using printer::FigureLine;
  using printer::FigureTable;
  printer::FigureDocument doc;
  const std::string range = RangeText(f);
  doc.Footer = (f.ShipperName.empty() ? std::string() : f.ShipperName + " - ") + "shipping history" +
               (range.empty() ? std::string() : " " + range);
  auto& blocks = doc.Blocks;
  blocks.push_back(FigureHeading{"Shipping history", true});
  for (const std::string* line : {&f.ShipperName, &f.ShipperAddress, &f.ShipperCityStateZip}) {
    if (!line->empty()) blocks.push_back(FigureLine{*line});
  }
  blocks.push_back(FigureGap{8});
  const char* unit = BucketName(f.Bucket);
  if (f.From == 0) {
    blocks.push_back(FigureLine{"The shipping history holds no packages."});
    return doc;
  }
  const int64_t days = static_cast<int64_t>(f.To) - f.From + 1;
  blocks.push_back(FigureLine{"From " + DaysToDate(f.From) + " to " + DaysToDate(f.To) + " (" + Count(days) +
                              (days == 1 ? " day" : " days") + "), by " + unit + "."});
  // Both counts must be zero: a range with bills but no packages still gets its tables, for the
  // revenue.
  if (f.Total.Packages == 0 && f.Bills == 0) {
    blocks.push_back(FigureGap{8});
    blocks.push_back(FigureLine{"Nothing was shipped or billed in this range."});
    return doc;
  }
  blocks.push_back(FigureGap{6});

  // In this table and the ones below there is one flag per column, false for the texts and true
  // for the figures; a column added to the rows needs its flag too.
  FigureTable totals{"Totals", {}, {false, true}, {}};
  totals.Rows.push_back({"Packages", Count(f.Total.Packages)});
  if (f.RevenueRecorded) {
    totals.Rows.push_back({"Revenue", Dollars(f.Revenue)});
    totals.Rows.push_back({"Bills", Count(f.Bills)});
  } else {
    totals.Rows.push_back({"Revenue", "not recorded (no bills are kept)"});
  }
  totals.Rows.push_back({"COD packages", Count(f.Total.CodPackages)});
  totals.Rows.push_back({"COD amounts", Dollars(f.Total.CodAmount)});
  totals.Rows.push_back({"Days shipped", Count(f.DaysShipped)});
  // Zero means that no day had a package, as when the range holds bills alone, and DaysToDate
  // would have no day to name.
  if (f.BusiestDay != 0) {
    totals.Rows.push_back({"Busiest day", DaysToDate(f.BusiestDay) + " (" + Count(f.BusiestDayPackages) + ")"});
  }
  blocks.push_back(totals);
  blocks.push_back(FigureGap{10});

  const std::string per = std::string(" per ") + unit + (f.Bucket == ReportBucket::Week ? " (weeks from Monday)" : "");
  FigureChart packages{"Packages" + per, "packages", {}, true};
  // The revenue bars are filled in the same pass as the packages and are left out below when no
  // bills are kept, because a row of zero bars would read as no income.
  FigureChart revenue{"Revenue" + per, "dollars", {}};
  for (const ReportBucketFigures& b : f.Buckets) {
    const std::string label = BucketLabel(b.Start, f.Bucket);
    packages.Bars.push_back(FigureBar{label, static_cast<double>(b.Tally.Packages), Count(b.Tally.Packages)});
    revenue.Bars.push_back(FigureBar{label, AsDollars(b.Revenue), Dollars(b.Revenue)});
  }
  blocks.push_back(packages);
  blocks.push_back(FigureGap{10});
  if (f.RevenueRecorded) {
    blocks.push_back(revenue);
  } else {
    blocks.push_back(FigureLine{"Revenue: not recorded; the site keeps no bills (Record Bills is off)."});
  }
  blocks.push_back(FigureGap{10});

  FigureChart services{"Packages by service", "packages", {}, true};
  FigureTable serviceTable{"By service", {"Service", "Packages", "Share", "COD packages", "COD amounts"},
                           {false, true, true, true, true}, {}};
  // One loop fills both the chart and the table, so their rows, order and shares agree.
  for (ReportService s : ShownServices(f)) {
    const ReportTally& t = ServiceTally(f, s);
    const std::string share = Share(t.Packages, f.Total.Packages);
    services.Bars.push_back(FigureBar{ServiceName(s), static_cast<double>(t.Packages),
                                      Count(t.Packages) + " (" + share + ")"});
    serviceTable.Rows.push_back({ServiceName(s), Count(t.Packages), share, Count(t.CodPackages), Dollars(t.CodAmount)});
  }
  blocks.push_back(services);
  blocks.push_back(FigureGap{4});
  blocks.push_back(serviceTable);
  blocks.push_back(FigureGap{10});

  if (!f.Busiest.empty()) {
    // The title gives the number listed, which is smaller than the limit when the range has fewer
    // consignees.
    FigureTable busiest{"The " + std::to_string(f.Busiest.size()) + " busiest consignees",
                        {"", "Consignee", "Packages", "COD packages", "COD amounts"},
                        {true, false, true, true, true}, {}};
    for (size_t i = 0; i < f.Busiest.size(); ++i) {
      const ReportConsignee& c = f.Busiest[i];
      busiest.Rows.push_back({std::to_string(i + 1), c.Name, Count(c.Tally.Packages), Count(c.Tally.CodPackages),
                              Dollars(c.Tally.CodAmount)});
    }
    blocks.push_back(busiest);
    blocks.push_back(FigureGap{10});
  }

  std::string bucketHead = unit;
  // Raises the first letter for the column head, "week" to "Week", by the distance between the
  // ASCII cases.
  bucketHead[0] = static_cast<char>(bucketHead[0] - 'a' + 'A');
  FigureTable table{std::string("By ") + unit, {bucketHead, "Packages", "Revenue", "COD packages", "COD amounts"},
                    {false, true, true, true, true}, {}};
  for (const ReportBucketFigures& b : f.Buckets) {
    table.Rows.push_back({BucketLabel(b.Start, f.Bucket), Count(b.Tally.Packages),
                          f.RevenueRecorded ? Dollars(b.Revenue) : "-", Count(b.Tally.CodPackages),
                          Dollars(b.Tally.CodAmount)});
  }
  blocks.push_back(table);
  return doc;
}

// ---- the command -----------------------------------------------------------------------------

namespace {

// Returns the code it was given, so that a caller can report and leave in one statement.
int Fail(std::ostream& err, int code, const std::string& message) {
  err << "shiplog-files: report: " << message << "\n";
  return code;
}

// Whether `path` would write over a file of the site in `dir`: a name the site uses there
// (under DOS rules, present or not), or the same file as one of the site's by another path.
bool NamesSiteFile(const std::string& dir, const std::string& path) {
  namespace fs = std::filesystem;
  // Tells by name alone whether a file belongs to a site: its record files, station and companion
  // files, the journal and lists named here, and lock files ending in "-lck" with something before
  // the ending.
  auto siteName = [](const std::string& name) {
    return IsSiteFileName(name) || IsStationFile(name) || IsCompanionFile(name) ||
           sys::DosNameMatches(data::kChangeJournalFileName, name) ||
           sys::DosNameMatches(data::kStationsFileName, name) ||
           sys::DosNameMatches(data::kChartChangesFileName, name) ||
           (name.size() > 4 && name.compare(name.size() - 4, 4, "-lck") == 0);
  };
  std::error_code ec;
  const fs::path p(path);
  const fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  // A site name counts just when OUT's directory is the site's own, compared as directories and
  // not as text, so "./site" and "site" agree. This catches a file the site would use but does not
  // have yet.
  if (siteName(sys::TrimDosName(p.filename().string())) && fs::equivalent(parent, dir, ec)) return true;
  // From here on the question is whether OUT is a site file under another name, such as a link; a
  // path that does not exist cannot be one.
  if (!fs::exists(p, ec)) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    if (siteName(entry.path().filename().string()) && fs::equivalent(entry.path(), p, ec)) return true;
  }
  return false;
}

// Writes `bytes` to `path` whole: into a new file of its own name beside it, synced, then renamed
// into place, with Ctrl-C and the other ends held off meanwhile, so that OUT is the old file or
// the new one and no half-written file is left behind. False with the reason in `why`.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string& why) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // The new file sits in the target's directory because rename cannot move a file between file
  // systems. The process number keeps two runs writing the same OUT apart.
  const std::string temp = (parent / ("." + target.filename().string() + ".new-" + std::to_string(::getpid()))).string();
  sigset_t ends, before;
  sigemptyset(&ends);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ends, s);
  // The signals are held, not dropped: one that comes during the write takes effect when the old
  // mask is put back, after the rename or the removal of the new file.
  sigprocmask(SIG_BLOCK, &ends, &before);
  // The way out once the new file exists: a failure removes it, and both outcomes restore the
  // signal mask. The error comes in as a number because close and unlink may change errno.
  auto done = [&](bool ok, int error) {
    if (!ok) {
      why = std::strerror(error);
      ::unlink(temp.c_str());
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return ok;
  };
  // O_EXCL refuses a name that is already there. In that case the file is not this run's, so the
  // failure below restores the mask itself and does not go through done, which would delete it.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = std::strerror(errno);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
  // interrupted call is repeated; a result of zero is treated as an I/O error, since repeating it
  // could go on for ever.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return done(false, error);
    }
    written += static_cast<size_t>(n);
  }
  // The bytes must be on disk before the rename; otherwise a power loss could leave OUT's name on
  // a file whose contents had not arrived. close is checked as well, because some file systems
  // report a failed write there.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return done(false, error);
  }
  if (::close(fd) != 0) return done(false, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return done(false, errno);
  return done(true, 0);
}

// The day number stored at `offset` of a record's bytes (the records are packed: a day is read
// by its bytes, never through a reference into the record).
int32_t DayAt(const std::vector<uint8_t>& record, size_t offset) {
  int32_t day = 0;
  std::memcpy(&day, record.data() + offset, sizeof day);
  return day;
}

// The day number of an entry read by the pickup date key.
int32_t PickupDateOf(const std::vector<uint8_t>& record) {
  return DayAt(record, offsetof(data::ShipmentRecord, PickupDate));
}

// Reads the records of the days `from` to `to` along date key `keyNumber` of `file` (the key's
// value is the day number's four bytes as stored, at `dayOffset` of the record), handing each to
// `each` in key order. The status that ended the walk: kOk or kEndOfFile once the range is read.
template <class Record, class Each>
int16_t ReadDays(OpenFile& file, int keyNumber, int32_t from, int32_t to, size_t dayOffset, Each each) {
  // The walk starts at the first record on or after from and ends at the first one past to. For 10
  // to 12 over the days 9, 10, 10, 12 and 15 it hands out three records and stops at 15 with kOk.
  // With no later record, or none from the start day on, it ends with kEndOfFile; callers must
  // accept both.
  std::vector<uint8_t> bytes(sizeof(Record));
  const uint32_t key = static_cast<uint32_t>(from);
  file.SetKey(&key, sizeof key);
  int16_t status = file.Get(recman::kOpGetGreaterOrEqual, keyNumber, bytes);
  while (status == recman::kOk) {
    if (DayAt(bytes, dayOffset) > to) break;
    Record record;
    std::memcpy(&record, bytes.data(), sizeof record);
    each(record);
    status = file.Get(recman::kOpGetNext, keyNumber, bytes);
  }
  return status;
}

// A day of 0 means that the option was not given. RunReport relies on this to notice a repeated
// option, and Report to fill in the open end.
struct ReportRequest {
  std::string Directory;
  std::string Out;  // empty or "-" with --csv: standard output
  int32_t From = 0, To = 0;
  bool Csv = false;
};

// Opens record file `name` of the engine and checks its record length; a message when not.
int16_t OpenChecked(OpenFile& file, const std::string& name, uint16_t length, std::string& problem) {
  // The length is checked because ReadDays copies the bytes straight into a record struct; with
  // another length the fields would be read from the wrong places. The status is passed back as it
  // came, so that the caller can tell a missing file from a damaged one.
  int16_t status = file.Open(name);
  recman::FileSpec spec;
  if (status == recman::kOk) status = file.Stat(spec);
  if (status != recman::kOk) {
    problem = StatusText(status);
    return status;
  }
  if (spec.RecordLength != length) {
    problem = "records of " + std::to_string(spec.RecordLength) + " bytes, not " + std::to_string(length);
    return recman::kNotARecordFile;
  }
  return recman::kOk;
}

// Fills in the heading of the pages. The figures do not depend on it, so a failure is a warning on
// err and the report goes on without a name; a site without the setup file gets no warning. The
// settings are read from the database or the directory, wherever the site keeps its files.
void ReadShipper(const RecordStore& store, const std::string& directory, HistoryFigures& f, std::ostream& err) {
  std::string error;
  std::unique_ptr<sys::FileSystem> files = store.Postgres
                                               ? recman::MakePostgresFileSystem(store.Conninfo, directory, error)
                                               : sys::MakePosixFileSystem(directory);
  if (!files) {
    err << "shiplog-files: report: the shipper settings cannot be read (" << error << "): no shipper name\n";
    return;
  }
  const char* name = data::kShipperSetupFileName;
  if (sys::FileExists(*files, name) == 0) return;
  std::unique_ptr<sys::FixedRecordFile> file;
  data::ShipperSetup setup{};
  int rc = sys::FixedRecordFile::Open(*files, name, sizeof setup, false, file);
  if (rc == sys::kErrNone) rc = file->Read(1, &setup);
  if (rc != sys::kErrNone) {
    err << "shiplog-files: report: " << name << " cannot be read (" << sys::RuntimeErrorText(rc)
        << "): no shipper name\n";
    return;
  }
  f.ShipperName = Utf8(Trimmed(setup.ShipperName, sizeof setup.ShipperName));
  f.ShipperAddress = Utf8(Trimmed(setup.ShipperAddress, sizeof setup.ShipperAddress));
  f.ShipperCityStateZip = Utf8(Trimmed(setup.ShipperCityStateZip, sizeof setup.ShipperCityStateZip));
}

int Report(const ReportRequest& request, std::ostream& out, std::ostream& err) {
  const std::string& dir = request.Directory;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return Fail(err, kExitFile, dir + ": no such directory");
  RecordStore store;
  std::string error;
  if (!RecordStore::ForDirectory(dir, store, error)) return Fail(err, kExitFile, error);
  // The walk reads the range once: mapped, every page it met would stay resident, and the
  // report's memory would grow with the history (as check's would).
  recman::RecordManagerOptions options;
  options.MapBytes = 0;
  std::unique_ptr<recman::RecordManager> engine = store.Make(options);
  if (!engine || !engine->Loaded()) {
    return Fail(err, kExitFile, store.Postgres ? "the database server cannot be reached (" + store.Conninfo + ")"
                                               : std::string("the record manager cannot start"));
  }
  const std::string historyName = data::kHistoryFileName;
  const std::string historyShown = dir + "/" + historyName;
  OpenFile history(*engine);
  // The history has to be there: a missing file ends the report here, while a missing bill file
  // further down does not.
  if (OpenChecked(history, historyName, data::kShipmentRecordLength, error) != recman::kOk) {
    return Fail(err, kExitFile, historyShown + ": " + error);
  }
  constexpr int kDateKey = 4;  // PickupDate
  std::vector<uint8_t> record(data::kShipmentRecordLength);
  auto readFailed = [&](int16_t status) {
    return Fail(err, kExitFile, historyShown + ": " + StatusText(status));
  };

  // An open end of the range is the history's first or last day.
  int32_t from = request.From, to = request.To;
  if (from == 0 || to == 0) {
    int32_t first = 0, last = 0;
    // kEndOfFile on the first record means an empty history; first and last then stay 0, which is
    // not an error.
    int16_t status = history.Get(recman::kOpGetFirst, kDateKey, record);
    if (status == recman::kOk) {
      first = PickupDateOf(record);
      status = history.Get(recman::kOpGetLast, kDateKey, record);
      if (status == recman::kOk) last = PickupDateOf(record);
    }
    if (status != recman::kOk && status != recman::kEndOfFile) return readFailed(status);
    // The filled-in end never passes the one given. For a history of days 100 to 200, --to 50
    // alone gives 50 to 50 and --from 250 alone gives 250 to 250, both empty ranges and not
    // reversed ones. An empty history with neither option leaves both ends at 0.
    if (from == 0) from = to != 0 && (first == 0 || first > to) ? to : first;
    if (to == 0) to = last < from ? from : last;
  }

  HistoryFiguresBuilder builder(from, to);
  if (from != 0) {
    int64_t read = 0;
    const int16_t status = ReadDays<data::ShipmentRecord>(
        history, kDateKey, from, to, offsetof(data::ShipmentRecord, PickupDate), [&](const data::ShipmentRecord& entry) {
          builder.AddEntry(entry);
          // Progress goes to err, so a CSV written to standard output stays free of it.
          if (++read % kReportProgressEvery == 0) {
            err << historyName << ": " << read << " entries read\n";
            err.flush();
          }
        });
    if (status != recman::kOk && status != recman::kEndOfFile) return readFailed(status);
  }

  // The revenue: the bills of the range, the manifests' totals as the finalize stored them.
  const std::string billName = data::kBillFileName;
  OpenFile bills(*engine);
  const int16_t open = OpenChecked(bills, billName, data::kBillRecordLength, error);
  // No bill file means that the site records no revenue, which the report says in words. A file
  // that is there but has no bills in the range gives a revenue of zero instead.
  if (open == recman::kFileNotFound) {
    builder.NoBills();
  } else if (open != recman::kOk) {
    return Fail(err, kExitFile, dir + "/" + billName + ": " + error);
  } else if (from != 0) {
    constexpr int kBillDateKey = 1;  // BillPickupDate
    const int16_t status = ReadDays<data::BillRecord>(
        bills, kBillDateKey, from, to, offsetof(data::BillRecord, BillPickupDate),
        [&](const data::BillRecord& bill) { builder.AddBill(bill); });
    if (status != recman::kOk && status != recman::kEndOfFile) {
      return Fail(err, kExitFile, dir + "/" + billName + ": " + StatusText(status));
    }
  }
  HistoryFigures figures = builder.Finish();
  ReadShipper(store, dir, figures, err);

  // The whole output is made in memory before OUT is touched, so a failure while reading or laying
  // out the pages leaves an earlier OUT as it was.
  std::string bytes;
  int pages = 0;
  if (request.Csv) {
    bytes = FiguresCsv(figures);
  } else if (!printer::RenderFigurePdf(FiguresDocument(figures), bytes, error, &pages)) {
    return Fail(err, kExitFile, "the pages cannot be made: " + error);
  }
  if (request.Out.empty() || request.Out == "-") {
    out << bytes;
    // Buffered output may fail only when it is flushed, so the stream is tested after that; a full
    // disk behind a redirect then gives an error code.
    out.flush();
    if (!out) return Fail(err, kExitFile, "cannot write the output");
    return kExitOk;
  }
  if (!WriteWhole(request.Out, bytes, error)) return Fail(err, kExitFile, request.Out + ": cannot be written (" + error + ")");
  const std::string what = figures.From == 0 ? "no packages"
                                              : Count(figures.Total.Packages) + " packages, " + RangeText(figures) +
                                                    " by " + BucketName(figures.Bucket);
  if (request.Csv) {
    // Line ends are counted, so the heading row is included. Consignee names cannot add to the
    // count, because Utf8 has turned their control bytes into blanks.
    const size_t rows = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    out << request.Out << ": " << rows << " rows (" << what << ")\n";
  } else {
    out << request.Out << ": " << pages << (pages == 1 ? " page" : " pages") << " (letter; " << what << ")\n";
  }
  return kExitOk;
}

}  // namespace

std::string ReportUsageText() {
  return "  report DIR OUT [--from DATE] [--to DATE] [--csv]\n"
         "                        the shipping history of those days (both included; default\n"
         "                        its first and last) as PDF pages in OUT: packages and revenue\n"
         "                        per day, week or month, by service, COD totals, the busiest\n"
         "                        consignees; --csv writes the figures as CSV (OUT absent or -:\n"
         "                        standard output)\n";
}

// Reads the arguments from left to right, then checks them as a whole before any record file is
// opened. --help ends the run as soon as it is reached, but a mistake before it is reported first.
int RunReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ReportRequest request;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      out << "usage: shiplog-files report DIR OUT [OPTIONS]\n" << ReportUsageText();
      return kExitOk;
    }
    if (a == "--csv") {
      request.Csv = true;
    } else if (a == "--from" || a == "--to" || a.rfind("--from=", 0) == 0 || a.rfind("--to=", 0) == 0) {
      // Both forms end up as a name and a value: "--from=01-04-2027" is split at 6, while "--from"
      // has no equals sign, so substr keeps it whole and the next argument is the value.
      const size_t eq = a.find('=');
      const std::string option = a.substr(0, eq);
      std::string value;
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Fail(err, kExitUsage, option + " needs a date");
      }
      int32_t& day = option == "--from" ? request.From : request.To;
      if (day != 0) return Fail(err, kExitUsage, option + " given twice");
      day = DayOfDateOption(value);
      // DayOfDateOption gives 0 for text it cannot read, so 0 can stand for "not given" in the
      // check above.
      if (day == 0) {
        return Fail(err, kExitUsage, option + " \"" + value + "\" is not a date (" + kDateOptionForms + ")");
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(err, kExitUsage, "unknown option \"" + a + "\"");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) return Fail(err, kExitUsage, "DIR is missing");
  if (positional.size() > 2) return Fail(err, kExitUsage, "unexpected argument \"" + positional[2] + "\"");
  request.Directory = positional[0];
  if (positional.size() == 2) request.Out = positional[1];
  if (request.Out.empty() && !request.Csv) return Fail(err, kExitUsage, "OUT is missing (the PDF file to write)");
  if (request.Out == "-" && !request.Csv) return Fail(err, kExitUsage, "the PDF goes to a file: OUT cannot be -");
  // This can be judged only when both ends are given; an open end is filled in by Report, which
  // keeps the range in order.
  if (request.From != 0 && request.To != 0 && request.From > request.To) {
    return Fail(err, kExitUsage, "--from " + DaysToDate(request.From) + " is after --to " + DaysToDate(request.To));
  }
  // The check comes before the report is made because WriteWhole renames over whatever is at OUT,
  // and a record file of the site would be lost.
  if (!request.Out.empty() && request.Out != "-" && NamesSiteFile(request.Directory, request.Out)) {
    return Fail(err, kExitUsage, request.Out + " is a file of the site " + request.Directory + ": not written over");
  }
  return Report(request, out, err);
}

}  // namespace shiplog::files
