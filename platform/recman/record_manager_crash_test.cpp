// Durability: a child process inserting records is killed with SIGKILL at a random moment;
// afterwards the file passes its check and every insert that returned 0 is there. With
// transactions, acknowledged means committed: every committed batch is there, and the batch in
// flight is there whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <random>
#include <thread>

#include "platform/recman/record_manager.h"
#include "platform/recman/recman_test_support.h"

namespace shiplog::recman {
namespace {

using testing::CreateShiplog;
using testing::Handle;
using testing::ShiplogSpec;
using testing::TempDir;
using testing::Transaction;

std::string Reference(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%011u", n);
  return buf;
}

std::string Shipment(uint32_t n) {
  std::string r(246, '\0');
  r.replace(0, 11, Reference(n));
  r.replace(11, 30, std::string(30, static_cast<char>('A' + n % 5)));
  r.replace(41, 30, std::string(30, static_cast<char>('K' + n % 3)));
  return r;
}

// The child: insert records from `first` on, reporting each acknowledged one on `fd`.
[[noreturn]] void InsertUntilKilled(const std::string& dir, uint32_t first, int fd) {
  auto rm = MakeSqliteRecordManager(dir);
  Handle f(*rm);
  if (f.Open("shiplog.dat") != kOk) _exit(3);
  for (uint32_t n = first;; ++n) {
    if (f.Insert(Shipment(n)) == kOk) {
      if (write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    }
    if (n % 50 == 0) {  // deletes and updates too, so the kill can land in any write
      std::string key = Reference(n - 1), rec;
      if (f.Get(kOpGetEqual, 0, key, rec, 246) == kOk) f.Update(Shipment(n - 1));
    }
  }
}

// Forks a child that runs `body` with the write end of a pipe, kills it with SIGKILL after a
// random 0.1 to 0.5 s, and appends the numbers the child acknowledged through the pipe.
void RunChildUntilKilled(const std::function<void(int)>& body, std::mt19937& rng,
                         std::vector<uint32_t>& acknowledged) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(2);  // the bodies never return; a child must not run on into the test
  }
  close(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 400));
  kill(child, SIGKILL);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  uint32_t n;
  while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acknowledged.push_back(n);
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(wstatus)) << "child ended by itself with " << WEXITSTATUS(wstatus);
}

TEST(RecmanCrash, EveryAcknowledgedInsertSurvivesAKill) {
  TempDir dir;
  ASSERT_EQ(CreateShiplog(dir.path()), kOk);
  std::mt19937 rng(20240601);
  std::vector<uint32_t> acknowledged;
  for (uint32_t round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    size_t before = acknowledged.size();
    RunChildUntilKilled([&](int fd) { InsertUntilKilled(dir.path(), round * 1000000 + 1, fd); }, rng,
                        acknowledged);
    if (HasFatalFailure()) return;
    ASSERT_GT(acknowledged.size(), before) << "the child acknowledged nothing";

    std::vector<std::string> problems;
    ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
    ASSERT_TRUE(problems.empty()) << problems.front();
    auto rm = MakeSqliteRecordManager(dir.path());
    Handle f(*rm);
    ASSERT_EQ(f.Open("shiplog.dat"), kOk);
    size_t missing = 0;
    for (uint32_t a : acknowledged) {
      std::string key = Reference(a), rec;
      if (f.Get(kOpGetEqual, 0, key, rec, 246) != kOk || rec != Shipment(a)) ++missing;
    }
    EXPECT_EQ(missing, 0u);
    FileSpec spec;
    ASSERT_EQ(f.Stat(spec), kOk);
    // At most the one insert in flight when the kill came is there without its acknowledgement.
    EXPECT_GE(static_cast<size_t>(spec.RecordCount), acknowledged.size());
    EXPECT_LE(static_cast<size_t>(spec.RecordCount), acknowledged.size() + round + 1);
  }
}

constexpr uint32_t kBatch = 25;


std::string UpdatedCompany(uint32_t batchStart) {
  std::string c = "UPDATED " + std::to_string(batchStart);
  c.resize(30, ' ');
  return c;
}

// The child: batches of kBatch inserts from `first` on, each in one transaction that also
// updates the record just before the batch; the batch's numbers are reported once End gave 0.
[[noreturn]] void CommitBatchesUntilKilled(const std::string& dir, uint32_t first, int fd) {
  auto rm = MakeSqliteRecordManager(dir);
  Handle f(*rm);
  if (f.Open("shiplog.dat") != kOk) _exit(3);
  for (uint32_t start = first;; start += kBatch) {
    if (Transaction(*rm, kOpBeginTransaction) != kOk) _exit(5);
    if (start != first) {
      std::string key = Reference(start - 1), rec;
      if (f.Get(kOpGetEqual, 0, key, rec, 246) != kOk) _exit(6);
      rec.replace(41, 30, UpdatedCompany(start));
      if (f.Update(rec) != kOk) _exit(7);
    }
    for (uint32_t n = start; n < start + kBatch; ++n) {
      if (f.Insert(Shipment(n)) != kOk) _exit(8);
    }
    if (Transaction(*rm, kOpEndTransaction) != kOk) _exit(9);
    // One write for the batch (less than PIPE_BUF, so all of it or nothing reaches the pipe).
    uint32_t numbers[kBatch];
    for (uint32_t i = 0; i < kBatch; ++i) numbers[i] = start + i;
    if (write(fd, numbers, sizeof numbers) != static_cast<ssize_t>(sizeof numbers)) _exit(4);
  }
}

TEST(RecmanCrash, AKillInsideATransactionLosesOnlyTheUncommittedBatch) {
  TempDir dir;
  ASSERT_EQ(CreateShiplog(dir.path()), kOk);
  std::mt19937 rng(20240602);
  size_t expectedCount = 0;
  for (uint32_t round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    uint32_t first = round * 1000000 + 1;
    std::vector<uint32_t> acknowledged;
    RunChildUntilKilled([&](int fd) { CommitBatchesUntilKilled(dir.path(), first, fd); }, rng,
                        acknowledged);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(acknowledged.empty()) << "the child committed nothing";
    ASSERT_EQ(acknowledged.size() % kBatch, 0u);

    std::vector<std::string> problems;
    ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
    ASSERT_TRUE(problems.empty()) << problems.front();
    auto rm = MakeSqliteRecordManager(dir.path());
    Handle f(*rm);
    ASSERT_EQ(f.Open("shiplog.dat"), kOk);
    size_t missing = 0;
    for (uint32_t a : acknowledged) {
      std::string key = Reference(a), rec;
      if (f.Get(kOpGetEqual, 0, key, rec, 246) != kOk || rec.compare(0, 41, Shipment(a), 0, 41) != 0) ++missing;
    }
    EXPECT_EQ(missing, 0u);
    // The batch in flight: all of it with its update, or none of either.
    uint32_t next = acknowledged.back() + 1;
    size_t present = 0;
    for (uint32_t m = next; m < next + kBatch; ++m) {
      std::string key = Reference(m), rec;
      if (f.Get(kOpGetEqual, 0, key, rec, 246) == kOk) ++present;
    }
    EXPECT_TRUE(present == 0 || present == kBatch) << present << " records of the batch in flight";
    std::string key = Reference(next - 1), rec;
    ASSERT_EQ(f.Get(kOpGetEqual, 0, key, rec, 246), kOk);
    EXPECT_EQ(rec.substr(41, 30) == UpdatedCompany(next), present == kBatch);
    expectedCount += acknowledged.size() + present;
    FileSpec spec;
    ASSERT_EQ(f.Stat(spec), kOk);
    EXPECT_EQ(static_cast<size_t>(spec.RecordCount), expectedCount);
  }
}

}  // namespace
}  // namespace shiplog::recman
