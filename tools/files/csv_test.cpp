// Tests of the RFC 4180 reader and writer.
#include "tools/files/csv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace shiplog::files {
namespace {

struct ReadResult {
  std::vector<CsvRow> rows;
  std::vector<size_t> lines;
  std::vector<std::string> errors;  // "line: reason"
};

ReadResult ReadAll(const std::string& text) {
  std::istringstream in(text);
  CsvReader reader(in);
  ReadResult result;
  CsvRow row;
  for (;;) {
    CsvReader::Result r = reader.Next(row);
    if (r == CsvReader::kEnd) break;
    if (r == CsvReader::kError) {
      result.errors.push_back(std::to_string(reader.RowLine()) + ": " + reader.Error());
      continue;
    }
    result.rows.push_back(row);
    result.lines.push_back(reader.RowLine());
  }
  return result;
}

TEST(FilesCsvTest, ReadsFieldsAndRowEnds) {
  struct Case {
    const char* text;
    std::vector<CsvRow> rows;
  } cases[] = {
      {"a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},               // LF ends, last line unterminated
      {"a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},             // lone CR ends a row
      {"a,,c\r\n,\r\n", {{"a", "", "c"}, {"", ""}}},        // empty fields, trailing comma
      {"\r\nx\r\n", {{""}, {"x"}}},                         // an empty line is one empty field
      {"\"a,b\",\"c\"\"d\"\r\n", {{"a,b", "c\"d"}}},        // comma and doubled quote
      {"\"line1\r\nline2\",z\r\n", {{"line1\r\nline2", "z"}}},  // line end inside quotes kept
      {"\"\",\"\"\r\n", {{"", ""}}},                        // quoted empty fields
      {" a , b \r\n", {{" a ", " b "}}},                    // blanks are data
      {"\x80\xff\x01,\xb3\r\n", {{"\x80\xff\x01", "\xb3"}}},  // bytes pass unchanged
      {"", {}},
  };
  for (const Case& c : cases) {
    ReadResult r = ReadAll(c.text);
    EXPECT_TRUE(r.errors.empty()) << c.text;
    EXPECT_EQ(r.rows, c.rows) << c.text;
  }
}

TEST(FilesCsvTest, RowLinesCountPhysicalLinesIncludingQuotedOnes) {
  ReadResult r = ReadAll("h\r\n\"a\r\nb\nc\"\r\nnext\nlast\rend");
  ASSERT_EQ(r.rows.size(), 5u);
  EXPECT_EQ(r.lines, (std::vector<size_t>{1, 2, 5, 6, 7}));
}

TEST(FilesCsvTest, SyntaxErrorsReportTheRowAndReadingGoesOn) {
  ReadResult r = ReadAll("ok\r\n\"ab\"x,1\r\nfine\r\nun\"quoted\r\nafter\r\n\"never closed\r\nmore");
  EXPECT_EQ(r.rows, (std::vector<CsvRow>{{"ok"}, {"fine"}, {"after"}}));
  EXPECT_EQ(r.errors, (std::vector<std::string>{"2: text after a closing quote",
                                                "4: quote inside an unquoted field",
                                                "6: unterminated quoted field"}));
}

TEST(FilesCsvTest, WriterQuotesOnlyWhatMustBeQuotedAndReadsBack) {
  CsvRow row{"plain", "a,b", "say \"hi\"", "two\r\nlines", "lf\nonly", "", " pad "};
  std::ostringstream out;
  WriteCsvRow(out, row);
  EXPECT_EQ(out.str(),
            "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"lf\nonly\",, pad \r\n");
  ReadResult back = ReadAll(out.str() + out.str());
  EXPECT_EQ(back.rows, (std::vector<CsvRow>{row, row}));
}

}  // namespace
}  // namespace shiplog::files
