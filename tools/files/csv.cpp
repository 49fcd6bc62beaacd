// RFC 4180 reading and writing for the record file utility.
#include "tools/files/csv.h"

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
    return kRow;
  }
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
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out.put(',');
    out << CsvField(row[i]);
  }
  out << "\r\n";
}

}  // namespace shiplog::files
