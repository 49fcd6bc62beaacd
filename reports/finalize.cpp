// The end of the day: journal, history copy, bill, number advance, the log book emptied.
#include "reports/finalize.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <utility>

#include "core/dates.h"
#include "core/money.h"
#include "core/text.h"
#include "data/bill_record.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "reports/record_manager_error.h"
#include "data/shipment_record.h"
#include "platform/system/file_services.h"
#include "platform/system/record_file.h"

namespace shiplog::reports {
namespace {

constexpr int16_t kShipmentLength = data::kShipmentRecordLength;
constexpr int16_t kBillLength = data::kBillRecordLength;
constexpr std::string_view kStoringHistory = "Storing shipping history";
constexpr std::string_view kClearingLogBook = "Clearing the log book";

std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return n < 0 ? "-" + out : out;
}

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  return std::string(n == 1 ? one : many);
}

// The help row while a long step runs: what was there before is put back at the end.
class HelpRowProgress {
 public:
  explicit HelpRowProgress(ReportContext& ctx)
      : ctx_(ctx), row_(ctx.MainConfig.HelpRow > 0 ? ctx.MainConfig.HelpRow : term::kRows) {
    for (int col = 1; col <= term::kColumns; ++col) saved_[col - 1] = ctx.Screen.Display().CellAt(row_, col);
  }
  ~HelpRowProgress() { Restore(); }
  HelpRowProgress(const HelpRowProgress&) = delete;
  HelpRowProgress& operator=(const HelpRowProgress&) = delete;

  void Show(std::string_view what, int64_t done, int64_t total) {
    tui::PrintAt(ctx_.Screen, PadRight(" " + FinalizeProgressText(what, done, total), term::kColumns), row_, 1,
                 static_cast<uint8_t>(ctx_.MainConfig.HelpAttr));
    tui::Present(ctx_.Screen);
    shown_ = true;
  }
  void Restore() {
    if (!shown_) return;
    for (int col = 1; col <= term::kColumns; ++col) {
      ctx_.Screen.Display().Set(row_, col, saved_[col - 1].Char, saved_[col - 1].Attr);
    }
    tui::Present(ctx_.Screen);
    shown_ = false;
  }

 private:
  ReportContext& ctx_;
  int row_;
  std::array<term::Cell, term::kColumns> saved_{};
  bool shown_ = false;
};

// A call another station holds up (84 its lock on the entry, 85 its write to the file) is tried
// again for about two seconds before it counts as failed: a station lets go of an entry's lock
// with its next call, and its writes are short.
constexpr int kBusyTries = 100;
constexpr auto kBusyPause = std::chrono::milliseconds(20);

template <class Call>
int16_t Patiently(Call call) {
  for (int tries = 1;; ++tries) {
    const int16_t status = call();
    if (!reports::IsBusyStatus(status) || tries >= kBusyTries) return status;
    std::this_thread::sleep_for(kBusyPause);
  }
}

// Records in an open record file, from its Stat; -1 when the Stat fails.
int64_t RecordCount(data::RecordAccess& a, std::string& name) {
  std::array<uint8_t, 512> stat{};
  std::string key(64, ' ');
  if (data::StatRecordFile(a, name, {stat.data(), stat.size()}, key) != 0 || a.LastDataLength < 10) return -1;
  int32_t count = 0;
  std::memcpy(&count, stat.data() + 6, sizeof count);
  return count;
}

// One closing of a day.
class DayClose {
 public:
  // `day`: the entries the journal lists (sorted), when `listed`; else the day is whatever the
  // log book holds.
  DayClose(ReportContext& ctx, const data::FinalizeJournal& journal, std::vector<std::string> day,
           bool listed, const FinalizeOptions& options)
      : ctx_(ctx), a_(ctx.Access), journal_(journal), options_(options), day_(std::move(day)), listed_(listed) {
    // Each as the key holds it, 11 bytes, as the journal stores it.
    for (std::string& ref : day_) ref.resize(data::kReferenceNoLength, ' ');
    std::sort(day_.begin(), day_.end());
    out_.PickupRecordNo = journal.PickupRecordNo;
    out_.PickupDate = journal.PickupDate;
    out_.Revenue = journal.Revenue;
    batchSize_ = options.BatchSize > 0 ? options.BatchSize : 1;
    progressEvery_ = options.ProgressEvery > 0 ? options.ProgressEvery : 1;
  }

  FinalizeOutcome Run() {
    const bool history = journal_.RecordHistory != 0;
    bool logMustGo = true;
    if (!history) logMustGo = TakeDayEntries();
    if (history) {
      CopyToHistory();
      const bool everyEntryStored = out_.Stayed() == 0 && out_.LogReadStatus == 0;
      if (!everyEntryStored) {
        logMustGo = false;
        removalDone_ = stored_.empty() || RemoveStoredEntries();
        // A log book that could not be read to its end may still hold entries of this day: the
        // day stays open, and the next run tries again.
        if (out_.LogReadStatus != 0) removalDone_ = false;
        CountWhatStayed();
      }
    }
    // The day is closed only with its bill stored (or refused for good: another day's bill
    // holds the number): the number advances and the journal goes only then, so that the next
    // run stores a bill a full disk refused.
    bool billDone = true;
    if (journal_.RecordBills != 0) {
      StoreBill();
      billDone = out_.BillStored || out_.BillConflict;
      if (billDone) AdvanceNumber();
    }
    data::CloseAllRecordFiles(a_);
    data::CloseChartFiles(ctx_.Charts);
    At(FinalizePoint::FilesClosed);
    bool closed = removalDone_;
    if (logMustGo) closed = DeleteLogBook();
    if (closed && billDone) {
      out_.JournalError = data::RemoveFinalizeJournal(ctx_.Files, journal_);
      out_.Complete = out_.JournalError == 0;
      At(FinalizePoint::JournalRemoved);
    }
    // The day is closed: the site as it is now is the backup to keep. A backup that fails is
    // said, and the finalize stays done.
    if (out_.Complete && !options_.BackupDirectory.empty()) {
      out_.Backup = BackupAfterFinalize(options_.BackupDirectory, options_.BackupProgramDirectory);
    }
    ShowWarnings();
    ReportBackupOutcome(ctx_.Dialogs, a_, out_.Backup);
    return out_;
  }

  FinalizeOutcome& Outcome() { return out_; }

 private:
  void At(FinalizePoint point) {
    if (options_.AtPoint) options_.AtPoint(point);
  }

  // The record manager error dialog, once per file and status in one closing: a failure that
  // repeats for every entry is named once, and the summary at the end counts the entries.
  void Report(const std::string& fileName, int16_t status) {
    if (status == 0 || !reported_.insert({fileName, status}).second) return;
    a_.Status = status;
    reports::ReportRecordManagerStatus(ctx_.Screen, a_, fileName);
  }

  // True when the history holds `copy` byte for byte: this entry with this day's number and
  // date, stored by an interrupted run.
  bool HistoryHolds(std::string& history, const data::ShipmentRecord& copy) {
    data::ShipmentRecord there = data::BlankShipmentRecord();
    std::string key = FieldText(copy.ReferenceNo);
    if (data::GetRecord(a_, history, 0, there, key, "", "EQ") != 0) return false;
    return std::memcmp(&there, &copy, sizeof copy) == 0;
  }

  // True for an entry of the day: one the journal lists, or any entry when it lists none.
  bool InDay(const data::ShipmentRecord& entry) const {
    return !listed_ || std::binary_search(day_.begin(), day_.end(),
                                          std::string_view(entry.ReferenceNo, sizeof entry.ReferenceNo));
  }

  // The entries that stayed, counted in the log book itself once the copy and the removal are
  // through: a copy that stopped part way (a lost server connection, a log book that could not
  // be read on) knows only what it tried. Entries of the day that are in the log book and not
  // in the history; the duplicates among them as found. When the log book cannot be read, the
  // counts stay as the copy made them.
  void CountWhatStayed() {
    std::string& log = ctx_.LogFileName;
    const std::set<std::string> inHistory(stored_.begin(), stored_.end());
    data::ShipmentRecord scratch = data::BlankShipmentRecord();
    std::string key(data::kReferenceNoLength, ' ');
    int64_t left = 0;
    int16_t step = data::GetRecord(a_, log, 0, scratch, key, "", "LO");
    for (; step == 0; step = data::GetRecord(a_, log, 0, scratch, key, "", "NX")) {
      if (InDay(scratch) && inHistory.count(FieldText(scratch.ReferenceNo)) == 0) ++left;
    }
    if (step != recman::kEndOfFile) return;
    out_.StayedUnwritten = std::max<int64_t>(0, left - out_.StayedDuplicate);
  }

  void CopyToHistory() {
    // The zone chart files are closed while the history is written; their tables stay in memory
    // and the reopen after the finalize opens the files again.
    ctx_.Charts.ZoneFile.reset();
    ctx_.Charts.CanadaZoneFile.reset();
    std::string& log = ctx_.LogFileName;
    std::string history = data::kHistoryFileName;
    int16_t created = 0;
    if (!sys::FileExists(ctx_.Files, history)) {
      created = data::CreateHistoryFile(a_, history);
      Report(history, a_.Status);
    }
    // Checked: a history damaged inside takes none of the day's entries (they stay in the log).
    data::OpenRecordFile(a_, history, recman::kOpenChecked, kShipmentLength, kShipmentLength);
    int16_t failure = a_.Status;
    if (failure != 0) {
      Report(history, failure);
      // A history that could not be made (a full disk) is not found afterwards: the box names
      // the cause.
      out_.UnwrittenStatus = created != 0 ? created : failure;
    }

    const int64_t total = listed_ ? static_cast<int64_t>(day_.size()) : RecordCount(a_, log);
    HelpRowProgress progress(ctx_);
    progress.Show(kStoringHistory, 0, total);
    int64_t done = 0;
    auto oneMore = [&] {
      if (++done % progressEvery_ == 0) progress.Show(kStoringHistory, done, total);
    };

    // Each batch is read from the log book first and then stored in one transaction: the reads
    // run on along the key undisturbed, and the inserts go to the disk together.
    data::ShipmentRecord& entry = ctx_.CurrentEntry;
    std::string logKey(data::kReferenceNoLength, ' ');
    int16_t step = data::GetRecord(a_, log, 0, entry, logKey, "", "LO");
    std::vector<data::ShipmentRecord> read;
    read.reserve(static_cast<size_t>(batchSize_));
    while (step == 0) {
      read.clear();
      while (step == 0 && read.size() < static_cast<size_t>(batchSize_)) {
        // An entry the manifest did not list was stored after it was printed: the next day's.
        if (InDay(entry)) read.push_back(entry);
        step = data::GetRecord(a_, log, 0, entry, logKey, "", "NX");
      }
      if (read.empty()) break;
      if (failure != 0) {
        // Nothing more is written once the history failed: the rest stays in the log book.
        out_.StayedUnwritten += static_cast<int64_t>(read.size());
        for (size_t i = 0; i < read.size(); ++i) oneMore();
        continue;
      }
      const bool transaction = data::BeginTransaction(a_) == 0;
      std::vector<std::string> batch;
      for (const data::ShipmentRecord& one : read) {
        if (failure != 0) {
          ++out_.StayedUnwritten;
          oneMore();
          continue;
        }
        data::ShipmentRecord copy = one;
        copy.PickupRecordNo = journal_.PickupRecordNo;
        copy.PickupDate = journal_.PickupDate;
        std::string key(data::kReferenceNoLength, ' ');
        const int16_t status = data::InsertRecord(a_, history, 0, copy, key, kShipmentLength);
        if (status == 0) {
          batch.push_back(FieldText(one.ReferenceNo));
          At(FinalizePoint::EntryInserted);
        } else if (status == recman::kDuplicateKey && HistoryHolds(history, copy)) {
          ++out_.AlreadyStored;
          stored_.push_back(FieldText(one.ReferenceNo));
        } else if (status == recman::kDuplicateKey) {
          ++out_.StayedDuplicate;
          out_.DuplicateRefs.push_back(TrimRight(FieldText(one.ReferenceNo)));
          Report(history, status);
        } else {
          failure = status;
          out_.UnwrittenStatus = status;
          ++out_.StayedUnwritten;
          Report(history, status);
        }
        oneMore();
      }
      if (transaction) {
        const int16_t end = data::EndTransaction(a_);
        if (end != 0) {
          // The batch did not reach the disk: its entries stay in the log book.
          out_.StayedUnwritten += static_cast<int64_t>(batch.size());
          batch.clear();
          if (failure == 0) {
            failure = end;
            out_.UnwrittenStatus = end;
            Report(history, end);
          }
        }
      }
      out_.Copied += static_cast<int64_t>(batch.size());
      stored_.insert(stored_.end(), batch.begin(), batch.end());
      At(FinalizePoint::BatchCommitted);
    }
    if (step != recman::kEndOfFile) {
      // The log book could not be read to its end: what was not read stays, and so does the
      // file.
      out_.LogReadStatus = step;
      Report(log, step);
    }
    progress.Show(kStoringHistory, done, total);
    At(FinalizePoint::CopyFinished);
  }

  // Deletes the entries now in the history from the log book, which keeps the others. False
  // when a deletion failed: those entries are in both files until the next run.
  bool RemoveStoredEntries() {
    std::string& log = ctx_.LogFileName;
    HelpRowProgress progress(ctx_);
    const int64_t total = static_cast<int64_t>(stored_.size());
    progress.Show(kClearingLogBook, 0, total);
    int16_t failure = 0;
    int64_t done = 0;
    for (size_t first = 0; first < stored_.size() && failure == 0; first += static_cast<size_t>(batchSize_)) {
      const bool transaction = data::BeginTransaction(a_) == 0;
      const size_t last = std::min(stored_.size(), first + static_cast<size_t>(batchSize_));
      for (size_t i = first; i < last && failure == 0; ++i) {
        data::ShipmentRecord scratch = data::BlankShipmentRecord();
        std::string key = stored_[i];
        const int16_t found = Patiently([&] {
          std::string search = key;
          return data::GetRecord(a_, log, 0, scratch, search, "", "EQ");
        });
        if (found == 0) {
          failure = data::DeleteRecord(a_, log, 0);
          if (reports::IsBusyStatus(failure)) {
            // Held up by another station: the entry is read again before each further try.
            failure = Patiently([&] {
              const int16_t again = data::GetRecord(a_, log, 0, scratch, key, "", "EQ");
              return again == 0 ? data::DeleteRecord(a_, log, 0) : again;
            });
          }
          if (failure == recman::kKeyNotFound) failure = 0;  // gone meanwhile, as wanted
          if (failure == 0) At(FinalizePoint::EntryRemoved);
        } else if (found != recman::kKeyNotFound) {
          failure = found;
        }
        if (++done % progressEvery_ == 0) progress.Show(kClearingLogBook, done, total);
      }
      if (transaction && failure == 0) {
        failure = data::EndTransaction(a_);
      } else if (transaction) {
        data::AbortTransaction(a_);
      }
      if (failure == 0) At(FinalizePoint::RemovalCommitted);
    }
    progress.Show(kClearingLogBook, done, total);
    out_.RemovalStatus = failure;
    Report(log, failure);
    return failure == 0;
  }

  // The bill (N, D, R) into UPSBill.Dat, made when missing. A failure (a full disk) is shown in
  // the record manager error dialog, and RETURN tries the whole step again, once the operator
  // has made room; any other key leaves the bill for the next run. A bill found under N with this
  // day's date and total is this day's own from an interrupted run, or from a try whose answer
  // was lost, and is not stored twice; another day's bill under N is a conflict for good.
  void StoreBill() {
    std::string bills = data::kBillFileName;
    bool open = false;
    const data::BillRecord bill{journal_.PickupRecordNo, journal_.PickupDate, journal_.Revenue};
    const int16_t status = reports::WriteWithRetry(
        ctx_.Screen, a_, bills,
        [&]() -> int16_t {
          if (!sys::FileExists(ctx_.Files, bills)) {
            if (data::CreateBillFile(a_, bills) != 0) return a_.Status;
          }
          if (!open) {
            if (data::OpenRecordFile(a_, bills, 0, kBillLength, kBillLength) != 0) return a_.Status;
            open = true;
          }
          data::BillRecord record = bill;
          std::string key(4, '\0');
          const int16_t inserted = data::InsertRecord(a_, bills, 0, record, key, kBillLength);
          if (inserted != recman::kDuplicateKey) return inserted;
          data::BillRecord there{};
          std::string numberKey(4, '\0');
          std::memcpy(numberKey.data(), &bill.BillPickupRecordNo, 4);
          const int16_t found = data::GetRecord(a_, bills, 0, there, numberKey, "", "EQ");
          if (found != 0) return found;
          return std::memcmp(&there, &bill, sizeof bill) == 0 ? int16_t{0} : inserted;
        },
        [](int16_t failed) { return failed != recman::kDuplicateKey; });
    out_.BillStored = status == 0;
    out_.BillConflict = status == recman::kDuplicateKey;
    if (!out_.BillStored) out_.BillStatus = status;
    At(FinalizePoint::BillStored);
  }

  // N to N + 1 in upsshipr.dat, read afresh under its lock, so that the number advances once
  // for the day whichever station (or run) gets there first.
  void AdvanceNumber() {
    RetryUntilDone(ctx_.Errors, [&] {
      return data::WithShipperSetupLocked(ctx_.Charts, [&](data::ShipperSetup& setup, bool& write) {
        if (setup.NextPickupRecordNo == journal_.PickupRecordNo) {
          setup.NextPickupRecordNo = journal_.NextPickupRecordNo;
          write = true;
        }
        return sys::kErrNone;
      });
    });
    out_.NumberAdvanced = ctx_.Charts.ShipperSetup.NextPickupRecordNo == journal_.NextPickupRecordNo;
    At(FinalizePoint::NumberAdvanced);
  }

  // Without a history the day's entries are the ones the log book holds now: read them, so that
  // an entry another station adds from here on stays for the next day. False when the log book
  // could not be read to its end (the day stays open and the next run tries again).
  bool TakeDayEntries() {
    if (listed_) {
      stored_ = day_;  // the manifest's entries; one gone meanwhile is simply not found
      return true;
    }
    std::string& log = ctx_.LogFileName;
    data::ShipmentRecord scratch = data::BlankShipmentRecord();
    std::string key(data::kReferenceNoLength, ' ');
    int16_t step = data::GetRecord(a_, log, 0, scratch, key, "", "LO");
    while (step == 0) {
      stored_.push_back(FieldText(scratch.ReferenceNo));
      step = data::GetRecord(a_, log, 0, scratch, key, "", "NX");
    }
    if (step == recman::kEndOfFile) return true;
    out_.LogReadStatus = step;
    Report(log, step);
    return false;
  }

  // The log book once the day's entries are through: the file is deleted while no station has
  // it open and it holds the day's entries and nothing else; otherwise (another station has the
  // log book open, or added an entry since) exactly the day's entries are deleted from it and the
  // file stays with the rest. A log book the file services cannot delete is treated the same way
  // and reported. False when the day's entries could not all be deleted.
  bool DeleteLogBook() {
    std::string& log = ctx_.LogFileName;
    const std::set<std::string> day(stored_.begin(), stored_.end());
    int err = sys::kErrNone;
    const auto remove = [&] {
      err = sys::DeleteFiles(ctx_.Files, log, 0);
      return err == sys::kErrNone || err == sys::kErrFileNotFound;
    };
    const int16_t status = data::RemoveRecordFile(
        a_, log,
        [&](const uint8_t* record, size_t length) {
          return length >= data::kReferenceNoLength &&
                 day.count(std::string(reinterpret_cast<const char*>(record), data::kReferenceNoLength)) != 0;
        },
        remove);
    if (status == recman::kOk || status == recman::kFileNotFound) {
      out_.LogBookGone = true;
    } else if (status == recman::kInvalidOperation) {
      // An engine that cannot tell whether another station uses the file: deleted as it stands.
      out_.LogBookGone = remove();
      if (!out_.LogBookGone) out_.LogBookDeleteError = err;
    } else {
      if (status == recman::kAccessDenied && err != sys::kErrNone) out_.LogBookDeleteError = err;
      out_.LogBookGone = RemoveDayEntriesFromLogBook();
    }
    if (out_.LogBookGone) At(FinalizePoint::LogBookDeleted);
    return out_.LogBookGone;
  }

  bool RemoveDayEntriesFromLogBook() {
    std::string& log = ctx_.LogFileName;
    if (data::OpenRecordFile(a_, log, 0, kShipmentLength, kShipmentLength) != 0) {
      out_.RemovalStatus = a_.Status;
      Report(log, a_.Status);
      return false;
    }
    const bool removed = RemoveStoredEntries();
    data::CloseRecordFile(a_, log);
    return removed;
  }

  void Box(std::vector<std::string> lines) {
    // A warning box holds seven lines under its title.
    if (lines.size() > 7) lines.resize(7);
    tui::WarningBox(ctx_.Dialogs, lines);
  }

  static std::string StatusWords(int16_t status) {
    return "Btrieve Error " + std::to_string(status) + " - " + std::string(reports::RecordManagerStatusText(status));
  }

  std::string LogName() const { return TrimRight(ctx_.LogFileName); }

  // True when the day stays open for its bill alone.
  bool BillLeftForNextRun() const {
    return journal_.RecordBills != 0 && !out_.BillStored && !out_.BillConflict;
  }

  void ShowWarnings() {
    if (out_.Resumed && out_.Complete) {
      Box({"An earlier finalize of pickup record",
           std::to_string(out_.PickupRecordNo) + " of " + DaysToDate(out_.PickupDate) + " was cut short.",
           "It has now been completed under that", "number and date."});
    } else if (out_.Resumed) {
      // Still open (its bill, its log book): the boxes below say what is left.
      Box({"An earlier finalize of pickup record",
           std::to_string(out_.PickupRecordNo) + " of " + DaysToDate(out_.PickupDate) + " was cut short.",
           "It could not be completed yet."});
    }
    const int64_t stayed = out_.Stayed();
    if (stayed > 0 || out_.LogReadStatus != 0) {
      std::vector<std::string> lines;
      if (stayed > 0) lines.push_back(Grouped(stayed) + " " + Plural(stayed, "entry", "entries") + " stayed in the log book.");
      if (out_.StayedDuplicate > 0) {
        const int64_t n = out_.StayedDuplicate;
        lines.push_back(Grouped(n) + " " + Plural(n, "has a reference number", "have reference numbers") +
                        " already in");
        std::string refs = "the shipping history: ";
        size_t listed = 0;
        for (const std::string& ref : out_.DuplicateRefs) {
          const std::string piece = (listed == 0 ? "" : ", ") + ref;
          if (refs.size() + piece.size() > 50) break;
          refs += piece;
          ++listed;
        }
        if (listed < out_.DuplicateRefs.size()) refs += " ...";
        lines.push_back(refs);
      }
      if (out_.StayedUnwritten > 0) {
        const int64_t n = out_.StayedUnwritten;
        // Entries the copy never reached stayed for the read that stopped it.
        const int16_t why = out_.UnwrittenStatus != 0 ? out_.UnwrittenStatus : out_.LogReadStatus;
        lines.push_back(Grouped(n) + " could not be stored in the history" + (why != 0 ? ":" : "."));
        if (why != 0) lines.push_back(StatusWords(why));
      }
      if (out_.LogReadStatus != 0) {
        lines.push_back("The log book could not be read to its end:");
        lines.push_back(StatusWords(out_.LogReadStatus));
        lines.push_back("The next finalize completes this day.");
      }
      if (stayed > 0 && lines.size() <= 5 && BillLeftForNextRun()) {
        // The day stays open: the next run copies them under this day's number.
        lines.push_back("The next start-up or finalize stores");
        lines.push_back(Plural(stayed, "it", "them") + " under this day.");
      } else if (stayed > 0 && lines.size() <= 5) {
        lines.push_back(Plural(stayed, "It was", "They were") + " on this day's manifest" +
                        (out_.BillStored ? " and bill;" : ";"));
        lines.push_back("please check " + Plural(stayed, "it", "them") + " before the next finalize.");
      }
      Box(lines);
    }
    if (journal_.RecordBills != 0 && !out_.BillStored) {
      const std::string number = std::to_string(out_.PickupRecordNo);
      if (out_.BillConflict) {
        Box({"The bill of pickup record " + number + " was not", "stored: " + StatusWords(out_.BillStatus),
             "Another day's bill holds that number;", "the pickup record number has advanced."});
      } else {
        Box({"The bill of pickup record " + number + " was not", "stored: " + StatusWords(out_.BillStatus),
             "The day is not closed: the pickup record", "number stays " + number + ". The next start-up",
             "or finalize stores the bill and closes it."});
      }
    }
    if (out_.RemovalStatus != 0) {
      Box({"The entries stored in the history could", "not be taken out of the log book:",
           StatusWords(out_.RemovalStatus), "The next finalize completes this day."});
    }
    if (out_.LogBookDeleteError != 0) {
      if (out_.LogBookGone) {
        Box({"The log book file " + LogName() + " could not", "be deleted: " + sys::RuntimeErrorText(out_.LogBookDeleteError) + ".",
             "Its entries have been deleted from it."});
      } else {
        Box({"The log book file " + LogName() + " could not", "be deleted: " + sys::RuntimeErrorText(out_.LogBookDeleteError) + ".",
             "Its entries are still in it; the next", "finalize completes this day."});
      }
    }
    if (out_.JournalError != 0) {
      Box({std::string("The finalize record ") + data::kFinalizeJournalFileName + " could not",
           "be removed: " + sys::RuntimeErrorText(out_.JournalError) + ".",
           "Please remove it before the next finalize."});
    }
  }

  ReportContext& ctx_;
  data::RecordAccess& a_;
  data::FinalizeJournal journal_;
  const FinalizeOptions& options_;
  FinalizeOutcome out_;
  int batchSize_ = 1;
  int progressEvery_ = 1;
  std::vector<std::string> day_;     // the entries the journal lists, sorted
  bool listed_ = false;              // false: a journal that lists none; the log book is the day
  std::vector<std::string> stored_;  // reference numbers of the entries in the history now
  bool removalDone_ = false;
  std::set<std::pair<std::string, int16_t>> reported_;
};

// A pending journal as read: its record and the entries it lists.
struct PendingDay {
  data::FinalizeJournal Journal{};
  std::vector<std::string> Entries;
  bool Listed = false;
};

// The pending journal, read through the retry dialog.
bool ReadPending(ReportContext& ctx, PendingDay& day) {
  bool pending = false;
  RetryUntilDone(ctx.Errors, [&] {
    return data::ReadFinalizeJournal(ctx.Files, day.Journal, pending, &day.Entries, &day.Listed);
  });
  return pending;
}

// The change journal's entry of a finalize: the day, what went to the history, what stayed and
// why; a day closed for good also prunes the journal's entries older than it keeps (the
// journal-days of the station's BACKUP.CFG, site_backup.h).
void JournalFinalize(ReportContext& ctx, const FinalizeOutcome& out, const FinalizeOptions& options) {
  std::string details = "pickup record " + std::to_string(out.PickupRecordNo) + "; date " +
                        DaysToDate(out.PickupDate) + "; revenue " + FormatMoney(out.Revenue) +
                        "; entries " + std::to_string(out.Copied + out.AlreadyStored) +
                        "; stayed " + std::to_string(out.Stayed());
  if (out.StayedDuplicate > 0) details += " (" + std::to_string(out.StayedDuplicate) + " duplicate)";
  details += std::string("; bill ") + (out.BillStored ? "stored" : "not stored");
  details += out.Complete ? "; complete" : "; not complete";
  if (out.Resumed) details += "; resumed";
  data::JournalChange(ctx.Access, {data::ChangeKind::Finalize, "", "", details});
  if (out.Complete) {
    const JournalKeeping keeping =
        options.BackupDirectory.empty() ? JournalKeeping{} : ReadJournalKeeping(options.BackupDirectory);
    ReportJournalKeepingProblem(ctx.Dialogs, keeping);
    int64_t removed = 0;
    data::PruneChangeJournal(ctx.Access, keeping.Days, removed);
  }
}

FinalizeOutcome CloseDay(ReportContext& ctx, PendingDay day, bool resumed, const FinalizeOptions& options) {
  DayClose close(ctx, day.Journal, std::move(day.Entries), day.Listed, options);
  close.Outcome().Resumed = resumed;
  FinalizeOutcome out = close.Run();
  JournalFinalize(ctx, out, options);
  return out;
}

// FinalizeDay with the manifest's entries, or without (nullptr: the log book is the day).
FinalizeOutcome StartDay(ReportContext& ctx, std::string_view shipDate, Money revenue,
                         const std::vector<std::string>* entries, const FinalizeOptions& options) {
  if (options.AtPoint) options.AtPoint(FinalizePoint::Started);
  PendingDay day;
  if (ReadPending(ctx, day)) return CloseDay(ctx, std::move(day), true, options);
  // The day's number is taken under the lock of upsshipr.dat, from the file as it is now: a
  // station that finalizes at the same moment finds this journal once it has the lock, and
  // completes this day instead of closing another one under the same number.
  bool pending = false;
  RetryUntilDone(ctx.Errors, [&] {
    return data::WithShipperSetupLocked(ctx.Charts, [&](data::ShipperSetup& setup, bool&) {
      const int err = data::ReadFinalizeJournal(ctx.Files, day.Journal, pending, &day.Entries, &day.Listed);
      if (err != 0 || pending) return err;
      day.Journal = data::MakeFinalizeJournal(setup.NextPickupRecordNo, DateToDays(shipDate), revenue,
                                              NextPickupRecordNumber(setup.NextPickupRecordNo),
                                              setup.RecordHistory != 0, setup.RecordBills != 0);
      day.Listed = entries != nullptr;
      day.Entries = entries != nullptr ? *entries : std::vector<std::string>{};
      return data::WriteFinalizeJournal(ctx.Files, day.Journal, entries);
    });
  });
  if (pending) return CloseDay(ctx, std::move(day), true, options);
  if (options.AtPoint) options.AtPoint(FinalizePoint::JournalWritten);
  return CloseDay(ctx, std::move(day), false, options);
}

}  // namespace

int32_t NextPickupRecordNumber(int32_t n) {
  const int64_t next = static_cast<int64_t>(n) + 1;
  return next > 99999999 ? 10000000 : static_cast<int32_t>(next);
}

std::string FinalizeProgressText(std::string_view what, int64_t done, int64_t total) {
  std::string text = std::string(what) + ": " + Grouped(done);
  if (total >= 0) text += " of " + Grouped(total);
  return text + ((total >= 0 ? total : done) == 1 ? " entry" : " entries");
}

bool FinalizePending(ReportContext& ctx, data::FinalizeJournal* journal) {
  PendingDay day;
  const bool pending = ReadPending(ctx, day);
  if (pending && journal != nullptr) *journal = day.Journal;
  return pending;
}

FinalizeOutcome FinalizeDay(ReportContext& ctx, std::string_view shipDate, Money revenue,
                            const FinalizeOptions& options) {
  return StartDay(ctx, shipDate, revenue, nullptr, options);
}

FinalizeOutcome FinalizeDay(ReportContext& ctx, std::string_view shipDate, Money revenue,
                            const std::vector<std::string>& manifestEntries, const FinalizeOptions& options) {
  return StartDay(ctx, shipDate, revenue, &manifestEntries, options);
}

FinalizeOutcome ResumeFinalize(ReportContext& ctx, const FinalizeOptions& options) {
  PendingDay day;
  if (!ReadPending(ctx, day)) {
    FinalizeOutcome nothing;
    nothing.Complete = true;
    return nothing;
  }
  return CloseDay(ctx, std::move(day), true, options);
}

}  // namespace shiplog::reports
