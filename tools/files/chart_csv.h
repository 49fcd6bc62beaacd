// The carrier's charts and the shipper settings as CSV for shiplog-files: the US zone chart
// (upszone.dat), the Canadian zone chart (upsczone.dat), the rate chart (upsrates.dat with the
// letter rates of upsshipr.dat) and the shipper settings (upsshipr.dat) read from the
// spreadsheets a carrier publishes and written back in a form that reads in again to the same
// bytes. Reading checks the whole input before it gives a chart: every problem is collected with
// its line (and column), and a chart comes back only when there is none. Pure conversion between
// CSV text and chart tables or file bytes: no files are opened here (see chart_commands.h).
// The formats and the zone code rule are described in docs/shiplog_files.md.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "charges/zone_lookup.h"
#include "core/money.h"
#include "data/chart_files.h"
#include "data/chart_records.h"

namespace shiplog::files {

using UsZoneChart = std::array<data::ZoneChartEntry, data::kZoneChartEntries>;
using CanadaZoneChart = std::array<data::CanadaZoneEntry, data::kCanadaZoneChartEntries>;

// A problem with where it was found: the CSV line (from 1; 0 for the input as a whole) and the
// column (from 1; 0 when the problem is the row's).
struct CsvProblem {
  size_t line = 0;
  size_t column = 0;
  std::string text;
};

// "line 7: text", "line 7, column 3: text", or the text alone for line 0.
std::string ProblemText(const CsvProblem& problem);

// What reading a CSV found. `columnsFault` is set when the header or the columns could not be
// made out at all (nothing was read then); otherwise `problems` are those of the rows.
struct CsvCheck {
  bool columnsFault = false;
  std::vector<CsvProblem> problems;
  bool ok() const { return !columnsFault && problems.empty(); }
};

// The program's zone for a zone number as a carrier's chart writes it: 1 to 99 as they are;
// the three-digit service-coded zones SNN of the air services and 3 Day Select mapped to the
// program's two-digit ones (1NN Next Day Air, 2NN 2nd Day Air, 3NN 3 Day Select; see
// docs/shiplog_files.md for the table). -1 for a number that maps to no zone.
int ZoneFromCode(int code);

// --- US zone chart --------------------------------------------------------------------------

// Header names chosen on the command line. An empty name means the default: the first column
// for the ZIP prefixes, the service's own name (ServiceName) for a service. "none" for a
// service means the chart has no such column: its zones stay 0.
struct UsZoneColumns {
  std::string zip;
  std::array<std::string, 4> service;  // in the order of charges::UsService
};

struct UsZoneImport : CsvCheck {
  UsZoneChart chart{};  // the new chart, records 1 to `records` used, the rest empty
  size_t records = 0;
  size_t prefixes = 0;  // ZIP prefixes that have a zone of some service
};

// Reads a zone chart: rows before the header (the first row naming the service columns) are
// skipped; after it one row per prefix or range of prefixes. Adjacent prefixes with the same
// four zones become one record; prefixes with no service at all are left out.
UsZoneImport ReadUsZoneCsv(std::istream& csv, const UsZoneColumns& columns);

// The used records in record order, under the header "Dest. ZIP,Ground,3 Day Select,
// 2nd Day Air,Next Day Air"; a zone of 0 is written "-".
void WriteUsZoneCsv(std::ostream& out, const UsZoneChart& chart);

// --- Canadian zone chart --------------------------------------------------------------------

// Header names from the command line; empty for the defaults: the first column for the postal
// prefixes, the first column named "Zone", "Ground" or "Standard" for the zone.
struct CanadaZoneColumns {
  std::string postal;
  std::string zone;
};

struct CanadaZoneImport : CsvCheck {
  CanadaZoneChart chart{};
  size_t records = 0;
  size_t prefixes = 0;  // letter-digit-letter postal prefixes that have a zone
};

// As ReadUsZoneCsv for postal prefixes (letter, digit, letter; any case) and one zone each.
// Every record keeps the fourth byte of PostalHigh that `old` holds (the chart as it is on
// disk), as the editor does; all other bytes are new.
CanadaZoneImport ReadCanadaZoneCsv(std::istream& csv, const CanadaZoneColumns& columns,
                                   const CanadaZoneChart& old);

// The used records under the header "Postal Code,Zone".
void WriteCanadaZoneCsv(std::ostream& out, const CanadaZoneChart& chart);

// --- rate chart -----------------------------------------------------------------------------

// The highest rate a cell of the rate chart holds (the rate editor shows 999.99 at most and
// edits a higher one as 0.00), and the highest letter rate (the charges form takes 9,999.00).
inline constexpr Money kMaxRate = 9999900;
inline constexpr Money kMaxLetterRate = MoneyFromDollars(9999);

struct RateImport : CsvCheck {
  struct Zone {
    int zone = 0;
    data::RateRecord rates{};
  };
  std::vector<Zone> zones;  // the zone columns of the header, in ascending zone order
  bool letterRow = false;   // the CSV has a Letter row
  struct Letter {
    int zone = 0;
    Money rate = 0;
  };
  std::vector<Letter> letters;  // with a Letter row: the letter zones among the columns
  size_t weights = 0;           // weight rows read
};

// Every reader here skips a UTF-8 byte order mark at the start of the input.

// Reads a rate chart: the header is the first row with a zone after its label (rows above it,
// the carrier's title, are skipped as text), then one row per weight (1 to 70, "1 lb" and "1 lbs" too) and at most one "Letter" row, in any order.
// Money may carry "$" and thousands separators; an empty cell or "-" is 0.00.
RateImport ReadRateCsv(std::istream& csv);

// The rate file's bytes with the records of the imported zones replaced. Other records stay as
// they are; a zone whose rates are all 0.00 and whose record lies beyond the end of the file
// does not make the file longer (such a record reads as zero already). A CSV without weight
// rows (only letter rates) leaves every record as it is.
std::string ApplyRates(std::string rateFile, const RateImport& rates);
// The letter rates of the Letter row into the setup; without one nothing changes.
void ApplyLetterRates(data::ShipperSetup& setup, const RateImport& rates);

// Every zone of the rate chart across, the Letter row (letter rates of `setup`, empty under
// zones without one), then weights 1 to 70, from the rate file's bytes (zeros beyond its end).
void WriteRateCsv(std::ostream& out, const std::string& rateFile, const data::ShipperSetup& setup);

// --- shipper settings -----------------------------------------------------------------------

// The header of the field names of ShipperSetup (reserved fields left out) and one row.
void WriteShipperCsv(std::ostream& out, const data::ShipperSetup& setup);

struct ShipperImport : CsvCheck {
  data::ShipperSetup setup{};
  size_t fields = 0;  // columns whose value changed the record
};

// A header of field names (any order, any subset) and one row of values onto `old`: a field
// without a column keeps its bytes, and so does one whose cell reads as its current value
// (so that untouched text keeps its zero bytes).
ShipperImport ReadShipperCsv(std::istream& csv, const data::ShipperSetup& old);

}  // namespace shiplog::files
