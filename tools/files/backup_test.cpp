#include "tools/files/backup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "data/chart_files.h"
#include "data/file_specs.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "reports/day_close_test_support.h"
#include "tools/files/backup_test_support.h"
#include "tools/files/files_test_support.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;
using reports::testing::Entry;
using reports::testing::ReadAll;
using reports::testing::Refs;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// A small site: a log book of three entries, a history of one, the shipper settings, a port map
// and a file of the operator's own that is no site file.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = tmp_.path() + "/site";
    fs::create_directories(site_);
    reports::testing::WriteShipperSettings(site_, 900, true, true);
    reports::testing::SeedLog(site_, {Entry("11"), Entry("12"), Entry("13")});
    reports::testing::SeedHistory(site_, {reports::testing::Stamped(Entry("9"), 899, 100)});
    std::ofstream(site_ + "/PORTS.MAP") << "LPT1 = /dev/null\n";
    std::ofstream(site_ + "/BACKUP.CFG") << "keep = 3\n";
    ::chmod((site_ + "/" + data::kLogFileName).c_str(), 0640);
    ::chmod((site_ + "/" + data::kShipperSetupFileName).c_str(), 0640);
  }

  RunResult Backup(const std::string& out) { return RunFilesTool({"backup", site_, out}); }

  sys::TempDir tmp_;
  std::string site_;
};

TEST_F(BackupTest, ABackupRestoresToTheSameSiteWithItsPermissions) {
  const std::string out = tmp_.path() + "/night";
  RunResult b = Backup(out);
  ASSERT_EQ(b.code, kExitOk) << b.err << b.out;
  EXPECT_NE(b.out.find("; check ok"), std::string::npos) << b.out;
  const std::string manifest = ReadText(out + "/" + kBackupManifestName);
  EXPECT_EQ(manifest.rfind("shiplog backup 1\n", 0), 0u) << manifest;
  for (const std::string& name : {std::string(data::kLogFileName), std::string(data::kHistoryFileName)}) {
    EXPECT_NE(manifest.find("record "), std::string::npos);
    EXPECT_NE(manifest.find(" " + name + "\n"), std::string::npos) << manifest;
  }
  EXPECT_NE(manifest.find("file "), std::string::npos);
  EXPECT_NE(manifest.find(" PORTS.MAP\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(" BACKUP.CFG\n"), std::string::npos) << manifest;
  EXPECT_EQ(manifest.find("STATIONS.LCK"), std::string::npos) << manifest;
  EXPECT_EQ(Mode(out + "/" + data::kLogFileName), 0640u);
  EXPECT_EQ(Mode(out + "/" + data::kShipperSetupFileName), 0640u);

  const std::string restored = tmp_.path() + "/new";
  RunResult r = RunFilesTool({"restore", out, restored});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(restored, data::kLogFileName)),
            (std::vector<std::string>{"11", "12", "13"}));
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(restored, data::kHistoryFileName)), (std::vector<std::string>{"9"}));
  EXPECT_EQ(ReadText(restored + "/" + data::kShipperSetupFileName), ReadText(site_ + "/" + data::kShipperSetupFileName));
  EXPECT_EQ(ReadText(restored + "/PORTS.MAP"), "LPT1 = /dev/null\n");
  EXPECT_EQ(Mode(restored + "/" + data::kLogFileName), 0640u);
  EXPECT_EQ(RunFilesTool({"check", restored + "/" + data::kLogFileName}).code, kExitOk);
}

// A record file on its way into place under another's name (the engine builds a replaced file
// as ".NAME.new-PID" beside it) is no file of the site: the backup neither copies nor misses it.
TEST_F(BackupTest, AFileBeingReplacedIsNoFileOfTheSite) {
  const std::string building = site_ + "/.shiplog.dat.new-4242";
  fs::copy_file(site_ + "/" + data::kLogFileName, building);
  const std::string out = tmp_.path() + "/night";
  RunResult b = Backup(out);
  ASSERT_EQ(b.code, kExitOk) << b.err << b.out;
  EXPECT_EQ(ReadText(out + "/" + kBackupManifestName).find(".new-"), std::string::npos);
  EXPECT_FALSE(fs::exists(out + "/.shiplog.dat.new-4242"));
  // Gone before the backup reads it, as it is once renamed into place: nothing is missing.
  fs::remove(building);
  const std::string again = tmp_.path() + "/again";
  b = Backup(again);
  EXPECT_EQ(b.code, kExitOk) << b.err << b.out;
}

TEST_F(BackupTest, BadArgumentsAndAnOutFolderInUseAreRefused) {
  std::ofstream(tmp_.path() + "/taken") << "x";
  fs::create_directories(tmp_.path() + "/full");
  std::ofstream(tmp_.path() + "/full/notes.txt") << "x";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {{"backup", site_}, kExitUsage, "backup: DIR and OUT are needed"},
      {{"backup", site_, tmp_.path() + "/taken"}, kExitUsage, "is not a new or empty folder"},
      {{"backup", site_, tmp_.path() + "/full"}, kExitUsage, "is not a new or empty folder"},
      {{"backup", site_, site_}, kExitUsage, "is not a new or empty folder"},
      {{"backup", tmp_.path() + "/none", tmp_.path() + "/o"}, kExitFile, "no such directory"},
      {{"backup", site_, tmp_.path() + "/o", "--fast"}, kExitUsage, "unknown option \"--fast\""},
      {{"restore", tmp_.path() + "/none", tmp_.path() + "/o"}, kExitFile, "no such directory"},
      {{"restore", site_, tmp_.path() + "/o"}, kExitProblems, "no BACKUP.MAN (not a backup folder)"},
      {{"restore", site_}, kExitUsage, "restore: BACKUP and DIR are needed"},
  };
  for (const Case& c : cases) {
    RunResult r = RunFilesTool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(tmp_.path() + "/o"));
}

// A backup that does not match its manifest (a file changed, cut short or gone, a record file
// damaged inside, a manifest line that names a path) restores nothing.
TEST_F(BackupTest, ABackupThatDoesNotMatchItsManifestRestoresNothing) {
  const std::string out = tmp_.path() + "/night";
  ASSERT_EQ(Backup(out).code, kExitOk);
  const std::string manifest = ReadText(out + "/" + kBackupManifestName);
  const std::string log = out + "/" + data::kLogFileName;
  const std::string logBytes = ReadText(log);
  struct Case {
    std::string what;
    std::function<void()> spoil;
    std::string message;
  } cases[] = {
      {"a byte changed", [&] {
         std::string b = logBytes;
         b[b.size() - 10] ^= 0x55;
         std::ofstream(log, std::ios::binary | std::ios::trunc) << b;
       }, "not the manifest's"},
      {"cut short", [&] { std::ofstream(log, std::ios::binary | std::ios::trunc) << logBytes.substr(0, 4096); },
       "not the manifest's"},
      {"gone", [&] { fs::remove(log); }, "missing or unreadable"},
      {"a path", [&] {
         std::ofstream(out + "/" + kBackupManifestName, std::ios::trunc) << manifest << "file 00000000 0 ../evil\n";
       }, "line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    const std::string target = tmp_.path() + "/t-" + std::to_string(&c - cases);
    RunResult r = RunFilesTool({"restore", out, target});
    EXPECT_EQ(r.code, kExitProblems) << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("nothing restored"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target + "/" + data::kLogFileName));
    std::ofstream(log, std::ios::binary | std::ios::trunc) << logBytes;
    std::ofstream(out + "/" + kBackupManifestName, std::ios::trunc) << manifest;
  }
}

TEST_F(BackupTest, ARestoreIntoASiteNeedsReplaceAndMovesItsFilesAside) {
  const std::string out = tmp_.path() + "/night";
  ASSERT_EQ(Backup(out).code, kExitOk);
  const std::string target = tmp_.path() + "/other";
  fs::create_directories(target);
  reports::testing::SeedLog(target, {Entry("77")});
  std::ofstream(target + "/notes.txt") << "mine";

  RunResult refused = RunFilesTool({"restore", out, target});
  EXPECT_EQ(refused.code, kExitFile);
  EXPECT_NE(refused.err.find("already holds"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(target, data::kLogFileName)), (std::vector<std::string>{"77"}));

  RunResult r = RunFilesTool({"restore", out, target, "--replace"});
  ASSERT_EQ(r.code, kExitOk) << r.err << r.out;
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(target, data::kLogFileName)),
            (std::vector<std::string>{"11", "12", "13"}));
  EXPECT_EQ(ReadText(target + "/notes.txt"), "mine");  // not a site file: left where it is
  std::string aside;
  for (const auto& e : fs::directory_iterator(target)) {
    if (e.path().filename().string().rfind("replaced-", 0) == 0) aside = e.path().string();
  }
  ASSERT_FALSE(aside.empty()) << r.out;
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(aside, data::kLogFileName)), (std::vector<std::string>{"77"}));
}

TEST_F(BackupTest, ARestoreIsRefusedWhileAStationHasTheSiteOpen) {
  const std::string out = tmp_.path() + "/night";
  ASSERT_EQ(Backup(out).code, kExitOk);
  const std::string target = tmp_.path() + "/empty";
  fs::create_directories(target);
  // Another process holds the station mark, as a running station does.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(target);
    std::unique_ptr<sys::File> mark;
    if (data::HoldStationMark(*files, mark) != 0) _exit(1);
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  RunResult r = RunFilesTool({"restore", out, target});
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(r.code, kExitFile);
  EXPECT_NE(r.err.find("is open at a station; nothing restored"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(target + "/" + data::kLogFileName));
  EXPECT_EQ(RunFilesTool({"restore", out, target}).code, kExitOk);  // once the station is gone
}

// Backups taken while another process enters packages, closes days and imports the zone chart:
// every one restores to a site whose record files pass the check and whose days are whole (no
// entry both in the log book and the history, one bill and one pickup number for each day
// closed, each day all the entries it was given).
TEST_F(BackupTest, BackupsWhileAStationEntersFinalizesAndImportsRestoreToWholeDays) {
  testing::ExpectBackupsWhileAStationWorksToRestoreToWholeDays(
      site_, tmp_.path(),
      [&] { return testing::StationDesk{nullptr, std::make_unique<reports::testing::Desk>(site_)}; },
      [&](const std::string& out) { return Backup(out); });
}

}  // namespace
}  // namespace shiplog::files
