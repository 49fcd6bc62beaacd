// shiplog-files report: the shipping history of a range of days as figures a shipper looks at:
// packages and revenue per day, week or month, the split by service, the COD totals and the
// ten busiest consignees, as PDF pages (platform/printer/figure_pdf.h) or as CSV. Reads the
// history (UPSHist.Dat), the bills (UPSBill.Dat) and the shipper settings through the engine
// and files the directory's RECMAN.CFG names; aggregates while it reads and writes only OUT.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/money.h"
#include "data/bill_record.h"
#include "data/shipment_record.h"
#include "platform/printer/figure_pdf.h"

namespace shiplog::files {

// What one bar of the charts over time counts: a day up to kMostDailyBars days, a week (from
// Monday) up to kMostWeeklyDays days, a month beyond.
enum class ReportBucket { Day, Week, Month };
inline constexpr int32_t kMostDailyBars = 62;
inline constexpr int32_t kMostWeeklyDays = 366;

ReportBucket BucketForRange(int32_t from, int32_t to);
// The first day of the bucket that holds `day`: the day, its week's Monday, its month's first.
int32_t BucketStart(int32_t day, ReportBucket bucket);
// The first day of the bucket after the one that starts on `start`.
int32_t NextBucketStart(int32_t start, ReportBucket bucket);
const char* BucketName(ReportBucket bucket);  // "day", "week", "month"

// The services of the split, each a group of the manifest's service classes
// (charges/service_class.h): Canada is its ground and its air classes together; Other is a
// package whose zone is no class (not looked up, or outside the program's zones).
enum class ReportService { Ground, ThreeDay, SecondDay, NextDay, Canada, Other };
inline constexpr size_t kReportServices = 6;
ReportService ServiceOf(const data::ShipmentRecord& entry);
const char* ServiceName(ReportService service);

inline constexpr size_t kBusiestConsignees = 10;
// The report writes a line on stderr after every this many history entries read.
inline constexpr int64_t kReportProgressEvery = 10000;

struct ReportTally {
  int64_t Packages = 0;
  int64_t CodPackages = 0;  // entries with a COD amount
  Money CodAmount = 0;      // the COD amounts to collect
  void Add(const data::ShipmentRecord& entry);
};

struct ReportBucketFigures {
  int32_t Start = 0;  // the bucket's first day (BucketStart), which may lie before the range
  ReportTally Tally;
  Money Revenue = 0;
};

struct ReportConsignee {
  std::string Name;  // UTF-8
  ReportTally Tally;
};

struct HistoryFigures {
  int32_t From = 0, To = 0;  // both 0: an empty history with no range asked for
  ReportBucket Bucket = ReportBucket::Day;
  bool RevenueRecorded = true;  // false: the site keeps no bills (no UPSBill.Dat)
  ReportTally Total;
  Money Revenue = 0;  // the bills' totals
  int64_t Bills = 0;
  int64_t DaysShipped = 0;
  int32_t BusiestDay = 0;  // the first day with the most packages; 0 when none
  int64_t BusiestDayPackages = 0;
  std::vector<ReportBucketFigures> Buckets;  // every bucket of the range, in order
  std::array<ReportTally, kReportServices> Services{};
  std::vector<ReportConsignee> Busiest;  // most packages first, then by name
  std::string ShipperName, ShipperAddress, ShipperCityStateZip;  // UTF-8, may be empty
};

// Gathers the figures of the days `from` to `to` (both included) one entry and one bill at a
// time: per day and per consignee, never the records themselves.
class HistoryFiguresBuilder {
 public:
  HistoryFiguresBuilder(int32_t from, int32_t to) : from_(from), to_(to) {}

  // An entry or bill of a day outside the range is left out.
  void AddEntry(const data::ShipmentRecord& entry);
  void AddBill(const data::BillRecord& bill);
  void NoBills() { revenueRecorded_ = false; }

  HistoryFigures Finish() const;

 private:
  struct Day {
    ReportTally Tally;
    Money Revenue = 0;
  };
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  Day& DayOf(int32_t day);

  int32_t from_, to_;
  bool revenueRecorded_ = true;
  int64_t bills_ = 0;
  std::map<int32_t, Day> days_;
  int32_t lastDay_ = 0;
  Day* last_ = nullptr;
  std::array<ReportTally, kReportServices> services_{};
  // The consignee's name as stored (code page 437, trailing blanks dropped).
  std::unordered_map<std::string, ReportTally, NameHash, std::equal_to<>> consignees_;
};

// The figures as one CSV table (UTF-8, CRLF rows, as dump writes them): the header
// section,name,packages,revenue,cod_packages,cod_amount, then a "total" row (name: the range),
// a row per bucket (section day, week or month; name: its first day), a "service" row per
// service (Other only when it has packages) and a "consignee" row per busiest consignee. A
// figure a row does not have is an empty cell; so is every revenue when no bills are kept.
std::string FiguresCsv(const HistoryFigures& figures);

// The figures as pages: a heading with the shipper and the range, the totals, the charts of
// packages and revenue per bucket and by service, the busiest consignees and the table of the
// buckets.
printer::FigureDocument FiguresDocument(const HistoryFigures& figures);

// Runs "report DIR OUT [--from DATE] [--to DATE] [--csv]"; `args` are the arguments after
// "report". The exit codes are the tool's (files_tool.h).
int RunReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string ReportUsageText();

}  // namespace shiplog::files
