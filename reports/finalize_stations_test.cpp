// The end of the day while another station enters packages on the same data directory: every
// entry is either in the closed day (in the history, or simply gone with the log book when no
// history is kept) or stays in the log book for the next day; none is lost, none is in both.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "data/bill_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/record_manager_error.h"
#include "platform/recman/station_test_support.h"
#include "reports/day_close_test_support.h"
#include "reports/entering_station_test_support.h"
#include "reports/finalize.h"
#include "reports/pickup_record.h"

namespace shiplog::reports {
namespace {

using testing::Desk;
using testing::Entry;
using testing::EnteringStation;
using testing::ReadAll;
using testing::Refs;
using testing::RefSet;
using testing::SeedLog;
using testing::StoredSetup;
using testing::WriteShipperSettings;

constexpr int16_t kLength = data::kShipmentRecordLength;

std::vector<data::ShipmentRecord> Entries(int first, int count) {
  std::vector<data::ShipmentRecord> v;
  for (int i = first; i < first + count; ++i) v.push_back(Entry(std::to_string(i)));
  return v;
}

// Another station of this process (an engine of its own is a station of its own) stores one
// entry in the log book and closes it again, as a station that enters a package and quits.
void EnterAtAnotherStation(const std::string& dir, const std::string& ref) {
  auto manager = recman::MakeSqliteRecordManager(dir);
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  ASSERT_EQ(data::OpenRecordFile(a, log, 0, kLength, kLength), 0);
  data::ShipmentRecord e = Entry(ref);
  std::string key(11, ' ');
  ASSERT_EQ(data::InsertRecord(a, log, 0, e, key, kLength), 0);
  data::CloseAllRecordFiles(a);
}

// An entry stored after the finalize read the log book, by a station that then closed it: the
// log book is not deleted with it, and the entry stays for the next day. With a history the
// finalize read the day while copying it; without one, when it began.
TEST(FinalizeStations, AnEntryStoredAfterTheDayWasReadStaysForTheNextDay) {
  const struct {
    bool History;
    FinalizePoint When;
  } cases[] = {{true, FinalizePoint::CopyFinished},
               {true, FinalizePoint::NumberAdvanced},
               {false, FinalizePoint::BillStored},
               {false, FinalizePoint::FilesClosed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.When));
    sys::TempDir dir;
    WriteShipperSettings(dir.path(), 700, c.History, true);
    SeedLog(dir.path(), Entries(1001, 3));
    Desk desk(dir.path());
    desk.Start();
    FinalizeOptions options;
    options.AtPoint = [&](FinalizePoint point) {
      if (point == c.When) EnterAtAnotherStation(dir.path(), "2001");
    };
    const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000), options);
    EXPECT_TRUE(out.Complete);
    EXPECT_TRUE(out.LogBookGone);
    EXPECT_EQ(out.LogBookDeleteError, 0);
    EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName)),
              (std::vector<std::string>{"2001"}));
    if (c.History) {
      EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName)),
                (std::vector<std::string>{"1001", "1002", "1003"}));
    }
    EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 701);
    EXPECT_FALSE(desk.Has(data::kFinalizeJournalFileName));
    EXPECT_TRUE(testing::BoxLines(desk.dialogs).empty());
  }
}

// Two stations finalize at the same moment: the second finds the first one's journal under the
// lock of upsshipr.dat and completes that day instead of closing another under the same number.
// One bill, one advance, every entry in the history once.
TEST(FinalizeStations, TwoFinalizesAtOnceCloseOneDay) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 700, true, true);
  SeedLog(dir.path(), Entries(1001, 5));
  Desk first(dir.path());
  Desk second(dir.path());
  first.Start();
  second.Start();
  FinalizeOutcome secondOut;
  FinalizeOptions options;
  options.AtPoint = [&](FinalizePoint point) {
    if (point != FinalizePoint::JournalWritten) return;
    second.terminal.PushScript("<Wait 100><Enter>");  // its box: the day it completed
    secondOut = FinalizeDay(second.ctx, "07-05-2025", MoneyFromCents(999));
  };
  const FinalizeOutcome firstOut = FinalizeDay(first.ctx, "07-04-2025", MoneyFromCents(5000), options);

  EXPECT_TRUE(secondOut.Resumed);
  EXPECT_EQ(secondOut.PickupRecordNo, 700);
  EXPECT_EQ(secondOut.Revenue, MoneyFromCents(5000));  // the first one's day, not its own
  EXPECT_TRUE(secondOut.Complete);
  EXPECT_TRUE(firstOut.Complete);
  EXPECT_EQ(firstOut.PickupRecordNo, 700);
  EXPECT_EQ(firstOut.Copied + secondOut.Copied, 5);
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName)),
            (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005"}));
  EXPECT_TRUE(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName).empty());
  const auto bills = ReadAll<data::BillRecord>(dir.path(), data::kBillFileName);
  ASSERT_EQ(bills.size(), 1u);
  EXPECT_EQ(int32_t{bills[0].BillPickupRecordNo}, 700);
  EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 701);
  EXPECT_FALSE(first.Has(data::kFinalizeJournalFileName));
}

// The test printer ports with a word for the test when the n-th job opens and when it closes.
class WatchedPorts : public printer::PrinterPorts {
 public:
  explicit WatchedPorts(printer::PrinterPorts& inner) : inner_(inner) {}
  std::function<void(int)> OnOpen, OnClose;

 protected:
  int OpenPort(const std::string& port, const printer::JobFormat& format,
               std::unique_ptr<printer::PrinterPort>& out) override {
    const int n = ++opens_;
    if (OnOpen) OnOpen(n);
    std::unique_ptr<printer::PrinterPort> job;
    const int err = inner_.Open(port, format, job);
    if (err != 0) return err;
    out = std::make_unique<Job>(std::move(job), [this, n] {
      if (OnClose) OnClose(n);
    });
    return 0;
  }

 private:
  class Job : public printer::PrinterPort {
   public:
    Job(std::unique_ptr<printer::PrinterPort> inner, std::function<void()> closed)
        : inner_(std::move(inner)), closed_(std::move(closed)) {}
    int Write(std::string_view bytes) override { return inner_->Write(bytes); }
    int Close() override {
      const int err = inner_->Close();
      if (err == 0 && closed_) std::exchange(closed_, nullptr)();
      return err;
    }

   private:
    std::unique_ptr<printer::PrinterPort> inner_;
    std::function<void()> closed_;
  };
  printer::PrinterPorts& inner_;
  int opens_ = 0;
};

// The end of the day while another station (a process of its own, the log book open all along)
// saves packages: one as the second manifest copy starts, one after it was printed, before the
// operator's yes. The manifest is the carrier's record of the pickup: both copies list the same
// entries, the day's history holds exactly those, and the two saved meanwhile, on no manifest,
// stay in the log book for the next day.
TEST(FinalizeStations, TheDayIsTheEntriesThePrintedManifestListed) {
  for (const bool history : {true, false}) {
    SCOPED_TRACE(history);
    sys::TempDir dir(true);
    WriteShipperSettings(dir.path(), 700, history, true);
    SeedLog(dir.path(), Entries(1001, 3));
    EnteringStation other([&] { return recman::MakeSqliteRecordManager(dir.path()); }, 5002);
    ASSERT_TRUE(other.Started());
    ASSERT_NO_FATAL_FAILURE(other.HearReady(3));

    Desk desk(dir.path());
    desk.Start();
    std::memset(&desk.charts.RateRecord, 0, sizeof desk.charts.RateRecord);
    ASSERT_EQ(data::WriteRateRecord(desk.charts, 4), 0);
    WatchedPorts ports(desk.printers);
    ports.OnOpen = [&](int job) {
      if (job == 2) other.EnterOne();  // 5003, as the second copy starts
    };
    ports.OnClose = [&](int job) {
      if (job == 2) other.EnterOne();  // 5004, after the second copy, before the yes
    };
    ReportContext ctx{desk.screen,      desk.dialogs,      desk.main,         desk.access,
                      desk.charts,      desk.ctx.Files,    ports,             desk.errors,
                      desk.logFileName, desk.currentEntry, desk.currentIndex, desk.historyMode,
                      [&] { desk.ctx.ReopenDataFiles(); }};
    desk.terminal.PushScript("<Wait 100><Enter><Wait 100>Y");  // the ship date, then yes
    PrintAndFinalize(ctx);
    EXPECT_EQ(other.Stop(), 0);

    const std::vector<std::string> day = {"1001", "1002", "1003", "5000", "5001", "5002"};
    ASSERT_EQ(desk.printers.Jobs().size(), 2u);
    const std::string& first = desk.printers.Jobs()[0].Bytes;
    EXPECT_TRUE(first == desk.printers.Jobs()[1].Bytes) << "the second copy is not the first one's";
    for (const std::string& ref : day) {
      EXPECT_NE(first.find("\r\n" + ref + "       "), std::string::npos) << ref;
    }
    for (const std::string ref : {"5003", "5004"}) {
      EXPECT_EQ(first.find("\r\n" + ref + "       "), std::string::npos) << ref;
    }
    EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName)),
              (std::vector<std::string>{"5003", "5004"}));
    if (history) {
      EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName)), day);
    }
    EXPECT_EQ(ReadAll<data::BillRecord>(dir.path(), data::kBillFileName).size(), 1u);
    EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 701);
    EXPECT_FALSE(desk.Has(data::kFinalizeJournalFileName));
  }
}

// A journal that lists the day's entries closes exactly those after a crash too: an entry saved
// between the crash and the next start-up is not taken into the interrupted day.
TEST(FinalizeStations, AResumedDayTakesTheEntriesItsJournalListed) {
  sys::TempDir dir;
  WriteShipperSettings(dir.path(), 700, true, true);
  SeedLog(dir.path(), Entries(1001, 3));
  {
    auto fs = sys::MakePosixFileSystem(dir.path());
    const std::vector<std::string> listed = {"1001       ", "1002       ", "1003       "};
    ASSERT_EQ(data::WriteFinalizeJournal(
                  *fs, data::MakeFinalizeJournal(700, 2460861, MoneyFromCents(5000), 701, true, true), &listed),
              0);
  }
  EnterAtAnotherStation(dir.path(), "2001");
  Desk desk(dir.path());
  desk.Start();
  desk.terminal.PushScript("<Wait 100><Enter>");
  const FinalizeOutcome out = ResumeFinalize(desk.ctx);
  EXPECT_TRUE(out.Resumed);
  EXPECT_TRUE(out.Complete);
  EXPECT_EQ(out.Copied, 3);
  EXPECT_EQ(out.Stayed(), 0);
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName)),
            (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(Refs(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName)),
            (std::vector<std::string>{"2001"}));
}

// The other station is a process of its own that keeps entering packages, with the log book
// open all along, from before the finalize starts until after it ends.
TEST(FinalizeStations, AFinalizeWhileAnotherStationEntersPackagesLosesNoneAndTakesNoneTwice) {
  for (const bool history : {true, false}) {
    SCOPED_TRACE(history);
    sys::TempDir dir(true);  // many small synced writes: on memory where there is one
    WriteShipperSettings(dir.path(), 900, history, true);
    SeedLog(dir.path(), Entries(1000, 200));
    EnteringStation other([&] { return recman::MakeSqliteRecordManager(dir.path()); }, 5020);
    ASSERT_TRUE(other.Started());
    ASSERT_NO_FATAL_FAILURE(other.HearReady(21));

    Desk desk(dir.path());
    desk.Start();
    FinalizeOptions options;
    options.BatchSize = 50;
    other.AtEveryPoint(options);
    const FinalizeOutcome out = FinalizeDay(desk.ctx, "07-04-2025", MoneyFromCents(5000), options);
    EXPECT_EQ(other.Stop(), 0);
    const std::set<std::string>& entered = other.entered();

    EXPECT_TRUE(out.Complete);
    EXPECT_EQ(out.Stayed(), 0);
    const std::set<std::string> log = RefSet(ReadAll<data::ShipmentRecord>(dir.path(), data::kLogFileName));
    std::set<std::string> all = RefSet(Entries(1000, 200));
    all.insert(entered.begin(), entered.end());
    // The seeded day and the entries stored before the finalize began are in the closed day.
    for (int i = 1000; i < 1200; ++i) EXPECT_EQ(log.count(std::to_string(i)), 0u) << i;
    for (int i = 5000; i <= 5020; ++i) EXPECT_EQ(log.count(std::to_string(i)), 0u) << i;
    EXPECT_FALSE(log.empty());  // the last ones came after the day was read
    if (history) {
      const auto stored = ReadAll<data::ShipmentRecord>(dir.path(), data::kHistoryFileName);
      const std::set<std::string> closed = RefSet(stored);
      EXPECT_EQ(closed.size(), stored.size());
      for (const std::string& ref : all) {
        EXPECT_EQ(closed.count(ref) + log.count(ref), 1u) << ref;  // in exactly one of them
      }
      EXPECT_EQ(closed.size() + log.size(), all.size());
      EXPECT_EQ(out.Copied, static_cast<int64_t>(closed.size()));
    } else {
      for (const std::string& ref : log) EXPECT_EQ(all.count(ref), 1u) << ref;
    }
    EXPECT_EQ(StoredSetup(dir.path()).NextPickupRecordNo, 901);
  }
}

}  // namespace
}  // namespace shiplog::reports
