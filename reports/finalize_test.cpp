// The end of the day on real files: what the history, the bill file, upsshipr.dat and the log
// book hold afterwards for every combination of the two recording settings, the number's wrap,
// the typed date, entries that stay in the log book (a reference number already in the history,
// a history that cannot be opened, a disk that fills up) with the box that names them, a bill
// that a full disk refuses (the day stays open until it is stored), a log book that cannot be
// deleted, the help row while the copy runs, and a pending journal.
#include "reports/finalize.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "data/change_journal.h"
#include "reports/day_close_test_support.h"

namespace shiplog::reports {
namespace {

using testing::BoxLines;
using testing::Desk;
using testing::Entry;
using testing::ReadAll;
using testing::Refs;
using testing::SameBytes;
using testing::SeedHistory;
using testing::SeedLog;
using testing::Stamped;
using testing::StoredSetup;
using testing::WriteShipperSettings;

// Day numbers worked out by hand from 01-01-2000 = 2451545: 07-04-2025 is 9,132 days of 2000-2024
// (seven leap years) and 184 days of 2025 later.
constexpr int32_t kJuly4th2025 = 2460861;
constexpr int32_t kJan1st2000 = 2451545;

// A file system on a directory whose Remove of the log book fails.
class LogBookStaysFileSystem : public sys::FileSystem {
 public:
  explicit LogBookStaysFileSystem(const std::string& dir) : real_(sys::MakePosixFileSystem(dir)) {}
  bool Exists(const std::string& name) override { return real_->Exists(name); }
  std::vector<sys::FileEntry> List(const std::string& pattern) override { return real_->List(pattern); }
  int Open(const std::string& name, bool create, std::unique_ptr<sys::File>& out) override {
    return real_->Open(name, create, out);
  }
  int Remove(const std::string& name) override {
    if (ToUpper(Trim(name)) == "SHIPLOG.DAT") return sys::kErrPermissionDenied;
    return real_->Remove(name);
  }
  int MakeWritable(const std::string& name) override { return real_->MakeWritable(name); }

 private:
  std::unique_ptr<sys::FileSystem> real_;
};

TEST(FinalizeNumbers, NextPickupRecordNumberWrapsAfterEightDigits) {
  const struct {
    int32_t In, Out;
  } cases[] = {{0, 1},
               {1, 2},
               {12345678, 12345679},
               {99999998, 99999999},
               {99999999, 10000000},
               {100000000, 10000000},
               {INT32_MAX, 10000000}};
  for (const auto& c : cases) EXPECT_EQ(NextPickupRecordNumber(c.In), c.Out) << c.In;
}

TEST(FinalizeNumbers, ProgressText) {
  const struct {
    int64_t Done, Total;
    const char* Text;
  } cases[] = {
      {340, 1250, "Storing shipping history: 340 of 1,250 entries"},
      {0, 1234567, "Storing shipping history: 0 of 1,234,567 entries"},
      {1, 1, "Storing shipping history: 1 of 1 entry"},
      {999, 1000, "Storing shipping history: 999 of 1,000 entries"},
      {5, -1, "Storing shipping history: 5 entries"},
      {1, -1, "Storing shipping history: 1 entry"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FinalizeProgressText("Storing shipping history", c.Done, c.Total), c.Text);
  }
}

const std::vector<data::ShipmentRecord> kThreeEntries = {Entry("1003"), Entry("1001"), Entry("1002")};

TEST(FinalizeDay, EachSettingStoresWhatItSaysAndEmptiesTheLog) {
  const struct {
    const char* What;
    bool History, Bills;
    int32_t Number, After;
  } cases[] = {
      {"history and bills", true, true, 12345678, 12345679},
      {"history only: the number stays for the next day", true, false, 12345678, 12345678},
      {"bills only", false, true, 12345678, 12345679},
      {"neither: the log is only emptied", false, false, 12345678, 12345678},
      {"the number wraps", true, true, 99999999, 10000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    sys::TempDir dir;
    WriteShipperSettings(dir.path(), c.Number, c.History, c.Bills);
    SeedLog(dir.path(), kThreeEntries);
    Desk desk(dir.path());
    desk.Start();
    // The typed date, not today's (the clock says 12-20-2026), is the pickup date.
    const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(432150));

    const auto history = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
    if (c.History) {
      ASSERT_EQ(Refs(history), (std::vector<std::string>{"1001", "1002", "1003"}));
      for (const auto& h : history) {
        EXPECT_TRUE(SameBytes(h, Stamped(Entry(TrimRight(FieldText(h.ReferenceNo))), c.Number, kJuly4th2025)));
      }
    } else {
      EXPECT_FALSE(desk.Has(data::kHistoryFileName));
    }
    const auto bills = ReadAll<data::BillRecord>(dir.path(), data::kBillFileName);
    if (c.Bills) {
      ASSERT_EQ(bills.size(), 1u);
      EXPECT_EQ(bills[0].BillPickupRecordNo, c.Number);
      EXPECT_EQ(bills[0].BillPickupDate, kJuly4th2025);
      EXPECT_EQ(bills[0].BillTotal, 43215000);
    } else {
      EXPECT_FALSE(desk.Has(data::kBillFileName));
    }
    EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, c.After);
    EXPECT_EQ(desk.charts.ShipperSetup.NextPickupRecordNo, c.After);
    EXPECT_FALSE(desk.Has(data::kLogFileName));
    EXPECT_FALSE(desk.Has(data::kFinalizeJournalFileName));

    EXPECT_FALSE(out.Resumed);
    EXPECT_TRUE(out.Complete);
    EXPECT_EQ(out.PickupRecordNo, c.Number);
    EXPECT_EQ(out.PickupDate, kJuly4th2025);
    EXPECT_EQ(out.Copied, c.History ? 3 : 0);
    EXPECT_EQ(out.Stayed(), 0);
    EXPECT_EQ(out.BillStored, c.Bills);
    EXPECT_EQ(out.NumberAdvanced, c.Bills);
    EXPECT_TRUE(out.LogBookGone);
    EXPECT_TRUE(BoxLines(desk.dialogs).empty()) << BoxLines(desk.dialogs)[0];
    EXPECT_EQ(desk.reopens, 0);  // the caller reopens

    desk.ctx.ReopenDataFiles();
    EXPECT_TRUE(data::IsNoEntry(desk.currentEntry));
    EXPECT_TRUE(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName).empty());
  }
}

// A finalize leaves its figures in the change journal, and once the day is closed the entries
// older than the days the journal keeps are gone; the ones within them stay.
TEST(FinalizeDay, TheDayIsJournaledAndOldJournalEntriesArePruned) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 12345678, true, true);
  SeedLog(dir.path(), kThreeEntries);
  Desk desk(dir.path());
  sys::FixedStationIdentity identity;
  data::ChangeJournal journal(desk.access, identity);
  desk.access.Journal = &journal;
  auto on = [&](const char* date) {
    identity.Stamp.Month = std::stoi(std::string(date).substr(0, 2));
    identity.Stamp.Day = std::stoi(std::string(date).substr(3, 2));
    identity.Stamp.Year = std::stoi(std::string(date).substr(6));
  };
  on("05-29-2024");  // 401 days before the finalize: pruned
  ASSERT_EQ(data::JournalChange(desk.access, {data::ChangeKind::Reprint, "", "", "old"}), 0);
  on("07-01-2025");  // 3 days before: kept
  ASSERT_EQ(data::JournalChange(desk.access, {data::ChangeKind::Reprint, "", "", "recent"}), 0);
  on("07-04-2025");
  desk.Start();
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(432150));
  ASSERT_TRUE(out.Complete);
  data::CloseAllRecordFiles(desk.access);

  const auto entries = ReadAll<data::ChangeJournalRecord>(dir.path(), data::kChangeJournalFileName);
  std::vector<std::string> details;
  for (const auto& e : entries) details.push_back(TrimRight(FieldText(e.Details)));
  ASSERT_EQ(details.size(), 2u) << ::testing::PrintToString(details);
  EXPECT_EQ(details[0], "recent");
  EXPECT_EQ(TrimRight(FieldText(entries[1].JournalEvent)), "finalize");
  EXPECT_EQ(details[1],
            "pickup record 12345678; date 07-04-2025; revenue 4321.50; entries 3; stayed 0; "
            "bill stored; complete");
}

// A reference number that an earlier day left in the history: that entry stays in the log book
// as it was, the others go, the bill and the advance happen, and the box says 1 entry stayed
// and why.
TEST(FinalizeDay, AnEntryWhoseReferenceIsInTheHistoryStaysAndIsNamed) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 12345678, true, true);
  const data::ShipmentRecord earlier = Stamped(Entry("1002", "EARLIER CO"), 11111111, kJan1st2000);
  SeedHistory(dir.path(), {earlier});
  SeedLog(dir.path(), kThreeEntries);
  Desk desk(dir.path());
  desk.Start();
  // The record manager's dialog for the duplicate, then the box.
  desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter>");
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000));
  EXPECT_EQ(desk.terminal.PendingEvents(), 0u);

  const auto history = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
  ASSERT_EQ(Refs(history), (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_TRUE(SameBytes(history[0], Stamped(Entry("1001"), 12345678, kJuly4th2025)));
  EXPECT_TRUE(SameBytes(history[1], earlier));
  EXPECT_TRUE(SameBytes(history[2], Stamped(Entry("1003"), 12345678, kJuly4th2025)));
  const auto log = ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(SameBytes(log[0], Entry("1002")));
  ASSERT_EQ(ReadAll<data::BillRecord>(dir.path(), data::kBillFileName).size(), 1u);
  EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 12345679);
  EXPECT_FALSE(desk.Has(data::kFinalizeJournalFileName));

  EXPECT_EQ(out.Copied, 2);
  EXPECT_EQ(out.StayedDuplicate, 1);
  EXPECT_EQ(out.DuplicateRefs, std::vector<std::string>{"1002"});
  EXPECT_TRUE(out.Complete);
  EXPECT_FALSE(out.LogBookGone);
  EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                        "1 entry stayed in the log book.",
                                        "1 has a reference number already in",
                                        "the shipping history: 1002",
                                        "It was on this day's manifest and bill;",
                                        "please check it before the next finalize.",
                                    }));

  // The entry that stayed is the next day's first entry.
  desk.ctx.ReopenDataFiles();
  EXPECT_EQ(TrimRight(FieldText(desk.currentEntry.ReferenceNo)), "1002");
}

// A history file that the record manager cannot open keeps every entry in the log book; the
// day is billed all the same and the box says why they stayed.
TEST(FinalizeDay, AHistoryThatCannotBeOpenedKeepsEveryEntry) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 500, true, false);
  SeedLog(dir.path(), kThreeEntries);
  std::ofstream(dir.File("UPSHist.Dat")) << "not a record file";
  Desk desk(dir.path());
  desk.Start();
  desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter>");
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000));

  const auto log = ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName);
  ASSERT_EQ(Refs(log), (std::vector<std::string>{"1001", "1002", "1003"}));
  for (const auto& e : log) EXPECT_TRUE(SameBytes(e, Entry(TrimRight(FieldText(e.ReferenceNo)))));
  EXPECT_EQ(out.StayedUnwritten, 3);
  EXPECT_EQ(out.UnwrittenStatus, recman::kNotARecordFile);
  EXPECT_EQ(out.Copied, 0);
  EXPECT_TRUE(out.Complete);
  EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                        "3 entries stayed in the log book.",
                                        "3 could not be stored in the history:",
                                        "Btrieve Error 30 - Btrieve File Name",
                                        "They were on this day's manifest;",
                                        "please check them before the next finalize.",
                                    }));
}

// A history whose page 3 was written over opens like a sound one; the finalize checks it first,
// so it takes none of the day's entries and is left byte for byte as it was.
TEST(FinalizeDay, AHistoryDamagedInsideTakesNothingAndKeepsEveryEntry) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 500, true, false);
  SeedLog(dir.path(), kThreeEntries);
  std::vector<data::ShipmentRecord> earlier;
  for (int i = 0; i < 200; ++i) earlier.push_back(Stamped(Entry("H" + std::to_string(i)), 499, kJan1st2000));
  SeedHistory(dir.path(), earlier);
  {
    std::fstream out(dir.File("UPSHist.Dat"), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(8192);
    out << std::string(2000, '\xa5');
  }
  auto bytes = [&] {
    std::ifstream in(dir.File("UPSHist.Dat"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string damaged = bytes();
  Desk desk(dir.path());
  desk.Start();
  desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter>");
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000));

  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName)),
            (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(out.StayedUnwritten, 3);
  EXPECT_EQ(out.UnwrittenStatus, recman::kNotARecordFile);
  EXPECT_EQ(out.Copied, 0);
  EXPECT_EQ(bytes(), damaged);
}

// The history fills the disk part way: what was committed is in the history and gone from the
// log book, everything else is still in the log book, nothing is in both or in neither.
TEST(FinalizeDay, AFullDiskPartWayLeavesEveryEntryInExactlyOneFile) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 700, true, true);
  std::vector<data::ShipmentRecord> entries;
  for (int i = 0; i < 400; ++i) entries.push_back(Entry(std::to_string(100000 + i)));
  SeedLog(dir.path(), entries);
  recman::RecordManagerOptions small;
  small.MaxPageCount = 40;
  Desk desk(dir.path(), nullptr, small);
  desk.Start();
  desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter><Wait 100><Enter>");
  FinalizeOptions options;
  options.BatchSize = 25;
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000), options);

  const auto history = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
  const auto log = ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName);
  ASSERT_GT(history.size(), 0u);
  ASSERT_GT(log.size(), 0u);
  EXPECT_EQ(history.size() + log.size(), 400u);
  std::set<std::string> seen;
  for (const auto& h : history) {
    EXPECT_TRUE(SameBytes(h, Stamped(Entry(TrimRight(FieldText(h.ReferenceNo))), 700, kJuly4th2025)));
    seen.insert(TrimRight(FieldText(h.ReferenceNo)));
  }
  for (const auto& e : log) {
    EXPECT_TRUE(SameBytes(e, Entry(TrimRight(FieldText(e.ReferenceNo)))));
    seen.insert(TrimRight(FieldText(e.ReferenceNo)));
  }
  EXPECT_EQ(seen.size(), 400u);
  EXPECT_EQ(out.Copied, static_cast<int64_t>(history.size()));
  EXPECT_EQ(out.StayedUnwritten, static_cast<int64_t>(log.size()));
  EXPECT_EQ(out.UnwrittenStatus, recman::kDiskFull);
  const std::vector<std::string> lines = BoxLines(desk.dialogs);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::to_string(log.size()) + " entries stayed in the log book.");
  EXPECT_EQ(lines[1], std::to_string(log.size()) + " could not be stored in the history:");
  EXPECT_EQ(lines[2], "Btrieve Error 18 - Disk Full");
}

// A small disk of its own: a tmpfs mounted on a scratch directory (root only; the test is
// skipped elsewhere), filled up to `room` bytes by a ballast file that Free() removes.
class SmallDisk {
 public:
  SmallDisk() {
    if (!dir_.path().empty()) mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  // Leaves about `room` bytes free.
  void FillLeaving(uint64_t room) {
    struct statvfs st {};
    ASSERT_EQ(::statvfs(dir_.path().c_str(), &st), 0);
    const uint64_t free = uint64_t{st.f_bavail} * st.f_frsize;
    ASSERT_GT(free, room);
    std::ofstream ballast(Ballast(), std::ios::binary);
    const std::string block(4096, 'B');
    for (uint64_t left = free - room; left > 0 && ballast;) {
      const uint64_t n = std::min<uint64_t>(left, block.size());
      ballast.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  void Free() { std::remove(Ballast().c_str()); }

 private:
  std::string Ballast() const { return dir_.path() + "/ballast.bin"; }
  sys::TempDir dir_;
  bool mounted_ = false;
};

// The directory's files, with the ballast of a full disk removed when the bill's file is looked
// for the second time: the operator made room before answering the bill's error with RETURN.
class RoomMadeBeforeRetry : public sys::FileSystem {
 public:
  RoomMadeBeforeRetry(const std::string& dir, SmallDisk& disk) : real_(sys::MakePosixFileSystem(dir)), disk_(disk) {}
  bool Exists(const std::string& name) override {
    if (ToUpper(Trim(name)) == "UPSBILL.DAT" && ++billLooks == 2) disk_.Free();
    return real_->Exists(name);
  }
  std::vector<sys::FileEntry> List(const std::string& pattern) override { return real_->List(pattern); }
  int Open(const std::string& name, bool create, std::unique_ptr<sys::File>& out) override {
    return real_->Open(name, create, out);
  }
  int Remove(const std::string& name) override { return real_->Remove(name); }
  int Replace(const std::string& name, const std::string& bytes) override { return real_->Replace(name, bytes); }
  int MakeWritable(const std::string& name) override { return real_->MakeWritable(name); }
  int SyncDirectory() override { return real_->SyncDirectory(); }
  int billLooks = 0;

 private:
  std::unique_ptr<sys::FileSystem> real_;
  SmallDisk& disk_;
};

// 8 KB left on the disk: neither the history nor the bill file can be made. The bill is left
// for later, so the day stays open: the number does not advance, the journal stays, and the box
// says what was not done. The next start-up, with room on the disk, stores the day's entries and
// its bill once and closes it.
TEST(FinalizeDay, ABillAFullDiskRefusedIsStoredByTheNextStartUp) {
  SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted (not root?)";
  WriteShipperSettings(disk.path(), 700, true, true);
  SeedLog(disk.path(), kThreeEntries);
  {
    Desk desk(disk.path());
    desk.Start();
    ASSERT_NO_FATAL_FAILURE(disk.FillLeaving(8 * 1024));
    // The history's two failures, the bill's (any key but RETURN leaves it), then two boxes.
    desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter><Wait 100><Esc><Wait 100><Enter><Wait 100><Enter>");
    const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000));
    EXPECT_FALSE(out.BillStored);
    EXPECT_EQ(out.BillStatus, recman::kDiskFull);
    EXPECT_FALSE(out.NumberAdvanced);
    EXPECT_FALSE(out.Complete);
    EXPECT_EQ(out.StayedUnwritten, 3);
    EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                          "The bill of pickup record 700 was not",
                                          "stored: Btrieve Error 18 - Disk Full",
                                          "The day is not closed: the pickup record",
                                          "number stays 700. The next start-up",
                                          "or finalize stores the bill and closes it.",
                                      }));
    EXPECT_FALSE(desk.Has(data::kBillFileName));
    EXPECT_EQ(StoredSetup(disk.path()).NextPickupRecordNo, 700);
    EXPECT_TRUE(FinalizePending(desk.ctx));
    EXPECT_EQ(ReadAll<data::ShipmentRecord>(disk.path(), data::kLogFileName).size(), 3u);
  }
  disk.Free();
  Desk next(disk.path());
  next.Start();
  next.terminal.PushScript("<Wait 100><Enter>");
  const FinalizeOutcome resumed = ResumeFinalize(next.ctx);
  EXPECT_TRUE(resumed.Resumed);
  EXPECT_TRUE(resumed.Complete);
  EXPECT_TRUE(resumed.BillStored);
  EXPECT_EQ(resumed.Copied, 3);
  const auto bills = ReadAll<data::BillRecord>(disk.path(), data::kBillFileName);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_EQ(int32_t{bills[0].BillPickupRecordNo}, 700);
  EXPECT_EQ(bills[0].BillPickupDate, kJuly4th2025);
  EXPECT_EQ(bills[0].BillTotal, MoneyFromCents(5000));
  EXPECT_EQ(StoredSetup(disk.path()).NextPickupRecordNo, 701);
  EXPECT_FALSE(FinalizePending(next.ctx));
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(disk.path(), data::kHistoryFileName)),
            (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_TRUE(ReadAll<data::ShipmentRecord>(disk.path(), data::kLogFileName).empty());
}

// The same full disk, but the operator makes room and answers the bill's error with RETURN: the
// bill is stored once and the day closes; the entries the history refused before the room was
// made stay in the log book, and the box says so.
TEST(FinalizeDay, ABillStoredOnReturnAfterRoomWasMadeClosesTheDay) {
  SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted (not root?)";
  WriteShipperSettings(disk.path(), 700, true, true);
  SeedLog(disk.path(), kThreeEntries);
  RoomMadeBeforeRetry files(disk.path(), disk);
  Desk desk(disk.path(), &files);
  desk.Start();
  ASSERT_NO_FATAL_FAILURE(disk.FillLeaving(8 * 1024));
  desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter><Wait 100><Enter><Wait 100><Enter>");
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000));
  EXPECT_EQ(files.billLooks, 2);
  EXPECT_TRUE(out.BillStored);
  EXPECT_TRUE(out.NumberAdvanced);
  EXPECT_TRUE(out.Complete);
  EXPECT_EQ(ReadAll<data::BillRecord>(disk.path(), data::kBillFileName).size(), 1u);
  EXPECT_EQ(StoredSetup(disk.path()).NextPickupRecordNo, 701);
  EXPECT_EQ(ReadAll<data::ShipmentRecord>(disk.path(), data::kLogFileName).size(), 3u);
  EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                        "3 entries stayed in the log book.",
                                        "3 could not be stored in the history:",
                                        "Btrieve Error 18 - Disk Full",
                                        "They were on this day's manifest and bill;",
                                        "please check them before the next finalize.",
                                    }));
}

// A log book file that cannot be deleted is emptied through the record manager, and the
// operator is told.
TEST(FinalizeDay, ALogBookThatCannotBeDeletedIsEmptiedAndReported) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 800, true, true);
  SeedLog(dir.path(), kThreeEntries);
  LogBookStaysFileSystem files(dir.path());
  Desk desk(dir.path(), &files);
  desk.Start();
  desk.terminal.PushScript("<Wait 100><Enter>");
  FinalizeOptions options;
  options.BatchSize = 2;  // the emptying takes two transactions
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000), options);

  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName)),
            (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_TRUE(desk.Has(data::kLogFileName));
  EXPECT_TRUE(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName).empty());
  EXPECT_EQ(out.LogBookDeleteError, sys::kErrPermissionDenied);
  EXPECT_TRUE(out.LogBookGone);
  EXPECT_TRUE(out.Complete);
  EXPECT_FALSE(desk.Has(data::kFinalizeJournalFileName));
  EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                        "The log book file SHIPLOG.DAT could not",
                                        "be deleted: Permission denied.",
                                        "Its entries have been deleted from it.",
                                    }));
}

// The help row says how far the copy is, every few entries, and gets its own text back.
TEST(FinalizeDay, TheHelpRowShowsTheCopyAndIsPutBack) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 900, true, false);
  std::vector<data::ShipmentRecord> entries;
  for (int i = 1; i <= 7; ++i) entries.push_back(Entry("10" + std::to_string(i)));
  SeedLog(dir.path(), entries);
  Desk desk(dir.path());
  desk.Start();
  tui::PrintAt(desk.screen, PadRight(" PRINT SHIPPING MANIFEST", 80), 25, 1, 0x70);
  tui::PrintAt(desk.screen, "X", 25, 80, 0x1E);
  tui::Present(desk.screen);
  const std::string rowBefore = desk.terminal.RowText(25), attrsBefore = desk.terminal.RowAttrs(25);

  std::vector<std::string> seen;
  FinalizeOptions options;
  options.BatchSize = 3;
  options.ProgressEvery = 2;
  options.AtPoint = [&](FinalizePoint p) {
    if (p == FinalizePoint::JournalWritten || p == FinalizePoint::BatchCommitted ||
        p == FinalizePoint::CopyFinished) {
      seen.push_back(TrimRight(desk.terminal.RowText(25)));
    }
  };
  FinalizeDay(desk.ctx, "07-04-2025", 0, options);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      TrimRight(rowBefore),
                      " Storing shipping history: 2 of 7 entries",
                      " Storing shipping history: 6 of 7 entries",
                      " Storing shipping history: 6 of 7 entries",
                      " Storing shipping history: 7 of 7 entries",
                  }));
  EXPECT_EQ(desk.terminal.RowText(25), rowBefore);
  EXPECT_EQ(desk.terminal.RowAttrs(25), attrsBefore);
}

// While a journal is pending, a finalize closes that day under its own number, date and revenue
// and says so; the date and revenue it is given are not used.
TEST(FinalizeDay, APendingJournalClosesItsOwnDay) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 500, true, true);
  SeedLog(dir.path(), {Entry("2001"), Entry("2002")});
  {
    auto fs = sys::MakePosixFileSystem(dir.path());
    ASSERT_EQ(data::WriteFinalizeJournal(
                  *fs, data::MakeFinalizeJournal(500, kJan1st2000, MoneyFromCents(100), 501, true, true)),
              0);
  }
  Desk desk(dir.path());
  desk.Start();
  data::FinalizeJournal journal{};
  ASSERT_TRUE(FinalizePending(desk.ctx, &journal));
  EXPECT_EQ(journal.PickupRecordNo, 500);
  desk.terminal.PushScript("<Wait 100><Enter>");
  const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(9999));

  EXPECT_TRUE(out.Resumed);
  EXPECT_TRUE(out.Complete);
  EXPECT_FALSE(FinalizePending(desk.ctx));
  const auto history = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_TRUE(SameBytes(history[0], Stamped(Entry("2001"), 500, kJan1st2000)));
  const auto bills = ReadAll<data::BillRecord>(dir.path(), data::kBillFileName);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_EQ(bills[0].BillPickupDate, kJan1st2000);
  EXPECT_EQ(bills[0].BillTotal, 10000);
  EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 501);
  EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                        "An earlier finalize of pickup record",
                                        "500 of 01-01-2000 was cut short.",
                                        "It has now been completed under that",
                                        "number and date.",
                                    }));

  // Nothing pending: the start-up's resume does nothing.
  const FinalizeOutcome none = ResumeFinalize(desk.ctx);
  EXPECT_FALSE(none.Resumed);
  EXPECT_TRUE(none.Complete);
  EXPECT_EQ(ReadAll<data::BillRecord>(dir.path(), data::kBillFileName).size(), 1u);
}

// A log book that cannot be read keeps the day open: nothing is taken out of it, the journal
// stays, and the next run, with the log book readable, closes the day.
TEST(FinalizeDay, ALogBookThatCannotBeReadKeepsTheDayOpen) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 600, true, true);
  SeedLog(dir.path(), kThreeEntries);
  {
    auto fs = sys::MakePosixFileSystem(dir.path());
    ASSERT_EQ(data::WriteFinalizeJournal(
                  *fs, data::MakeFinalizeJournal(600, kJan1st2000, MoneyFromCents(100), 601, true, true)),
              0);
  }
  {
    Desk desk(dir.path());
    desk.Start();
    data::CloseRecordFile(desk.access, desk.logFileName);  // the start-up could not open it
    desk.terminal.PushScript("<Wait 100><Enter><Wait 100><Enter><Wait 100><Enter>");
    const FinalizeOutcome out = ResumeFinalize(desk.ctx);
    EXPECT_TRUE(out.Resumed);
    EXPECT_FALSE(out.Complete);
    EXPECT_EQ(out.LogReadStatus, recman::kFileNotOpen);
    EXPECT_EQ(BoxLines(desk.dialogs), (std::vector<std::string>{
                                          "The log book could not be read to its end:",
                                          "Btrieve Error 3 - No Open",
                                          "The next finalize completes this day.",
                                      }));
    EXPECT_TRUE(FinalizePending(desk.ctx));
    EXPECT_EQ(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName).size(), 3u);
    EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 601);
  }
  Desk desk(dir.path());
  desk.Start();
  desk.terminal.PushScript("<Wait 100><Enter>");
  const FinalizeOutcome out = ResumeFinalize(desk.ctx);
  EXPECT_TRUE(out.Complete);
  EXPECT_EQ(out.Copied, 3);
  EXPECT_FALSE(desk.Has(data::kLogFileName));
  const auto history = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_TRUE(SameBytes(history[2], Stamped(Entry("1003"), 600, kJan1st2000)));
  EXPECT_EQ(ReadAll<data::BillRecord>(dir.path(), data::kBillFileName).size(), 1u);
  EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 601);
}

}  // namespace
}  // namespace shiplog::reports
