// Field-by-field conversion between records and their CSV rows.
#include "tools/files/record_csv.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/dates.h"
#include "core/money.h"

namespace shiplog::files {

static_assert(std::endian::native == std::endian::little,
              "record fields are little-endian and copied as they lie in memory");

namespace {

template <typename T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void Store(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// A signed decimal integer in [lo, hi]; blanks around it are allowed.
bool ParseInteger(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  std::string t = TrimBlanks(text);
  if (t.empty()) {
    out = 0;
    return lo <= 0 && 0 <= hi;
  }
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (*begin == '+') {
    ++begin;
    if (begin == end || *begin == '-') return false;
  }
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || value < lo || value > hi) return false;
  out = value;
  return true;
}

std::string FormatDay(int32_t days) {
  if (days == 0) return {};
  if (days < kFirstDayNumber || days > kLastDayNumber) return std::to_string(days);
  return DaysToDate(days);
}

}  // namespace

std::string FormatField(const data::FieldDescriptor& field, const uint8_t* record) {
  const uint8_t* p = record + field.Offset;
  switch (field.Kind) {
    case data::FieldKind::Text: {
      size_t n = field.Width;
      while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
      return std::string(reinterpret_cast<const char*>(p), n);
    }
    case data::FieldKind::Int16:
    case data::FieldKind::Flag:
      return std::to_string(Load<int16_t>(p));
    case data::FieldKind::Int32:
      return std::to_string(Load<int32_t>(p));
    case data::FieldKind::Money: {
      Money value = Load<int64_t>(p);
      return FormatMoney(value, value % 100 == 0 ? 2 : 4);
    }
    case data::FieldKind::DayNumber:
      return FormatDay(Load<int32_t>(p));
    case data::FieldKind::Reserved:
      break;
  }
  return ToHex(p, field.Width);
}

bool ParseField(const data::FieldDescriptor& field, const std::string& text, uint8_t* record,
                std::string& reason) {
  uint8_t* p = record + field.Offset;
  int64_t value = 0;
  switch (field.Kind) {
    case data::FieldKind::Text:
      if (text.size() > field.Width) {
        reason = "text of " + std::to_string(text.size()) + " characters is longer than the field (" +
                 std::to_string(field.Width) + ")";
        return false;
      }
      std::memset(p, ' ', field.Width);
      std::memcpy(p, text.data(), text.size());
      return true;
    case data::FieldKind::Int16:
    case data::FieldKind::Flag:
      if (!ParseInteger(text, std::numeric_limits<int16_t>::min(),
                        std::numeric_limits<int16_t>::max(), value)) {
        reason = "\"" + text + "\" is not a whole number from -32768 to 32767";
        return false;
      }
      Store<int16_t>(p, static_cast<int16_t>(value));
      return true;
    case data::FieldKind::Int32:
      if (!ParseInteger(text, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max(), value)) {
        reason = "\"" + text + "\" is not a whole number from -2147483648 to 2147483647";
        return false;
      }
      Store<int32_t>(p, static_cast<int32_t>(value));
      return true;
    case data::FieldKind::Money: {
      std::string t = TrimBlanks(text);
      Money money = 0;
      size_t point = t.find('.');
      bool tooPrecise = point != std::string::npos && t.size() - point - 1 > 4;
      if (!t.empty() && (tooPrecise || !ParseMoney(t, money))) {
        reason = "\"" + text + "\" is not an amount in dollars with at most four decimals";
        return false;
      }
      Store<int64_t>(p, money);
      return true;
    }
    case data::FieldKind::DayNumber: {
      std::string t = TrimBlanks(text);
      int32_t days = 0;
      if (!t.empty()) {
        if (t.find('-', 1) != std::string::npos) {
          days = DateToDays(t);
          if (days == 0) {
            reason = "\"" + text + "\" is not a date MM-DD-YYYY";
            return false;
          }
        } else if (ParseInteger(t, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max(), value)) {
          days = static_cast<int32_t>(value);  // a raw day number, as dumped for odd values
        } else {
          reason = "\"" + text + "\" is not a date MM-DD-YYYY";
          return false;
        }
      }
      Store<int32_t>(p, days);
      return true;
    }
    case data::FieldKind::Reserved:
      break;
  }
  reason = "field cannot be loaded";
  return false;
}

CsvRow HeaderRow(const data::RecordLayout& layout) {
  CsvRow row;
  for (const data::FieldDescriptor& f : layout.Fields) {
    if (f.Kind != data::FieldKind::Reserved) row.push_back(f.Name);
  }
  return row;
}

CsvRow RecordRow(const data::RecordLayout& layout, const uint8_t* record) {
  CsvRow row;
  for (const data::FieldDescriptor& f : layout.Fields) {
    if (f.Kind != data::FieldKind::Reserved) row.push_back(FormatField(f, record));
  }
  return row;
}

bool MapColumns(const data::RecordLayout& layout, const CsvRow& header, ColumnMap& map,
                std::string& error) {
  map.columns.clear();
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string& name = header[i];
    const data::FieldDescriptor* found = nullptr;
    for (const data::FieldDescriptor& f : layout.Fields) {
      if (f.Kind != data::FieldKind::Reserved && f.Name == name) found = &f;
    }
    if (found == nullptr) {
      error = name.empty() ? "column " + std::to_string(i + 1) + " has no name"
                           : "unknown column \"" + name + "\" for " + layout.Name + " records";
      return false;
    }
    for (const data::FieldDescriptor* seen : map.columns) {
      if (seen == found) {
        error = "column \"" + name + "\" appears twice";
        return false;
      }
    }
    map.columns.push_back(found);
  }
  return true;
}

bool RowRecord(const data::RecordLayout& layout, const ColumnMap& map, const CsvRow& row,
               std::vector<uint8_t>& record, std::string& reason) {
  record.assign(layout.Size, 0);
  if (row.size() != map.columns.size()) {
    reason = std::to_string(row.size()) + " fields where the header has " +
             std::to_string(map.columns.size());
    return false;
  }
  for (size_t i = 0; i < row.size(); ++i) {
    std::string why;
    if (!ParseField(*map.columns[i], row[i], record.data(), why)) {
      reason = map.columns[i]->Name + (": " + why);
      return false;
    }
  }
  return true;
}

CsvRow HexHeaderRow() { return {"position", "record"}; }

CsvRow HexRecordRow(uint32_t position, const uint8_t* record, size_t length) {
  return {std::to_string(position), ToHex(record, length)};
}

std::string ToHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  bytes = std::move(out);
  return true;
}

}  // namespace shiplog::files
