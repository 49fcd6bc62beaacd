// The finalize journal record and its file.
#include "data/finalize_journal.h"

#include <cstring>
#include <memory>

namespace shiplog::data {

uint32_t FinalizeJournalCheck(const FinalizeJournal& journal) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&journal);
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < offsetof(FinalizeJournal, Check); ++i) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  return h;
}

FinalizeJournal MakeFinalizeJournal(int32_t pickupRecordNo, int32_t pickupDate, Money revenue,
                                    int32_t nextPickupRecordNo, bool recordHistory,
                                    bool recordBills) {
  FinalizeJournal j;
  std::memset(&j, 0, sizeof j);
  std::memcpy(j.Mark, kFinalizeJournalMark, sizeof j.Mark);
  j.PickupRecordNo = pickupRecordNo;
  j.PickupDate = pickupDate;
  j.Revenue = revenue;
  j.NextPickupRecordNo = nextPickupRecordNo;
  j.RecordHistory = recordHistory ? 1 : 0;
  j.RecordBills = recordBills ? 1 : 0;
  j.Phase = kJournalPending;
  j.Check = FinalizeJournalCheck(j);
  return j;
}

int ReadFinalizeJournal(sys::FileSystem& fs, FinalizeJournal& journal, bool& pending) {
  pending = false;
  if (!fs.Exists(kFinalizeJournalFileName)) return sys::kErrNone;
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kFinalizeJournalFileName, false, file);
  if (err == sys::kErrFileNotFound) return sys::kErrNone;
  if (err != sys::kErrNone) return err;
  FinalizeJournal read;
  size_t got = 0;
  err = file->ReadAt(0, &read, sizeof read, got);
  if (err != sys::kErrNone) return err;
  if (got != sizeof read || std::memcmp(read.Mark, kFinalizeJournalMark, sizeof read.Mark) != 0 ||
      read.Check != FinalizeJournalCheck(read)) {
    return sys::kErrNone;
  }
  journal = read;
  pending = read.Phase == kJournalPending;
  return sys::kErrNone;
}

namespace {

int WriteRecord(sys::FileSystem& fs, FinalizeJournal journal) {
  journal.Check = FinalizeJournalCheck(journal);
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kFinalizeJournalFileName, true, file);
  if (err == sys::kErrNone) err = file->WriteAt(0, &journal, sizeof journal);
  if (err == sys::kErrNone) err = file->Sync();
  return err;
}

}  // namespace

int WriteFinalizeJournal(sys::FileSystem& fs, const FinalizeJournal& journal) {
  return WriteRecord(fs, journal);
}

int RemoveFinalizeJournal(sys::FileSystem& fs, const FinalizeJournal& journal) {
  if (!fs.Exists(kFinalizeJournalFileName)) return sys::kErrNone;
  const int err = fs.Remove(kFinalizeJournalFileName);
  if (err == sys::kErrNone || err == sys::kErrFileNotFound) return sys::kErrNone;
  FinalizeJournal done = journal;
  done.Phase = kJournalDone;
  // Only an existing file is marked: a new file must not be made for it.
  if (!fs.Exists(kFinalizeJournalFileName)) return sys::kErrNone;
  return WriteRecord(fs, done) == sys::kErrNone ? sys::kErrNone : err;
}

}  // namespace shiplog::data
