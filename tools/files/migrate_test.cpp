// shiplog-files on a PostgreSQL database: the commands through a directory's setting, and
// migrate from a data directory to a database and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/recman/recman_test_support.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_test_support.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
    ASSERT_FALSE(src.path().empty());
    db = "postgres:" + schema.conninfo();
  }
  // A data directory as a site has it: a log book with duplicates, customers with null keys,
  // a chart file of raw bytes, the station's own files and a checked file's mark.
  void FillSource() {
    std::string log =
        "ReferenceNo,Attention,Company\r\nA1,SMITH,ACME\r\nA2,JONES,ACME\r\nA3,SMITH,BETA\r\nA0,SMITH,ACME\r\n";
    ASSERT_EQ(RunFilesTool({"load", src.path() + "/shiplog.dat"}, log).code, kExitOk);
    std::string customers = "AccountNo,Attention,Company\r\nC1,ZED,ACME\r\nC2,,BETA\r\nC3,ABLE,\r\n";
    RunResult loaded = RunFilesTool({"load", src.path() + "/UPSCust.Dat"}, customers);
    ASSERT_EQ(loaded.code, kExitOk) << loaded.err;
    std::ofstream(src.path() + "/upszone.dat", std::ios::binary) << std::string("Z\0\1\xff zone", 9);
    std::ofstream(src.path() + "/PORTS.MAP") << "LPT1 = file\n";
    // The record manager's mark of a file it checked: a companion of that file, not copied.
    std::ofstream(src.path() + "/shiplog.dat-chk") << "shiplog-checked 1\n";
  }

  recman::testing::TestSchema schema;
  sys::TempDir src, back;
  std::string db;
};

TEST_F(MigrateTest, ASiteMovesToTheDatabaseAndBackWithEveryRecordInItsOrder) {
  FillSource();
  if (HasFatalFailure()) return;
  RunResult to = RunFilesTool({"migrate", src.path(), db});
  ASSERT_EQ(to.code, kExitOk) << to.err << to.out;
  EXPECT_NE(to.out.find("shiplog.dat: 4 records"), std::string::npos) << to.out;
  EXPECT_NE(to.out.find("upszone.dat: 9 bytes"), std::string::npos) << to.out;
  EXPECT_NE(to.out.find("2 record files and 1 other files copied"), std::string::npos) << to.out;
  EXPECT_NE(to.out.find("check ok"), std::string::npos);

  // With the setting, the tool reads the database: the same dump by every key, the same check.
  sys::TempDir station;
  std::ofstream(station.path() + "/RECMAN.CFG") << "engine = postgres\nconninfo = " << schema.conninfo() << "\n";
  for (const char* key : {"0", "1", "2"}) {
    SCOPED_TRACE(key);
    RunResult here = RunFilesTool({"dump", src.path() + "/shiplog.dat", "--key", key});
    RunResult there = RunFilesTool({"dump", station.path() + "/shiplog.dat", "--key", key});
    ASSERT_EQ(there.code, kExitOk) << there.err;
    EXPECT_EQ(there.out, here.out);
  }
  for (const char* key : {"0", "1", "2"}) {
    EXPECT_EQ(RunFilesTool({"dump", station.path() + "/UPSCust.Dat", "--key", key}).out,
              RunFilesTool({"dump", src.path() + "/UPSCust.Dat", "--key", key}).out);
  }
  EXPECT_EQ(RunFilesTool({"check", station.path() + "/UPSCUST.DAT"}).out, "ok\n");
  EXPECT_EQ(RunFilesTool({"stat", station.path() + "/shiplog.dat"}).out, RunFilesTool({"stat", src.path() + "/shiplog.dat"}).out);
  // A load through the setting goes to the database.
  ASSERT_EQ(RunFilesTool({"load", station.path() + "/shiplog.dat"}, "ReferenceNo\r\nA9\r\n").code, kExitOk);
  EXPECT_FALSE(fs::exists(station.path() + "/shiplog.dat"));

  RunResult home = RunFilesTool({"migrate", db, back.path()});
  ASSERT_EQ(home.code, kExitOk) << home.err << home.out;
  EXPECT_NE(home.out.find("shiplog.dat: 5 records"), std::string::npos) << home.out;
  EXPECT_EQ(Read(back.path() + "/upszone.dat"), Read(src.path() + "/upszone.dat"));
  EXPECT_FALSE(fs::exists(back.path() + "/PORTS.MAP"));  // the station's own
  EXPECT_EQ(RunFilesTool({"check", back.path() + "/shiplog.dat"}).out, "ok\n");
  EXPECT_EQ(RunFilesTool({"dump", back.path() + "/UPSCust.Dat", "--key", "1"}).out,
            RunFilesTool({"dump", src.path() + "/UPSCust.Dat", "--key", "1"}).out);
}

// A site on the database backs up into a directory that restores and moves back to a database.
TEST_F(MigrateTest, ADatabaseSiteBacksUpIntoADirectoryThatRestores) {
  FillSource();
  if (HasFatalFailure()) return;
  ASSERT_EQ(RunFilesTool({"migrate", src.path(), db}).code, kExitOk);
  sys::TempDir station;
  std::ofstream(station.path() + "/RECMAN.CFG") << "engine = postgres\nconninfo = " << schema.conninfo() << "\n";
  std::ofstream(station.path() + "/PORTS.MAP") << "LPT1 = file\n";
  const std::string out = back.path() + "/night";
  RunResult b = RunFilesTool({"backup", station.path(), out});
  ASSERT_EQ(b.code, kExitOk) << b.err << b.out;
  EXPECT_NE(b.out.find("; check ok"), std::string::npos) << b.out;
  const std::string manifest = Read(out + "/BACKUP.MAN");
  for (const char* line : {"record ", " shiplog.dat\n", " UPSCust.Dat\n", " upszone.dat\n", " RECMAN.CFG\n",
                           " PORTS.MAP\n"}) {
    EXPECT_NE(manifest.find(line), std::string::npos) << line << manifest;
  }
  EXPECT_EQ(Read(out + "/upszone.dat"), Read(src.path() + "/upszone.dat"));
  EXPECT_EQ(RunFilesTool({"dump", out + "/shiplog.dat", "--key", "1"}).out,
            RunFilesTool({"dump", src.path() + "/shiplog.dat", "--key", "1"}).out);

  const std::string site = back.path() + "/site";
  RunResult r = RunFilesTool({"restore", out, site});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_FALSE(fs::exists(site + "/RECMAN.CFG"));  // it named the database, past the files restored here
  EXPECT_EQ(RunFilesTool({"check", site + "/UPSCust.Dat"}).out, "ok\n");
  EXPECT_EQ(RunFilesTool({"dump", site + "/UPSCust.Dat", "--key", "1"}).out,
            RunFilesTool({"dump", src.path() + "/UPSCust.Dat", "--key", "1"}).out);
}

TEST_F(MigrateTest, ATargetThatHoldsAnyOfTheFilesGetsNothing) {
  FillSource();
  if (HasFatalFailure()) return;
  ASSERT_EQ(RunFilesTool({"migrate", src.path(), db}).code, kExitOk);
  RunResult again = RunFilesTool({"migrate", src.path(), db});
  EXPECT_EQ(again.code, kExitFile);
  EXPECT_NE(again.err.find("already holds"), std::string::npos) << again.err;
  // Into a directory that has one of the chart files already: nothing is written there.
  std::ofstream(back.path() + "/UPSZONE.DAT") << "mine";
  RunResult home = RunFilesTool({"migrate", db, back.path()});
  EXPECT_EQ(home.code, kExitFile);
  EXPECT_FALSE(fs::exists(back.path() + "/shiplog.dat"));
  EXPECT_EQ(Read(back.path() + "/UPSZONE.DAT"), "mine");
}

// A file of a site that the source does not have is refused as well: copied beside it, the
// migrated site would be a mix of two (a stray history beside the log book just copied).
TEST_F(MigrateTest, ATargetWithAnySiteFileTheSourceLacksGetsNothing) {
  FillSource();
  if (HasFatalFailure()) return;
  struct Case {
    const char* file;
    const char* csv;  // a record file loaded from it, or null for a plain file
  } cases[] = {{"UPSHist.Dat", "ReferenceNo\r\nH1\r\n"},
               {"upsbill.dat", "BillTotal\r\n1.00\r\n"},
               {"UPSNO.DAT", nullptr},
               {"upsfinal.dat", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    sys::TempDir target;
    const std::string stray = target.path() + "/" + c.file;
    if (c.csv) {
      ASSERT_EQ(RunFilesTool({"load", stray}, c.csv).code, kExitOk);
    } else {
      std::ofstream(stray, std::ios::binary) << "stray";
    }
    auto contents = [&] { return c.csv ? RunFilesTool({"dump", stray}).out : Read(stray); };
    const std::string before = contents();
    ASSERT_FALSE(before.empty());
    RunResult r = RunFilesTool({"migrate", src.path(), target.path()});
    EXPECT_EQ(r.code, kExitFile) << r.out;
    EXPECT_NE(r.err.find(" already holds "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing copied"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target.path() + "/shiplog.dat"));
    EXPECT_FALSE(fs::exists(target.path() + "/upszone.dat"));
    EXPECT_EQ(contents(), before);
  }
  // The same for a database: a bill file left there by another site.
  sys::TempDir station;
  std::ofstream(station.path() + "/RECMAN.CFG") << "engine = postgres\nconninfo = " << schema.conninfo() << "\n";
  ASSERT_EQ(RunFilesTool({"load", station.path() + "/UPSBill.Dat"}, "BillTotal\r\n1.00\r\n").code, kExitOk);
  RunResult r = RunFilesTool({"migrate", src.path(), db});
  EXPECT_EQ(r.code, kExitFile) << r.out;
  EXPECT_NE(r.err.find("already holds UPSBill.Dat; nothing copied"), std::string::npos) << r.err;
  EXPECT_EQ(RunFilesTool({"stat", station.path() + "/shiplog.dat"}).code, kExitFile);  // not copied
}

TEST_F(MigrateTest, BadArgumentsAreRefusedBeforeAnythingIsTouched) {
  EXPECT_EQ(RunFilesTool({"migrate", src.path()}).code, kExitUsage);
  EXPECT_EQ(RunFilesTool({"migrate", src.path(), "postgres:"}).code, kExitUsage);
  RunResult pw = RunFilesTool({"migrate", src.path(), "postgres:host=x password=secret"});
  EXPECT_EQ(pw.code, kExitUsage);
  EXPECT_NE(pw.err.find("password"), std::string::npos) << pw.err;
  EXPECT_EQ(RunFilesTool({"migrate", src.path(), src.path()}).code, kExitUsage);
  EXPECT_EQ(RunFilesTool({"migrate", src.path() + "/missing", db}).code, kExitFile);
  RunResult down = RunFilesTool({"migrate", src.path(), "postgres:host=/nonexistent-shiplog port=1 connect_timeout=2"});
  EXPECT_EQ(down.code, kExitFile);
  // A station whose server is out of reach says so.
  std::ofstream(src.path() + "/RECMAN.CFG") << "engine = postgres\nconninfo = host=/nonexistent-shiplog port=1\n";
  RunResult dump = RunFilesTool({"dump", src.path() + "/shiplog.dat"});
  EXPECT_EQ(dump.code, kExitFile);
  EXPECT_NE(dump.err.find("cannot be reached"), std::string::npos) << dump.err;
}


// The chart commands follow the setting too: an import on a station of a database site lands in
// the database (where every station reads its charts), not in the station's directory.
TEST_F(MigrateTest, ChartImportsOnADatabaseSiteGoToTheDatabase) {
  sys::TempDir station;
  std::ofstream(station.path() + "/RECMAN.CFG") << "engine = postgres\nconninfo = " << schema.conninfo() << "\n";
  const std::string zones = "Dest ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n004-005,5,35,12,22\r\n";
  RunResult in = RunFilesTool({"import-zones", station.path()}, zones);
  ASSERT_EQ(in.code, kExitOk) << in.err;
  EXPECT_FALSE(fs::exists(station.path() + "/upszone.dat"));
  RunResult out = RunFilesTool({"export-zones", station.path()});
  ASSERT_EQ(out.code, kExitOk) << out.err;
  EXPECT_EQ(out.out, "Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n004-005,5,35,12,22\r\n");
  // A second import replaces the row whole, and the site copied home holds the chart.
  RunResult again = RunFilesTool({"import-zones", station.path()}, "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n010,2,32,12,22\r\n");
  ASSERT_EQ(again.code, kExitOk) << again.err;
  ASSERT_EQ(RunFilesTool({"migrate", db, back.path()}).code, kExitOk);
  RunResult home = RunFilesTool({"export-zones", back.path()});
  EXPECT_EQ(home.out, "Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n010,2,32,12,22\r\n") << home.err;
  // A station whose server is out of reach writes nothing anywhere.
  std::ofstream(station.path() + "/RECMAN.CFG", std::ios::trunc) << "engine = postgres\nconninfo = host=/nonexistent-shiplog port=1\n";
  EXPECT_EQ(RunFilesTool({"import-zones", station.path()}, zones).code, kExitFile);
  EXPECT_FALSE(fs::exists(station.path() + "/upszone.dat"));
}

}  // namespace
}  // namespace shiplog::files
