// The CSV form of one record file's records for the record file utility: a header row of field
// names, then one row per record with every field in its text form, and the reverse for loading;
// for files without a known layout, the hex form (position, record bytes). Fields and layouts are
// the data layer's own descriptors (data/field_table.h); this module describes none of its own.
// Pure conversion: no files, no record manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/field_table.h"
#include "tools/files/csv.h"

namespace shiplog::files {

// One field's bytes as its CSV text:
//   text     trailing blanks and zero bytes removed, other bytes as stored;
//   int16/32 and flags: signed decimal;
//   money    dollars with two decimals, four where the amount is not a whole cent ("12.34",
//            "-0.05", "0.1234");
//   day      "MM-DD-YYYY", empty for 0, the plain day number for one outside 01-01-0001 ..
//            12-31-9999 (so that no stored value is lost on the way out).
std::string FormatField(const data::FieldDescriptor& field, const uint8_t* record);

// The text back into the field's bytes (code page 437: one byte a character, so the width
// counts characters). Text is padded with blanks and must fit the width; an empty cell of a
// number, money or day field stores 0. The value must keep the field's rule (data::FieldRule: a
// text without control bytes, a Required one not blank, a number within its values), as a form
// would have stored it. False with `reason` set when the text is not a value of the field.
bool ParseField(const data::FieldDescriptor& field, const std::string& text, uint8_t* record,
                std::string& reason);

// The header row: the names of the fields that are not reserved, in record order.
CsvRow HeaderRow(const data::RecordLayout& layout);

// One record (layout.Size bytes) as a row matching HeaderRow.
CsvRow RecordRow(const data::RecordLayout& layout, const uint8_t* record);

// Which field each CSV column fills, read from a header row (columns in any order).
struct ColumnMap {
  std::vector<const data::FieldDescriptor*> columns;
};

// False with `error` naming the column when a header names no field of the layout (reserved
// fields are not columns), names one twice, or is empty.
bool MapColumns(const data::RecordLayout& layout, const CsvRow& header, ColumnMap& map,
                std::string& error);

// A cell of a row that cannot be stored: its column (from 1; 0 for the row as a whole) and why
// ("Zip: ...").
struct CellFault {
  size_t column = 0;
  std::string reason;
};

// A record built from a data row: the blank record (zero bytes) with every mapped column stored
// into it. False with `faults` holding every cell that cannot be stored, or the one fault of
// the row (column 0) when it has a different number of cells than the header.
bool RowRecord(const data::RecordLayout& layout, const ColumnMap& map, const CsvRow& row,
               std::vector<uint8_t>& record, std::vector<CellFault>& faults);

// The hex form of files without a known layout: columns "position" and "record".
CsvRow HexHeaderRow();
CsvRow HexRecordRow(uint32_t position, const uint8_t* record, size_t length);
std::string ToHex(const uint8_t* bytes, size_t length);
// Upper- or lower-case hex digits, even count; false on anything else.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes);

}  // namespace shiplog::files
