// The customer look-up on the headless terminal over a customer file made by shiplog-files: the
// page a search lands on, the keys, paging at both ends, the mouse, leaving without a choice,
// an empty file and an empty index; and the customer index selection. Here, beside the file
// utility, because its customer files are loaded with it.
#include "customers/customer_lookup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/text.h"
#include "data/file_specs.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "tui/fields.h"
#include "tools/files/files_tool.h"

namespace shiplog::customers {
namespace {

std::string Num(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", i);
  return buf;
}

// Customers C001 .. C<count>: company "COMPANY nnn", name "NAME nnn" (or a blank name).
std::string CustomerCsv(int count, bool withNames = true) {
  std::string csv = "AccountNo,Company,Attention,Zip,State,CustomerFlags,Zone\r\n";
  for (int i = 1; i <= count; ++i) {
    csv += "C" + Num(i) + ",COMPANY " + Num(i) + "," + (withNames ? "NAME " + Num(i) : "") +
           ",10001,NY,4,2\r\n";
  }
  return csv;
}

class LookupTest : public ::testing::Test {
 protected:
  LookupTest() : screen(term), dialogs(screen, main) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, main);
    for (int row = 1; row <= 25; ++row) tui::PrintAt(screen, std::string(80, '.'), row, 1, 0x1E);
    before = screen.Display();
  }

  // Loads the customers with shiplog-files, then opens the file as the program does.
  void Customers(const std::string& csv) {
    std::istringstream in(csv);
    std::ostringstream out, err;
    ASSERT_EQ(files::RunShiplogFiles({"load", dir.File("UPSCust.Dat")}, in, out, err), 0) << err.str();
    Open();
  }
  void Open() {
    manager = recman::MakeSqliteRecordManager(dir.path());
    access = std::make_unique<data::RecordAccess>(*manager);
    std::string name = fileName;
    if (!std::filesystem::exists(dir.File("UPSCust.Dat"))) data::CreateCustomerFile(*access, name);
    name = fileName;
    ASSERT_EQ(data::OpenRecordFile(*access, name, 0, 445, 445), 0);
  }

  int Lookup(const std::string& keys, int index = 1) {
    std::string error;
    EXPECT_TRUE(term.PushScript(keys, &error)) << error;
    return LookupCustomer(dialogs, *access, fileName, state, index);
  }
  // Same, with the script left unfinished: the page as the operator sees it, still open.
  void LookAt(const std::string& keys, int index = 1) {
    EXPECT_THROW(Lookup(keys, index), term::ScriptExhausted);
  }

  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  // The 70 characters of page row n (1-17) as code page 437 bytes.
  std::string Entry(int n) {
    return term::DisplayRowBytes(screen.Display(), 6 + n).substr(4, 70);
  }
  uint8_t EntryAttr(int n) { return screen.Display().Attr(6 + n, 5); }
  std::string Account(const data::CustomerRecord& c) { return TrimRight(FieldText(c.AccountNo)); }
  std::string Current() { return Account(state.CurrentCustomer); }
  // The account number of the next customer by account number from the file position.
  std::string NextByAccount() {
    data::CustomerRecord next{};
    std::string key(30, ' '), name = fileName;
    if (data::GetRecord(*access, name, 0, next, key, "", "NX") != 0) return "(none)";
    return Account(next);
  }
  std::string Expected(int i, bool withName = true) {
    return PadRight("C" + Num(i) + "           " + " " + PadRight("COMPANY " + Num(i), 30) + " " +
                        (withName ? "NAME " + Num(i) : ""),
                    70);
  }
  // The accounts on the page, "C010..C026" style, from its first and last rows.
  std::string Span() {
    int last = 0;
    for (int n = 1; n <= 17; ++n) {
      if (TrimRight(Entry(n)).empty()) break;
      last = n;
    }
    if (last == 0) return "(empty)";
    return Entry(1).substr(0, 4) + ".." + Entry(last).substr(0, 4) + " x" + std::to_string(last);
  }

  sys::TempDir dir;
  std::unique_ptr<recman::RecordManager> manager;
  std::unique_ptr<data::RecordAccess> access;
  const std::string fileName = data::kCustomerFileName;
  term::HeadlessTerminal term;
  tui::Screen screen;
  tui::ScreenConfig main{};
  tui::Dialogs dialogs;
  term::DisplayMemory before;
  CustomerState state;
};

TEST_F(LookupTest, EmptyFileWarnsAndLeavesTheCustomer) {
  Open();
  SetField(state.CurrentCustomer.AccountNo, "KEEP");
  LookAt("");
  EXPECT_NE(term::DisplayText(screen.Display()).find("There are NO CUSTOMERS!  Please select the"),
            std::string::npos);
  term.ClearPending();
  screen.Display() = before;
  EXPECT_EQ(Lookup("<Enter>"), kLookupNoCustomers);
  EXPECT_EQ(Current(), "KEEP");
  EXPECT_EQ(screen.Display().Cells(), before.Cells());
}

// Customers loaded from a UTF-8 CSV show their accented letters on the look-up page: the file
// holds them as code page 437, the screen's character set.
TEST_F(LookupTest, AccentedNamesFromTheCsvShowOnThePage) {
  Customers("AccountNo,Company,Attention\r\nC001,CAF\xc3\x89 M\xc3\x9cLLER,J\xc3\x9cRGEN\r\n");
  LookAt("<Enter>", 2);
  EXPECT_EQ(Entry(1).substr(0, 53), "C001            CAF\x90 M\x9aLLER" + std::string(20, ' ') + "J\x9aRGEN");
  EXPECT_NE(Row(7).find("CAF\xc3\x89 M\xc3\x9cLLER"), std::string::npos) << Row(7);
}

TEST_F(LookupTest, SearchDialogAndThePageItLandsOn) {
  Customers(CustomerCsv(40));
  LookAt("");
  const std::string dialog = term::DisplayText(screen.Display());
  EXPECT_NE(dialog.find("CUSTOMER DATABASE SEARCH"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("Enter the ACCOUNT NO where you"), std::string::npos);
  EXPECT_NE(dialog.find("would like to start your search."), std::string::npos);

  term.ClearPending();
  LookAt("C010<Enter>");
  EXPECT_EQ(Row(2), "│" + std::string(28, ' ') + "Customer Selection" + std::string(30, ' ') + "│..");
  EXPECT_EQ(Row(3), "│ Use the UP and DOWN ARROWS to make your selection from the current list or │..");
  EXPECT_EQ(Row(4), "│ PAGE UP or PAGE DOWN for more selections.  ESCAPE will exit with no choice.│..");
  for (int n = 1; n <= 17; ++n) EXPECT_EQ(Entry(n), Expected(9 + n)) << n;
  EXPECT_EQ(EntryAttr(1), main.HighlightAttr);
  EXPECT_EQ(EntryAttr(2), tui::ColorAttr(0, 7));
}

TEST_F(LookupTest, EnterChoosesTheHighlightedEntry) {
  Customers(CustomerCsv(40));
  EXPECT_EQ(Lookup("C010<Enter><Down><Down><Enter>"), kLookupChosen);
  EXPECT_EQ(Current(), "C012");
  EXPECT_EQ(main.Scan, kLookupChosenScan);
  EXPECT_EQ(TrimRight(FieldText(state.CurrentCustomer.Company)), "COMPANY 012");
  const int16_t zone = state.CurrentCustomer.Zone;  // a packed field, read by value
  EXPECT_EQ(zone, 2);
  // The screen is as it was, and the file position is that of the last customer on the page.
  EXPECT_EQ(screen.Display().Cells(), before.Cells());
  EXPECT_EQ(NextByAccount(), "C027");
}

TEST_F(LookupTest, ArrowsHomeAndEndStayOnThePage) {
  Customers(CustomerCsv(40));
  const struct {
    const char* Keys;
    const char* Chosen;
  } cases[] = {
      {"<Up><Up>", "C010"},                 // Up at the first entry stays
      {"<End><Down>", "C026"},              // Down at the last entry stays
      {"<End><Up><Home><Down>", "C011"},
      {"<Down><Down><Down><Up>", "C012"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lookup(std::string("C010<Enter>") + c.Keys + "<Enter>"), kLookupChosen) << c.Keys;
    EXPECT_EQ(Current(), c.Chosen) << c.Keys;
  }
}

TEST_F(LookupTest, OnlyTheOldAndNewHighlightedRowsChange) {
  Customers(CustomerCsv(40));
  LookAt("C010<Enter><Down><Down>");
  for (int n = 1; n <= 17; ++n) {
    EXPECT_EQ(EntryAttr(n), n == 3 ? main.HighlightAttr : tui::ColorAttr(0, 7)) << n;
    EXPECT_EQ(Entry(n), Expected(9 + n)) << n;
  }
}

TEST_F(LookupTest, PagingForwardAndBackAcrossBothEnds) {
  Customers(CustomerCsv(40));
  const struct {
    const char* Keys;
    const char* Page;
  } cases[] = {
      {"C001<Enter>", "C001..C017 x17"},
      {"C001<Enter><PgDn>", "C018..C034 x17"},
      // Only 6 after C034: the last 17 instead.
      {"C001<Enter><PgDn><PgDn>", "C024..C040 x17"},
      {"C001<Enter><PgDn><PgDn><PgDn>", "C024..C040 x17"},
      {"C001<Enter><PgDn><PgDn><PgUp>", "C007..C023 x17"},
      // Only 6 before C007: the first 17 instead.
      {"C001<Enter><PgDn><PgDn><PgUp><PgUp>", "C001..C017 x17"},
      {"C001<Enter><PgUp>", "C001..C017 x17"},
      {"C005<Enter><PgUp>", "C001..C017 x17"},
      // Four before the end: a page of four, which PgDn leaves alone.
      {"C037<Enter>", "C037..C040 x4"},
      {"C037<Enter><PgDn>", "C037..C040 x4"},
      {"C037<Enter><PgUp>", "C020..C036 x17"},
  };
  for (const auto& c : cases) {
    screen.Display() = before;
    LookAt(c.Keys);
    EXPECT_EQ(Span(), c.Page) << c.Keys;
    term.ClearPending();
  }
  // The rows below a short page are blank.
  screen.Display() = before;
  LookAt("C037<Enter>");
  for (int n = 5; n <= 17; ++n) EXPECT_EQ(Entry(n), std::string(70, ' ')) << n;
}

TEST_F(LookupTest, TheHighlightedNumberStaysOverAPageChange) {
  Customers(CustomerCsv(40));
  EXPECT_EQ(Lookup("C001<Enter><Down><Down><Down><PgDn><Enter>"), kLookupChosen);
  EXPECT_EQ(Current(), "C021");
  // On a short page the highlight is kept within it.
  EXPECT_EQ(Lookup("C001<Enter><End><PgDn><PgDn><PgDn><Enter>"), kLookupChosen);
  EXPECT_EQ(Current(), "C040");
}

TEST_F(LookupTest, SearchesOnOtherIndexesAndPastTheEnd) {
  Customers(CustomerCsv(40));
  // A text after the last key: the page starts at the last customer.
  EXPECT_EQ(Lookup("ZZZ<Enter><Enter>"), kLookupChosen);
  EXPECT_EQ(Current(), "C040");
  // Receiver Company: the first company at or after the text.
  LookAt("COMPANY 0155<Enter>", 3);
  EXPECT_EQ(Span(), "C016..C032 x17");
  term.ClearPending();
  screen.Display() = before;
  LookAt("", 3);
  EXPECT_NE(term::DisplayText(screen.Display()).find("Enter the RECEIVER COMPANY where you"),
            std::string::npos);
  term.ClearPending();
  // Phone Number: the search starts from the phone mask (no customer has a phone: every
  // phone is ten zero bytes, indexed as such, so the look-up lands on the first of them).
  screen.Display() = before;
  LookAt("", 5);
  const std::string phone = term::DisplayText(screen.Display());
  EXPECT_NE(phone.find("Enter the PHONE NUMBER where you"), std::string::npos) << phone;
  EXPECT_NE(phone.find("(   )    -    "), std::string::npos) << phone;
}

TEST_F(LookupTest, EscAndTheRightButtonLeaveWithoutAChoice) {
  Customers(CustomerCsv(40));
  std::string key = "C020", name = fileName;
  ASSERT_EQ(data::GetRecord(*access, name, 0, state.CurrentCustomer, key, "", "EQ"), 0);
  EXPECT_EQ(Lookup("C001<Enter><PgDn><Down><Esc>"), kLookupNoChoice);
  EXPECT_TRUE(data::IsNoCustomer(state.CurrentCustomer));
  EXPECT_EQ(main.Scan, kLookupNoChoiceScan);
  EXPECT_EQ(screen.Display().Cells(), before.Cells());
  // The file position is back on C020, the customer the look-up started from.
  EXPECT_EQ(NextByAccount(), "C021");

  EXPECT_EQ(Lookup("C001<Enter><RClick 10,10>"), kLookupNoChoice);
  EXPECT_TRUE(data::IsNoCustomer(state.CurrentCustomer));
  EXPECT_EQ(main.Scan, kLookupNoChoiceScan);
}

TEST_F(LookupTest, MouseHighlightsThenChooses) {
  Customers(CustomerCsv(40));
  // A press on page row 3 highlights it; a second press on it chooses.
  EXPECT_EQ(Lookup("C001<Enter><Click 9,20><Click 9,20>"), kLookupChosen);
  EXPECT_EQ(Current(), "C003");
  // Presses outside the entries (the title, a blank row of a short page) do nothing.
  EXPECT_EQ(Lookup("C037<Enter><Click 2,20><Click 15,20><Click 8,20><Click 8,20>"), kLookupChosen);
  EXPECT_EQ(Current(), "C038");
}

TEST_F(LookupTest, OtherKeysBeep) {
  Customers(CustomerCsv(20));
  EXPECT_EQ(Lookup("C001<Enter>x<F5><Left><Enter>"), kLookupChosen);
  EXPECT_EQ(Current(), "C001");
  int beeps = 0;
  for (int sound : term.SoundsPlayed()) beeps += sound == tui::kBeepSound;
  EXPECT_EQ(beeps, 3);
}

TEST_F(LookupTest, AnIndexWithoutEntriesWarns) {
  // Every name blank: the Receiver Name index (a null key on blanks) holds no customer.
  Customers(CustomerCsv(5, false));
  const int16_t textAttr = main.TextAttr;
  LookAt("<Enter>", 2);
  EXPECT_NE(term::DisplayText(screen.Display()).find("customer database option and enter customers"),
            std::string::npos);
  term.ClearPending();
  screen.Display() = before;
  main.TextAttr = textAttr;  // the unfinished look-up above never got to restore it
  EXPECT_EQ(Lookup("<Enter><Enter>", 2), kLookupNoCustomers);
  // The customer is then the first by account number, and the screen is as before.
  EXPECT_EQ(Current(), "C001");
  EXPECT_EQ(screen.Display().Cells(), before.Cells());
  EXPECT_EQ(main.TextAttr, textAttr);  // the colours of the main configuration are back
}

TEST_F(LookupTest, AFileThatIsNotOpenShowsNoPage) {
  // The look-up on a name the access layer has not opened: nothing to show, never a page of
  // stale buffers to choose from.
  Open();
  ASSERT_TRUE(term.PushScript("<Enter>"));
  EXPECT_EQ(LookupCustomer(dialogs, *access, "OTHER.DAT", state, 1), kLookupNoCustomers);
}

TEST(CustomerIndexSelection, StartsOnTheFirstIndexAndEscKeepsTheCurrentOne) {
  term::HeadlessTerminal term;
  term.SetIdleLimitMs(2000);
  tui::Screen screen(term);
  tui::ScreenConfig main{};
  tui::InitScreenConfig(screen, main);
  tui::Dialogs dialogs(screen, main);
  const struct {
    const char* Keys;
    int Current;
    int Result;
  } cases[] = {
      {"<Enter>", 4, 0},  // the first index is highlighted whatever the current one is
      {"<Down><Down><Enter>", 1, 2},
      {"<End><Enter>", 1, 4},
      {"<Esc>", 4, 3},
      {"<Down><Esc>", 2, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(term.PushScript(c.Keys));
    EXPECT_EQ(SelectCustomerIndex(dialogs, c.Current), c.Result) << c.Keys;
  }
  EXPECT_EQ(main.Param1, tui::ColorAttr(4, 7));
  EXPECT_EQ(main.Param2, tui::ColorAttr(4, 7));
  EXPECT_EQ(main.Param3, 2);
  EXPECT_EQ(main.Param4, tui::ColorAttr(0, 7));
  term.PushScript("");
  EXPECT_THROW(SelectCustomerIndex(dialogs, 1), term::ScriptExhausted);
  const std::string box = term::DisplayText(screen.Display());
  for (const char* text : {"SELECT CURRENT INDEX", "Select the INDEX that you would",
                           "like to use while looking through", "the customer database.",
                           "Account No", "Receiver Name", "Receiver Company", "Zip Code",
                           "Phone Number"}) {
    EXPECT_NE(box.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace shiplog::customers
