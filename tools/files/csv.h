// The comma-separated form of the record file utility (RFC 4180): splitting an input stream into
// rows of fields, and writing rows back. It owns only the text syntax; what the fields mean is
// the record layout's business (record_csv.h). It never touches files or the record manager.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace shiplog::files {

using CsvRow = std::vector<std::string>;

// Reads rows one at a time. Fields may be quoted ("a ""b"", c"); a quoted field may hold commas,
// quotes and line ends (kept as they stand). Rows end in CR LF, LF or a lone CR; the last row may
// lack its line end. Bytes are passed through unchanged, so any character set survives.
class CsvReader {
 public:
  enum Result { kRow, kEnd, kError };

  explicit CsvReader(std::istream& in) : in_(in) {}

  // Reads the next row into `row`. kEnd at the end of the input; kError on a syntax fault
  // (an unterminated quoted field, or text after a closing quote), with Error() telling why.
  // After an error the reader has skipped to the end of the faulty row, so reading may go on.
  Result Next(CsvRow& row);

  // The line (from 1) on which the last row read began.
  size_t RowLine() const { return rowLine_; }
  const std::string& Error() const { return error_; }

 private:
  int Get();
  int Peek();
  void SkipRestOfLine();

  std::istream& in_;
  size_t line_ = 1;
  size_t rowLine_ = 0;
  std::string error_;
};

// Skips a UTF-8 byte order mark at the start of `in`: spreadsheets saving "CSV UTF-8" put one
// in front of the first header cell, and it is no part of the name. Only a whole mark is
// skipped; a partial one is put back as it was.
void SkipByteOrderMark(std::istream& in);

// Writes one row: fields holding a comma, a quote, CR or LF are quoted (quotes doubled), the
// others written as they are; the row ends in CR LF.
void WriteCsvRow(std::ostream& out, const CsvRow& row);

// One field in its written form (quoted only when it must be).
std::string CsvField(const std::string& field);

}  // namespace shiplog::files
