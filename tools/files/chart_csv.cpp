// Reading and writing the carrier's charts and the shipper settings as CSV.
#include "tools/files/chart_csv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/files/csv.h"
#include "tools/files/record_csv.h"

namespace shiplog::files {
namespace {

using charges::UsService;

constexpr UsService kServices[] = {UsService::Ground, UsService::ThreeDaySelect,
                                   UsService::SecondDayAir, UsService::NextDayAir};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool AllDigits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit);
}

// A header name as it is compared: blanks around removed, runs of blanks as one, case ignored,
// a leading "UPS " dropped ("UPS Ground" is "Ground").
std::string HeaderKey(std::string_view name) {
  std::string key;
  for (char c : Trim(name)) {
    if (IsBlank(c)) {
      if (!key.empty() && key.back() != ' ') key.push_back(' ');
    } else {
      key.push_back(Lower(c));
    }
  }
  if (key.rfind("ups ", 0) == 0) key.erase(0, 4);
  return key;
}

// Cell `i` of a row, blanks around removed; a row cut short has empty cells at its end.
std::string Cell(const CsvRow& row, size_t i) { return i < row.size() ? Trim(row[i]) : ""; }

bool IsBlankRow(const CsvRow& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return Trim(c).empty(); });
}

// A chart printed over several pages repeats its header on each: such a row is no chart row.
bool SameHeader(const CsvRow& row, const CsvRow& header) {
  for (size_t i = 0; i < std::max(row.size(), header.size()); ++i) {
    if (HeaderKey(i < row.size() ? row[i] : "") != HeaderKey(i < header.size() ? header[i] : "")) {
      return false;
    }
  }
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// A zone cell: no service (empty, hyphens, "n/a", "na", "none", or zeros), a number (leading
// zeros allowed), or neither.
enum class ZoneCell { kNoService, kNumber, kBad };

ZoneCell ReadZoneCell(const std::string& cell, int& number) {
  number = 0;
  if (cell.empty()) return ZoneCell::kNoService;
  if (cell.find_first_not_of('-') == std::string::npos) return ZoneCell::kNoService;
  const std::string lower = Lowered(cell);
  if (lower == "n/a" || lower == "na" || lower == "none") return ZoneCell::kNoService;
  if (!AllDigits(cell)) return ZoneCell::kBad;
  const size_t first = cell.find_first_not_of('0');
  if (first == std::string::npos) return ZoneCell::kNoService;
  if (cell.size() - first > 3) return ZoneCell::kBad;
  number = std::stoi(cell.substr(first));
  return ZoneCell::kNumber;
}

// 1 to 3 digits; false for anything else.
bool ReadZipPrefix(const std::string& text, int& prefix) {
  if (!AllDigits(text) || text.size() > 3) return false;
  prefix = std::stoi(text);
  return true;
}

// "LOW" or "LOW-HIGH" (blanks around the hyphen allowed), each side read by `one`.
template <class Read, class Value>
bool ReadRange(const std::string& cell, Read one, Value& low, Value& high) {
  const size_t dash = cell.find('-');
  if (dash == std::string::npos) {
    if (!one(cell, low)) return false;
    high = low;
    return true;
  }
  return one(Trim(std::string_view(cell).substr(0, dash)), low) &&
         one(Trim(std::string_view(cell).substr(dash + 1)), high);
}

std::string ThreeDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", value);
  return buf;
}

std::string ZoneText(int zone) { return zone == 0 ? "-" : std::to_string(zone); }

// Finds the header row: the first row in which every name of `wanted` (header keys; empty ones
// are not looked for) is a cell. Rows before it (a title, the origin, notes) are skipped as text,
// whatever their CSV syntax. False when no row has them all.
bool FindHeader(CsvReader& reader, const std::vector<std::string>& wanted, CsvRow& header,
                size_t& headerLine) {
  CsvRow row;
  for (;;) {
    const CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) return false;
    if (r == CsvReader::kError) continue;
    bool all = true;
    for (const std::string& name : wanted) {
      if (name.empty()) continue;
      bool found = false;
      for (const std::string& cell : row) found = found || HeaderKey(cell) == name;
      all = all && found;
    }
    if (all) {
      header = row;
      headerLine = reader.RowLine();
      return true;
    }
  }
}

// Finds the header as the first row that is not blank. False, with a columns fault, when a row
// up to it is no CSV; true with `headerLine` 0 when the input has no such row.
bool FirstRowHeader(CsvReader& reader, CsvRow& header, size_t& headerLine, CsvCheck& check) {
  CsvRow row;
  for (;;) {
    const CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) return true;
    if (r == CsvReader::kError) {
      check.columnsFault = true;
      check.problems.push_back({reader.RowLine(), reader.ErrorColumn(), reader.Error()});
      return false;
    }
    if (IsBlankRow(row)) continue;
    header = row;
    headerLine = reader.RowLine();
    return true;
  }
}

// The next row below the header into `row`, from CSV line `line`; a row that is no CSV is a
// problem of its line and is passed over. False at the end of the input.
bool NextBodyRow(CsvReader& reader, CsvRow& row, size_t& line, CsvCheck& check) {
  for (;;) {
    const CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) return false;
    line = reader.RowLine();
    if (r != CsvReader::kError) return true;
    check.problems.push_back({line, reader.ErrorColumn(), reader.Error()});
  }
}

// The column of the header named `key` (a header key): its index, or -1 when there is none,
// or a columns fault when two columns have the name.
bool ColumnNamed(const CsvRow& header, size_t headerLine, const std::string& key,
                 const std::string& shown, int& column, CsvCheck& check) {
  column = -1;
  for (size_t i = 0; i < header.size(); ++i) {
    if (HeaderKey(header[i]) != key) continue;
    if (column >= 0) {
      check.columnsFault = true;
      check.problems.push_back({headerLine, 0,
                                "columns " + std::to_string(column + 1) + " and " +
                                    std::to_string(i + 1) + " are both named " + Quoted(shown)});
      return false;
    }
    column = static_cast<int>(i);
  }
  return true;
}

// Prefix slots of a chart being read: the zones each prefix was given and the line that gave
// them (0 for a prefix not given).
template <class Zones>
struct PrefixSlot {
  size_t line = 0;
  Zones zones{};
};

// Runs of consecutive given prefixes with the same zones, leaving out prefixes whose zones are
// all 0 (no service: the same to the look-up as a prefix not in the chart).
struct Run {
  size_t first, last;
};
template <class Zones>
std::vector<Run> CollapseRuns(const std::vector<PrefixSlot<Zones>>& slots, const Zones& none) {
  std::vector<Run> runs;
  for (size_t p = 0; p < slots.size(); ++p) {
    if (slots[p].line == 0 || slots[p].zones == none) continue;
    if (!runs.empty() && runs.back().last + 1 == p &&
        slots[runs.back().last].zones == slots[p].zones) {
      runs.back().last = p;
    } else {
      runs.push_back({p, p});
    }
  }
  return runs;
}

std::string TooManyRecords(size_t needed, const char* file, int holds) {
  return "the chart needs " + std::to_string(needed) + " records; " + file + " holds " +
         std::to_string(holds);
}

// How a zone chart writes its prefixes: the name in messages ("ZIP prefix"), examples of a
// prefix and a range for the message on a cell that is neither, and reading and showing one.
struct PrefixForm {
  const char* name;
  const char* examples;
  bool (*read)(const std::string& text, int& prefix);
  std::string (*show)(int prefix);
};

// Reads the rows below the header into `slots`: the prefix or range of prefixes in column
// `prefixCol` and the zones that `readZones(row, line, zones)` gives; it reports its own
// problems and returns false for a row not to take. Blank rows and repeats of the header are
// passed over; a prefix given again is a problem of the later row.
template <class Zones, class ReadZones>
void ReadPrefixRows(CsvReader& reader, const CsvRow& header, int prefixCol,
                    const PrefixForm& form, std::vector<PrefixSlot<Zones>>& slots,
                    ReadZones readZones, CsvCheck& result) {
  CsvRow row;
  size_t line = 0;
  while (NextBodyRow(reader, row, line, result)) {
    if (IsBlankRow(row) || SameHeader(row, header)) continue;
    const std::string prefix = Cell(row, static_cast<size_t>(prefixCol));
    int low = 0, high = 0;
    if (!ReadRange(prefix, form.read, low, high)) {
      result.problems.push_back({line, 0,
                                 Quoted(prefix) + " is not a " + form.name +
                                     " or a range of them (" + form.examples + ")"});
      continue;
    }
    if (low > high) {
      result.problems.push_back(
          {line, 0, "the range " + Quoted(prefix) + " ends before it starts"});
      continue;
    }
    Zones zones{};
    if (!readZones(row, line, zones)) continue;
    bool taken = false;
    for (int p = low; p <= high && !taken; ++p) {
      if (slots[static_cast<size_t>(p)].line != 0) {
        result.problems.push_back({line, 0,
                                   std::string(form.name) + " " + form.show(p) +
                                       " is already given on line " +
                                       std::to_string(slots[static_cast<size_t>(p)].line)});
        taken = true;
      }
    }
    if (taken) continue;
    for (int p = low; p <= high; ++p) slots[static_cast<size_t>(p)] = {line, zones};
  }
}

// The records of the chart read: CollapseRuns of the slots, their prefixes added to `prefixes`.
template <class Zones>
std::vector<Run> ChartRuns(const std::vector<PrefixSlot<Zones>>& slots, const Zones& none,
                           size_t& prefixes) {
  std::vector<Run> runs = CollapseRuns(slots, none);
  for (const Run& run : runs) prefixes += run.last - run.first + 1;
  return runs;
}

// True when the chart can be made: no problem so far, and `runs` records fit in the file.
bool ChartFits(size_t runs, const char* file, int holds, CsvCheck& result) {
  if (!result.problems.empty()) return false;
  if (runs > static_cast<size_t>(holds)) {
    result.problems.push_back({0, 0, TooManyRecords(runs, file, holds)});
    return false;
  }
  return true;
}

// --- Canadian postal prefixes: letter, digit, letter, numbered in their text order. ----------

constexpr int kPostalPrefixes = 26 * 10 * 26;

bool ReadPostalPrefix(const std::string& text, int& index) {
  if (text.size() != 3 || !IsLetter(text[0]) || !IsDigit(text[1]) || !IsLetter(text[2])) {
    return false;
  }
  index = ((Upper(text[0]) - 'A') * 10 + (text[1] - '0')) * 26 + (Upper(text[2]) - 'A');
  return true;
}

std::string PostalPrefix(int index) {
  std::string text(3, ' ');
  text[0] = static_cast<char>('A' + index / 260);
  text[1] = static_cast<char>('0' + index / 26 % 10);
  text[2] = static_cast<char>('A' + index % 26);
  return text;
}

// A text field's characters without trailing blanks and zero bytes.
std::string FieldChars(const char* field, size_t width) {
  while (width > 0 && (field[width - 1] == ' ' || field[width - 1] == '\0')) --width;
  return std::string(field, width);
}

// --- money ----------------------------------------------------------------------------------

// A rate cell: "12.34", "$12.34", "1,234.56", "$1,234", blanks around; at most four decimals.
// Empty and "-" are 0.00. False when the text is no amount at all.
bool ReadRateMoney(const std::string& cell, Money& out) {
  out = 0;
  std::string t = cell;
  if (t.empty() || t == "-") return true;
  bool negative = false;
  if (t[0] == '-') {
    negative = true;
    t = Trim(std::string_view(t).substr(1));
  }
  if (!t.empty() && t[0] == '$') t = Trim(std::string_view(t).substr(1));
  const size_t point = t.find('.');
  std::string whole = t.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : t.substr(point + 1);
  if (whole.find(',') != std::string::npos) {
    // Thousands separators: groups of three digits after a first group of one to three.
    const size_t firstComma = whole.find(',');
    if (firstComma == 0 || firstComma > 3) return false;
    for (size_t i = firstComma; i < whole.size(); i += 4) {
      if (whole[i] != ',' || i + 4 > whole.size()) return false;
    }
    whole.erase(std::remove(whole.begin(), whole.end(), ','), whole.end());
  }
  if (whole.empty() && decimals.empty()) return false;
  if (!whole.empty() && !AllDigits(whole)) return false;
  if (!decimals.empty() && !AllDigits(decimals)) return false;
  if (decimals.size() > 4 || whole.size() > 12) return false;
  Money value = 0;
  if (!ParseMoney((whole.empty() ? "0" : whole) + (decimals.empty() ? "" : "." + decimals),
                  value)) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

std::string RateText(Money value) { return FormatMoney(value, value % 100 == 0 ? 2 : 4); }

// The field of the letter rate of `zone` in ShipperSetup (the data layer's own table), or null.
const data::FieldDescriptor* LetterRateField(int zone) {
  const std::string name = "LetterRate" + std::to_string(zone);
  for (const data::FieldDescriptor& f : data::kShipperSetupFields) {
    if (name == f.Name) return &f;
  }
  return nullptr;
}

Money LoadMoney(const void* record, const data::FieldDescriptor& f) {
  Money value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + f.Offset, sizeof value);
  return value;
}

// The label of a rate row: a weight ("12", "12 lb", "12 lbs", "12 lbs.", any case; `weight` may
// be out of range) or the Letter row ("Letter", "Letters", "LTR"). False for anything else.
bool ReadWeight(const std::string& cell, bool& letter, int& weight) {
  const std::string lower = Lowered(cell);
  letter = lower == "letter" || lower == "letters" || lower == "ltr";
  weight = 0;
  if (letter) return true;
  size_t digits = 0;
  while (digits < lower.size() && IsDigit(lower[digits])) ++digits;
  if (digits == 0 || digits > 4) return false;
  const std::string unit = Trim(std::string_view(lower).substr(digits));
  if (!unit.empty() && unit != "lb" && unit != "lbs" && unit != "lb." && unit != "lbs.")
    return false;
  weight = std::stoi(lower.substr(0, digits));
  return true;
}

const data::RecordLayout& ShipperLayout() {
  static const data::RecordLayout layout = *data::FindRecordLayout("ShipperSetup");
  return layout;
}

}  // namespace

std::string ProblemText(const CsvProblem& p) {
  if (p.line == 0) return p.text;
  std::string where = "line " + std::to_string(p.line);
  if (p.column != 0) where += ", column " + std::to_string(p.column);
  return where + ": " + p.text;
}

int ZoneFromCode(int code) {
  if (code >= 1 && code <= 99) return code;
  if (code < 100 || code > 399) return -1;
  const int service = code / 100, rest = code % 100;
  const bool distance = rest >= 2 && rest <= 8;    // the bands of the 48 states
  const bool extended = rest >= 20 && rest <= 29;  // Alaska, Hawaii, Puerto Rico
  switch (service) {
    case 1:  // Next Day Air
      if (distance) return 22;
      if (extended) return rest;
      return -1;
    case 2:  // 2nd Day Air
      if (distance) return 12;
      if (extended) return rest - 10;
      return -1;
    default:  // 3 Day Select
      return distance ? 30 + rest : -1;
  }
}

// --- US zone chart --------------------------------------------------------------------------

UsZoneImport ReadUsZoneCsv(std::istream& csv, const UsZoneColumns& columns) {
  UsZoneImport result;
  SkipByteOrderMark(csv);
  CsvReader reader(csv);

  std::array<std::string, 4> keys, shown;
  std::vector<std::string> wanted;
  for (size_t s = 0; s < 4; ++s) {
    shown[s] = columns.service[s].empty() ? std::string(charges::ServiceName(kServices[s]))
                                          : columns.service[s];
    keys[s] = HeaderKey(shown[s]) == "none" ? "" : HeaderKey(shown[s]);
    wanted.push_back(keys[s]);
  }
  const std::string zipKey = HeaderKey(columns.zip);
  wanted.push_back(zipKey);
  if (std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return k.empty(); })) {
    result.columnsFault = true;
    result.problems.push_back(
        {0, 0, "every service column is named none: there is nothing to read"});
    return result;
  }

  CsvRow header;
  size_t headerLine = 0;
  if (!FindHeader(reader, wanted, header, headerLine)) {
    std::string names;
    for (size_t s = 0; s < 4; ++s) {
      if (keys[s].empty()) continue;
      names += (names.empty() ? "" : ", ") + Quoted(shown[s]);
    }
    if (!zipKey.empty()) names += (names.empty() ? "" : ", ") + Quoted(columns.zip);
    result.columnsFault = true;
    result.problems.push_back({0, 0, "no header row names the columns " + names});
    return result;
  }
  std::array<int, 4> col{};
  for (size_t s = 0; s < 4; ++s) {
    if (!ColumnNamed(header, headerLine, keys[s], shown[s], col[s], result)) return result;
    if (keys[s].empty()) col[s] = -1;
  }
  int zipCol = 0;
  if (!zipKey.empty() && !ColumnNamed(header, headerLine, zipKey, columns.zip, zipCol, result)) {
    return result;
  }
  for (size_t s = 0; s < 4; ++s) {
    if (col[s] == zipCol) {
      result.columnsFault = true;
      result.problems.push_back({headerLine, 0,
                                 "column " + std::to_string(zipCol + 1) +
                                     " cannot hold both the ZIP prefixes and the " + shown[s] +
                                     " zones (name the prefix column with --zip)"});
      return result;
    }
  }

  using Zones = std::array<int16_t, 4>;
  std::vector<PrefixSlot<Zones>> slots(1000);
  const PrefixForm zipForm{"ZIP prefix", "010, 004-005", ReadZipPrefix, ThreeDigits};
  auto readZones = [&](const CsvRow& row, size_t line, Zones& zones) {
    bool good = true;
    for (size_t s = 0; s < 4; ++s) {
      if (col[s] < 0) continue;
      const std::string cell = Cell(row, static_cast<size_t>(col[s]));
      const std::string what =
          std::string(charges::ServiceName(kServices[s])) + " zone " + Quoted(cell);
      int number = 0;
      const ZoneCell kind = ReadZoneCell(cell, number);
      if (kind == ZoneCell::kNoService) continue;
      const int zone = kind == ZoneCell::kNumber ? ZoneFromCode(number) : -1;
      if (kind == ZoneCell::kBad) {
        result.problems.push_back({line, 0, what + " is not a zone number"});
      } else if (zone < 0) {
        result.problems.push_back({line, 0, what + " stands for no zone of this program"});
      } else if (!charges::ValidServiceZone(kServices[s], zone)) {
        const std::string read = zone == number ? "" : " (zone " + std::to_string(zone) + ")";
        result.problems.push_back({line, 0,
                                   what + read + " is not one of " +
                                       std::string(charges::ServiceZoneList(kServices[s]))});
      } else {
        zones[s] = static_cast<int16_t>(zone);
        continue;
      }
      good = false;
    }
    return good;
  };
  ReadPrefixRows(reader, header, zipCol, zipForm, slots, readZones, result);

  const std::vector<Run> runs = ChartRuns(slots, Zones{}, result.prefixes);
  if (!runs.empty() && runs[0].first == 0 && runs[0].last == 0) {
    // The look-up passes over a record 000-000 as an empty slot.
    result.problems.push_back({slots[0].line, 0,
                               "ZIP prefix 000 cannot be a record of its own (a record "
                               "000-000 is an empty slot); give it with 001"});
  }
  if (!ChartFits(runs.size(), data::kZoneChartFileName, data::kZoneChartEntries, result)) {
    return result;
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Zones& z = slots[runs[i].first].zones;
    result.chart[i] = {static_cast<int16_t>(runs[i].first),
                       static_cast<int16_t>(runs[i].last),
                       z[0],
                       z[1],
                       z[2],
                       z[3]};
  }
  result.records = runs.size();
  return result;
}

void WriteUsZoneCsv(std::ostream& out, const UsZoneChart& chart) {
  WriteCsvRow(out, {"Dest. ZIP", "Ground", "3 Day Select", "2nd Day Air", "Next Day Air"});
  for (const data::ZoneChartEntry& e : chart) {
    const int low = e.ZipLow, high = e.ZipHigh;
    if (low == 0 && high == 0) continue;  // an empty slot
    const std::string zip =
        low == high ? ThreeDigits(low) : ThreeDigits(low) + "-" + ThreeDigits(high);
    WriteCsvRow(out, {zip, ZoneText(e.GroundZone), ZoneText(e.ThreeDayZone),
                      ZoneText(e.SecondDayZone), ZoneText(e.NextDayZone)});
  }
}

// --- Canadian zone chart --------------------------------------------------------------------

CanadaZoneImport ReadCanadaZoneCsv(std::istream& csv, const CanadaZoneColumns& columns,
                                   const CanadaZoneChart& old) {
  CanadaZoneImport result;
  SkipByteOrderMark(csv);
  CsvReader reader(csv);
  const std::string postalKey = HeaderKey(columns.postal);
  const std::vector<std::string> defaultZoneNames = {"zone", "ground", "standard"};

  // The header is the first row with the zone column (and the named postal column).
  CsvRow header, row;
  size_t headerLine = 0;
  std::string zoneKey = HeaderKey(columns.zone);
  for (;;) {
    const CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) break;
    if (r == CsvReader::kError) continue;  // a row above the header is text, skipped
    auto has = [&](const std::string& key) {
      return std::any_of(row.begin(), row.end(),
                         [&](const std::string& c) { return HeaderKey(c) == key; });
    };
    std::string found = zoneKey;
    if (found.empty()) {
      for (const std::string& name : defaultZoneNames) {
        if (found.empty() && has(name)) found = name;
      }
    }
    if (!found.empty() && has(found) && (postalKey.empty() || has(postalKey))) {
      header = row;
      headerLine = reader.RowLine();
      zoneKey = found;
      break;
    }
  }
  if (headerLine == 0) {
    std::string names =
        columns.zone.empty() ? "\"Zone\", \"Ground\" or \"Standard\"" : Quoted(columns.zone);
    if (!postalKey.empty()) names += " and " + Quoted(columns.postal);
    result.columnsFault = true;
    result.problems.push_back({0, 0, "no header row names the column " + names});
    return result;
  }
  int zoneCol = -1, postalCol = 0;
  if (!ColumnNamed(header, headerLine, zoneKey, columns.zone.empty() ? zoneKey : columns.zone,
                   zoneCol, result)) {
    return result;
  }
  if (!postalKey.empty() &&
      !ColumnNamed(header, headerLine, postalKey, columns.postal, postalCol, result)) {
    return result;
  }
  if (zoneCol == postalCol) {
    result.columnsFault = true;
    result.problems.push_back({headerLine, 0,
                               "column " + std::to_string(zoneCol + 1) +
                                   " cannot hold both the postal prefixes and the zones (name the "
                                   "prefix column with --postal)"});
    return result;
  }

  std::vector<PrefixSlot<int>> slots(kPostalPrefixes);
  const PrefixForm postalForm{"postal prefix", "G0A, A0A-A9Z", ReadPostalPrefix, PostalPrefix};
  auto readZone = [&](const CsvRow& zoneRow, size_t line, int& zone) {
    const std::string cell = Cell(zoneRow, static_cast<size_t>(zoneCol));
    int number = 0;
    const ZoneCell kind = ReadZoneCell(cell, number);
    if (kind == ZoneCell::kBad) {
      result.problems.push_back({line, 0, "zone " + Quoted(cell) + " is not a zone number"});
      return false;
    }
    if (kind == ZoneCell::kNumber && !charges::ValidCanadaZone(number)) {
      result.problems.push_back(
          {line, 0, "zone " + Quoted(cell) + " is not one of 51 to 54, 87 to 89"});
      return false;
    }
    zone = number;
    return true;
  };
  ReadPrefixRows(reader, header, postalCol, postalForm, slots, readZone, result);

  const std::vector<Run> runs = ChartRuns(slots, 0, result.prefixes);
  if (!ChartFits(runs.size(), data::kCanadaZoneChartFileName, data::kCanadaZoneChartEntries,
                 result)) {
    return result;
  }
  for (size_t i = 0; i < result.chart.size(); ++i) {
    data::CanadaZoneEntry& e = result.chart[i];
    e = data::CanadaZoneEntry{};
    e.PostalHigh[3] = old[i].PostalHigh[3];  // the byte the editor never touches
    if (i >= runs.size()) continue;
    std::memcpy(e.PostalLow, PostalPrefix(static_cast<int>(runs[i].first)).data(), 3);
    data::SetPostalHigh(e, PostalPrefix(static_cast<int>(runs[i].last)));
    e.CanadaZone = static_cast<int16_t>(slots[runs[i].first].zones);
  }
  result.records = runs.size();
  return result;
}

void WriteCanadaZoneCsv(std::ostream& out, const CanadaZoneChart& chart) {
  WriteCsvRow(out, {"Postal Code", "Zone"});
  for (const data::CanadaZoneEntry& e : chart) {
    const std::string low = FieldChars(e.PostalLow, 3), high = FieldChars(e.PostalHigh, 3);
    if (low.empty() && high.empty()) continue;  // an empty slot
    WriteCsvRow(out, {low == high ? low : low + "-" + high, ZoneText(e.CanadaZone)});
  }
}

// --- rate chart -----------------------------------------------------------------------------

namespace {

// The zone of the rate chart a header cell names, or -1 for a cell that names none (`number` is
// the number read).
int RateZoneOfHeading(const std::string& cell, int& number) {
  number = 0;
  if (ReadZoneCell(cell, number) != ZoneCell::kNumber) return -1;
  const int zone = ZoneFromCode(number);
  return zone >= 0 && charges::ValidZone(zone) ? zone : -1;
}

// The rate chart's header: the first row with a zone after its label. Rows above it (a title,
// the carrier's notes, blank lines) are skipped as text, whatever their CSV syntax. False with
// a columns fault when no row names a zone.
bool FindRateHeader(CsvReader& reader, CsvRow& header, size_t& headerLine, CsvCheck& check) {
  CsvRow row;
  bool anyRow = false;
  for (;;) {
    const CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) break;
    if (r == CsvReader::kError) {
      anyRow = true;
      continue;
    }
    if (IsBlankRow(row)) continue;
    anyRow = true;
    for (size_t i = 1; i < row.size(); ++i) {
      int number = 0;
      if (RateZoneOfHeading(Trim(row[i]), number) < 0) continue;
      header = row;
      headerLine = reader.RowLine();
      return true;
    }
  }
  check.columnsFault = true;
  check.problems.push_back(
      {0, 0, anyRow ? "no header row names zones (a label, then the zones: Weight,2,3,4 ...)"
                    : "the CSV has no header row"});
  return false;
}

// Why a heading's zone is the zone of an earlier column, and what to do about it. Headings of
// different codes for one zone are the carrier's service codes: 202 to 208 (102 to 108) are
// distance bands the program prices at the one zone 12 (22), and the other codes each name one
// zone of the program's own numbers.
std::string SameZoneText(int zone, const std::string& cell, int number, size_t firstColumn,
                         const std::string& firstCell, int firstNumber) {
  if (number == firstNumber) {
    return "zone " + std::to_string(zone) + " is already the zone of column " +
           std::to_string(firstColumn);
  }
  auto inBand = [](int n, int service) { return n >= service + 2 && n <= service + 8; };
  std::string rule;
  if (zone == 12 && (inBand(number, 200) || inBand(firstNumber, 200))) {
    rule = "the 2nd Day Air codes 202 to 208 are all the program's one zone 12 for the 48 states";
  } else if (zone == 22 && (inBand(number, 100) || inBand(firstNumber, 100))) {
    rule = "the Next Day Air codes 102 to 108 are all the program's one zone 22 for the 48 states";
  } else {
    const int code = number >= 100 ? number : firstNumber;
    rule = "the carrier's code " + std::to_string(code) + " is the program's zone " +
           std::to_string(zone);
  }
  return Quoted(cell) + " is zone " + std::to_string(zone) + ", as " + Quoted(firstCell) +
         " of column " + std::to_string(firstColumn) + " is: " + rule + "; keep the column whose " +
         "rates zone " + std::to_string(zone) + " is to have and empty the headings of the others";
}

}  // namespace

RateImport ReadRateCsv(std::istream& csv) {
  RateImport result;
  SkipByteOrderMark(csv);
  CsvReader reader(csv);
  CsvRow header, row;
  size_t headerLine = 0;
  if (!FindRateHeader(reader, header, headerLine, result)) return result;

  // Column i (from 1) of the header: its zone, 0 for a column without a zone heading, -1 for a
  // heading that is no zone of the rate chart (reported once, its cells not read).
  std::vector<int> zoneOf(header.size(), 0);
  std::vector<size_t> columnOfZone(100, 0);
  std::vector<int> numberOfColumn(header.size() + 1, 0);
  for (size_t i = 1; i < header.size(); ++i) {
    const std::string cell = Trim(header[i]);
    if (cell.empty()) continue;
    int number = 0;
    const int zone = RateZoneOfHeading(cell, number);
    if (zone < 0) {
      zoneOf[i] = -1;
      result.problems.push_back(
          {headerLine, i + 1, Quoted(cell) + " is not a zone of the rate chart"});
      continue;
    }
    const size_t first = columnOfZone[static_cast<size_t>(zone)];
    if (first != 0) {
      zoneOf[i] = -1;
      result.problems.push_back({headerLine, i + 1,
                                 SameZoneText(zone, cell, number, first, Trim(header[first - 1]),
                                              numberOfColumn[first])});
      continue;
    }
    zoneOf[i] = zone;
    columnOfZone[static_cast<size_t>(zone)] = i + 1;
    numberOfColumn[i + 1] = number;
  }
  std::vector<size_t> indexOfZone(100, 0);
  for (int zone = 1; zone < 100; ++zone) {
    if (columnOfZone[static_cast<size_t>(zone)] == 0) continue;
    indexOfZone[static_cast<size_t>(zone)] = result.zones.size();
    result.zones.push_back({zone, {}});
  }

  std::vector<size_t> lineOfWeight(data::kRateWeights + 1, 0);  // index 0: the Letter row
  size_t line = 0;
  while (NextBodyRow(reader, row, line, result)) {
    if (IsBlankRow(row)) continue;
    const std::string label = Cell(row, 0);
    bool letter = false;
    int weight = 0;  // 0 stands for the Letter row from here on
    if (!ReadWeight(label, letter, weight)) {
      result.problems.push_back({line, 1, Quoted(label) + " is not a weight (1 to 70) or Letter"});
      continue;
    }
    if (!letter && (weight < 1 || weight > data::kRateWeights)) {
      result.problems.push_back({line, 1,
                                 "weight " + std::to_string(weight) +
                                     " is outside 1 to 70, the weights of the rate chart"});
      continue;
    }
    if (lineOfWeight[static_cast<size_t>(weight)] != 0) {
      result.problems.push_back(
          {line, 1,
           (weight == 0 ? std::string("the Letter row") : "weight " + std::to_string(weight)) +
               " is already given on line " +
               std::to_string(lineOfWeight[static_cast<size_t>(weight)])});
      continue;
    }
    lineOfWeight[static_cast<size_t>(weight)] = line;
    if (weight == 0) {
      result.letterRow = true;
    } else {
      ++result.weights;
    }
    for (size_t i = 1; i < row.size(); ++i) {
      const std::string cell = Trim(row[i]);
      const int zone = i < zoneOf.size() ? zoneOf[i] : 0;
      if (zone < 0) continue;  // under a heading already reported
      if (zone == 0) {
        if (!cell.empty()) {
          result.problems.push_back({line, i + 1, Quoted(cell) + " is under no zone column"});
        }
        continue;
      }
      Money rate = 0;
      if (!ReadRateMoney(cell, rate)) {
        result.problems.push_back({line, i + 1, Quoted(cell) + " is not an amount of money"});
        continue;
      }
      if (rate < 0 || rate > (weight == 0 ? kMaxLetterRate : kMaxRate)) {
        result.problems.push_back(
            {line, i + 1,
             Quoted(cell) + (weight == 0 ? " is outside 0.00 to 9,999.00, "
                                           "the letter rates the settings hold"
                                         : " is outside 0.00 to 999.99, the "
                                           "rates the chart holds")});
        continue;
      }
      if (weight == 0) {
        if (!charges::IsLetterZone(zone)) {
          if (rate != 0) {
            result.problems.push_back(
                {line, i + 1, "zone " + std::to_string(zone) + " has no letter rate"});
          }
          continue;
        }
        result.letters.push_back({zone, rate});
      } else {
        result.zones[indexOfZone[static_cast<size_t>(zone)]].rates.Rate[weight - 1] = rate;
      }
    }
  }
  if (result.letterRow) {
    // Letter zones whose letter cell was empty (or missing) take 0.00, like an empty rate cell.
    for (const RateImport::Zone& z : result.zones) {
      if (!charges::IsLetterZone(z.zone)) continue;
      const bool given = std::any_of(result.letters.begin(), result.letters.end(),
                                     [&](const RateImport::Letter& l) { return l.zone == z.zone; });
      if (!given) result.letters.push_back({z.zone, 0});
    }
  }
  return result;
}

std::string ApplyRates(std::string file, const RateImport& rates) {
  constexpr size_t kLength = sizeof(data::RateRecord);
  if (rates.weights == 0) return file;  // letter rates only
  for (const RateImport::Zone& z : rates.zones) {
    const size_t offset = static_cast<size_t>(z.zone - 1) * kLength;
    data::RateRecord zero{};
    const bool allZero = std::memcmp(&z.rates, &zero, kLength) == 0;
    if (file.size() <= offset && allZero) continue;
    if (file.size() < offset + kLength) file.resize(offset + kLength, '\0');
    std::memcpy(file.data() + offset, &z.rates, kLength);
  }
  return file;
}

void ApplyLetterRates(data::ShipperSetup& setup, const RateImport& rates) {
  if (!rates.letterRow) return;
  for (const RateImport::Letter& l : rates.letters) {
    if (const data::FieldDescriptor* f = LetterRateField(l.zone)) {
      std::memcpy(reinterpret_cast<uint8_t*>(&setup) + f->Offset, &l.rate, sizeof l.rate);
    }
  }
}

void WriteRateCsv(std::ostream& out, const std::string& file, const data::ShipperSetup& setup) {
  std::vector<int> zones;
  for (int zone = 1; zone < 100; ++zone) {
    if (charges::ValidZone(zone)) zones.push_back(zone);
  }
  CsvRow row = {"Weight"};
  for (int zone : zones) row.push_back(std::to_string(zone));
  WriteCsvRow(out, row);
  row = {"Letter"};
  for (int zone : zones) {
    const data::FieldDescriptor* f = LetterRateField(zone);
    row.push_back(f ? RateText(LoadMoney(&setup, *f)) : "");
  }
  WriteCsvRow(out, row);
  constexpr size_t kLength = sizeof(data::RateRecord);
  for (int w = 1; w <= data::kRateWeights; ++w) {
    row = {std::to_string(w)};
    for (int zone : zones) {
      const size_t at = static_cast<size_t>(zone - 1) * kLength + static_cast<size_t>(w - 1) * 8;
      Money rate = 0;
      // Bytes beyond the end of the file read as zero, as the program reads them.
      for (size_t b = 0; b < 8 && at + b < file.size(); ++b) {
        reinterpret_cast<uint8_t*>(&rate)[b] = static_cast<uint8_t>(file[at + b]);
      }
      row.push_back(RateText(rate));
    }
    WriteCsvRow(out, row);
  }
}

// --- shipper settings -----------------------------------------------------------------------

void WriteShipperCsv(std::ostream& out, const data::ShipperSetup& setup) {
  const data::RecordLayout& layout = ShipperLayout();
  WriteCsvRow(out, HeaderRow(layout));
  WriteCsvRow(out, RecordRow(layout, reinterpret_cast<const uint8_t*>(&setup)));
}

ShipperImport ReadShipperCsv(std::istream& csv, const data::ShipperSetup& old) {
  ShipperImport result;
  SkipByteOrderMark(csv);
  result.setup = old;
  const data::RecordLayout& layout = ShipperLayout();
  CsvReader reader(csv);
  CsvRow header, row;
  size_t headerLine = 0;
  if (!FirstRowHeader(reader, header, headerLine, result)) return result;
  ColumnMap map;
  std::string error;
  if (headerLine == 0) {
    error = "the CSV has no header row";
  } else if (!MapColumns(layout, header, map, error)) {
    error = "line " + std::to_string(headerLine) + ": " + error;
  }
  if (!error.empty()) {
    result.columnsFault = true;
    result.problems.push_back({0, 0, error});
    return result;
  }

  size_t valueLine = 0;
  uint8_t* record = reinterpret_cast<uint8_t*>(&result.setup);
  size_t line = 0;
  while (NextBodyRow(reader, row, line, result)) {
    if (IsBlankRow(row) && header.size() != 1) continue;
    if (valueLine != 0) {
      result.problems.push_back({line, 0,
                                 "a second row of values (the settings are one row, "
                                 "given on line " +
                                     std::to_string(valueLine) + ")"});
      continue;
    }
    valueLine = line;
    if (row.size() != header.size()) {
      result.problems.push_back({line, 0,
                                 std::to_string(row.size()) + " fields where the header has " +
                                     std::to_string(header.size())});
      continue;
    }
    for (size_t i = 0; i < row.size(); ++i) {
      const data::FieldDescriptor& f = *map.columns[i];
      if (FormatField(f, record) == row[i]) continue;  // unchanged: its bytes stay as they are
      std::string why;
      if (!ParseField(f, row[i], record, why)) {
        result.problems.push_back({line, i + 1, std::string(f.Name) + ": " + why});
        continue;
      }
      ++result.fields;
    }
  }
  if (valueLine == 0 && result.problems.empty()) {
    result.problems.push_back({0, 0, "the CSV has no row of values under its header"});
  }
  if (!result.problems.empty()) result.setup = old;
  return result;
}

}  // namespace shiplog::files
