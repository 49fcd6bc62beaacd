// shiplog-files backup and restore with a PostgreSQL site: a restore straight into a database
// (named as migrate names one, or by DIR's RECMAN.CFG) from a backup of either engine, the
// database's site moved aside by --replace, a station on the database refusing the restore.
#include "tools/files/backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


#include <filesystem>
#include <fstream>

#include "core/text.h"
#include "data/chart_files.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_test_support.h"
#include "platform/system/temp_dir.h"
#include "reports/day_close_test_support.h"
#include "tools/files/backup_test_support.h"
#include "tools/files/files_test_support.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;
using reports::testing::Entry;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A station directory whose RECMAN.CFG names `conninfo`.
void PointAt(const std::string& station, const std::string& conninfo) {
  fs::create_directories(station);
  std::ofstream(station + "/RECMAN.CFG", std::ios::trunc) << "engine = postgres\nconninfo = " << conninfo << "\n";
}

// A small SQLite site (a log book of three, a history of one, the shipper settings, a port map
// and a backup setting) and its backup; two fresh schemas for the database sites.
class RestoreIntoDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(first.conninfo().empty()) << first.why();
    ASSERT_FALSE(second.conninfo().empty()) << second.why();
    site_ = tmp_.path() + "/site";
    fs::create_directories(site_);
    reports::testing::WriteShipperSettings(site_, 900, true, true);
    reports::testing::SeedLog(site_, {Entry("11"), Entry("12"), Entry("13")});
    reports::testing::SeedHistory(site_, {reports::testing::Stamped(Entry("9"), 899, 100)});
    std::ofstream(site_ + "/PORTS.MAP") << "LPT1 = spool\n";
    std::ofstream(site_ + "/BACKUP.CFG") << "keep = 3\n";
    backup_ = tmp_.path() + "/night";
    RunResult b = RunFilesTool({"backup", site_, backup_});
    ASSERT_EQ(b.code, kExitOk) << b.err << b.out;
  }
  // The dump of `name` at `dir` by key 0, which must succeed.
  std::string Dump(const std::string& dir, const std::string& name) {
    RunResult d = RunFilesTool({"dump", dir + "/" + name});
    EXPECT_EQ(d.code, kExitOk) << dir << "/" << name << ": " << d.err;
    return d.out;
  }

  recman::testing::TestSchema first, second;
  sys::TempDir tmp_;
  std::string site_, backup_;
};

TEST_F(RestoreIntoDatabaseTest, ABackupOfEitherEngineRestoresIntoADatabaseAndBack) {
  // A directory's backup into the database named as migrate names one.
  RunResult r = RunFilesTool({"restore", backup_, "postgres:" + first.conninfo()});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_NE(r.out.find("; check ok"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("PORTS.MAP: not restored"), std::string::npos) << r.out;
  const std::string station = tmp_.path() + "/station";
  PointAt(station, first.conninfo());
  for (const char* name : {data::kLogFileName, data::kHistoryFileName}) {
    EXPECT_EQ(Dump(station, name), Dump(site_, name)) << name;
    EXPECT_EQ(RunFilesTool({"check", station + "/" + name}).out, "ok\n") << name;
  }
  std::string error;
  std::unique_ptr<sys::FileSystem> db = recman::MakePostgresFileSystem(first.conninfo(), station, error);
  ASSERT_TRUE(db) << error;
  std::unique_ptr<sys::File> shipper;
  ASSERT_EQ(db->Open(data::kShipperSetupFileName, false, shipper), sys::kErrNone);
  uint64_t size = 0;
  ASSERT_EQ(shipper->Size(size), sys::kErrNone);
  EXPECT_EQ(size, ReadText(site_ + "/" + data::kShipperSetupFileName).size());
  EXPECT_FALSE(db->Exists(kBackupManifestName));  // the backup's own, no file of the site
  EXPECT_FALSE(db->Exists("PORTS.MAP"));

  // That database site's backup into a station whose RECMAN.CFG names another database: the
  // site into the database, the station's files beside its own setting, which stays.
  std::ofstream(station + "/PORTS.MAP") << "LPT1 = spool\n";
  const std::string again = tmp_.path() + "/again";
  RunResult b = RunFilesTool({"backup", station, again});
  ASSERT_EQ(b.code, kExitOk) << b.err << b.out;
  const std::string other = tmp_.path() + "/other";
  PointAt(other, second.conninfo());
  const std::string setting = ReadText(other + "/RECMAN.CFG");
  r = RunFilesTool({"restore", again, other});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_EQ(ReadText(other + "/RECMAN.CFG"), setting);
  EXPECT_EQ(ReadText(other + "/PORTS.MAP"), "LPT1 = spool\n");
  EXPECT_FALSE(fs::exists(other + "/" + data::kLogFileName));
  EXPECT_FALSE(fs::exists(other + "/" + data::kShipperSetupFileName));
  EXPECT_EQ(Dump(other, data::kLogFileName), Dump(site_, data::kLogFileName));
  EXPECT_EQ(RunFilesTool({"check", other + "/" + data::kHistoryFileName}).out, "ok\n");

  // And into a directory: the files there, and no setting that would send its stations to the
  // database the backup came from.
  const std::string home = tmp_.path() + "/home";
  r = RunFilesTool({"restore", again, home});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_FALSE(fs::exists(home + "/RECMAN.CFG"));
  EXPECT_NE(r.out.find("RECMAN.CFG: not restored"), std::string::npos) << r.out;
  EXPECT_EQ(Dump(home, data::kLogFileName), Dump(site_, data::kLogFileName));
  EXPECT_EQ(ReadText(home + "/" + data::kShipperSetupFileName), ReadText(site_ + "/" + data::kShipperSetupFileName));
}

// A database that holds a site gets nothing without --replace; with it, the old site's tables
// go into a schema of their own, whole (a station pointed at it sees the old site), and the
// restore says which.
TEST_F(RestoreIntoDatabaseTest, ADatabaseWithASiteNeedsReplaceWhichMovesItsTablesIntoASchema) {
  const std::string station = tmp_.path() + "/station";
  PointAt(station, first.conninfo());
  ASSERT_EQ(RunFilesTool({"load", station + "/shiplog.dat"}, "ReferenceNo\r\n77\r\n").code, kExitOk);
  const std::string old = Dump(station, data::kLogFileName);

  RunResult refused = RunFilesTool({"restore", backup_, station});
  EXPECT_EQ(refused.code, kExitFile);
  EXPECT_NE(refused.err.find("already holds shiplog.dat (--replace moves the site's files aside); nothing restored"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Dump(station, data::kLogFileName), old);
  EXPECT_FALSE(fs::exists(station + "/PORTS.MAP"));

  // The station's own port map is in the way too: it goes into a folder beside it.
  std::ofstream(station + "/PORTS.MAP") << "LPT1 = mine\n";
  RunResult r = RunFilesTool({"restore", backup_, station, "--replace"});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_EQ(Dump(station, data::kLogFileName), Dump(site_, data::kLogFileName));
  EXPECT_EQ(ReadText(station + "/PORTS.MAP"), "LPT1 = spool\n");
  const std::string prefix = first.name() + "_replaced_";
  const size_t said = r.out.find("moved to the schema " + prefix);
  ASSERT_NE(said, std::string::npos) << r.out;
  const size_t begin = r.out.find(prefix, said);
  const std::string aside = r.out.substr(begin, r.out.find('\n', begin) - begin);
  const std::string asideConninfo =
      recman::testing::PostgresTestServer::Conninfo() + " options=-csearch_path=" + aside;
  const std::string oldStation = tmp_.path() + "/old";
  PointAt(oldStation, asideConninfo);
  EXPECT_EQ(Dump(oldStation, data::kLogFileName), old);
  EXPECT_EQ(RunFilesTool({"check", oldStation + "/" + data::kLogFileName}).out, "ok\n");
  std::string folder;
  for (const auto& e : fs::directory_iterator(station)) {
    if (e.path().filename().string().rfind("replaced-", 0) == 0) folder = e.path().string();
  }
  ASSERT_FALSE(folder.empty()) << r.out;
  EXPECT_EQ(ReadText(folder + "/PORTS.MAP"), "LPT1 = mine\n");
}

TEST_F(RestoreIntoDatabaseTest, ARestoreIsRefusedWhileAStationHoldsTheDatabaseSite) {
  // Another process holds the station mark on the database, as a running station does.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    std::unique_ptr<sys::FileSystem> files = recman::MakePostgresFileSystem(first.conninfo(), ".", error);
    std::unique_ptr<sys::File> mark;
    if (!files || data::HoldStationMark(*files, mark) != 0) _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  RunResult r = RunFilesTool({"restore", backup_, "postgres:" + first.conninfo()});
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(r.code, kExitFile);
  EXPECT_NE(r.err.find("is open at a station; nothing restored"), std::string::npos) << r.err;
  const std::string station = tmp_.path() + "/station";
  PointAt(station, first.conninfo());
  EXPECT_EQ(RunFilesTool({"stat", station + "/shiplog.dat"}).code, kExitFile);  // nothing there
  RunResult later = RunFilesTool({"restore", backup_, "postgres:" + first.conninfo()});
  EXPECT_EQ(later.code, kExitOk) << later.err;  // once the station is gone
}

TEST_F(RestoreIntoDatabaseTest, ABadDatabaseTargetIsRefusedBeforeAnythingIsWritten) {
  // A directory whose setting cannot be read: where its site goes is not known.
  const std::string unsure = tmp_.path() + "/unsure";
  fs::create_directories(unsure);
  std::ofstream(unsure + "/RECMAN.CFG") << "engine = oracle\n";
  struct Case {
    std::string target;
    int code;
    std::string message;
  } cases[] = {
      {"postgres:", kExitUsage, "postgres: needs a connection string"},
      {"postgres:host=x password=secret", kExitUsage, "password"},
      {"postgres:host=/nonexistent-shiplog port=1 connect_timeout=2", kExitFile, "postgres:host=/nonexistent"},
      {unsure, kExitFile, "RECMAN.CFG line 1: engine is sqlite or postgres, not \"oracle\"; nothing restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RunResult r = RunFilesTool({"restore", backup_, c.target});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(unsure + "/" + data::kLogFileName));
}

// Backups of a database site taken while another process enters packages, closes days and
// imports the zone chart on it: every one restores to a site whose record files pass the check
// and whose days are whole (no entry both in the log book and the history, one bill and one
// pickup number for each day closed, each day all the entries it was given).
TEST_F(RestoreIntoDatabaseTest, BackupsWhileAStationEntersFinalizesAndImportsRestoreToWholeDays) {
  const std::string station = tmp_.path() + "/station";
  RunResult moved = RunFilesTool({"migrate", site_, "postgres:" + first.conninfo()});
  ASSERT_EQ(moved.code, kExitOk) << moved.err << moved.out;
  PointAt(station, first.conninfo());
  auto desk = [&] {
    std::string error;
    std::unique_ptr<sys::FileSystem> files = recman::MakePostgresFileSystem(first.conninfo(), station, error);
    EXPECT_TRUE(files) << error;
    return std::make_pair(std::move(files), recman::MakePostgresRecordManager(first.conninfo()));
  };
  testing::ExpectBackupsWhileAStationWorksToRestoreToWholeDays(
      station, tmp_.path(),
      [&] {
        auto [files, manager] = desk();
        testing::StationDesk opened{std::move(files), nullptr};
        if (opened.Files) {
          opened.Desk = std::make_unique<reports::testing::Desk>(station, opened.Files.get(), std::move(manager));
        }
        return opened;
      },
      [&](const std::string& out) { return RunFilesTool({"backup", station, out}); });
}

}  // namespace
}  // namespace shiplog::files
