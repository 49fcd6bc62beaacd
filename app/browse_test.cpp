// Whole-program sessions of the log book browse: the entry display, stepping, search, change
// index, delete and the history toggle, on logs and histories made by the real shiplog-files.
#include "app/browse.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_records.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"

namespace shiplog::app {
namespace {

using testing::Session;

// Runs the real shiplog-files with these arguments; returns its exit code.
int RunFilesTool(const std::vector<std::string>& args) {
  const std::string program = std::string(SHIPLOG_BIN_DIR) + "/shiplog-files";
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Quiet: the tool's "N records loaded" line is not part of the test's output.
    freopen("/dev/null", "w", stdout);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Loads CSV text into a record file of the session's directory with shiplog-files.
void Load(Session& s, const std::string& file, const std::string& csv) {
  const std::string csvPath = s.Dir().File(file + ".csv");
  std::ofstream(csvPath, std::ios::binary) << csv;
  ASSERT_EQ(RunFilesTool({"load", s.Dir().File(file), csvPath}), 0) << file;
}

// upsshipr.dat with the "Record History" option set or not and the colour monitor on; every
// charge is 0.00.
void WriteShipperSetup(Session& s, bool recordHistory) {
  std::string bytes(sizeof(data::ShipperSetup), '\0');
  bytes[offsetof(data::ShipperSetup, RecordHistory)] = recordHistory ? 1 : 0;
  bytes[offsetof(data::ShipperSetup, OptionFlags)] = data::kOptionColorMonitor;
  std::ofstream(s.Dir().File("upsshipr.dat"), std::ios::binary) << bytes;
}

constexpr const char* kLogHeader =
    "ReferenceNo,Attention,Company,Address,City,State,Zip,Residential,Zone,Weight,Oversize,"
    "DeclaredValue,CodAmount,CallTag,Instructions,GroundTrac,AltControl\r\n";

// Three entries whose orders differ on each index: by reference A100, A200, A300; by name
// (Attention) ALICE, BOB, CAROL; by company ACME, MIDDLE, ZETA.
const std::string kLog = std::string(kLogHeader) +
    "A100,BOB,ZETA CORP,1 MAIN ST,SPRINGFIELD,IL,62701,1,5,12,0,250.00,0.00,1,FRAGILE,0,ALT1\r\n"
    "A200,ALICE,ACME,2 ELM ST,DENVER,CO,80202,0,22,99,1,0.00,45.50,0,,1,\r\n"
    "A300,CAROL,MIDDLE,3 OAK ST,AUSTIN,TX,78701,0,8,70,0,1234.56,0.00,0,,0,\r\n";

// A history of two pickup records: 12345678 of 03-15-1993 (H1, H2) and 12345679 of 03-16-1993
// (H3); H2 is inserted before H1, so the date index meets H2 first.
const std::string kHistory =
    "ReferenceNo,Attention,Company,Zone,Weight,PickupRecordNo,PickupDate\r\n"
    "H3,ZED,THIRD CO,4,3,12345679,03-16-1993\r\n"
    "H2,YVES,SECOND CO,3,2,12345678,03-15-1993\r\n"
    "H1,XAVIER,FIRST CO,2,1,12345678,03-15-1993\r\n";

// Row `row` (1-25) of a whole-screen text.
std::string Line(const std::string& screen, int row) {
  size_t from = 0;
  for (int i = 1; i < row; ++i) from = screen.find('\n', from) + 1;
  return screen.substr(from, screen.find('\n', from) - from);
}

TEST(BrowseKeys, SearchKeysOfEachIndex) {
  auto bytes = [](int32_t v) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &v, 4);  // the host is little-endian, as the record layouts assert
    return b;
  };
  const struct {
    int Index;
    const char* Typed;
    std::string Key;
  } cases[] = {
      {1, "A100       ", "A100       "},
      {2, "CAROL", "CAROL"},
      {4, "12345678", bytes(12345678)},
      {4, "  42    ", bytes(42)},
      {4, "2.5", bytes(2)},  // to the nearest, a half to the even neighbour
      {4, "3.5", bytes(4)},
      {4, "-7.6", bytes(-8)},
      {4, "12AB", bytes(12)},
      {4, "", bytes(0)},
      {4, "99999999999", bytes(2147483647)},
      {5, "03-15-1993", bytes(2449062)},
      {5, "  -  -    ", bytes(0)},
      {5, "02-30-1993", bytes(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchKey(c.Index, c.Typed), c.Key) << c.Index << " " << c.Typed;
}

TEST(BrowseKeys, PickupRecordGroups) {
  const struct {
    int32_t Number;
    const char* Shown;
  } cases[] = {
      {12345678, "123 456 78"}, {10000000, "100 000 00"}, {123456789, "123 456 89"},
      {1234, "123 4 34"},       {7, "7   7"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedPickupRecord(c.Number), c.Shown) << c.Number;
}

class BrowseSession : public ::testing::Test {
 protected:
  // The value columns (from 16) of a browse row, as code page 437 bytes.
  std::string Value(int row, int width) { return s.Terminal().RowBytes(row).substr(15, static_cast<size_t>(width)); }
  std::string Reference() { return TrimRight(Value(2, 11)); }
  std::string IndexShown() { return s.Terminal().RowBytes(8).substr(58, 16); }
  std::string HistoryShown() { return s.Terminal().RowBytes(9).substr(58, 3); }
  int Tones() {
    const auto& sounds = s.Terminal().SoundsPlayed();
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), 11));
  }
  // Records of a file in the order of key 0, as shiplog-files dumps them (header included).
  std::string Dump(const std::string& file) {
    const std::string out = s.Dir().File("dump.csv");
    pid_t pid = fork();
    if (pid == 0) {
      freopen(out.c_str(), "w", stdout);
      const std::string program = std::string(SHIPLOG_BIN_DIR) + "/shiplog-files";
      const std::string path = s.Dir().File(file);
      execl(program.c_str(), program.c_str(), "dump", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  Session s;
};

// Menu keys. The menu bar starts on the column of the last choice; these start from Functions.
constexpr const char* kChangeIndex = "<Down><Down><Down><Down><Enter>";  // Functions, item 4
constexpr const char* kDeleteEntry = "<Down><Down><Enter>";              // Functions, item 2
constexpr const char* kHistoryToggle = "<Right><Right><Right><Down><Enter>";  // History, item 1

TEST_F(BrowseSession, ShowsTheFirstEntryWithEveryPicture) {
  Load(s, "shiplog.dat", kLog);
  s.Run("");
  EXPECT_EQ(Value(2, 11), "A100       ");
  EXPECT_EQ(Value(3, 30), PadRight("ZETA CORP", 30));
  EXPECT_EQ(Value(4, 30), PadRight("BOB", 30));
  EXPECT_EQ(Value(5, 30), PadRight("1 MAIN ST", 30));
  EXPECT_EQ(Value(6, 18), PadRight("SPRINGFIELD", 18));
  EXPECT_EQ(Value(7, 2), "IL");
  EXPECT_EQ(Value(8, 7), "62701  ");
  EXPECT_EQ(Value(9, 1), "Y");
  EXPECT_EQ(Value(10, 4), "   5");
  EXPECT_EQ(Value(11, 4), "  12");
  EXPECT_EQ(Value(12, 1), "N");
  EXPECT_EQ(Value(13, 7), " 250.00");
  EXPECT_EQ(Value(14, 1), "N");
  EXPECT_EQ(Value(15, 1), "Y");
  EXPECT_EQ(Value(16, 7), "   0.00");
  EXPECT_EQ(Value(17, 20), PadRight("FRAGILE", 20));
  EXPECT_EQ(Value(18, 10), PadRight("ALT1", 10));
  // The log book has no pickup record: row 19 holds only its labels.
  EXPECT_EQ(s.Row(19), PadRight("Pickup Record:            Ship Date:", 80));
  EXPECT_EQ(IndexShown(), "Reference No    ");
  EXPECT_EQ(HistoryShown(), "OFF");
  // The charge summary is filled: every value cell holds a "####.##" amount.
  for (int row = 21; row <= 23; ++row) {
    for (int col : {15, 32}) {
      const std::string cell = s.Terminal().RowBytes(row).substr(static_cast<size_t>(col - 1), 7);
      EXPECT_EQ(cell.substr(4, 1), ".") << row << "," << col << ": [" << cell << "]";
    }
  }
}

TEST_F(BrowseSession, LetterWeightAndMoneyPictures) {
  Load(s, "shiplog.dat", kLog);
  s.Run("<F6>");
  EXPECT_EQ(Reference(), "A200");
  EXPECT_EQ(Value(10, 4), "  22");
  EXPECT_EQ(Value(11, 4), " LTR");
  EXPECT_EQ(Value(12, 1), "Y");
  EXPECT_EQ(Value(14, 1), "Y");
  EXPECT_EQ(Value(16, 7), "  45.50");
  // A new run starts again from the first entry.
  s.Run("<F6><F6>");
  EXPECT_EQ(Reference(), "A300");
  EXPECT_EQ(Value(11, 4), "  70");
  EXPECT_EQ(Value(13, 7), "1234.56");
}

TEST_F(BrowseSession, StepsStopAtEitherEndWithoutAMessage) {
  Load(s, "shiplog.dat", kLog);
  s.Run("<F6><F6><F6><F6>");
  EXPECT_EQ(Reference(), "A300");
  s.Run("<F6><F5><F5><F5><F5>");
  EXPECT_EQ(Reference(), "A100");
  EXPECT_EQ(Tones(), 0);
}

TEST_F(BrowseSession, EmptyLogIgnoresTheBrowseCommands) {
  s.Run("");
  const std::string before = s.Screen();
  // F1, F5, F6, Change Index, Delete: no dialog opens, nothing changes. The menu closes again
  // after each item, so the last screen is the plain browse.
  s.Run(std::string("<F1><F5><F6>") + kChangeIndex + kDeleteEntry);
  EXPECT_EQ(s.Screen(), before);
  EXPECT_EQ(Tones(), 0);
}

TEST_F(BrowseSession, SearchStartsAtTheFirstEntryAtOrAfterTheTypedKey) {
  Load(s, "shiplog.dat", kLog);
  s.Run("<F1>");
  EXPECT_NE(s.Screen().find("SEARCH SHIPLOG"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("Enter the REFERENCE NO where you"), std::string::npos);
  EXPECT_NE(s.Screen().find("would like to start your search."), std::string::npos);
  s.Run("<F1>A300<Enter>");
  EXPECT_EQ(Reference(), "A300");
  EXPECT_EQ(Tones(), 0);
  // A start of a number finds the first entry it begins; a key between two entries the next.
  s.Run("<F6><F1>A1<Enter>");
  EXPECT_EQ(Reference(), "A100");
  s.Run("<F1>A15<Enter>");
  EXPECT_EQ(Reference(), "A200");
  EXPECT_EQ(Tones(), 0);
  // Past the last entry there is none: the tone, and the entry stays.
  s.Run("<F6><F1>B<Enter>");
  EXPECT_EQ(Reference(), "A200");
  EXPECT_EQ(Tones(), 1);
  // The search positions the file: F6 goes on from the entry found.
  s.Run("<F1>A2<Enter><F6>");
  EXPECT_EQ(Reference(), "A300");
}

// Packages whose reference numbers are what labels carry as codes: digits, letters, blanks
// inside, and the longest the field holds (11). By reference 1001, 12345678901, A300, AB 12 C;
// by name BOB, ALICE, CAROL, DAVE; by company ZETA CORP, ACME, MIDDLE, NORTH.
const std::string kScannedLog = std::string(kLogHeader) +
    "1001,BOB,ZETA CORP,1 MAIN ST,SPRINGFIELD,IL,62701,1,5,12,0,0.00,0.00,0,,0,\r\n"
    "12345678901,ALICE,ACME,2 ELM ST,DENVER,CO,80202,0,5,10,0,0.00,0.00,0,,0,\r\n"
    "A300,CAROL,MIDDLE,3 OAK ST,AUSTIN,TX,78701,0,8,70,0,0.00,0.00,0,,0,\r\n"
    "AB 12 C,DAVE,NORTH,4 ASH ST,FARGO,ND,58102,0,6,3,0,0.00,0.00,0,,0,\r\n";

constexpr const char* kF1Bytes = "\x1bOP";  // F1 as an xterm sends it

// A handheld scanner types the label's code and a line end after F1, as one burst of bytes
// through the terminal's decoder; the entry of that reference number is shown, without a tone.
TEST_F(BrowseSession, AScannedReferenceNumberShowsItsEntry) {
  Load(s, "shiplog.dat", kScannedLog);
  const struct {
    const char* Before;  // scanned first, so that the second scan has to move
    const char* Code;
    const char* Shown;
  } cases[] = {
      {"A300", "1001", "1001"},
      {"1001", "A300", "A300"},
      {"1001", "AB 12 C", "AB 12 C"},
      {"1001", "12345678901", "12345678901"},
      {"1001", "a300", "A300"},  // a scanner sending small letters: the field upper-cases them
  };
  for (const auto& c : cases) {
    for (const char* end : {"\r", "\n", "\r\n"}) {
      s.Terminal().PushBytes(std::string(kF1Bytes) + c.Before + end);
      s.Terminal().PushBytes(std::string(kF1Bytes) + c.Code + end);
      s.Run("");
      EXPECT_EQ(Reference(), c.Shown) << c.Code << " " << ::testing::PrintToString(std::string(end));
      EXPECT_EQ(Tones(), 0) << c.Code;
    }
  }
}

// A scan while another index is current still shows the package: the text is no name or
// company, but exactly a reference number. The index stays, and F6 goes on along it.
TEST_F(BrowseSession, AScanOnTheNameOrCompanyIndexShowsThePackageAndKeepsTheIndex) {
  Load(s, "shiplog.dat", kScannedLog);
  const std::string byName = std::string(kChangeIndex) + "<Down><Enter>";
  const std::string byCompany = std::string(kChangeIndex) + "<Down><Down><Enter>";
  ASSERT_TRUE(s.Terminal().PushScript(byCompany));
  s.Terminal().PushBytes(std::string(kF1Bytes) + "A300\r\n");
  s.Run("");
  EXPECT_EQ(Reference(), "A300");
  EXPECT_EQ(IndexShown(), "Receiver Company");
  EXPECT_EQ(Tones(), 0);
  ASSERT_TRUE(s.Terminal().PushScript(byCompany));
  s.Terminal().PushBytes(std::string(kF1Bytes) + "A300\r");
  s.Run("<F6>");
  EXPECT_EQ(Reference(), "AB 12 C");  // MIDDLE, then NORTH

  ASSERT_TRUE(s.Terminal().PushScript(byName));
  s.Terminal().PushBytes(std::string(kF1Bytes) + "1001\r");
  s.Run("<F6>");
  EXPECT_EQ(Reference(), "A300");  // BOB, then CAROL
  EXPECT_EQ(IndexShown(), "Receiver Name   ");
  // A name is still searched as a name: the first at or after the text.
  s.Run(byName + "<F1>CA<Enter>");
  EXPECT_EQ(Reference(), "A300");
  EXPECT_EQ(Tones(), 0);
}

// The scan goes into the field where the cursor is, as typed keys do. A code longer than the
// field searches for nothing (the tone, the entry stays) rather than for its first 11
// characters; a scan behind a letter typed by mistake searches for both.
TEST_F(BrowseSession, AScanLongerThanTheFieldOrBehindTypedTextIsNoReferenceNumber) {
  Load(s, "shiplog.dat", kScannedLog);
  s.Terminal().PushBytes(std::string(kF1Bytes) + "123456789012\r");
  s.Run("");
  EXPECT_EQ(Reference(), "1001");
  EXPECT_EQ(Tones(), 1);

  ASSERT_TRUE(s.Terminal().PushScript("<F1>B"));
  s.Terminal().PushBytes("A300\r");
  s.Run("");
  EXPECT_EQ(Reference(), "1001");  // BA300: past the last entry
  EXPECT_EQ(Tones(), 2);
  // Rubbed out first, the scan finds its entry.
  ASSERT_TRUE(s.Terminal().PushScript("<F1>B<Bksp>"));
  s.Terminal().PushBytes("A300\r");
  s.Run("");
  EXPECT_EQ(Reference(), "A300");
  EXPECT_EQ(Tones(), 2);  // no tone more
}

TEST_F(BrowseSession, NameSearchFindsTheFirstNameAtOrAfterTheTypedText) {
  Load(s, "shiplog.dat", kLog);
  // Index 2 (Receiver Name): the typed text comes back blank-padded, as the names are stored.
  s.Run(std::string(kChangeIndex) + "<Down><Enter><F1>");
  EXPECT_NE(s.Screen().find("Enter the RECEIVER NAME where you"), std::string::npos) << s.Screen();
  s.Run(std::string(kChangeIndex) + "<Down><Enter><F1>CAROL<Enter>");
  EXPECT_EQ(Reference(), "A300");
  s.Run(std::string(kChangeIndex) + "<Down><Enter><F1>CARO<Enter>");
  EXPECT_EQ(Reference(), "A300");  // the start of a name finds it
  EXPECT_EQ(Tones(), 0);
  s.Run(std::string(kChangeIndex) + "<Down><Enter><F1>ZZZ<Enter>");
  EXPECT_EQ(Tones(), 1);
  EXPECT_EQ(Reference(), "A200");  // the first by name, shown by Change Index
}

TEST_F(BrowseSession, ChangeIndexShowsTheFirstOfTheIndexAndFollowsIt) {
  Load(s, "shiplog.dat", kLog);
  s.Run(kChangeIndex);
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("CHANGE CURRENT INDEX"), std::string::npos) << screen;
  EXPECT_NE(screen.find("the shiplog database."), std::string::npos);
  EXPECT_NE(screen.find("Receiver Company"), std::string::npos);
  EXPECT_EQ(screen.find("Pickup Date"), std::string::npos);  // the log book has 3 indexes
  s.Run(std::string(kChangeIndex) + "<Down><Down><Enter>");
  EXPECT_EQ(Reference(), "A200");  // ACME
  EXPECT_EQ(IndexShown(), "Receiver Company");
  s.Run(std::string(kChangeIndex) + "<Down><Down><Enter><F6>");
  EXPECT_EQ(Reference(), "A300");  // MIDDLE
  s.Run(std::string(kChangeIndex) + "<Down><Down><Enter><F6><F6>");
  EXPECT_EQ(Reference(), "A100");  // ZETA CORP
  // Esc keeps the index: still company order, and the browse restarts at its first entry.
  s.Run(std::string(kChangeIndex) + "<Down><Down><Enter><F6>" + kChangeIndex + "<Esc>");
  EXPECT_EQ(IndexShown(), "Receiver Company");
  EXPECT_EQ(Reference(), "A200");
}

TEST_F(BrowseSession, DeleteAsksRemovesTheEntryAndReopensOnTheLowestReference) {
  Load(s, "shiplog.dat", kLog);
  s.Run(std::string("<F6>") + kDeleteEntry);
  EXPECT_NE(s.Row(25).find("Delete this record (Y/N)?"), std::string::npos) << s.Row(25);
  s.Run(std::string("<F6>") + kDeleteEntry + "n");
  EXPECT_EQ(Reference(), "A200");
  EXPECT_NE(Dump("shiplog.dat").find("A200"), std::string::npos);
  s.Run(std::string("<F6><F6>") + kDeleteEntry + "y");
  EXPECT_EQ(Reference(), "A100");
  const std::string left = Dump("shiplog.dat");
  EXPECT_EQ(left.find("A300"), std::string::npos) << left;
  EXPECT_NE(left.find("A100"), std::string::npos);
  EXPECT_NE(left.find("A200"), std::string::npos);
}

TEST_F(BrowseSession, AFailedDeleteIsShownAndEveryFileIsReopenedAllTheSame) {
  Load(s, "shiplog.dat", kLog);
  s.Run("<F6>");
  Shiplog& program = s.Program();
  // The log file closed under the browse: the delete fails with status 3 (file not open).
  std::string name = program.LogFileName;
  ASSERT_EQ(data::CloseRecordFile(program.Access, name), 0);
  // "y" answers the question; the error dialog then closes by itself after its minute.
  ASSERT_TRUE(s.Terminal().PushScript("y"));
  const int64_t startMs = tui::ClockMs(program.Screen);
  DeleteEntry(program);
  // The error dialog was up: it waited out its minute of (simulated) time.
  EXPECT_GE(tui::ClockMs(program.Screen) - startMs, 60000);
  EXPECT_EQ(program.Access.Status, 0);  // the reopen's last call succeeded
  EXPECT_EQ(TrimRight(FieldText(program.CurrentEntry.ReferenceNo)), "A100");
  const std::string left = Dump("shiplog.dat");
  for (const char* ref : {"A100", "A200", "A300"}) EXPECT_NE(left.find(ref), std::string::npos) << ref;
}

TEST_F(BrowseSession, AfterAReopenStepsFollowTheCurrentIndex) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, true);
  // Index 2, then delete CAROL (A300): the browse shows A100 (BOB), the lowest reference number,
  // and F5 goes on along the names from there, to ALICE (A200).
  const std::string deleteByName = std::string(kChangeIndex) + "<Down><Enter><F6><F6>" + kDeleteEntry + "y";
  s.Run(deleteByName);
  EXPECT_EQ(Reference(), "A100");
  EXPECT_EQ(IndexShown(), "Receiver Name   ");
  EXPECT_EQ(Dump("shiplog.dat").find("A300"), std::string::npos);
  Session u;  // the same keys on a fresh log, and a step after them
  Load(u, "shiplog.dat", kLog);
  u.Run(deleteByName + "<F5>");
  EXPECT_EQ(TrimRight(u.Terminal().RowBytes(2).substr(15, 11)), "A200") << u.Screen();

  // Index 3 (company), into the history and out again: back on A100 (ZETA CORP), the last
  // company, and F5 goes to MIDDLE (A300).
  Session t;
  Load(t, "shiplog.dat", kLog);
  Load(t, "UPSHist.Dat", kHistory);
  WriteShipperSetup(t, true);
  // The menu bar stays on History after the first toggle.
  const std::string byCompanyThroughHistory = std::string(kChangeIndex) + "<Down><Down><Enter>" +
                                              kHistoryToggle + "<Down><Enter>";
  t.Run(byCompanyThroughHistory + "<F5>");
  EXPECT_EQ(TrimRight(t.Terminal().RowBytes(2).substr(15, 11)), "A300") << t.Screen();
  EXPECT_EQ(t.Program().HistoryMode, 0);
}

TEST_F(BrowseSession, LeavingTheHistoryOnItsOwnIndexesGoesBackToTheReferenceNumber) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, true);
  // In the history, index 4 (pickup record); the toggle back to the log book, which has no such
  // index: index 1, and F6 and F1 work on it.
  const std::string toPickupIndex = std::string(kHistoryToggle) + "<Left><Left><Left>" +
                                    kChangeIndex + "<Down><Down><Down><Enter>";
  s.Run(toPickupIndex + "<Right><Right><Right><Down><Enter>");
  EXPECT_EQ(s.Program().HistoryMode, 0);
  EXPECT_EQ(s.Program().CurrentIndex, 1);
  EXPECT_EQ(IndexShown(), "Reference No    ");
  s.Run(toPickupIndex + "<Right><Right><Right><Down><Enter><F6>");
  EXPECT_EQ(Reference(), "A200");
  s.Run(toPickupIndex + "<Right><Right><Right><Down><Enter><F1>A300<Enter>");
  EXPECT_EQ(Reference(), "A300");
}

TEST_F(BrowseSession, HistoryToggleShowsTheHistoryAndLeavesIt) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, true);
  s.Run(kHistoryToggle);
  EXPECT_EQ(Reference(), "H1");
  EXPECT_EQ(HistoryShown(), "ON ");
  EXPECT_EQ(s.Program().HistoryMode, 1);
  // Row 19: the pickup record number in groups of 3, 3 and 2 digits, and the ship date.
  EXPECT_EQ(s.Row(19), PadRight("Pickup Record: 123 456 78 Ship Date:03-15-1993", 80));
  s.Run(std::string(kHistoryToggle) + "<F6><F6>");
  EXPECT_EQ(Reference(), "H3");
  EXPECT_EQ(s.Row(19), PadRight("Pickup Record: 123 456 79 Ship Date:03-16-1993", 80));
  // The toggle again: back to the log book at its first entry; row 19 is empty again.
  s.Run(std::string(kHistoryToggle) + "<F6><Down><Enter>");
  EXPECT_EQ(Reference(), "A100");
  EXPECT_EQ(HistoryShown(), "OFF");
  EXPECT_EQ(s.Program().HistoryMode, 0);
  EXPECT_EQ(s.Row(19), PadRight("Pickup Record:            Ship Date:", 80));
}

TEST_F(BrowseSession, HistoryOffersFiveIndexesAndSearchesByPickupRecordAndDate) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, true);
  // The menu bar stays on History after the toggle; Change Index is back on Functions.
  const std::string toIndex = std::string(kHistoryToggle) + "<Left><Left><Left>" + kChangeIndex;
  s.Run(toIndex);
  EXPECT_NE(s.Screen().find("Pickup Date"), std::string::npos) << s.Screen();
  // Index 5, pickup date 03-15-1993: the first entry of that day in insertion order (H2).
  const std::string byDate = toIndex + "<Down><Down><Down><Down><Enter>";
  s.Run(byDate + "<F1>");
  EXPECT_NE(s.Screen().find("Use the format of MM-DD-YYYY"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("to search for date of shipment."), std::string::npos);
  EXPECT_NE(s.Screen().find("  -  -    "), std::string::npos);
  s.Run(byDate + "<F1>03-15-1993<Enter>");
  EXPECT_EQ(Reference(), "H2");
  EXPECT_EQ(IndexShown(), "Pickup Date     ");
  EXPECT_EQ(Tones(), 0);
  // A day without entries finds the first entry of a later day.
  s.Run(byDate + "<F1>03-16-1993<Enter>");
  EXPECT_EQ(Reference(), "H3");
  s.Run(byDate + "<F1>03-10-1993<Enter>");
  EXPECT_EQ(Reference(), "H2");
  EXPECT_EQ(Tones(), 0);
  // An impossible date searches for day 0: the tone, and the entry stays.
  s.Run(byDate + "<F6><F1>02-30-1993<Enter>");
  EXPECT_EQ(Reference(), "H1");
  EXPECT_EQ(Tones(), 1);
  // Index 4, pickup record 12345679, in an input of 8 characters.
  const std::string byRecord = toIndex + "<Down><Down><Down><Enter>";
  s.Run(byRecord + "<F1>12345679<Enter>");
  EXPECT_EQ(Reference(), "H3");
  EXPECT_EQ(IndexShown(), "Pickup Record   ");
}

// In the history, on the pickup record index: the manifest's code (the number's digits) finds
// the first entry of that pickup record, a label's code its package.
TEST_F(BrowseSession, HistoryPickupRecordIndexTakesTheManifestsAndALabelsCode) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, true);
  const std::string byRecord = std::string(kHistoryToggle) + "<Left><Left><Left>" + kChangeIndex +
                               "<Down><Down><Down><Enter>";
  const struct {
    const char* Bytes;
    const char* Shown;
  } cases[] = {
      {"12345679\r\n", "H3"},
      {"12345678\r\n", "H2"},  // the first of that number in insertion order
      {"H1\r\n", "H1"},        // no pickup record, but a reference number
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s.Terminal().PushScript(byRecord));
    s.Terminal().PushBytes(std::string(kF1Bytes) + c.Bytes);
    s.Run("");
    EXPECT_EQ(Reference(), c.Shown) << c.Bytes;
    EXPECT_EQ(IndexShown(), "Pickup Record   ");
  }
  EXPECT_EQ(Tones(), 0);
}

TEST_F(BrowseSession, RecordHistoryOffShowsTheNoticeEvenWithAHistoryFile) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, false);
  s.Run(kHistoryToggle);
  const std::string screen = s.Screen();
  EXPECT_NE(screen.find("- WARNING -"), std::string::npos) << screen;
  EXPECT_NE(screen.find("You have turned off this option."), std::string::npos);
  EXPECT_NE(screen.find("Please check"), std::string::npos);
  EXPECT_NE(screen.find("ADDITIONAL SHIPPING CHARGES AND DEFAULT INFORMTION"), std::string::npos);
  EXPECT_NE(screen.find("to change this option's status."), std::string::npos);
  s.Run(std::string(kHistoryToggle) + "<Enter>");
  EXPECT_EQ(Reference(), "A100");
  EXPECT_EQ(HistoryShown(), "OFF");
}

TEST_F(BrowseSession, LeavingTheHistoryNeedsNoOption) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", kHistory);
  WriteShipperSetup(s, true);
  s.Run(std::string(kHistoryToggle) + "<F6>");
  ASSERT_EQ(s.Program().HistoryMode, 1);
  // The option switched off while the history is shown: the toggle still goes back.
  s.Program().Charts.ShipperSetup.RecordHistory = 0;
  ToggleHistory(s.Program());
  EXPECT_EQ(s.Program().HistoryMode, 0);
  EXPECT_EQ(TrimRight(FieldText(s.Program().CurrentEntry.ReferenceNo)), "A100");
}

TEST_F(BrowseSession, MissingHistoryFileDoesNothing) {
  Load(s, "shiplog.dat", kLog);
  WriteShipperSetup(s, true);
  s.Run("<F6>");
  const std::string before = s.Screen();
  s.Run(std::string("<F6>") + kHistoryToggle);
  EXPECT_EQ(HistoryShown(), "OFF");
  EXPECT_EQ(Reference(), "A200");
  EXPECT_FALSE(s.Dir().Has("UPSHist.Dat"));
  // The browse rows are as before; only the menu bar and help row follow the last choice.
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(s.Row(row), Line(before, row)) << row;
  EXPECT_EQ(s.Screen().find("WARNING"), std::string::npos);
}

TEST_F(BrowseSession, AHistoryFileOfOtherRecordsIsNotShown) {
  Load(s, "shiplog.dat", kLog);
  WriteShipperSetup(s, true);
  {
    // Customer records (445 bytes) in a file named UPSHist.Dat.
    auto manager = recman::MakeSqliteRecordManager(s.Dir().path());
    data::RecordAccess a(*manager);
    std::string name = "UPSHist.Dat";
    ASSERT_EQ(data::CreateCustomerFile(a, name), 0);
    data::OpenRecordFile(a, name, 0, data::kCustomerRecordLength, data::kCustomerRecordLength);
    data::CustomerRecord c = data::BlankCustomerRecord();
    SetField(c.AccountNo, "ACC1");
    SetField(c.Company, "NOT A PACKAGE");
    std::string key = FieldText(c.AccountNo);
    ASSERT_EQ(data::InsertRecord(a, name, 0, c, key, data::kCustomerRecordLength), 0);
    data::CloseAllRecordFiles(a);
  }
  s.Run(std::string("<F6>") + kHistoryToggle);
  EXPECT_NE(s.Screen().find("History entries are not available."), std::string::npos) << s.Screen();
  s.Run(std::string("<F6>") + kHistoryToggle + "<Enter>");
  EXPECT_EQ(s.Program().HistoryMode, 0);
  EXPECT_EQ(Reference(), "A100");
  EXPECT_EQ(s.Screen().find("NOT A PACKAGE"), std::string::npos);
}

TEST_F(BrowseSession, DeleteTakesOnlyTheStoredEntryShown) {
  Load(s, "shiplog.dat", kLog);
  s.Run("");
  Shiplog& program = s.Program();
  // The log file is positioned on A100, while the browse shows an entry that is not stored
  // (as a failed save once left it): the delete must not take A100 instead.
  data::ShipmentRecord ghost = data::BlankShipmentRecord();
  SetField(ghost.ReferenceNo, "Z900");
  program.CurrentEntry = ghost;
  ASSERT_TRUE(s.Terminal().PushScript("y<Wait 100>x"));
  DeleteEntry(program);
  EXPECT_NE(s.Screen().find("Entry Z900 is not in the log book."), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("Nothing has been deleted."), std::string::npos);
  const std::string left = Dump("shiplog.dat");
  for (const char* ref : {"A100", "A200", "A300"}) EXPECT_NE(left.find(ref), std::string::npos) << ref;
  // Reopened on the first stored entry.
  EXPECT_EQ(TrimRight(FieldText(program.CurrentEntry.ReferenceNo)), "A100");
}

TEST_F(BrowseSession, EmptyHistoryWarnsAndKeepsTheLogBook) {
  Load(s, "shiplog.dat", kLog);
  Load(s, "UPSHist.Dat", "ReferenceNo\r\n");
  WriteShipperSetup(s, true);
  s.Run(std::string("<F6>") + kHistoryToggle);
  EXPECT_NE(s.Screen().find("History entries are not available."), std::string::npos) << s.Screen();
  s.Run(std::string("<F6>") + kHistoryToggle + "<Enter>");
  EXPECT_EQ(HistoryShown(), "OFF");
  EXPECT_EQ(s.Program().HistoryMode, 0);
  EXPECT_EQ(s.Program().LogFileName.substr(0, 11), "SHIPLOG.DAT");
  // Reopened: the log book from its first entry.
  EXPECT_EQ(Reference(), "A100");
}

}  // namespace
}  // namespace shiplog::app
