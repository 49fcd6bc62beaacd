// The end of the day after the manifest: the day's entries into the shipping history, the bill,
// the pickup record number's advance and the log book emptied, under one journal record so that
// a finalize cut short by a crash is completed later as the same day. Owns the order of these
// writes; prints nothing, asks no question and does not reopen the files (the command around it
// does, with ReopenDataFiles).
//
// How a day is closed (FinalizeDay, or ResumeFinalize for a day a crash cut short):
//   1. The journal UPSFINAL.DAT (data/finalize_journal.h) is written and synced, its directory
//      too: the day's pickup record number N (NextPickupRecordNo as upsshipr.dat holds it, read
//      afresh under the file's lock, with the journal written under the same lock), its date D
//      (the typed ship date as a day number), the revenue R of the manifest, the history and
//      bill settings and the reference numbers the manifest listed: the day's entries. Until it
//      is on disk nothing else is changed.
//   2. History (when the journal says so): the zone chart files are closed (their tables stay),
//      UPSHist.Dat is created when missing and opened, and every log entry, in reference number
//      order, goes in with PickupRecordNo N and PickupDate D, in batches of one record manager
//      transaction each (one flush to the disk per batch, not per entry). An insert that meets
//      an entry of the same reference number looks at it: when it is this entry stamped with N
//      and D (a copy an interrupted run made) the entry counts as stored; otherwise the entry
//      stays in the log book. A write that fails otherwise (a full disk, a file that cannot be
//      opened) stops the copy: that entry, the rest of its batch and every later entry stay in
//      the log book. The help row tells how far the copy is. An entry the journal does not list
//      is not the day's and stays. When entries stay, they are counted in the log book
//      afterwards, so that the box says how many are really there.
//   3. When entries stay, the stored ones are deleted from the log book, again in batches of one
//      transaction each; the log book file itself stays with the entries that did not go.
//   4. Bill (when the journal says so): UPSBill.Dat is created when missing and a BillRecord
//      (N, D, R) inserted. A bill already stored under N with the same date and total is this
//      day's own from an interrupted run and is not stored twice. A bill that cannot be stored (a
//      full disk) is tried again on RETURN in the error dialog; one still not stored leaves the
//      day open: the number does not advance and the journal stays, so that the next run stores
//      it. Once it is stored (or another day's bill holds N for good) the number advances: N + 1,
//      10000000 after 99999999, written back to upsshipr.dat (synced), but only while the
//      number there is still N (read, compared and written under the file's lock), so that it
//      never advances twice for one day.
//   5. Every record file and chart file is closed. When every entry reached the history (or no
//      history is kept) the log book file is deleted, but only while no other station has it
//      open and it holds the day's entries alone; otherwise exactly the day's entries are
//      deleted from it through the record manager and the file stays. A log book the file
//      services cannot delete is treated the same way and reported on screen.
//   6. The journal is removed (marked done when it cannot be): the day is closed, when its bill
//      is stored.
//   7. When the day is closed and the station's BACKUP.CFG names a folder, the site is backed up
//      into it (site_backup.h); a backup that fails is said in a box, and the day stays closed.
//      Then the change journal's entries older than BACKUP.CFG's journal-days (default 400)
//      are pruned; a faulty journal-days line is said in a box and the default holds.
// The day's entries are a set: the entries the printed manifest listed (with a history, those of
// them the copy stored). A journal that lists none (FinalizeDay without the manifest's entries,
// or a journal written before journals listed them) takes, with a history, the entries the copy
// read and stored; without one, the entries the log book held when the closing began. An entry
// another station stores meanwhile stays in the log book for the next day: it is never lost and
// never in both.
// Then warning boxes name what did not go as planned: the entries that stayed (how many, why),
// a log book that could not be deleted or emptied, a journal that could not be removed, and a
// day of an interrupted run that this call completed.
//
// A kill or crash at any moment leaves every entry in the log book, in the history, or in both:
//   - before the journal is on disk (FinalizePoint::Started): nothing has changed; the next
//     finalize is a new one, with whatever date and revenue it is given;
//   - journal on disk, nothing copied yet (JournalWritten): the next run closes this day;
//   - inside a history batch (EntryInserted): the engine drops the whole uncommitted batch; the
//     earlier batches are in the history and still in the log book. The next run meets their
//     copies (same reference number, N and D, same bytes), counts them as stored and copies the
//     rest;
//   - after a batch, or after the copy (BatchCommitted, CopyFinished): the same;
//   - while stored entries are deleted from the log book (EntryRemoved, RemovalCommitted): an
//     uncommitted batch of deletions is dropped; those entries are in both files and the next
//     run counts them as stored and deletes them;
//   - after the bill (BillStored): the next run's insert meets this day's bill and stores none;
//   - after the number advanced (NumberAdvanced, FilesClosed): the number is no longer N, so the
//     next run does not advance it again;
//   - after the log book is deleted (LogBookDeleted): the next run finds nothing to copy, the
//     bill stored and the number advanced, and removes the journal;
//   - after the journal is removed (JournalRemoved): the day is closed.
// "The next run" is ResumeFinalize, which the program calls at start-up once the log book and
// the charts are open (then ReopenDataFiles), or FinalizeDay: while a journal is pending,
// FinalizeDay completes that day under its own N, D and R instead of starting a new one (the
// date and revenue it is given are not used) and says so on screen. Calling ResumeFinalize at
// start-up matters: entries typed into the log book between the crash and the next finalize
// would otherwise be closed under the interrupted day.
// The journal record (and its directory, so that its name is not lost), each history batch, the
// bill and upsshipr.dat are each flushed to the disk before the next step starts, so the same
// holds for a crash of the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "data/finalize_journal.h"
#include "reports/report_context.h"
#include "reports/site_backup.h"

namespace shiplog::reports {

// The pickup record number after `n`: n + 1, and 10000000 once that passes 99999999.
int32_t NextPickupRecordNumber(int32_t n);

// The moments between the finalize's writes, in the order they come (see the header comment).
enum class FinalizePoint {
  Started,           // nothing written yet
  JournalWritten,    // the journal is on disk
  EntryInserted,     // one entry inserted into the history, its batch not committed
  BatchCommitted,    // a batch of history inserts committed
  CopyFinished,      // every log entry tried
  EntryRemoved,      // one stored entry deleted from the log book, its batch not committed
  RemovalCommitted,  // a batch of log book deletions committed
  BillStored,        // the bill inserted (or found stored)
  NumberAdvanced,    // upsshipr.dat holds the next number
  FilesClosed,       // every file closed
  LogBookDeleted,    // the log book file is gone (or emptied)
  JournalRemoved,    // the day is closed
};

struct FinalizeOptions {
  int BatchSize = 5000;     // entries per record manager transaction
  int ProgressEvery = 100;  // the help row is written again after this many entries
  // Called at every point; tests stop the process there.
  std::function<void(FinalizePoint)> AtPoint;
  // The data directory a closed day is backed up from, as its BACKUP.CFG says (site_backup.h):
  // the station's working directory; empty for none. Its journal-days line says how many days
  // of the change journal a closed day keeps (without a directory, the default). The shiplog-files it runs is the one in
  // BackupProgramDirectory (empty: beside the running program).
  std::string BackupDirectory = ".";
  std::string BackupProgramDirectory;
};

// What one call did.
struct FinalizeOutcome {
  bool Resumed = false;         // the day of an interrupted finalize was completed instead
  int32_t PickupRecordNo = 0;   // the day closed
  int32_t PickupDate = 0;
  Money Revenue = 0;
  int64_t Copied = 0;           // entries stored in the history by this call
  int64_t AlreadyStored = 0;    // entries whose copy an interrupted run had stored
  int64_t StayedDuplicate = 0;  // stayed: their reference number is in the history already
  int64_t StayedUnwritten = 0;  // stayed: the history could not be written
  int16_t UnwrittenStatus = 0;  // the record manager status that stopped the copy
  int16_t LogReadStatus = 0;    // a read of the log book that failed other than at its end
  std::vector<std::string> DuplicateRefs;  // reference numbers that stayed as duplicates
  int16_t RemovalStatus = 0;    // stored entries could not be deleted from the log book
  bool BillStored = false;      // the day's bill is in UPSBill.Dat
  bool BillConflict = false;    // another day's bill holds the number: this one is never stored
  int16_t BillStatus = 0;       // why the bill is not stored (the record manager's status)
  bool NumberAdvanced = false;  // the day's advance is in upsshipr.dat
  int LogBookDeleteError = 0;   // DeleteFiles' error when the log book file could not be deleted
  bool LogBookGone = false;     // the log book was deleted or emptied
  int JournalError = 0;         // the journal could not be removed or marked done
  bool Complete = false;        // the journal is gone: the next finalize starts a new day
  AutomaticBackup Backup;       // the backup after the day was closed (Complete), if any
  int64_t Stayed() const { return StayedDuplicate + StayedUnwritten; }
};

// Closes the day: steps 1 to 6 above for the pickup record number in ShipperSetup, the typed
// ship date and the manifest's revenue; or, while a journal is pending, the journal's day. The
// log book is the file named by LogFileName, open; the charts are loaded. `manifestEntries` are
// the reference numbers (as stored) the printed manifest listed: they go into the journal and
// are the day, so that an entry stored after the manifest was printed stays in the log book.
// Without them the day is the log book as the copy reads it (as for a journal written before
// journals listed their entries).
FinalizeOutcome FinalizeDay(ReportContext& ctx, std::string_view shipDate, Money revenue,
                            const std::vector<std::string>& manifestEntries,
                            const FinalizeOptions& options = {});
FinalizeOutcome FinalizeDay(ReportContext& ctx, std::string_view shipDate, Money revenue,
                            const FinalizeOptions& options = {});

// True while a journal says a day is being closed; `journal` (when given) receives it.
bool FinalizePending(ReportContext& ctx, data::FinalizeJournal* journal = nullptr);

// Completes the pending day, if any (nothing happens otherwise: Complete, not Resumed). For
// start-up, with the log book and the charts open; the caller calls ReopenDataFiles after it.
FinalizeOutcome ResumeFinalize(ReportContext& ctx, const FinalizeOptions& options = {});

// The help row's text while `done` of `total` entries are through ("Storing shipping history:
// 340 of 1,250 entries"); a negative total leaves the "of" out.
std::string FinalizeProgressText(std::string_view what, int64_t done, int64_t total);

}  // namespace shiplog::reports
