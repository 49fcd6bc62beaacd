// The customer listing, the mailing labels and the label setup: printed bytes against lines
// spelled out here by hand, LABELSET.DAT read back, damaged setup files.
#include "customers/customer_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/chart_files.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "platform/terminal/headless.h"
#include "reports/label_tag_test_support.h"

namespace shiplog::customers {
namespace {

using reports::testing::B;
using reports::testing::Lines;

data::CustomerRecord Customer(const std::string& account, const std::string& attention,
                              const std::string& company, const std::string& city = "DENVER") {
  data::CustomerRecord c = data::BlankCustomerRecord();
  SetField(c.AccountNo, account);
  SetField(c.Attention, attention);
  if (!company.empty()) SetField(c.Company, company);
  SetField(c.Address, "5 ELM ST");
  SetField(c.City, city);
  SetField(c.State, "CO");
  SetField(c.Zip, "80202");
  c.Zone = 4;
  return c;
}

std::string Stored(int a, int b, int c, int d) {
  std::string out;
  for (int v : {a, b, c, d}) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  return out;
}

class CustomerListingTest : public reports::testing::ReportFixture {
 protected:
  void SeedCustomers(const std::vector<data::CustomerRecord>& list) {
    std::string name = data::kCustomerFileName;
    ASSERT_EQ(data::CreateCustomerFile(access, name), 0);
    ASSERT_EQ(data::OpenRecordFile(access, name, 0, data::kCustomerRecordLength,
                                   data::kCustomerRecordLength),
              0);
    for (data::CustomerRecord c : list) {
      std::string key = FieldText(c.AccountNo);
      ASSERT_EQ(data::InsertRecord(access, name, 0, c, key, data::kCustomerRecordLength), 0);
    }
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
  }
  std::string FileBytes(const std::string& name) const {
    std::ifstream in(dir.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The one job printed since the last call.
  std::string OnlyJob() {
    std::vector<std::string> jobs = JobBytes();
    EXPECT_EQ(jobs.size(), seen + 1);
    seen = jobs.size();
    return jobs.empty() ? "" : jobs.back();
  }
  size_t seen = 0;
};

// ---- the listing ----

std::string ListingHeader(int page) {
  return Lines({B(68) + "CUSTOMER LISTING",
                PadRight("ACME SHIPPING", 40) + B(67) + "SHIPPER NUMBER IL 123-456",
                PadRight("12 DOCK RD", 40) + B(73) + "RUN DATE 12-20-2026",
                PadRight("CHICAGO IL 60601", 40) + B(85) + "PAGE  " + std::to_string(page),
                " ",
                "Number         Customer/Attn                  Company/Name                   "
                "Address                        Zone  Res",
                "  City                 State/Province                 Zip",
                std::string(132, '-')});
}

// Two lines of a customer made by Customer() with zone 4.
std::string ListingLines(const std::string& account, const std::string& attention,
                         const std::string& company, char res) {
  return Lines({PadRight(account, 15) + " " + PadRight(company, 30) + " " + PadRight(attention, 30) +
                    " " + PadRight("5 ELM ST", 30) + " " + "   4   " + res,
                "  " + PadRight("DENVER", 20) + "  " + PadRight("CO", 30) + "  " + PadRight("80202", 10)});
}

const std::string kCondensedStart = std::string("\x0f") + "\r\n";
const std::string kNormalEnd = std::string("\x12\x1bP") + "\r\n" + "\f";

TEST_F(CustomerListingTest, TheListingShowsItsProgressAndEscapeEndsItAfterTheCustomerInHand) {
  SeedCustomers({Customer("A1", "ANN ONE", ""), Customer("B2", "BOB TWO", ""), Customer("C3", "CY THREE", "")});
  // What the terminal showed on the help row while each customer's lines went out.
  Script("<Esc>");
  data::CustomerRecord buffer = data::BlankCustomerRecord();
  EXPECT_THROW(PrintCustomerListing(context, 1, buffer), term::ScriptExhausted);
  std::string asked = " Printing customer 1 of 3  stop after this one? ";
  asked.resize(80, ' ');
  EXPECT_EQ(term.RowText(25), asked);
  term.ClearPending();
  seen = JobBytes().size();
  // Yes: the listing ends as a whole one does, after the customer in hand.
  Script("<Esc>y");
  PrintCustomerListing(context, 1, buffer);
  EXPECT_EQ(OnlyJob(), kCondensedStart + ListingHeader(1) + ListingLines("A1", "ANN ONE", "", 'N') + kNormalEnd);
  EXPECT_EQ(term.RowText(25).find("Printing"), std::string::npos);
}

TEST_F(CustomerListingTest, ListingInTheOrderOfTheIndexWithTheLastCustomerInTheBuffer) {
  data::CustomerRecord b = Customer("B200", "ADAM ZED", "ZULU CO");
  b.CustomerFlags = data::kCustomerResidential;
  data::CustomerRecord a = Customer("A100", "ZOE ALPHA", "");
  SeedCustomers({b, a});
  struct Case {
    int index;
    std::string body;
    std::string lastAccount;
  };
  const std::vector<Case> cases = {
      {1, ListingLines("A100", "ZOE ALPHA", "", 'N') + ListingLines("B200", "ADAM ZED", "ZULU CO", 'Y'), "B200"},
      {2, ListingLines("B200", "ADAM ZED", "ZULU CO", 'Y') + ListingLines("A100", "ZOE ALPHA", "", 'N'), "A100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    data::CustomerRecord buffer = data::BlankCustomerRecord();
    PrintCustomerListing(context, c.index, buffer);
    // The company never entered is zero bytes: it prints as blanks.
    EXPECT_EQ(OnlyJob(), kCondensedStart + ListingHeader(1) + c.body + kNormalEnd);
    EXPECT_EQ(TrimRight(FieldText(buffer.AccountNo)), c.lastAccount);
  }
}

TEST_F(CustomerListingTest, TwentySixCustomersFillAPageAndLeaveAHeaderAlone) {
  // 26: the page break after the last customer; 27: one customer on the second page.
  for (int count : {26, 27}) {
    SCOPED_TRACE(count);
    std::vector<data::CustomerRecord> list;
    for (int i = 0; i < count; ++i) {
      list.push_back(Customer("C" + std::to_string(100 + i), "JANE DOE", "BAKER INC"));
    }
    SeedCustomers(list);
    std::string expected = kCondensedStart + ListingHeader(1);
    for (int i = 0; i < 26; ++i) {
      expected += ListingLines("C" + std::to_string(100 + i), "JANE DOE", "BAKER INC", 'N');
    }
    expected += "\f" + ListingHeader(2);
    if (count == 27) expected += ListingLines("C126", "JANE DOE", "BAKER INC", 'N');
    expected += kNormalEnd;
    PrintCustomerListing(context, 1);
    EXPECT_EQ(OnlyJob(), expected);
    data::CloseAllRecordFiles(access);
  }
}

TEST_F(CustomerListingTest, AnEmptyFilePrintsTheHeaderOnly) {
  SeedCustomers({});
  data::CustomerRecord buffer = Customer("OLD", "STALE", "ONE");
  PrintCustomerListing(context, 1, buffer);
  EXPECT_EQ(OnlyJob(), kCondensedStart + ListingHeader(1) + kNormalEnd);
}

// ---- the mailing labels ----

// The four lines of one label slot W wide, from the rules: name, company, address, city line
// with a company; name, address, city line, blanks without one.
std::vector<std::string> Slot(const std::string& attention, const std::string& company,
                              const std::string& cityLine, size_t w) {
  if (company.empty()) {
    return {PadRight(attention, w), PadRight("5 ELM ST", w), PadRight(cityLine, w), B(w)};
  }
  return {PadRight(attention, w), PadRight(company, w), PadRight("5 ELM ST", w), PadRight(cityLine, w)};
}
// The blank customer: zero bytes print as blanks, the city line keeps its comma.
std::vector<std::string> BlankSlot(size_t w) { return {B(w), B(w), PadRight(", ", w), B(w)}; }

std::string Row(const std::vector<std::vector<std::string>>& slots, size_t offset, int lines) {
  std::vector<std::string> out;
  for (int l = 0; l < 4; ++l) {
    std::string line = B(offset);
    for (const auto& s : slots) line += s[static_cast<size_t>(l)];
    out.push_back(line + " ");
  }
  for (int l = 4; l < lines; ++l) out.push_back(" ");
  return Lines(out);
}

const std::string kDenver = "DENVER, CO  80202";

TEST_F(CustomerListingTest, LabelsOneAcrossOnTheDefaultStock) {
  SeedCustomers({Customer("A1", "ANN ONE", "ACME CORP"), Customer("B2", "BOB TWO", "")});
  Script("y");
  PrintMailingLabels(context, 3);
  EXPECT_EQ(OnlyJob(), Row({Slot("ANN ONE", "ACME CORP", kDenver, 35)}, 0, 6) +
                           Row({Slot("BOB TWO", "", kDenver, 35)}, 0, 6) + "\f");
  EXPECT_FALSE(files->Exists("LABELSET.DAT"));  // the labels never make the file
}

TEST_F(CustomerListingTest, LabelsFourAcrossWithAPartialLastRow) {
  WriteFile("LABELSET.DAT", Stored(4, 5, 30, 2));
  std::vector<data::CustomerRecord> list;
  std::vector<std::vector<std::string>> slots;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "NAME " + std::to_string(i);
    list.push_back(Customer("A" + std::to_string(i), name, i % 2 ? "CO " + std::to_string(i) : ""));
    slots.push_back(Slot(name, i % 2 ? "CO " + std::to_string(i) : "", kDenver, 30));
  }
  SeedCustomers(list);
  Script("y");
  PrintMailingLabels(context, 1);
  EXPECT_EQ(OnlyJob(), Row({slots[0], slots[1], slots[2], slots[3]}, 2, 5) +
                           Row({slots[4], BlankSlot(30), BlankSlot(30), BlankSlot(30)}, 2, 5) + "\f");
}

TEST_F(CustomerListingTest, CityLineCutToTheLabelWidthAndWideLabelsPadded) {
  WriteFile("LABELSET.DAT", Stored(1, 5, 35, 0));
  SeedCustomers({Customer("A1", "ANN ONE", "", "SOUTH SAN FRANCISCO")});
  Script("y");
  PrintMailingLabels(context, 1);
  // "SOUTH SAN FRANCISCO, CO  80202" is 30 characters, the zip's blanks take it past 35.
  EXPECT_EQ(OnlyJob(), Lines({PadRight("ANN ONE", 35) + " ", PadRight("5 ELM ST", 35) + " ",
                              "SOUTH SAN FRANCISCO, CO  80202      ", B(35) + " ", " "}) +
                           "\f");
}

TEST_F(CustomerListingTest, AlignmentQuestionUntilTheFirstYes) {
  SeedCustomers({Customer("A1", "ANN ONE", ""), Customer("B2", "BOB TWO", "")});
  Script("nny");
  PrintMailingLabels(context, 1);
  const std::string first = Row({Slot("ANN ONE", "", kDenver, 35)}, 0, 6);
  EXPECT_EQ(OnlyJob(), first + first + first + Row({Slot("BOB TWO", "", kDenver, 35)}, 0, 6) + "\f");
}

TEST_F(CustomerListingTest, EscBetweenRowsAsksAndEndsTheRunAnotherKeyIsDropped) {
  SeedCustomers({Customer("A1", "ANN ONE", ""), Customer("B2", "BOB TWO", ""), Customer("C3", "CY THREE", "")});
  const std::string r1 = Row({Slot("ANN ONE", "", kDenver, 35)}, 0, 6);
  const std::string r2 = Row({Slot("BOB TWO", "", kDenver, 35)}, 0, 6);
  const std::string r3 = Row({Slot("CY THREE", "", kDenver, 35)}, 0, 6);
  struct Case {
    std::string keys;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"y<Esc>y", r1 + "\f"},
      {"yx<Esc>Y", r1 + r2 + "\f"},
      {"yxx", r1 + r2 + r3 + "\f"},
      {"y<Esc>n", r1 + r2 + r3 + "\f"},  // no to "stop after this one? " goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Script(c.keys);
    PrintMailingLabels(context, 1);
    EXPECT_EQ(OnlyJob(), c.expected);
    tui::DiscardKeys(screen);
  }
}

TEST_F(CustomerListingTest, DamagedLabelSetupPrintsWithinTheRanges) {
  SeedCustomers({Customer("A1", "ANN ONE", "")});
  const std::vector<std::string> one30 = Slot("ANN ONE", "", kDenver, 30);
  const std::vector<std::string> one35 = Slot("ANN ONE", "", kDenver, 35);
  const std::vector<std::string> one60 = Slot("ANN ONE", "", kDenver, 60);
  struct Case {
    std::string file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", Row({one35}, 0, 6)},                              // empty file: the defaults
      {std::string("\x02\x00\x07", 3), Row({one35}, 0, 6)},  // a cut-off record: the defaults
      {Stored(0, 0, 0, -5), Row({one30}, 0, 5)},
      {Stored(9, 99, 200, 40), Row({one60, BlankSlot(60), BlankSlot(60), BlankSlot(60)}, 10, 12)},
      {Stored(-3, -1, 29, 11), Row({one30}, 10, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.file));
    WriteFile("LABELSET.DAT", c.file);
    Script("y");
    PrintMailingLabels(context, 1);
    EXPECT_EQ(OnlyJob(), c.expected + "\f");
  }
}

TEST_F(CustomerListingTest, AnEmptyCustomerFilePrintsOneRowOfBlankLabels) {
  WriteFile("LABELSET.DAT", Stored(2, 5, 30, 0));
  SeedCustomers({});
  Script("y");
  PrintMailingLabels(context, 1);
  EXPECT_EQ(OnlyJob(), Row({BlankSlot(30), BlankSlot(30)}, 0, 5) + "\f");
}

// ---- the label setup ----

TEST_F(CustomerListingTest, LabelSetupSavedAndReadBack) {
  struct Case {
    std::string before;  // "" for no file
    std::string keys;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"", "<Esc>", Stored(1, 6, 35, 0)},           // a new file holds the defaults at once
      {"", "<Bksp>3<Enter><Bksp>8<Enter><Bksp><Bksp>40<Enter>2<F10>y", Stored(3, 8, 40, 2)},
      {Stored(2, 7, 40, 1), "3<Esc>", Stored(2, 7, 40, 1)},  // Esc drops the edits
      {Stored(2, 7, 40, 1), "<Up><Bksp>7<F10>y", Stored(2, 7, 40, 7)},  // Up on the first goes to the last
      {Stored(2, 7, 40, 1), "<Enter><Enter><Enter><Enter><Bksp>4<F10>y", Stored(4, 7, 40, 1)},
      {Stored(2, 7, 40, 1), "<F10>n<Bksp>9<F10>y", Stored(2, 9, 40, 1)},  // No goes on at the next field
      {std::string("\x01", 1), "<Esc>", Stored(1, 6, 35, 0)},      // a file without a record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::remove((dir.path() + "/LABELSET.DAT").c_str());
    if (!c.before.empty()) WriteFile("LABELSET.DAT", c.before);
    Script(c.keys);
    EditLabelSetup(context);
    EXPECT_EQ(FileBytes("LABELSET.DAT"), c.after);
    bool found = false;
    data::LabelSetup read{};
    ASSERT_EQ(data::ReadLabelSetup(*files, read, found), 0);
    EXPECT_TRUE(found);
    tui::DiscardKeys(screen);
  }
}

TEST_F(CustomerListingTest, LabelSetupWindowShownAndTheScreenPutBack) {
  tui::PrintAt(screen, "UNDER THE WINDOW", 5, 20, 0x1F);
  Script("<Esc>");
  EditLabelSetup(context);
  std::string under;
  for (int c = 20; c < 36; ++c) under += static_cast<char>(tui::ReadScreenChar(screen, 5, c));
  EXPECT_EQ(under, "UNDER THE WINDOW");
  EXPECT_EQ(tui::ReadScreenAttr(screen, 5, 20), 0x1F);

  // The window as it waits for the first key.
  Script("");
  EXPECT_THROW(EditLabelSetup(context), term::ScriptExhausted);
  EXPECT_EQ(term.RowBytes(3).substr(23, 19), "MAILING LABEL SETUP");
  EXPECT_EQ(term.RowBytes(4).substr(15, 34), "Number of Labels Across     (1-4):");
  EXPECT_EQ(term.RowBytes(7).substr(15, 34), "Left Hand Offset           (0-10):");
  EXPECT_EQ(term.RowBytes(9).substr(18, 29), "F10 to Save  ESC)ape to Abort");
  EXPECT_EQ(tui::ReadScreenAttr(screen, 4, 16), 0x7E);
  EXPECT_EQ(tui::ReadScreenAttr(screen, 9, 19), 0x7C);
}

}  // namespace
}  // namespace shiplog::customers
