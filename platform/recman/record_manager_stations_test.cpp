// Several stations on one data directory: each station is a process of its own with its own
// engine (a forked child here). Entries one station stores are seen by the others at their next
// read, a record locked at one station gives the others 84 until it is let go, a file one
// station has open is neither replaced nor removed by another (85), and whatever a station held
// goes when the station is killed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/recman/record_manager.h"
#include "platform/recman/recman_test_support.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/dos_names.h"

namespace shiplog::recman {
namespace {

using testing::CreateShiplog;
using testing::Handle;
using testing::OtherStation;
using testing::StationChannel;
using testing::TempDir;
using testing::Transaction;

constexpr uint16_t kLength = 246;

std::string Reference(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%011u", n);
  return buf;
}

std::string Shipment(uint32_t n, char fill = 'A') {
  std::string r(kLength, '\0');
  r.replace(0, 11, Reference(n));
  r.replace(11, 30, std::string(30, fill));
  r.replace(41, 30, std::string(30, 'K'));
  return r;
}

int16_t GetEqual(Handle& f, uint32_t n, int16_t lockBias = 0) {
  std::string key = Reference(n), record;
  return f.Get(static_cast<int16_t>(kOpGetEqual + lockBias), 0, key, record, kLength);
}

int32_t RecordCount(Handle& f) {
  FileSpec spec;
  return f.Stat(spec) == kOk ? spec.RecordCount : -1;
}

// Fills shiplog.dat in `dir` with records first .. last.
void Fill(const std::string& dir, uint32_t first, uint32_t last) {
  ASSERT_EQ(CreateShiplog(dir), kOk);
  auto rm = MakeSqliteRecordManager(dir);
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  for (uint32_t n = first; n <= last; ++n) ASSERT_EQ(f.Insert(Shipment(n)), kOk);
}

bool LockFileThere(const std::string& dir) {
  return std::filesystem::exists(dir + "/shiplog.dat-lck");
}

// A symbolic link under a lock file's name is never followed: no file is made where it points
// (outside the data directory, say), nothing there is changed, and open, create and removal
// are refused with 46 (Access Denied) instead of running without the stations' locks.
TEST(Stations, ALinkUnderTheLockFileNameIsNeverFollowed) {
  const struct {
    const char* Name;
    bool TargetExists;
  } cases[] = {{"a link to nothing", false}, {"a link to a file", true}};
  for (const auto& c : cases) {
    TempDir dir, outside;
    ASSERT_EQ(CreateShiplog(dir.path()), kOk);
    const std::string target = outside.path() + "/elsewhere";
    if (c.TargetExists) std::ofstream(target, std::ios::binary) << "keep";
    std::filesystem::create_symlink(target, dir.path() + "/shiplog.dat-lck");

    auto rm = MakeSqliteRecordManager(dir.path());
    Handle f(*rm);
    EXPECT_EQ(f.Open("shiplog.dat"), kAccessDenied) << c.Name;
    EXPECT_EQ(f.Create("shiplog.dat", testing::ShiplogSpec()), kAccessDenied) << c.Name;
    EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kAccessDenied) << c.Name;

    EXPECT_EQ(std::filesystem::exists(target), c.TargetExists) << c.Name;
    if (c.TargetExists) {
      EXPECT_EQ(std::filesystem::file_size(target), 4u) << c.Name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/shiplog.dat-lck")) << c.Name;
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/shiplog.dat")) << c.Name;
  }
}

TEST(Stations, BothInsertAtOnceAndEachSeesTheOthersEntries) {
  TempDir dir;
  ASSERT_EQ(CreateShiplog(dir.path()), kOk);
  constexpr uint32_t kEach = 300;
  // Each station inserts its own numbers; a write the other station's write held up beyond
  // the busy wait (85) is tried again, as RETURN in the error dialog does.
  auto station = [&](uint32_t first) {
    return [&dir, first](StationChannel& ch) {
      auto rm = MakeSqliteRecordManager(dir.path());
      Handle f(*rm);
      if (f.Open("shiplog.dat") != kOk) return 10;
      ch.Tell('R');
      ch.Await();
      for (uint32_t n = first; n < first + kEach; ++n) {
        int16_t s;
        while ((s = f.Insert(Shipment(n))) == kFileInUse) {
        }
        if (s != kOk) return 11;
      }
      ch.Tell('D');
      ch.Await();
      // The file stayed open all along: the other station's entries are there at the next read.
      if (RecordCount(f) != static_cast<int32_t>(2 * kEach)) return 12;
      uint32_t other = first == 1 ? 1001 : 1;
      return GetEqual(f, other + kEach - 1) == kOk ? 0 : 13;
    };
  };
  OtherStation a(station(1)), b(station(1001));
  ASSERT_TRUE(a.Started() && b.Started());
  ASSERT_EQ(a.Hear(), 'R');
  ASSERT_EQ(b.Hear(), 'R');
  a.Say('g');
  b.Say('g');
  ASSERT_EQ(a.Hear(), 'D');
  ASSERT_EQ(b.Hear(), 'D');
  a.Say('c');
  b.Say('c');
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);

  auto rm = MakeSqliteRecordManager(dir.path());
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  EXPECT_EQ(RecordCount(f), static_cast<int32_t>(2 * kEach));
  std::vector<std::string> problems;
  f.Close();
  ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(LockFileThere(dir.path()));  // it goes with the last station that had it open
}

TEST(Stations, RecordLockedAtAnotherStationGives84UntilLetGo) {
  TempDir dir;
  Fill(dir.path(), 1, 4);
  // The other station locks record 2 through one position block and record 3 through another;
  // it lets go of 2 by its next call through that block, and of 3 by the station reset.
  OtherStation other([&](StationChannel& ch) {
    auto rm = MakeSqliteRecordManager(dir.path());
    Handle one(*rm), two(*rm);
    if (one.Open("shiplog.dat") != kOk || two.Open("shiplog.dat") != kOk) return 10;
    if (GetEqual(one, 2, kLockSingleNoWait) != kOk) return 11;
    if (GetEqual(two, 3, kLockMultiWait) != kOk) return 12;
    ch.Tell('L');
    ch.Await();
    if (GetEqual(one, 1) != kOk) return 13;
    ch.Tell('U');
    ch.Await();
    std::string key(2, '\0');
    uint8_t block[kPositionBlockSize] = {};
    uint16_t length = 0;
    if (rm->Call(kOpReset, block, nullptr, length, key.data(), 2, -1) != kOk) return 14;
    ch.Tell('R');
    ch.Await();
    // The parent holds record 4 now.
    return GetEqual(one, 4, kLockSingleNoWait) == kRecordInUse ? 0 : 15;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'L');

  auto rm = MakeSqliteRecordManager(dir.path());
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  for (int16_t bias : {kLockSingleWait, kLockSingleNoWait, kLockMultiWait, kLockMultiNoWait}) {
    EXPECT_EQ(GetEqual(f, 2, bias), kRecordInUse) << bias;
    EXPECT_EQ(GetEqual(f, 3, bias), kRecordInUse) << bias;
  }
  // A plain read is never held up; the write that follows it is.
  ASSERT_EQ(GetEqual(f, 2), kOk);
  EXPECT_EQ(f.Update(Shipment(2, 'B')), kRecordInUse);
  EXPECT_EQ(f.Delete(), kRecordInUse);
  uint32_t pos = 0;
  ASSERT_EQ(f.Position(pos), kOk);
  std::string record, key(11, ' ');
  EXPECT_EQ(f.Direct(pos, 0, record, kLength, key, kLockSingleNoWait), kRecordInUse);
  // Records nobody locked are free.
  EXPECT_EQ(GetEqual(f, 1, kLockSingleNoWait), kOk);
  EXPECT_EQ(f.Update(Shipment(1, 'C')), kOk);

  other.Say('u');
  ASSERT_EQ(other.Hear(), 'U');
  // Tried again once the lock is gone, the same calls succeed.
  ASSERT_EQ(GetEqual(f, 2), kOk);
  EXPECT_EQ(f.Update(Shipment(2, 'B')), kOk);
  EXPECT_EQ(GetEqual(f, 2, kLockSingleNoWait), kOk);
  EXPECT_EQ(GetEqual(f, 3, kLockSingleNoWait), kRecordInUse);

  other.Say('r');
  ASSERT_EQ(other.Hear(), 'R');
  ASSERT_EQ(GetEqual(f, 3), kOk);
  EXPECT_EQ(f.Delete(), kOk);
  EXPECT_EQ(GetEqual(f, 4, kLockSingleNoWait), kOk);
  other.Say('x');
  EXPECT_EQ(other.Wait(), 0);
  ASSERT_EQ(GetEqual(f, 2), kOk);
}

TEST(Stations, AKilledStationLeavesNothingLockedAndNothingHalfWritten) {
  TempDir dir;
  Fill(dir.path(), 1, 3);
  OtherStation other([&](StationChannel& ch) {
    auto rm = MakeSqliteRecordManager(dir.path());
    Handle f(*rm), g(*rm);
    if (f.Open("shiplog.dat") != kOk || g.Open("shiplog.dat") != kOk) return 10;
    if (GetEqual(f, 1, kLockSingleNoWait) != kOk) return 11;
    if (Transaction(*rm, kOpBeginTransaction) != kOk) return 12;
    if (g.Insert(Shipment(50)) != kOk) return 13;
    ch.Tell('L');
    for (;;) ::pause();
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'L');

  RecordManagerOptions quick;
  quick.BusyTimeoutMs = 50;
  auto rm = MakeSqliteRecordManager(dir.path(), quick);
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  EXPECT_EQ(GetEqual(f, 1, kLockSingleNoWait), kRecordInUse);
  EXPECT_EQ(f.Insert(Shipment(60)), kFileInUse);  // the transaction holds the file's writes
  EXPECT_EQ(GetEqual(f, 50), kKeyNotFound);       // and its insert is not committed

  EXPECT_EQ(other.Kill(), -SIGKILL);
  EXPECT_EQ(GetEqual(f, 1, kLockSingleNoWait), kOk);
  EXPECT_EQ(f.Update(Shipment(1, 'Z')), kOk);
  EXPECT_EQ(f.Insert(Shipment(60)), kOk);
  EXPECT_EQ(GetEqual(f, 50), kKeyNotFound);
  EXPECT_EQ(RecordCount(f), 4);
  f.Close();
  EXPECT_FALSE(LockFileThere(dir.path()));
}

TEST(Stations, AFileOpenAtAnotherStationIsNeitherReplacedNorRemoved) {
  TempDir dir;
  Fill(dir.path(), 1, 3);
  OtherStation other([&](StationChannel& ch) {
    auto rm = MakeSqliteRecordManager(dir.path());
    Handle f(*rm);
    if (f.Open("shiplog.dat") != kOk) return 10;
    ch.Tell('O');
    ch.Await();
    return RecordCount(f) == 3 ? 0 : 11;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'O');

  RecordManagerOptions quick;
  quick.BusyTimeoutMs = 50;
  auto rm = MakeSqliteRecordManager(dir.path(), quick);
  Handle creator(*rm);
  EXPECT_EQ(creator.Create("shiplog.dat", testing::ShiplogSpec()), kFileInUse);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileInUse);
  other.Say('c');
  EXPECT_EQ(other.Wait(), 0);  // its file still held its three records

  // Nobody has it open now: a record the caller did not expect keeps the whole file.
  EXPECT_EQ(rm->RemoveFile("SHIPLOG.DAT ", [](const uint8_t* record, size_t length) {
              return length == kLength && std::string(reinterpret_cast<const char*>(record), 11) != Reference(2);
            }),
            kConflict);
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  EXPECT_EQ(RecordCount(f), 3);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileInUse);  // open here
  f.Close();
  int seen = 0;
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", [&](const uint8_t*, size_t) { return ++seen > 0; }), kOk);
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(sys::MatchingFiles(dir.path(), "*").empty());  // no companion and no lock file left
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileNotFound);
}

TEST(Stations, TwoEnginesOfOneProcessAreTwoStations) {
  TempDir dir;
  Fill(dir.path(), 1, 2);
  auto first = MakeSqliteRecordManager(dir.path());
  auto second = MakeSqliteRecordManager(dir.path());
  Handle a(*first), b(*second), a2(*first);
  ASSERT_EQ(a.Open("shiplog.dat"), kOk);
  ASSERT_EQ(a2.Open("shiplog.dat"), kOk);
  ASSERT_EQ(b.Open("shiplog.dat"), kOk);
  ASSERT_EQ(GetEqual(a, 1, kLockSingleNoWait), kOk);
  EXPECT_EQ(GetEqual(b, 1, kLockSingleNoWait), kRecordInUse);
  EXPECT_EQ(GetEqual(a2, 1, kLockSingleNoWait), kRecordInUse);  // within one engine, as before
  // The other block of the same engine letting go of its own lock leaves a's lock standing.
  ASSERT_EQ(GetEqual(a2, 2, kLockSingleNoWait), kOk);
  ASSERT_EQ(GetEqual(a2, 2), kOk);
  EXPECT_EQ(GetEqual(b, 1, kLockSingleNoWait), kRecordInUse);
  EXPECT_EQ(GetEqual(b, 2, kLockSingleNoWait), kOk);
  a.Close();  // a close lets go of the block's locks
  EXPECT_EQ(GetEqual(b, 1, kLockSingleNoWait), kOk);
  EXPECT_EQ(GetEqual(a2, 1, kLockSingleNoWait), kRecordInUse);
}

TEST(Stations, RecordsWrittenInATransactionStayLockedUntilItEnds) {
  TempDir dir;
  Fill(dir.path(), 1, 5);
  auto first = MakeSqliteRecordManager(dir.path());
  auto second = MakeSqliteRecordManager(dir.path());
  Handle a(*first), a2(*first), b(*second);
  ASSERT_EQ(a.Open("shiplog.dat"), kOk);
  ASSERT_EQ(a2.Open("shiplog.dat"), kOk);
  ASSERT_EQ(b.Open("shiplog.dat"), kOk);
  for (int16_t end : {kOpAbortTransaction, kOpEndTransaction}) {
    SCOPED_TRACE(end);
    // Record 4 is held by a locked read of another block of the same station throughout.
    ASSERT_EQ(GetEqual(a2, 4, kLockSingleNoWait), kOk);
    ASSERT_EQ(Transaction(*first, kOpBeginTransaction), kOk);
    ASSERT_EQ(GetEqual(a, 1), kOk);
    ASSERT_EQ(a.Update(Shipment(1, 'B')), kOk);
    ASSERT_EQ(GetEqual(a, 2), kOk);
    ASSERT_EQ(a.Delete(), kOk);
    ASSERT_EQ(GetEqual(a, 1), kOk);
    ASSERT_EQ(a.Update(Shipment(1, 'C')), kOk);  // a second write of a kept record
    // The changed records are not to be locked elsewhere while their change is uncommitted.
    EXPECT_EQ(GetEqual(b, 1, kLockSingleNoWait), kRecordInUse);
    EXPECT_EQ(GetEqual(b, 2, kLockSingleNoWait), kRecordInUse);
    EXPECT_EQ(GetEqual(b, 5, kLockSingleNoWait), kOk);
    ASSERT_EQ(GetEqual(b, 5), kOk);
    ASSERT_EQ(Transaction(*first, end), kOk);
    // The end lets go of what the transaction kept, not of what the other block holds.
    EXPECT_EQ(GetEqual(b, 1, kLockSingleNoWait), kOk);
    ASSERT_EQ(GetEqual(b, 1), kOk);
    EXPECT_EQ(GetEqual(b, 2, kLockSingleNoWait), end == kOpEndTransaction ? kKeyNotFound : kOk);
    ASSERT_NE(GetEqual(b, 3), kRecordInUse);
    EXPECT_EQ(GetEqual(b, 4, kLockSingleNoWait), kRecordInUse);
    ASSERT_EQ(GetEqual(a2, 5), kOk);  // a2's next read lets go of its lock
    EXPECT_EQ(GetEqual(b, 4, kLockSingleNoWait), kOk);
    ASSERT_EQ(GetEqual(b, 5), kOk);
  }
}

}  // namespace
}  // namespace shiplog::recman
