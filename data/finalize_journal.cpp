// The finalize journal record and its file.
#include "data/finalize_journal.h"

#include <cstring>
#include <memory>

namespace shiplog::data {

namespace {

uint32_t Fnv1a(const uint8_t* bytes, size_t n, uint32_t h = 2166136261u) {
  for (size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  return h;
}

constexpr uint64_t kListOffset = sizeof(FinalizeJournal);
constexpr size_t kListHeadLength = 8;  // the count and the list's check

}  // namespace

uint32_t FinalizeJournalCheck(const FinalizeJournal& journal) {
  return Fnv1a(reinterpret_cast<const uint8_t*>(&journal), offsetof(FinalizeJournal, Check));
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

int ReadFinalizeJournal(sys::FileSystem& fs, FinalizeJournal& journal, bool& pending,
                        std::vector<std::string>* entries, bool* listed) {
  pending = false;
  if (entries != nullptr) entries->clear();
  if (listed != nullptr) *listed = false;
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
  std::vector<std::string> list;
  if (read.Listed != 0 && read.Phase == kJournalPending) {
    uint8_t head[kListHeadLength];
    err = file->ReadAt(kListOffset, head, sizeof head, got);
    if (err != sys::kErrNone) return err;
    if (got != sizeof head) return sys::kErrNone;  // torn before the list was whole
    uint32_t count = 0, check = 0;
    std::memcpy(&count, head, 4);
    std::memcpy(&check, head + 4, 4);
    uint64_t size = 0;
    err = file->Size(size);
    if (err != sys::kErrNone) return err;
    const uint64_t bytes = uint64_t{count} * kJournalEntryLength;
    if (size < kListOffset + kListHeadLength + bytes) return sys::kErrNone;
    std::string body(static_cast<size_t>(bytes), '\0');
    err = file->ReadAt(kListOffset + kListHeadLength, body.data(), body.size(), got);
    if (err != sys::kErrNone) return err;
    if (got != body.size()) return sys::kErrNone;
    const uint32_t computed =
        Fnv1a(reinterpret_cast<const uint8_t*>(body.data()), body.size(), Fnv1a(head, 4));
    if (computed != check) return sys::kErrNone;
    list.reserve(count);
    for (size_t at = 0; at < body.size(); at += kJournalEntryLength) {
      list.push_back(body.substr(at, kJournalEntryLength));
    }
  }
  journal = read;
  pending = read.Phase == kJournalPending;
  if (listed != nullptr) *listed = read.Listed != 0;
  if (entries != nullptr) *entries = std::move(list);
  return sys::kErrNone;
}

namespace {

// The record, and after it the list when there is one, in one write; then the file's bytes and
// the directory's names made durable.
int WriteFile(sys::FileSystem& fs, FinalizeJournal journal, const std::vector<std::string>* entries) {
  std::string bytes;
  if (entries != nullptr) {
    journal.Listed = 1;
    const uint32_t count = static_cast<uint32_t>(entries->size());
    std::string body;
    body.reserve(entries->size() * kJournalEntryLength);
    for (const std::string& ref : *entries) {
      std::string one = ref.substr(0, kJournalEntryLength);
      one.resize(kJournalEntryLength, ' ');
      body += one;
    }
    uint8_t head[kListHeadLength];
    std::memcpy(head, &count, 4);
    const uint32_t check =
        Fnv1a(reinterpret_cast<const uint8_t*>(body.data()), body.size(), Fnv1a(head, 4));
    std::memcpy(head + 4, &check, 4);
    bytes.assign(reinterpret_cast<const char*>(head), sizeof head);
    bytes += body;
  }
  journal.Check = FinalizeJournalCheck(journal);
  bytes.insert(0, reinterpret_cast<const char*>(&journal), sizeof journal);
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kFinalizeJournalFileName, true, file);
  if (err == sys::kErrNone) err = file->WriteAt(0, bytes.data(), bytes.size());
  if (err == sys::kErrNone) err = file->Sync();
  // A new file's name is durable only once its directory is: a power cut would otherwise lose
  // the journal while the files it guards are already being changed.
  if (err == sys::kErrNone) err = fs.SyncDirectory();
  return err;
}

// The record alone, over the one there (the list after it stays as it is).
int WriteRecord(sys::FileSystem& fs, FinalizeJournal journal) {
  journal.Check = FinalizeJournalCheck(journal);
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kFinalizeJournalFileName, true, file);
  if (err == sys::kErrNone) err = file->WriteAt(0, &journal, sizeof journal);
  if (err == sys::kErrNone) err = file->Sync();
  return err;
}

}  // namespace

int WriteFinalizeJournal(sys::FileSystem& fs, const FinalizeJournal& journal,
                         const std::vector<std::string>* entries) {
  FinalizeJournal record = journal;
  if (entries == nullptr) record.Listed = 0;
  return WriteFile(fs, record, entries);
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
