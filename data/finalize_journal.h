// The finalize journal UPSFINAL.DAT: one small record, written durably before the end of the day
// changes any file, naming the day being closed (pickup record number, ship date, revenue, the
// history and bill settings in force when the operator confirmed, and the reference numbers the
// printed manifest listed), so that a finalize cut short by a crash is completed later as the
// same day. Owns the file's layout, its checks and its reading and writing through the file
// services; knows nothing of what a finalize does.
//
// The file:
//   offset  0  40 bytes  the FinalizeJournal record below
//   offset 40   4 bytes  uint32 count of the day's entries       } only when the record's
//   offset 44   4 bytes  uint32 FNV-1a of bytes 40 .. the end    } Listed is 1
//   offset 48  11 bytes  each: a ReferenceNo as stored, in key order
// A journal of the first form (Listed 0, nothing after the record) names no entries: its day is
// whatever the log book holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/money.h"
#include "platform/system/file_system.h"

namespace shiplog::data {

inline constexpr const char* kFinalizeJournalFileName = "UPSFINAL.DAT";

// Phase of a journal record.
inline constexpr int16_t kJournalPending = 1;  // the day is being closed
inline constexpr int16_t kJournalDone = 2;     // closed; the record could not be removed

#pragma pack(push, 1)
struct FinalizeJournal {
  char Mark[8];                // "SHIPDAY1"
  int32_t PickupRecordNo;      // the day's pickup record number, as confirmed
  int32_t PickupDate;          // day number of the typed ship date
  int64_t Revenue;             // money: the day's total revenue, the bill's total
  int32_t NextPickupRecordNo;  // the number after the day's advance
  int16_t RecordHistory;       // the settings when the day was confirmed
  int16_t RecordBills;
  int16_t Phase;               // kJournalPending or kJournalDone
  int16_t Listed;              // 1: the day's entries follow the record; 0 (older files): none
  uint32_t Check;              // FNV-1a of the 36 bytes before it
};
#pragma pack(pop)

static_assert(sizeof(FinalizeJournal) == 40);
static_assert(offsetof(FinalizeJournal, Check) == 36);

inline constexpr char kFinalizeJournalMark[8] = {'S', 'H', 'I', 'P', 'D', 'A', 'Y', '1'};

// A journal record for a day, phase pending, mark and check filled in.
FinalizeJournal MakeFinalizeJournal(int32_t pickupRecordNo, int32_t pickupDate, Money revenue,
                                    int32_t nextPickupRecordNo, bool recordHistory,
                                    bool recordBills);

// The check of a record as stored (FNV-1a over the bytes before Check).
uint32_t FinalizeJournalCheck(const FinalizeJournal& journal);

// Length of one listed entry: a ReferenceNo as stored.
inline constexpr size_t kJournalEntryLength = 11;

// Reads UPSFINAL.DAT. `pending` is true only for a whole record with its mark, a matching check
// and phase pending, and, when it says its entries are listed, a whole list whose check matches;
// a missing file, a file cut short or a check that does not match (a write torn by a crash:
// nothing had been done under it yet) or a record marked done give false. `entries` (when
// given) receives the listed reference numbers, 11 bytes each; `listed` whether there is a list
// at all (a journal of the first form has none). Returns 0 or the run-time error of a file that
// is there but cannot be read.
int ReadFinalizeJournal(sys::FileSystem& fs, FinalizeJournal& journal, bool& pending,
                        std::vector<std::string>* entries = nullptr, bool* listed = nullptr);

// Writes the record (its check recomputed), followed by `entries` when given (each padded or cut
// to 11 bytes; Listed is then 1), syncs the file and then the directory, so that neither the
// bytes nor the name can be lost to a power cut, before returning 0: only then may the finalize
// change anything.
int WriteFinalizeJournal(sys::FileSystem& fs, const FinalizeJournal& journal,
                         const std::vector<std::string>* entries = nullptr);

// Ends the journal once its day is closed: removes the file, or, when it cannot be removed, marks
// the record done so that it no longer counts as pending. 0 when either worked (or there was no
// file), else the removal's run-time error.
int RemoveFinalizeJournal(sys::FileSystem& fs, const FinalizeJournal& journal);

}  // namespace shiplog::data
