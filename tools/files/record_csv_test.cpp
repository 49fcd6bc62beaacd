// Tests of the field formats and the row <-> record conversion, on a small layout with one field
// of every kind.
#include "tools/files/record_csv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shiplog::files {
namespace {

using data::FieldDescriptor;
using data::FieldKind;
using data::RecordLayout;

constexpr FieldDescriptor kSampleFields[] = {
    {"Name", 0, 6, FieldKind::Text},      {"Count", 6, 2, FieldKind::Int16},
    {"Flag", 8, 2, FieldKind::Flag},      {"Total", 10, 8, FieldKind::Money},
    {"Spare", 18, 4, FieldKind::Reserved}, {"Day", 22, 4, FieldKind::DayNumber},
};
static_assert(data::FieldsCoverRecord(kSampleFields, 26));

RecordLayout SampleLayout() { return {"sample", 26, kSampleFields}; }

// The little-endian bytes of a number `width` bytes wide, as a record holds it.
std::vector<uint8_t> Le(int64_t value, size_t width) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(uint64_t(value) >> (8 * i)));
  return out;
}

template <typename T>
void Put(std::vector<uint8_t>& rec, size_t offset, T value) {
  std::memcpy(rec.data() + offset, &value, sizeof value);
}

TEST(FilesRecordCsvTest, FormatsEveryKind) {
  RecordLayout layout = SampleLayout();
  struct Case {
    size_t field;
    std::vector<uint8_t> bytes;  // placed at the field's offset
    std::string text;
  } cases[] = {
      {0, {'A', 'b', ' ', 0, ' ', 0}, "Ab"},         // trailing blanks and zeros both go
      {0, {' ', 'x', 0, 'y', 0, 0}, std::string(" x\0y", 4)},        // inner zeros and leading blanks stay
      {0, {0, 0, 0, 0, 0, 0}, ""},
      {1, {0xFF, 0xFF}, "-1"},
      {1, {0x00, 0x80}, "-32768"},
      {2, {0x07, 0x00}, "7"},                        // any non-zero flag shown as it is
      {3, Le(123400, 8), "12.34"},
      {3, Le(123470, 8), "12.3470"},  // not a whole cent
      {3, Le(-500, 8), "-0.05"},
      {3, Le(1234, 8), "0.1234"},
      {3, {0, 0, 0, 0, 0, 0, 0, 0}, "0.00"},
      {5, Le(2451545, 4), "01-01-2000"},
      {5, {0, 0, 0, 0}, ""},
      {5, {0x05, 0, 0, 0}, "5"},                     // no calendar date: the raw number
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rec(layout.Size, 0);
    const FieldDescriptor& f = layout.Fields[c.field];
    std::memcpy(rec.data() + f.Offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(FormatField(f, rec.data()), c.text) << f.Name << " " << c.text;
  }
}

TEST(FilesRecordCsvTest, ParsesEveryKindAndRefusesBadValues) {
  RecordLayout layout = SampleLayout();
  struct Case {
    size_t field;
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;  // expected at the field's offset when ok
  } cases[] = {
      {0, "Ab", true, {'A', 'b', ' ', ' ', ' ', ' '}},
      {0, "", true, {' ', ' ', ' ', ' ', ' ', ' '}},
      {0, "sixsix", true, {'s', 'i', 'x', 's', 'i', 'x'}},
      {0, "seven!!", false, {}},                     // never truncated
      {1, "-32768", true, {0x00, 0x80}},
      {1, " 12 ", true, {12, 0}},
      {1, "+5", true, {5, 0}},
      {1, "", true, {0, 0}},
      {1, "32768", false, {}},
      {1, "1.5", false, {}},
      {1, "12a", false, {}},
      {1, "--1", false, {}},
      {1, "+-1", false, {}},
      {2, "1", true, {1, 0}},
      {3, "12.34", true, Le(123400, 8)},
      {3, "12.347", true, Le(123470, 8)},
      {3, "-0.05", true, Le(-500, 8)},
      {3, "7", true, Le(70000, 8)},
      {3, "", true, {0, 0, 0, 0, 0, 0, 0, 0}},
      {3, "0.12345", false, {}},                     // a fifth decimal would be rounded away
      {3, "1,000.00", false, {}},
      {3, "$5", false, {}},
      {3, "99999999999999999999", false, {}},
      {5, "01-01-2000", true, Le(2451545, 4)},
      {5, "", true, {0, 0, 0, 0}},
      {5, "5", true, {5, 0, 0, 0}},
      {5, "02-30-2000", false, {}},
      {5, "2000-01-01", false, {}},
      {5, "1-1-2000", false, {}},
      {5, "soon", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rec(layout.Size, 0xEE);
    const FieldDescriptor& f = layout.Fields[c.field];
    std::string reason;
    EXPECT_EQ(ParseField(f, c.text, rec.data(), reason), c.ok) << f.Name << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(std::vector<uint8_t>(rec.begin() + f.Offset, rec.begin() + f.Offset + f.Width),
                c.bytes)
          << f.Name << " " << c.text;
    } else {
      EXPECT_FALSE(reason.empty());
    }
  }
}

TEST(FilesRecordCsvTest, HeaderAndRowLeaveReservedFieldsOut) {
  RecordLayout layout = SampleLayout();
  std::vector<uint8_t> rec(layout.Size, 0);
  std::memcpy(rec.data(), "Box   ", 6);
  Put<int16_t>(rec, 6, 3);
  Put<int64_t>(rec, 10, 25000);
  Put<int32_t>(rec, 18, 0x41414141);
  Put<int32_t>(rec, 22, 2451545);
  EXPECT_EQ(HeaderRow(layout), (CsvRow{"Name", "Count", "Flag", "Total", "Day"}));
  EXPECT_EQ(RecordRow(layout, rec.data()), (CsvRow{"Box", "3", "0", "2.50", "01-01-2000"}));
}

TEST(FilesRecordCsvTest, ColumnsInAnyOrderAndMissingOnesStayBlank) {
  RecordLayout layout = SampleLayout();
  ColumnMap map;
  std::string error;
  ASSERT_TRUE(MapColumns(layout, {"Day", "Name"}, map, error)) << error;
  std::vector<uint8_t> rec;
  std::string reason;
  ASSERT_TRUE(RowRecord(layout, map, {"12-31-1999", "Hi"}, rec, reason)) << reason;
  std::vector<uint8_t> expected(layout.Size, 0);
  std::memcpy(expected.data(), "Hi    ", 6);
  Put<int32_t>(expected, 22, 2451544);
  EXPECT_EQ(rec, expected);

  EXPECT_FALSE(RowRecord(layout, map, {"12-31-1999"}, rec, reason));
  EXPECT_EQ(reason, "1 fields where the header has 2");
  EXPECT_FALSE(RowRecord(layout, map, {"12-31-1999", "toolong"}, rec, reason));
  EXPECT_EQ(reason, "Name: text of 7 characters is longer than the field (6)");
}

TEST(FilesRecordCsvTest, HeaderErrorsNameTheColumn) {
  RecordLayout layout = SampleLayout();
  struct Case {
    CsvRow header;
    const char* error;
  } cases[] = {
      {{"Name", "Colour"}, "unknown column \"Colour\" for sample records"},
      {{"Spare"}, "unknown column \"Spare\" for sample records"},  // reserved: not a column
      {{"name"}, "unknown column \"name\" for sample records"},    // names are exact
      {{"Name", "Day", "Name"}, "column \"Name\" appears twice"},
      {{"Name", ""}, "column 2 has no name"},
  };
  for (const Case& c : cases) {
    ColumnMap map;
    std::string error;
    EXPECT_FALSE(MapColumns(layout, c.header, map, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(FilesRecordCsvTest, HexRoundTrip) {
  const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF, 0x0A};
  EXPECT_EQ(ToHex(bytes, 5), "007F80FF0A");
  std::vector<uint8_t> back;
  ASSERT_TRUE(FromHex("007f80FF0a", back));
  EXPECT_EQ(back, std::vector<uint8_t>(bytes, bytes + 5));
  EXPECT_FALSE(FromHex("ABC", back));
  EXPECT_FALSE(FromHex("zz", back));
  EXPECT_EQ(HexRecordRow(7, bytes, 2), (CsvRow{"7", "007F"}));
}

}  // namespace
}  // namespace shiplog::files
