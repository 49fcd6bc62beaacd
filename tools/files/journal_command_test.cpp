// shiplog-files journal: the lines and the CSV, the filters, and its errors.
#include "tools/files/journal_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/change_journal.h"
#include "platform/recman/record_manager.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {
namespace {

// Runs the command through RunShiplogFiles, so the choice of subcommand is tested along with the
// command itself. The fixture stores entries with data::JournalChange in a temporary directory,
// under a station identity the test sets, and each test then reads that directory back through
// Journal. Ran keeps the exit code and both output texts, so a failed expectation can show the
// error text.
struct Ran {
  int code;
  std::string out;
  std::string err;
};

Ran Journal(std::vector<std::string> args) {
  args.insert(args.begin(), "journal");
  std::istringstream in;
  std::ostringstream out, err;
  const int code = RunShiplogFiles(args, in, out, err);
  return {code, out.str(), err.str()};
}

// A site whose journal holds three entries of two days, from two stations.
class JournalCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    auto manager = recman::MakeSqliteRecordManager(dir_.path());
    data::RecordAccess a(*manager);
    sys::FixedStationIdentity identity;
    data::ChangeJournal journal(a, identity);
    a.Journal = &journal;
    // Changes the identity the journal was built with, so each entry is stamped with the values
    // set last before it.
    auto at = [&](int day, int32_t seconds, const char* host, const char* login) {
      identity.Stamp.Year = 2027;
      identity.Stamp.Month = 1;
      identity.Stamp.Day = day;
      identity.Stamp.SecondsOfDay = seconds;
      identity.Stamp.Host = host;
      identity.Stamp.Terminal = "/dev/pts/1";
      identity.Stamp.Login = login;
    };
    at(2, 9 * 3600, "desk1", "maria");
    ASSERT_EQ(data::JournalChange(a, {data::ChangeKind::PackageStored, "1001", "", "Weight: 5"}), 0);
    // 36061 seconds, to be shown as 10:01:01, so minutes and seconds are both carried. The next
    // two entries share this stamp and must still come out in the order stored.
    at(3, 10 * 3600 + 61, "desk2", "joe");
    // The details end in a blank, which the command trims: the line expected below ends in "->".
    ASSERT_EQ(data::JournalChange(a, {data::ChangeKind::PackageDeleted, "1001", "", "Weight: 5 -> "}), 0);
    ASSERT_EQ(data::JournalChange(a, {data::ChangeKind::CustomerUpdated, "", "ACME", "Zip: 1, \"2\" -> 3"}), 0);
    // Closes the files before a test opens the same directory through the command's own engine.
    data::CloseAllRecordFiles(a);
  }
  sys::TempDir dir_;
};

TEST_F(JournalCommand, ReadableLinesOldestFirst) {
  const Ran r = Journal({dir_.path()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out,
            "01-02-2027 09:00:00  maria@desk1 (/dev/pts/1)  package stored 1001: Weight: 5\n"
            "01-03-2027 10:01:01  joe@desk2 (/dev/pts/1)  package deleted 1001: Weight: 5 ->\n"
            "01-03-2027 10:01:01  joe@desk2 (/dev/pts/1)  customer updated account ACME: Zip: 1, \"2\" -> 3\n");
}

TEST_F(JournalCommand, FiltersPickTheEntries) {
  // The since and until cases name a day that has entries, which proves both limits inclusive, and
  // they use both date forms. No match is still a success, with no lines.
  const struct {
    std::vector<std::string> options;
    size_t lines;
  } cases[] = {
      {{"--ref", "1001"}, 2},
      {{"--ref", "1002"}, 0},
      {{"--account", "ACME"}, 1},
      {{"--since", "01-03-2027"}, 2},
      {{"--until", "2027-01-02"}, 1},
      {{"--since", "2027-01-03", "--ref", "1001"}, 1},
      {{"--since", "01-04-2027"}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {dir_.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Ran r = Journal(args);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    // Without --csv there is no header and each entry is one line, so newlines count entries.
    EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.lines) << c.options[0] << " " << c.options[1];
  }
}

TEST_F(JournalCommand, CsvHasAHeaderAndQuotesWhatNeedsIt) {
  // The details hold a comma and quotes, so the field is wrapped and its quotes doubled; the empty
  // reference leaves two commas side by side.
  const Ran r = Journal({dir_.path(), "--csv", "--account", "ACME"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out,
            "date,time,event,reference,account,host,terminal,login,details\r\n"
            "01-03-2027,10:01:01,customer updated,,ACME,desk2,/dev/pts/1,joe,\"Zip: 1, \"\"2\"\" -> 3\"\r\n");
}

TEST_F(JournalCommand, CsvTextOutsideAsciiIsConvertedOnce) {
  {
    // The block ends this writer before the command reads. The identity keeps its default stamp,
    // so only the end of the row is checked.
    auto manager = recman::MakeSqliteRecordManager(dir_.path());
    data::RecordAccess a(*manager);
    sys::FixedStationIdentity identity;
    data::ChangeJournal journal(a, identity);
    a.Journal = &journal;
    // "CAFÉ" as the program stores it: code page 437, where É is 0x90.
    ASSERT_EQ(data::JournalChange(a, {data::ChangeKind::CustomerStored, "", "CAFE", "Company: CAF\x90"}), 0);
    data::CloseAllRecordFiles(a);
  }
  const Ran r = Journal({dir_.path(), "--csv", "--account", "CAFE"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // É is C3 89 in UTF-8; converting those two bytes once more would change them and the search
  // would fail.
  EXPECT_NE(r.out.find(",Company: CAF\xc3\x89\r\n"), std::string::npos) << r.out;
}

TEST_F(JournalCommand, BadArgumentsAndAMissingJournalAreClearErrors) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{}, kExitUsage, "DIR is missing"},
      {{"DIR", "--since", "13-45-2027"}, kExitUsage, "--since \"13-45-2027\" is not a date"},
      {{"DIR", "--ref"}, kExitUsage, "--ref needs a reference number"},
      {{"DIR", "--bogus"}, kExitUsage, "unknown option \"--bogus\""},
      {{"/no/such/dir"}, kExitFile, "/no/such/dir: no such directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // "DIR" in the table stands for the fixture's directory, whose path is known only at run time.
    for (std::string& a : args) if (a == "DIR") a = dir_.path();
    const Ran r = Journal(args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The directory exists but has no journal, so the command passes its directory check and the
  // error must name the file.
  sys::TempDir empty;
  const Ran r = Journal({empty.path()});
  EXPECT_EQ(r.code, kExitFile);
  EXPECT_NE(r.err.find("UPSChng.Dat"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace shiplog::files
