// The change journal: its file, its entries, the difference of two records and the pruning.
#include "data/change_journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dates.h"
#include "core/money.h"
#include "core/text.h"

namespace shiplog::data {
namespace {

constexpr int16_t kJournalLength = static_cast<int16_t>(kChangeJournalRecordLength);

// The two-digit and four-digit parts of a stamp's date as a day number.
int32_t StampDay(const sys::StationStamp& stamp) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", stamp.Month, stamp.Day, stamp.Year);
  return DateToDays(text);
}

// Text without its trailing blanks and zero bytes; zero bytes inside become blanks, so that
// a field never ends early when it is shown.
std::string Trimmed(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  std::string out(text.substr(0, end));
  std::replace(out.begin(), out.end(), '\0', ' ');
  return out;
}

// Copies `value` into a fixed field; what does not fit is cut, its last three bytes becoming
// "..." so that a reader sees the cut.
template <size_t N>
void PutText(char (&field)[N], std::string_view value) {
  if (value.size() > N) {
    std::string cut(value.substr(0, N - 3));
    cut += "...";
    SetField(field, cut);
  } else {
    SetField(field, value);
  }
}

// Keeps the access layer's status word and data length as the caller left them.
struct KeepStatus {
  explicit KeepStatus(RecordAccess& a) : access(a), status(a.Status), length(a.LastDataLength) {}
  ~KeepStatus() {
    access.Status = status;
    access.LastDataLength = length;
  }
  RecordAccess& access;
  int16_t status;
  int16_t length;
};

void JournalSpec(RecordAccess& access) {
  StartFileSpec(access, {.RecordLength = static_cast<int16_t>(kChangeJournalRecordLength),
                         .PageSize = 4096,
                         .NumberOfKeys = 3,
                         .KeyPosition = 1,
                         .KeyLength = 4,
                         .KeyFlags = 259,
                         .KeyType = recman::kTypeInteger});
  AddKeySpecEx(access, 33, 11, 11, recman::kTypeString, ' ');
  AddKeySpecEx(access, 44, 15, 11, recman::kTypeString, ' ');
}

// Opens the journal file, creating it when it is missing (never over one that exists: another
// station may have created it a moment ago, and then the second open finds it).
int16_t OpenJournal(RecordAccess& a, std::string& name) {
  // The create gets the name as the program spells it (UPSChng.Dat), before the open turns it
  // into the table's form.
  std::string created = name;
  int16_t status = OpenRecordFile(a, name, 0, kJournalLength, kJournalLength);
  if (status == recman::kFileNotFound) {
    JournalSpec(a);
    CreateNewRecordFile(a, created);
    status = OpenRecordFile(a, name, 0, kJournalLength, kJournalLength);
  }
  return status;
}

}  // namespace

int16_t CreateChangeJournalFile(RecordAccess& access, std::string& name) {
  JournalSpec(access);
  return CreateRecordFile(access, name);
}

const char* ChangeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::PackageStored: return "package stored";
    case ChangeKind::PackageUpdated: return "package updated";
    case ChangeKind::PackageDeleted: return "package deleted";
    case ChangeKind::CustomerStored: return "customer stored";
    case ChangeKind::CustomerUpdated: return "customer updated";
    case ChangeKind::CustomerDeleted: return "customer deleted";
    case ChangeKind::Finalize: return "finalize";
    case ChangeKind::Reprint: return "reprint";
    case ChangeKind::HistoryDeleted: return "old history deleted";
    case ChangeKind::BillDeleted: return "bill deleted";
    case ChangeKind::FileSaved: return "file saved";
    case ChangeKind::PrintJob: return "print job";
    case ChangeKind::ErrorShown: return "error shown";
    case ChangeKind::Backup: return "backup";
  }
  return "change";
}

ChangeJournal::ChangeJournal(RecordAccess& access, sys::StationIdentity& identity)
    : Access(access), Identity(&identity) {}

int16_t JournalChange(RecordAccess& access, const ChangeEvent& event) {
  ChangeJournal* journal = access.Journal;
  if (journal == nullptr) return 0;
  KeepStatus keep(access);
  const sys::StationStamp stamp = journal->Identity->Now();
  ChangeJournalRecord record;
  std::memset(&record, ' ', sizeof record);
  record.JournalDate = StampDay(stamp);
  record.JournalSeconds = stamp.SecondsOfDay;
  PutText(record.JournalEvent, ChangeKindName(event.Kind));
  PutText(record.ReferenceNo, Trimmed(event.ReferenceNo));
  PutText(record.AccountNo, Trimmed(event.AccountNo));
  PutText(record.Host, stamp.Host);
  PutText(record.Terminal, stamp.Terminal);
  PutText(record.Login, stamp.Login);
  PutText(record.Details, Trimmed(event.Details));

  std::string name = journal->FileName;
  int16_t status = OpenJournal(access, name);
  if (status == 0) {
    std::string key(reinterpret_cast<const char*>(&record.JournalDate), 4);
    status = InsertRecord(access, name, 0, record, key, kJournalLength);
  }
  if (status == 0) {
    journal->FailureTold = false;
  } else if (!journal->FailureTold) {
    journal->FailureTold = true;
    if (journal->OnFailure) journal->OnFailure(status);
  }
  return status;
}

int16_t WriteJournaled(RecordAccess& access, const JournaledChange& change) {
  std::optional<ChangeEvent> entry;
  // The change written, then (when `journal`) its entry on its own.
  auto alone = [&](bool journal) {
    entry.reset();
    const int16_t status = change(entry);
    if (journal && status == 0 && entry) JournalChange(access, *entry);
    return status;
  };
  if (access.Journal == nullptr || !TransactionSpansFiles(access)) return alone(true);
  if (TransactionOpen(access)) {
    // In the caller's transaction the entry joins it (its End keeps both), as a part of it
    // where the engine has parts, so that an entry that fails never ends it.
    const int16_t status = change(entry);
    if (status != 0 || !entry || !TransactionOpen(access)) return status;
    KeepStatus changeStatus(access);
    const bool part = BeginTransactionPart(access) == 0;
    const int16_t journaled = JournalChange(access, *entry);
    if (part) EndTransactionPart(access, journaled == 0);
    return status;
  }
  if (BeginTransaction(access) != 0) return alone(true);
  const int16_t status = change(entry);
  KeepStatus changeStatus(access);  // what the change's last call left, for the caller
  if (status != 0) {
    // A change that failed keeps what its own rules kept, as it would outside a transaction.
    if (TransactionOpen(access)) EndTransaction(access);
    return status;
  }
  int16_t journaled = -1;  // not tried
  if (TransactionOpen(access)) {
    journaled = entry ? JournalChange(access, *entry) : 0;
    if (TransactionOpen(access) && EndTransaction(access) == 0) return status;
  }
  // Nothing of the unit landed: the transaction ended under the change or the entry (a server
  // error), or the commit failed. The change is done again by itself, so that the journal
  // never costs the operator the change, and journaled after it unless the entry was what
  // failed (that is told already).
  const int16_t again = alone(journaled <= 0);
  changeStatus.status = access.Status;
  changeStatus.length = access.LastDataLength;
  return again;
}

std::string JournalFieldText(const FieldDescriptor& field, const void* record) {
  const char* at = static_cast<const char*>(record) + field.Offset;
  switch (field.Kind) {
    case FieldKind::Int16:
    case FieldKind::Flag: {
      int16_t v;
      std::memcpy(&v, at, 2);
      return std::to_string(v);
    }
    case FieldKind::Int32: {
      int32_t v;
      std::memcpy(&v, at, 4);
      return std::to_string(v);
    }
    case FieldKind::DayNumber: {
      int32_t v;
      std::memcpy(&v, at, 4);
      return v == 0 ? std::string() : DaysToDate(v);
    }
    case FieldKind::Money: {
      int64_t v;
      std::memcpy(&v, at, 8);
      return FormatMoney(v);
    }
    case FieldKind::Text:
      return Trimmed(std::string_view(at, field.Width));
    case FieldKind::Reserved:
      break;
  }
  return std::string();
}

std::string ChangedFields(const RecordLayout& layout, const void* before, const void* after) {
  std::string out;
  const char* b = static_cast<const char*>(before);
  const char* a = static_cast<const char*>(after);
  for (const FieldDescriptor& f : layout.Fields) {
    if (f.Kind == FieldKind::Reserved) continue;
    if (std::memcmp(b + f.Offset, a + f.Offset, f.Width) == 0) continue;
    const std::string was = JournalFieldText(f, before);
    const std::string now = JournalFieldText(f, after);
    if (was == now) continue;  // only trailing blanks against zero bytes
    if (!out.empty()) out += "; ";
    out += std::string(f.Name) + ": " + was + " -> " + now;
  }
  return out;
}

int16_t PruneChangeJournal(RecordAccess& access, int32_t keepDays, int64_t& removed) {
  removed = 0;
  ChangeJournal* journal = access.Journal;
  if (journal == nullptr) return 0;
  const int32_t today = StampDay(journal->Identity->Now());
  if (today == 0) return 0;  // a clock without a date prunes nothing
  const int32_t cutoffDay = today - keepDays;
  KeepStatus keep(access);
  std::string name = journal->FileName;
  int16_t status = OpenJournal(access, name);
  if (status != 0) return status;
  // One transaction, so that a day's worth of entries costs one flush, not one each.
  if (BeginTransaction(access) != 0) return access.Status;
  ChangeJournalRecord record;
  int64_t deleted = 0;
  for (;;) {
    std::string key(4, '\0');
    status = GetRecord(access, name, 0, record, key, "", "LO");
    if (status == recman::kEndOfFile || status == recman::kKeyNotFound) {
      status = 0;
      break;
    }
    if (status != 0 || record.JournalDate >= cutoffDay) break;
    status = DeleteRecord(access, name, 0);
    if (status != 0) break;
    ++deleted;
  }
  if (status != 0) {
    AbortTransaction(access);
    return status;
  }
  if (EndTransaction(access) != 0) return access.Status;
  removed = deleted;
  return 0;
}

}  // namespace shiplog::data
