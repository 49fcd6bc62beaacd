// RFC 4180 reading and writing for the record file utility.
#include "tools/files/csv.h"

#include <cstdio>

#include "core/cp437.h"
#include "platform/system/text_codec.h"

namespace shiplog::files {

int CsvReader::Get() {
  int c = in_.get();
  if (c == std::char_traits<char>::eof()) return -1;
  // Count lines the way an editor shows them: CR LF, LF and a lone CR each end one line.
  if (c == '\n') {
    ++line_;
  } else if (c == '\r') {
    if (in_.peek() != '\n') ++line_;
  }
  return c;
}

int CsvReader::Peek() {
  int c = in_.peek();
  return c == std::char_traits<char>::eof() ? -1 : c;
}

void CsvReader::SkipRestOfLine() {
  for (;;) {
    int c = Get();
    if (c < 0 || c == '\n') return;
    if (c == '\r') {
      if (Peek() == '\n') Get();
      return;
    }
  }
}

CsvReader::Result CsvReader::Next(CsvRow& row) {
  row.clear();
  error_.clear();
  errorColumn_ = 0;
  if (Peek() < 0) return kEnd;
  rowLine_ = line_;
  for (;;) {
    std::string field;
    int c = Get();
    if (c == '"') {
      // A quoted field runs to the closing quote; a doubled quote stands for one.
      for (;;) {
        c = Get();
        if (c < 0) {
          error_ = "unterminated quoted field";
          return kError;
        }
        if (c == '"') {
          if (Peek() != '"') break;
          Get();
        }
        field.push_back(static_cast<char>(c));
      }
      c = Get();
      if (c >= 0 && c != ',' && c != '\r' && c != '\n') {
        error_ = "text after a closing quote";
        SkipRestOfLine();
        return kError;
      }
    } else {
      while (c >= 0 && c != ',' && c != '\r' && c != '\n') {
        if (c == '"') {
          error_ = "quote inside an unquoted field";
          SkipRestOfLine();
          return kError;
        }
        field.push_back(static_cast<char>(c));
        c = Get();
      }
    }
    row.push_back(std::move(field));
    if (c == ',') continue;
    if (c == '\r' && Peek() == '\n') Get();
    return ToCodePage437(row) ? kRow : kError;
  }
}

// Each field of a whole row from UTF-8 to code page 437; false with the error and its column
// at the first field that cannot be.
bool CsvReader::ToCodePage437(CsvRow& row) {
  std::string converted;
  for (size_t i = 0; i < row.size(); ++i) {
    const sys::TextConversion c = sys::Utf8ToCp437Text(row[i], converted);
    if (c.Fault == sys::TextFault::kNone) {
      row[i].swap(converted);
      continue;
    }
    errorColumn_ = i + 1;
    const std::string& text = row[i];
    if (c.Fault == sys::TextFault::kNoCp437Form) {
      size_t pos = c.Offset;
      char32_t codePoint = 0;
      DecodeUtf8(text, pos, codePoint);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
      error_ = "\"" + text.substr(c.Offset, pos - c.Offset) + "\" (" + code + ") has no code page 437 form";
    } else if (c.Fault == sys::TextFault::kNotUtf8) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "\\x%02X", static_cast<unsigned char>(text[c.Offset]));
      error_ = std::string("the byte ") + byte + " is not UTF-8 text";
    } else {
      error_ = "the C library cannot convert text to code page 437 (iconv CP437)";
    }
    return false;
  }
  return true;
}

std::string CsvReader::ErrorPlace() const {
  std::string place = "line " + std::to_string(rowLine_);
  if (errorColumn_ != 0) place += ", column " + std::to_string(errorColumn_);
  return place;
}

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

void SkipByteOrderMark(std::istream& in) {
  static const char kMark[] = "\xEF\xBB\xBF";
  for (int i = 0; i < 3; ++i) {
    if (in.peek() != static_cast<unsigned char>(kMark[i])) {
      for (int j = i; j > 0; --j) in.unget();
      return;
    }
    in.get();
  }
}

void WriteCsvRow(std::ostream& out, const CsvRow& row) {
  std::string utf8;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out.put(',');
    // The quotes, commas and line ends are ASCII, the same byte in both: quoting first is safe.
    const std::string field = CsvField(row[i]);
    out << (sys::Cp437ToUtf8Text(field, utf8) ? utf8 : field);
  }
  out << "\r\n";
}

void WriteUtf8CsvRow(std::ostream& out, const CsvRow& row) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out.put(',');
    out << CsvField(row[i]);
  }
  out << "\r\n";
}

}  // namespace shiplog::files
