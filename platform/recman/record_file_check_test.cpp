// The file utility's copy of a record file while the site works: a copy of what one committed
// moment left, and no checkpoint of the file's log by the copy's connection.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/recman/recman_test_support.h"
#include "platform/recman/record_manager.h"

namespace shiplog::recman {
namespace {

namespace fs = std::filesystem;
using testing::Handle;
using testing::TempDir;

uintmax_t LogBytes(const std::string& file) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file + "-wal", ec);
  return ec ? 0 : size;
}

// A log book of three records whose write-ahead log holds frames no connection has
// checkpointed: the station that wrote them ended without closing the file.
void LogBookWithFramesInItsLog(const std::string& dir) {
  {
    auto rm = MakeSqliteRecordManager(dir);
    Handle h(*rm);
    ASSERT_EQ(h.Create("shiplog.dat", testing::ShiplogSpec()), kOk);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto rm = MakeSqliteRecordManager(dir);
    Handle h(*rm);
    if (h.Open("shiplog.dat") != kOk) _exit(1);
    for (const char* ref : {"A1", "A2", "A3"}) {
      std::string record(246, ' ');
      record.replace(0, 2, ref);
      if (h.Insert(record) != kOk) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(LogBytes(dir + "/shiplog.dat"), 0u);
}

// The last connection to close a file checkpoints its log holding the file alone, and a station
// that opens the file at that moment waits for it and fails once its busy wait is over. The
// copy's connection wrote nothing and leaves the log as it found it, while the copy holds what
// the log held.
TEST(BackupRecordFile, TheCopyHoldsTheLogsRecordsAndLeavesTheLogToTheStations) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(LogBookWithFramesInItsLog(dir.path()));
  const std::string site = dir.path() + "/shiplog.dat";
  const uintmax_t before = LogBytes(site);
  fs::create_directories(dir.path() + "/out");
  ASSERT_EQ(BackupRecordFile(dir.path(), "shiplog.dat", dir.path() + "/out/shiplog.dat"), kOk);
  EXPECT_EQ(LogBytes(site), before);  // not checkpointed, not removed
  FileSpec copied;
  ASSERT_EQ(ReadRecordFileSpec(dir.path() + "/out", "shiplog.dat", copied), kOk);
  EXPECT_EQ(copied.RecordCount, 3);
  std::vector<std::string> problems;
  ASSERT_EQ(CheckRecordFile(dir.path() + "/out", "shiplog.dat", problems), kOk);
  EXPECT_TRUE(problems.empty()) << problems.front();
  // A station still opens and reads the site's file.
  auto rm = MakeSqliteRecordManager(dir.path());
  Handle h(*rm);
  ASSERT_EQ(h.Open("shiplog.dat"), kOk);
  FileSpec spec;
  ASSERT_EQ(ReadRecordFileSpec(dir.path(), "shiplog.dat", spec), kOk);
  EXPECT_EQ(spec.RecordCount, 3);
}

}  // namespace
}  // namespace shiplog::recman
