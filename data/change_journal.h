// The change journal (UPSChng.Dat): one record per change of stored data, per print job and per
// error box shown, with its time, station and login; its layout, its create spec, JournalChange
// (the call every place that changes data makes), WriteJournaled (a change with its entry in one
// unit of work), the difference of an update and the pruning. Not the finalize journal
// (finalize_journal.h). Draws nothing: a failure goes to the journal's failure hook, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/field_table.h"
#include "data/record_access.h"
#include "platform/system/station_identity.h"

namespace shiplog::data {

inline constexpr const char* kChangeJournalFileName = "UPSChng.Dat";
// Entries older than this many days go at the finalize unless the site's setting says otherwise.
inline constexpr int32_t kDefaultJournalKeepDays = 400;

#pragma pack(push, 1)
struct ChangeJournalRecord {
  int32_t JournalDate;     // day number of the local date
  int32_t JournalSeconds;  // seconds since local midnight
  char JournalEvent[24];   // "package stored" ..., blank-padded
  char ReferenceNo[11];    // the package's reference number, blanks when none
  char AccountNo[15];      // the customer's account number, blanks when none
  char Host[32];
  char Terminal[24];
  char Login[24];
  char Details[886];       // what changed: "Field: before -> after; ..." or the event's figures
};
#pragma pack(pop)

static_assert(sizeof(ChangeJournalRecord) == 1024);
static_assert(offsetof(ChangeJournalRecord, JournalDate) == 0);
static_assert(offsetof(ChangeJournalRecord, JournalSeconds) == 4);
static_assert(offsetof(ChangeJournalRecord, JournalEvent) == 8);
static_assert(offsetof(ChangeJournalRecord, ReferenceNo) == 32);
static_assert(offsetof(ChangeJournalRecord, AccountNo) == 43);
static_assert(offsetof(ChangeJournalRecord, Host) == 58);
static_assert(offsetof(ChangeJournalRecord, Terminal) == 90);
static_assert(offsetof(ChangeJournalRecord, Login) == 114);
static_assert(offsetof(ChangeJournalRecord, Details) == 138);

inline constexpr uint16_t kChangeJournalRecordLength = 1024;

inline constexpr FieldDescriptor kChangeJournalRecordFields[] = {
    {"JournalDate", 0, 4, FieldKind::DayNumber},
    {"JournalSeconds", 4, 4, FieldKind::Int32},
    {"JournalEvent", 8, 24, FieldKind::Text},
    {"ReferenceNo", 32, 11, FieldKind::Text},
    {"AccountNo", 43, 15, FieldKind::Text},
    {"Host", 58, 32, FieldKind::Text},
    {"Terminal", 90, 24, FieldKind::Text},
    {"Login", 114, 24, FieldKind::Text},
    {"Details", 138, 886, FieldKind::Text},
};
static_assert(FieldsCoverRecord(kChangeJournalRecordFields, sizeof(ChangeJournalRecord)));
inline constexpr RecordLayout kChangeJournalRecordLayout = {
    "ChangeJournalRecord", sizeof(ChangeJournalRecord), kChangeJournalRecordFields};

// Keys: 0 the date (duplicates in the order stored, which is the order of time), 1 the
// reference number and 2 the account number (duplicates; blanks are a null key, left out).
int16_t CreateChangeJournalFile(RecordAccess& access, std::string& name);

enum class ChangeKind : uint8_t {
  PackageStored,
  PackageUpdated,
  PackageDeleted,
  CustomerStored,
  CustomerUpdated,
  CustomerDeleted,
  Finalize,
  Reprint,
  HistoryDeleted,
  BillDeleted,
  FileSaved,
  PrintJob,
  ErrorShown,
  Backup,  // the automatic backup after a finalize: done or failed, and where
};

// The event's name as stored in JournalEvent ("package stored" ...).
const char* ChangeKindName(ChangeKind kind);

// One change, as the place that made it describes it.
struct ChangeEvent {
  ChangeKind Kind;
  std::string ReferenceNo;  // trailing blanks and zero bytes are dropped
  std::string AccountNo;
  std::string Details;
};

// The site's journal as one station writes it. The program hangs it on its RecordAccess
// (RecordAccess::Journal), so that every place that changes data reaches it the same way.
struct ChangeJournal {
  ChangeJournal(RecordAccess& access, sys::StationIdentity& identity);

  RecordAccess& Access;
  sys::StationIdentity* Identity;  // never null; tests put a fixed one here
  std::string FileName = kChangeJournalFileName;
  // Called with the status of the first write that failed; later failures call nothing until
  // a write succeeds again. The screens set it to tell the operator.
  std::function<void(int16_t status)> OnFailure;
  bool FailureTold = false;
  bool Opened = false;
};

// Stores one journal entry of `event` on access.Journal (nothing, status 0, when there is none).
// Opens the journal file on first use and creates it when missing. Leaves the access layer's
// status word and data length as they were, so that a caller's own status is never replaced;
// returns the journal's own status (0 stored, on disk like every write).
int16_t JournalChange(RecordAccess& access, const ChangeEvent& event);

// A change of stored data with its journal entry. `change` makes the change through the access
// layer and returns its status; when it changed something it sets `entry` to the event to
// journal (left empty, nothing is journaled: a record found gone or changed at another
// station). It may run twice, so it reads afresh what it works on.
//
// Where the record manager's transaction is one unit across files (TransactionSpansFiles: the
// PostgreSQL engine, memory), the change and its entry are written in one: the transaction open
// when this is called (joined, never nested; its End keeps both or neither), else one begun
// here and ended after the entry. The entry never takes the change with it: an entry that
// fails in a transaction that stays open is left out and the change committed; one whose
// failure ended the transaction (a server error), or a commit that failed, has the change done
// again alone, then journaled as its own write. Elsewhere (SQLite, where files commit one by
// one) the change is written, then its entry as its own durable insert, before this returns.
// A journal that cannot be written calls its failure hook once, as JournalChange does.
//
// In a transaction the caller opened, the entry is a part of it (RecordManager::BeginPart) on
// an engine that has parts, so that its failure leaves the transaction going with the change.
//
// Returns the change's status, and leaves the status word and data length as the change's
// last call left them.
using JournaledChange = std::function<int16_t(std::optional<ChangeEvent>& entry)>;
int16_t WriteJournaled(RecordAccess& access, const JournaledChange& change);

// The fields of `layout` whose bytes differ between `before` and `after`, as
// "Name: before -> after; ..." with text trimmed of trailing blanks and zero bytes, money with
// its two decimals, days as dates. Empty when nothing differs.
std::string ChangedFields(const RecordLayout& layout, const void* before, const void* after);

// One field's value as the journal shows it.
std::string JournalFieldText(const FieldDescriptor& field, const void* record);

// Removes the entries more than `keepDays` days older than the station's date today, in one
// transaction; `removed` counts them. Status of the journal (0 also when there is none).
int16_t PruneChangeJournal(RecordAccess& access, int32_t keepDays, int64_t& removed);

}  // namespace shiplog::data
