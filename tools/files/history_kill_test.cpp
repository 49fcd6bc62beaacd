// Deleting old history killed part way: a child process runs the walk and kills itself with
// SIGKILL just before one of its deletes or commits. The history it leaves is a sound record
// file from which only whole, older days are gone; a second run finishes the job. Here, beside
// the file utility, whose check judges the file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "history/history_maintenance.h"
#include "history/history_test_support.h"
#include "tools/files/files_tool.h"

namespace shiplog::history {
namespace {

using testing::HistoryEntry;
using testing::ReadAll;
using testing::Refs;

constexpr int kDays = 6;
constexpr int kPerDay = 3;
constexpr int kBatch = 4;  // commits after days 2, 4 and at the end (entries 6, 12, 15)
constexpr const char* kCutOff = "01-06-2026";

std::string RefOf(int day, int n) { return std::to_string(1000 + day * 10 + n); }

// Days 01-01-2026 to 01-06-2026, three entries each, stored with the later days first.
std::vector<data::ShipmentRecord> SixDays() {
  std::vector<data::ShipmentRecord> v;
  for (int day = kDays; day >= 1; --day) {
    for (int n = 1; n <= kPerDay; ++n) {
      v.push_back(HistoryEntry(RefOf(day, n), 30000000 + day, "01-0" + std::to_string(day) + "-2026"));
    }
  }
  return v;
}

// The references of the days from `firstDay` on, in date order.
std::vector<std::string> DaysFrom(int firstDay) {
  std::vector<std::string> refs;
  for (int day = firstDay; day <= kDays; ++day) {
    for (int n = 1; n <= kPerDay; ++n) refs.push_back(RefOf(day, n));
  }
  return refs;
}

// One walk on `dir`; when `killOp` is given, the process dies just before the `killAt`-th call
// of that operation.
void Walk(const std::string& dir, int16_t killOp, int killAt) {
  auto files = sys::MakePosixFileSystem(dir);
  auto engine = recman::MakeSqliteRecordManager(dir);
  testing::WatchedManager manager(*engine);
  int calls = 0;
  manager.Watch = [&](int16_t op) {
    if (op == killOp && ++calls == killAt) raise(SIGKILL);
  };
  term::HeadlessTerminal term;
  term.SetIdleLimitMs(1000);
  tui::Screen screen(term);
  tui::ScreenConfig main{};
  tui::InitScreenConfig(screen, main);
  tui::Dialogs dialogs(screen, main);
  data::RecordAccess access(manager);
  data::ChartFiles charts(*files);
  printer::TestPrinterPorts ports;
  reports::RuntimeErrorHandler errors{dialogs, [] {}};
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord current = data::BlankShipmentRecord();
  int16_t index = 1, historyMode = 0;
  reports::ReportContext ctx{screen, dialogs, main,        access,  charts, *files,
                             ports,  errors,  logFileName, current, index,  historyMode,
                             [] {}};
  DeleteHistoryBefore(ctx, DateToDays(kCutOff), kBatch);
  data::CloseAllRecordFiles(access);
}

bool KilledAt(const std::string& dir, int16_t op, int at) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    Walk(dir, op, at);
    _exit(2);  // the call never came
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string Check(const std::string& path) {
  std::istringstream in;
  std::ostringstream out, err;
  files::RunShiplogFiles({"check", path}, in, out, err);
  return out.str() + err.str();
}

TEST(DeleteHistoryKill, OnlyWholeOlderDaysAreGoneAndASecondRunFinishes) {
  struct Case {
    const char* name;
    int16_t op;
    int at;
    int firstDayLeft;  // the oldest day still in the history after the kill
  };
  const Case cases[] = {
      {"first delete", recman::kOpDelete, 1, 1},
      {"second day, first batch", recman::kOpDelete, 5, 1},
      {"first delete of the second batch", recman::kOpDelete, 7, 3},
      {"last delete of the second batch", recman::kOpDelete, 12, 3},
      {"third batch", recman::kOpDelete, 14, 5},
      {"first commit", recman::kOpEndTransaction, 1, 1},
      {"second commit", recman::kOpEndTransaction, 2, 3},
      {"last commit", recman::kOpEndTransaction, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys::TempDir dir;
    testing::SeedFile(dir.path(), data::kHistoryFileName, data::CreateHistoryFile, SixDays());
    ASSERT_TRUE(KilledAt(dir.path(), c.op, c.at));
    EXPECT_EQ(Check(dir.path() + "/" + data::kHistoryFileName), "ok\n");
    EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName, 4)), DaysFrom(c.firstDayLeft));
    Walk(dir.path(), -1, 0);
    EXPECT_EQ(Check(dir.path() + "/" + data::kHistoryFileName), "ok\n");
    EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName, 4)), DaysFrom(kDays));
  }
}

}  // namespace
}  // namespace shiplog::history
