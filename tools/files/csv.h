// The comma-separated form of the record file utility (RFC 4180): splitting an input stream into
// rows of fields, and writing rows back. The CSV is UTF-8 text and the fields are code page 437
// bytes, as the record and chart files store them: the reader and the writer convert
// (platform/system/text_codec.h). It owns only the text syntax and its character set; what the
// fields mean is the record layout's business (record_csv.h). It never touches files or the
// record manager.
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
// lack its line end. Each field's UTF-8 text comes back as code page 437 bytes, one a character
// (ASCII, controls included, as it is).
class CsvReader {
 public:
  enum Result { kRow, kEnd, kError };

  explicit CsvReader(std::istream& in) : in_(in) {}

  // Reads the next row into `row`. kEnd at the end of the input; kError on a syntax fault
  // (an unterminated quoted field, or text after a closing quote) or a field that is not UTF-8
  // or holds a character code page 437 has no form for, with Error() telling why. After an
  // error the reader has skipped to the end of the faulty row, so reading may go on.
  Result Next(CsvRow& row);

  // The line (from 1) on which the last row read began.
  size_t RowLine() const { return rowLine_; }
  const std::string& Error() const { return error_; }
  // The column (from 1) of the field the last error was found in; 0 for a syntax fault.
  size_t ErrorColumn() const { return errorColumn_; }
  // Where the last error is: "line 7", or "line 7, column 3" for a field's character.
  std::string ErrorPlace() const;

 private:
  int Get();
  int Peek();
  void SkipRestOfLine();
  bool ToCodePage437(CsvRow& row);

  std::istream& in_;
  size_t line_ = 1;
  size_t rowLine_ = 0;
  std::string error_;
  size_t errorColumn_ = 0;
};

// Skips a UTF-8 byte order mark at the start of `in`: spreadsheets saving "CSV UTF-8" put one
// in front of the first header cell, and it is no part of the name. Only a whole mark is
// skipped; a partial one is put back as it was.
void SkipByteOrderMark(std::istream& in);

// Writes one row of code page 437 fields as UTF-8: fields holding a comma, a quote, CR or LF are
// quoted (quotes doubled), the others written as they are; the row ends in CR LF. Every byte has
// a UTF-8 form (0x01-0x1F and 0x7F the control characters), so what is written reads back as the
// same bytes. Where the C library cannot convert (Cp437TextConversionAvailable false) bytes above
// 0x7F are written as they are.
void WriteCsvRow(std::ostream& out, const CsvRow& row);

// The same for fields already in UTF-8 (text a report converted for its pages too): quoted as
// WriteCsvRow quotes, the bytes written as they are, the row ending in CR LF.
void WriteUtf8CsvRow(std::ostream& out, const CsvRow& row);

// One field in its written form (quoted only when it must be), its bytes unconverted.
std::string CsvField(const std::string& field);

}  // namespace shiplog::files
