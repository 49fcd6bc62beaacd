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
      result.errors.push_back(reader.ErrorColumn() == 0 ? std::to_string(reader.RowLine()) + ": " + reader.Error()
                                                        : reader.ErrorPlace() + ": " + reader.Error());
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
      // UTF-8 text becomes code page 437 bytes; ASCII controls stay as they are.
      {"Caf\xc3\xa9,\xe2\x94\x82\x01\xc2\xa0\r\n", {{"Caf\x82", "\xb3\x01\xff"}}},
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

// A field that is not UTF-8, or holds a character code page 437 has no byte for, is an error of
// its row that names the line and the column; the rows after it are read.
TEST(FilesCsvTest, TextThatIsNotCodePage437IsRefusedByLineAndColumn) {
  ReadResult r = ReadAll("ok,Caf\xc3\xa9\r\n"
                         "a,5 \xe2\x82\xac\r\n"          // the euro sign
                         "\"multi\r\nline\",b,\xe4\xb8\xad\r\n"  // a CJK character, row from line 3
                         "\x80x\r\n"                    // a continuation byte alone
                         "Caf\xe9\r\n"                  // Latin-1, not UTF-8
                         "Gro\xc3\x9fr\xc3\xb6hrsdorf S\xc3\xbc" "d\r\n");
  EXPECT_EQ(r.errors, (std::vector<std::string>{
                          "line 2, column 2: \"\xe2\x82\xac\" (U+20AC) has no code page 437 form",
                          "line 3, column 3: \"\xe4\xb8\xad\" (U+4E2D) has no code page 437 form",
                          "line 5, column 1: the byte \\x80 is not UTF-8 text",
                          "line 6, column 1: the byte \\xE9 is not UTF-8 text"}));
  // 17 characters are 17 bytes, whatever their UTF-8 length.
  EXPECT_EQ(r.rows, (std::vector<CsvRow>{{"ok", "Caf\x82"}, {"Gro\xe1r\x94hrsdorf S\x81" "d"}}));
  EXPECT_EQ(r.rows[1][0].size(), 17u);
}

// Every code page 437 byte is written as UTF-8 and reads back as the same byte: a dump of any
// record loads again unchanged.
TEST(FilesCsvTest, EveryCodePage437ByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const CsvRow row{all, std::string("\0x\0", 3), "\x82t\xe9"};
  std::ostringstream out;
  WriteCsvRow(out, row);
  const std::string written = out.str();
  EXPECT_NE(written.find("\xc3\xa9t\xce\x98"), std::string::npos);  // "étΘ"
  ReadResult back = ReadAll(written);
  EXPECT_TRUE(back.errors.empty()) << back.errors.front();
  EXPECT_EQ(back.rows, (std::vector<CsvRow>{row}));
}

}  // namespace
}  // namespace shiplog::files
