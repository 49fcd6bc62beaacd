// The finalize journal: a record read back as written, with or without the day's entries, and
// every damaged, short, finished or missing file taken for "no day pending"; a file of the first
// form (the record alone) still read as pending; the write reaches the disk, its name included,
// before it returns; a record that cannot be removed is marked done instead.
#include "data/finalize_journal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace shiplog::data {
namespace {

// The in-memory directory whose Remove of one name fails.
class NoRemoveFileSystem : public sys::MemoryFileSystem {
 public:
  int Remove(const std::string& name) override {
    return failRemove ? sys::kErrPermissionDenied : sys::MemoryFileSystem::Remove(name);
  }
  bool failRemove = false;
};

FinalizeJournal Sample() {
  return MakeFinalizeJournal(12345678, 2451545, MoneyFromCents(123456), 12345679, true, false);
}

std::string BytesOf(const FinalizeJournal& j) { return std::string(reinterpret_cast<const char*>(&j), sizeof j); }

TEST(FinalizeJournal, RecordBytesAsLaidOut) {
  const FinalizeJournal j = Sample();
  const std::string b = BytesOf(j);
  EXPECT_EQ(b.substr(0, 8), "SHIPDAY1");
  EXPECT_EQ(b.substr(8, 4), std::string("\x4e\x61\xbc\x00", 4));   // 12345678
  EXPECT_EQ(b.substr(12, 4), std::string("\x59\x68\x25\x00", 4));  // 2451545
  EXPECT_EQ(b.substr(16, 8), std::string("\x00\x61\xbc\x00\x00\x00\x00\x00", 8));  // 1234.56 as 12345600
  EXPECT_EQ(b.substr(24, 4), std::string("\x4f\x61\xbc\x00", 4));  // 12345679
  EXPECT_EQ(b.substr(28, 8), std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8));
  // FNV-1a: a change of any byte before the check changes it.
  for (size_t i = 0; i < 36; ++i) {
    FinalizeJournal changed = j;
    reinterpret_cast<uint8_t*>(&changed)[i] ^= 0x01;
    EXPECT_NE(FinalizeJournalCheck(changed), j.Check) << i;
  }
}

TEST(FinalizeJournal, WrittenRecordReadsBackPendingAndWasSynced) {
  sys::MemoryFileSystem fs;
  FinalizeJournal got;
  bool pending = true;
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending), 0);
  EXPECT_FALSE(pending);

  const int syncs = fs.Syncs();
  ASSERT_EQ(WriteFinalizeJournal(fs, Sample()), 0);
  EXPECT_EQ(fs.Syncs(), syncs + 1);
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending), 0);
  EXPECT_TRUE(pending);
  EXPECT_EQ(BytesOf(got), BytesOf(Sample()));

  ASSERT_EQ(RemoveFinalizeJournal(fs, got), 0);
  EXPECT_FALSE(fs.Exists(kFinalizeJournalFileName));
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending), 0);
  EXPECT_FALSE(pending);
  EXPECT_EQ(RemoveFinalizeJournal(fs, got), 0);  // nothing left to remove
  EXPECT_FALSE(fs.Exists(kFinalizeJournalFileName));
}

TEST(FinalizeJournal, DamagedShortOrFinishedRecordsAreNotPending) {
  const std::string good = BytesOf(Sample());
  std::string flipped = good;
  flipped[10] ^= 0x40;
  std::string badMark = good;
  badMark[0] = 'X';
  FinalizeJournal done = Sample();
  done.Phase = kJournalDone;
  done.Check = FinalizeJournalCheck(done);
  FinalizeJournal oddPhase = Sample();
  oddPhase.Phase = 0;
  oddPhase.Check = FinalizeJournalCheck(oddPhase);
  const struct {
    const char* What;
    std::string Bytes;
    bool Pending;
  } cases[] = {
      {"whole", good, true},
      {"longer file, whole record first", good + std::string(10, 'x'), true},
      {"empty", "", false},
      {"cut short", good.substr(0, 39), false},
      {"a flipped byte", flipped, false},
      {"another mark", badMark, false},
      {"marked done", BytesOf(done), false},
      {"no phase", BytesOf(oddPhase), false},
      {"zero bytes", std::string(40, '\0'), false},
  };
  for (const auto& c : cases) {
    sys::MemoryFileSystem fs;
    fs.SetContents(kFinalizeJournalFileName, c.Bytes);
    FinalizeJournal got;
    bool pending = !c.Pending;
    EXPECT_EQ(ReadFinalizeJournal(fs, got, pending), 0) << c.What;
    EXPECT_EQ(pending, c.Pending) << c.What;
  }
}

TEST(FinalizeJournal, FailuresComeBackAsRunTimeErrors) {
  sys::MemoryFileSystem fs;
  fs.FailNextWrites(1, sys::kErrDiskFull);
  EXPECT_EQ(WriteFinalizeJournal(fs, Sample()), sys::kErrDiskFull);
  ASSERT_EQ(WriteFinalizeJournal(fs, Sample()), 0);
  fs.FailOpens(sys::kErrTooManyFiles);
  FinalizeJournal got;
  bool pending = true;
  EXPECT_EQ(ReadFinalizeJournal(fs, got, pending), sys::kErrTooManyFiles);
  EXPECT_FALSE(pending);
}

TEST(FinalizeJournal, ARecordThatCannotBeRemovedIsMarkedDone) {
  NoRemoveFileSystem fs;
  ASSERT_EQ(WriteFinalizeJournal(fs, Sample()), 0);
  fs.failRemove = true;
  EXPECT_EQ(RemoveFinalizeJournal(fs, Sample()), 0);
  FinalizeJournal got;
  bool pending = true;
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending), 0);
  EXPECT_FALSE(pending);
  EXPECT_EQ(got.Phase, kJournalDone);
  EXPECT_EQ(got.PickupRecordNo, 12345678);
  // Neither removed nor marked: the removal's error.
  ASSERT_EQ(WriteFinalizeJournal(fs, Sample()), 0);
  fs.FailNextWrites(1, sys::kErrDeviceIo);
  EXPECT_EQ(RemoveFinalizeJournal(fs, Sample()), sys::kErrPermissionDenied);
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending), 0);
  EXPECT_TRUE(pending);
}

// The day's entries follow the record: read back as written (each 11 bytes, padded), and a list
// that a torn write cut short or changed makes the whole journal count as not written.
TEST(FinalizeJournal, TheDaysEntriesReadBackAndATornListIsNoJournal) {
  sys::MemoryFileSystem fs;
  const std::vector<std::string> entries = {"1001       ", "1002", "ABCDEFGHIJK"};
  ASSERT_EQ(WriteFinalizeJournal(fs, Sample(), &entries), 0);
  FinalizeJournal got;
  bool pending = false, listed = false;
  std::vector<std::string> back;
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending, &back, &listed), 0);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(listed);
  EXPECT_EQ(got.Listed, 1);
  EXPECT_EQ(back, (std::vector<std::string>{"1001       ", "1002       ", "ABCDEFGHIJK"}));

  std::string whole;
  ASSERT_TRUE(fs.Contents(kFinalizeJournalFileName, whole));
  ASSERT_EQ(whole.size(), 40u + 8u + 33u);
  EXPECT_EQ(whole.substr(40, 4), std::string("\x03\x00\x00\x00", 4));
  EXPECT_EQ(whole.substr(48, 11), "1001       ");
  std::string flipped = whole;
  flipped[60] ^= 0x20;
  std::string otherCount = whole;
  otherCount[40] = 2;
  const struct {
    const char* What;
    std::string Bytes;
    bool Pending;
  } cases[] = {
      {"whole", whole, true},
      {"longer: an earlier, longer list's tail", whole + "9999       ", true},
      {"list cut short", whole.substr(0, whole.size() - 1), false},
      {"list head cut short", whole.substr(0, 44), false},
      {"record alone", whole.substr(0, 40), false},
      {"a byte of the list changed", flipped, false},
      {"another count", otherCount, false},
  };
  for (const auto& c : cases) {
    sys::MemoryFileSystem one;
    one.SetContents(kFinalizeJournalFileName, c.Bytes);
    pending = !c.Pending;
    EXPECT_EQ(ReadFinalizeJournal(one, got, pending, &back), 0) << c.What;
    EXPECT_EQ(pending, c.Pending) << c.What;
    if (c.Pending) {
      EXPECT_EQ(back.size(), 3u) << c.What;
    }
  }

  // A journal without entries is written as the record alone, with Listed 0.
  ASSERT_EQ(WriteFinalizeJournal(fs, got), 0);
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending, &back, &listed), 0);
  EXPECT_TRUE(pending);
  EXPECT_FALSE(listed);
  EXPECT_TRUE(back.empty());
}

// A journal an earlier version wrote (the 40-byte record, its last field zero) is still a day
// to complete: it names no entries.
TEST(FinalizeJournal, ARecordOfTheFirstFormIsStillPending) {
  FinalizeJournal old = Sample();
  old.Listed = 0;
  old.Check = FinalizeJournalCheck(old);
  sys::MemoryFileSystem fs;
  fs.SetContents(kFinalizeJournalFileName, BytesOf(old));
  FinalizeJournal got;
  bool pending = false, listed = true;
  std::vector<std::string> back = {"x"};
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending, &back, &listed), 0);
  EXPECT_TRUE(pending);
  EXPECT_FALSE(listed);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(got.PickupRecordNo, 12345678);
}

// The journal's name survives a power cut: the directory is synced after the file, and a
// directory that cannot be synced fails the write.
TEST(FinalizeJournal, TheJournalsNameIsDurableBeforeTheWriteReturns) {
  sys::MemoryFileSystem fs;
  const std::vector<std::string> entries = {"1001"};
  ASSERT_EQ(WriteFinalizeJournal(fs, Sample(), &entries), 0);
  EXPECT_EQ(fs.DirectorySyncs(), 1);
  fs.LoseUnsyncedNames();
  FinalizeJournal got;
  bool pending = false;
  ASSERT_EQ(ReadFinalizeJournal(fs, got, pending), 0);
  EXPECT_TRUE(pending);

  sys::MemoryFileSystem failing;
  failing.FailDirectorySyncs(sys::kErrDeviceIo);
  EXPECT_EQ(WriteFinalizeJournal(failing, Sample()), sys::kErrDeviceIo);
}

}  // namespace
}  // namespace shiplog::data
