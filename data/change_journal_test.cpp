// The change journal on both engines: what an entry holds, the caller's status kept, the
// difference of two records, a failure told once, the pruning, and an entry that survives a
// kill right after the change was acknowledged.
#include "data/change_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/dates.h"
#include "core/text.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/shipment_record.h"
#include "platform/recman/recman_test_support.h"

namespace shiplog::data {
namespace {

using recman::testing::Engine;

sys::StationStamp Stamp(int month, int day, int year, int32_t seconds) {
  sys::StationStamp s;
  s.Year = year;
  s.Month = month;
  s.Day = day;
  s.SecondsOfDay = seconds;
  s.Host = "desk2";
  s.Terminal = "/dev/pts/3";
  s.Login = "maria";
  return s;
}

// Every entry of the journal in the order stored.
std::vector<ChangeJournalRecord> ReadAll(RecordAccess& a) {
  std::vector<ChangeJournalRecord> all;
  std::string name = kChangeJournalFileName;
  if (OpenRecordFile(a, name, 0, kChangeJournalRecordLength, kChangeJournalRecordLength) != 0) return all;
  ChangeJournalRecord r;
  std::string key(4, '\0');
  int16_t status = GetRecord(a, name, 0, r, key, "", "LO");
  while (status == 0) {
    all.push_back(r);
    status = GetRecord(a, name, 0, r, key, "", "NX");
  }
  return all;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

class ChangeJournalEngine : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.ready()) << site_.why();
    manager_ = site_.Make();
    access_ = std::make_unique<RecordAccess>(*manager_);
    journal_ = std::make_unique<ChangeJournal>(*access_, identity_);
    access_->Journal = journal_.get();
    identity_.Stamp = Stamp(1, 3, 2027, 10 * 3600 + 15 * 60 + 2);
  }
  void TearDown() override { CloseAllRecordFiles(*access_); }

  recman::testing::TestSite site_{GetParam()};
  std::unique_ptr<recman::RecordManager> manager_;
  std::unique_ptr<RecordAccess> access_;
  sys::FixedStationIdentity identity_;
  std::unique_ptr<ChangeJournal> journal_;
};

TEST_P(ChangeJournalEngine, AnEntryHoldsTheEventItsStationAndTimeAndLeavesTheCallersStatus) {
  RecordAccess& a = *access_;
  a.Status = 84;  // a caller's own status from the call before
  a.LastDataLength = 7;
  ASSERT_EQ(JournalChange(a, {ChangeKind::PackageDeleted, "1Z1001     ", "", "Weight: 5 -> "}), 0);
  EXPECT_EQ(a.Status, 84);
  EXPECT_EQ(a.LastDataLength, 7);
  identity_.Stamp.Login = "joe";
  ASSERT_EQ(JournalChange(a, {ChangeKind::CustomerStored, "", "ACME", "Company: -> ACME INC"}), 0);

  const std::vector<ChangeJournalRecord> all = ReadAll(a);
  ASSERT_EQ(all.size(), 2u);
  const ChangeJournalRecord& r = all[0];
  EXPECT_EQ(DaysToDate(r.JournalDate), "01-03-2027");
  EXPECT_EQ(r.JournalSeconds, 36902);
  EXPECT_EQ(Trim(FieldText(r.JournalEvent)), "package deleted");
  EXPECT_EQ(Trim(FieldText(r.ReferenceNo)), "1Z1001");
  EXPECT_EQ(Trim(FieldText(r.AccountNo)), "");
  EXPECT_EQ(Trim(FieldText(r.Host)), "desk2");
  EXPECT_EQ(Trim(FieldText(r.Terminal)), "/dev/pts/3");
  EXPECT_EQ(Trim(FieldText(r.Login)), "maria");
  EXPECT_EQ(Trim(FieldText(r.Details)), "Weight: 5 ->");
  EXPECT_EQ(Trim(FieldText(all[1].AccountNo)), "ACME");
  EXPECT_EQ(Trim(FieldText(all[1].Login)), "joe");
}

TEST_P(ChangeJournalEngine, DetailsTooLongAreCutWithAMarkAndAnAccessWithoutJournalWritesNothing) {
  RecordAccess& a = *access_;
  ASSERT_EQ(JournalChange(a, {ChangeKind::PackageUpdated, "1", "", std::string(2000, 'x')}), 0);
  const std::vector<ChangeJournalRecord> all = ReadAll(a);
  ASSERT_EQ(all.size(), 1u);
  const std::string details = FieldText(all[0].Details);
  EXPECT_EQ(details.substr(details.size() - 3), "...");

  a.Journal = nullptr;
  EXPECT_EQ(JournalChange(a, {ChangeKind::PackageStored, "2", "", ""}), 0);
  a.Journal = journal_.get();
  EXPECT_EQ(ReadAll(a).size(), 1u);
}

TEST_P(ChangeJournalEngine, PruningRemovesOnlyEntriesOlderThanTheDaysKept) {
  RecordAccess& a = *access_;
  const int32_t today = DateToDays("01-03-2027");
  for (int32_t age : {500, 401, 400, 10, 0}) {
    const std::string date = DaysToDate(today - age);
    identity_.Stamp = Stamp(std::stoi(date.substr(0, 2)), std::stoi(date.substr(3, 2)),
                            std::stoi(date.substr(6)), 0);
    ASSERT_EQ(JournalChange(a, {ChangeKind::Reprint, "", "", std::to_string(age)}), 0);
  }
  identity_.Stamp = Stamp(1, 3, 2027, 0);
  int64_t removed = -1;
  ASSERT_EQ(PruneChangeJournal(a, kDefaultJournalKeepDays, removed), 0);
  EXPECT_EQ(removed, 2);
  std::vector<std::string> left;
  for (const ChangeJournalRecord& r : ReadAll(a)) left.push_back(Trim(FieldText(r.Details)));
  EXPECT_EQ(left, (std::vector<std::string>{"400", "10", "0"}));
  ASSERT_EQ(PruneChangeJournal(a, kDefaultJournalKeepDays, removed), 0);
  EXPECT_EQ(removed, 0);
}

// A log-book insert through WriteJournaled, `fail` giving the change's status instead.
JournaledChange StoreEntry(RecordAccess& a, std::string& log, const std::string& ref, int16_t fail = 0) {
  return [&a, &log, ref, fail](std::optional<ChangeEvent>& entry) -> int16_t {
    if (fail != 0) return a.Status = fail;
    ShipmentRecord e = BlankShipmentRecord();
    SetField(e.ReferenceNo, ref);
    std::string key = FieldText(e.ReferenceNo);
    const int16_t status = InsertRecord(a, log, 0, e, key, kShipmentRecordLength);
    if (status == 0) entry = ChangeEvent{ChangeKind::PackageStored, ref, "", "stored"};
    return status;
  };
}

// Whether the log book `log` holds `ref`, read through `a`.
bool Holds(RecordAccess& a, std::string& log, const std::string& ref) {
  ShipmentRecord e;
  std::string key = ref;
  const int16_t saved = a.Status;
  const bool found = GetRecord(a, log, 0, e, key, "", "EQ") == 0;
  a.Status = saved;
  return found;
}

class WriteJournaledEngine : public ChangeJournalEngine {
 protected:
  void SetUp() override {
    ChangeJournalEngine::SetUp();
    ASSERT_EQ(CreateLogFile(*access_, log_), 0);
    ASSERT_EQ(OpenRecordFile(*access_, log_, 0, kShipmentRecordLength, kShipmentRecordLength), 0);
    journal_->OnFailure = [this](int16_t status) { told_.push_back(status); };
  }
  std::string log_ = kLogFileName;
  std::vector<int16_t> told_;
};

TEST_P(WriteJournaledEngine, AChangeAndItsEntryLandTogetherAndAFailedOrEmptyChangeJournalsNothing) {
  RecordAccess& a = *access_;
  EXPECT_EQ(TransactionSpansFiles(a), GetParam() != Engine::kSqlite);
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "1001")), 0);
  EXPECT_FALSE(TransactionOpen(a));
  // A change that fails keeps its status, in the status word too, and journals nothing.
  EXPECT_EQ(WriteJournaled(a, StoreEntry(a, log_, "1002", recman::kRecordInUse)), recman::kRecordInUse);
  EXPECT_EQ(a.Status, recman::kRecordInUse);
  EXPECT_EQ(WriteJournaled(a, StoreEntry(a, log_, "1001")), recman::kDuplicateKey);
  EXPECT_EQ(a.Status, recman::kDuplicateKey);
  // A change that found nothing to do journals nothing either.
  EXPECT_EQ(WriteJournaled(a, [](std::optional<ChangeEvent>&) { return int16_t{0}; }), 0);
  EXPECT_FALSE(TransactionOpen(a));

  const std::vector<ChangeJournalRecord> all = ReadAll(a);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(Trim(FieldText(all[0].ReferenceNo)), "1001");
  EXPECT_TRUE(Holds(a, log_, "1001"));
  EXPECT_TRUE(told_.empty());
}

// In a transaction the caller opened, the entry joins it: nothing nests, and the caller's end
// keeps both (file by file on SQLite) or its abort neither.
TEST_P(WriteJournaledEngine, InACallersTransactionTheEntryGoesWithItsEndOrAbort) {
  RecordAccess& a = *access_;
  ASSERT_EQ(JournalChange(a, {ChangeKind::Reprint, "", "", "the journal is there"}), 0);
  ASSERT_EQ(BeginTransaction(a), 0);
  // Only the PostgreSQL engine has parts of a transaction (savepoints) to put the entry in.
  EXPECT_EQ(BeginTransactionPart(a), GetParam() == Engine::kPostgres ? 0 : recman::kInvalidOperation);
  EndTransactionPart(a, true);
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "2001")), 0);
  EXPECT_TRUE(TransactionOpen(a));
  ASSERT_EQ(AbortTransaction(a), 0);
  EXPECT_FALSE(Holds(a, log_, "2001"));
  EXPECT_EQ(ReadAll(a).size(), 1u) << "the entry goes back with the change";

  ASSERT_EQ(BeginTransaction(a), 0);
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "2002")), 0);
  ASSERT_EQ(EndTransaction(a), 0);
  EXPECT_TRUE(Holds(a, log_, "2002"));
  const std::vector<ChangeJournalRecord> all = ReadAll(a);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(Trim(FieldText(all.back().ReferenceNo)), "2002");
}

// A journal that cannot be opened fails inside the unit without ending it: the change is
// committed without its entry, and the operator told once.
TEST_P(WriteJournaledEngine, AJournalThatCannotBeWrittenLetsTheChangeThroughAndIsToldOnce) {
  RecordAccess& a = *access_;
  journal_->FileName = "NO/SUCH/PLACE.DAT";
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "3001")), 0);
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "3002")), 0);
  EXPECT_EQ(a.Status, 0);
  EXPECT_FALSE(TransactionOpen(a));
  EXPECT_TRUE(Holds(a, log_, "3001"));
  EXPECT_TRUE(Holds(a, log_, "3002"));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WriteJournaledEngine,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres, Engine::kMemory),
                         [](const auto& info) { return recman::testing::EngineName(info.param); });

// The PostgreSQL site seen from one station (its engine known to the server by an application
// name of its own) and from the site's administrator, who can break what the station relies on.
class WriteJournaledPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(schema_.conninfo().empty()) << schema_.why();
    app_ = "journaling_" + schema_.name();
    manager_ = recman::MakePostgresRecordManager(schema_.conninfo() + " application_name=" + app_);
    ASSERT_TRUE(manager_->Loaded());
    access_ = std::make_unique<RecordAccess>(*manager_);
    identity_.Stamp = Stamp(1, 3, 2027, 0);
    journal_ = std::make_unique<ChangeJournal>(*access_, identity_);
    access_->Journal = journal_.get();
    journal_->OnFailure = [this](int16_t status) { told_.push_back(status); };
    ASSERT_EQ(CreateLogFile(*access_, log_), 0);
    ASSERT_EQ(OpenRecordFile(*access_, log_, 0, kShipmentRecordLength, kShipmentRecordLength), 0);
    ASSERT_EQ(JournalChange(*access_, {ChangeKind::Reprint, "", "", "the journal is open"}), 0);
  }
  void TearDown() override {
    if (access_) CloseAllRecordFiles(*access_);
  }
  bool Admin(const std::string& sql) {
    PGresult* r = PQexec(schema_.admin(), sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(schema_.admin());
    PQclear(r);
    return ok;
  }
  // What another station sees: the log book's entry `ref` and the journal's entries for it.
  std::pair<bool, size_t> Seen(const std::string& ref) {
    auto other = recman::MakePostgresRecordManager(schema_.conninfo());
    RecordAccess b(*other);
    std::string log = kLogFileName;
    OpenRecordFile(b, log, 0, kShipmentRecordLength, kShipmentRecordLength);
    const bool stored = Holds(b, log, ref);
    size_t entries = 0;
    for (const ChangeJournalRecord& r : ReadAll(b)) entries += Trim(FieldText(r.ReferenceNo)) == ref;
    CloseAllRecordFiles(b);
    return {stored, entries};
  }

  recman::testing::TestSchema schema_;
  std::string app_;
  std::unique_ptr<recman::RecordManager> manager_;
  std::unique_ptr<RecordAccess> access_;
  sys::FixedStationIdentity identity_;
  std::unique_ptr<ChangeJournal> journal_;
  std::string log_ = kLogFileName;
  std::vector<int16_t> told_;
};

// The journal's table dropped under an open journal: the entry's insert is a server error that
// ends the server transaction, and the change is done again alone.
TEST_F(WriteJournaledPostgres, AnEntryWhoseFailureEndsTheTransactionHasTheChangeDoneAgainAlone) {
  RecordAccess& a = *access_;
  ASSERT_TRUE(Admin("DROP TABLE " + schema_.name() + ".\"" + recman::PostgresTableName(kChangeJournalFileName) + "\""));
  int runs = 0;
  JournaledChange store = StoreEntry(a, log_, "4001");
  ASSERT_EQ(WriteJournaled(a, [&](std::optional<ChangeEvent>& entry) {
              ++runs;
              return store(entry);
            }),
            0);
  EXPECT_EQ(a.Status, 0);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(TransactionOpen(a));
  EXPECT_TRUE(Holds(a, log_, "4001"));
  EXPECT_EQ(Seen("4001"), std::make_pair(true, size_t{0}));
  ASSERT_EQ(told_.size(), 1u);
  // The next change is not told again, and is stored too.
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "4002")), 0);
  EXPECT_TRUE(Holds(a, log_, "4002"));
  EXPECT_EQ(told_.size(), 1u);
}

// In the caller's transaction the entry is a part of it: the journal's table dropped, the entry
// fails alone, and the caller's transaction goes on to keep the change.
TEST_F(WriteJournaledPostgres, AnEntryFailingInACallersTransactionLeavesItGoingWithTheChange) {
  RecordAccess& a = *access_;
  ASSERT_TRUE(Admin("DROP TABLE " + schema_.name() + ".\"" + recman::PostgresTableName(kChangeJournalFileName) + "\""));
  ASSERT_EQ(BeginTransaction(a), 0);
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "7001")), 0);
  EXPECT_EQ(a.Status, 0);
  EXPECT_TRUE(TransactionOpen(a));
  ASSERT_EQ(WriteJournaled(a, StoreEntry(a, log_, "7002")), 0);
  ASSERT_EQ(EndTransaction(a), 0);
  EXPECT_EQ(Seen("7001").first, true);
  EXPECT_EQ(Seen("7002").first, true);
  EXPECT_EQ(told_.size(), 1u);
}

// The station's connection killed between the change and its entry: until the change is done
// again, another station sees neither of them; afterwards the change is there.
TEST_F(WriteJournaledPostgres, AConnectionKilledBetweenTheChangeAndItsEntryLeavesNeither) {
  RecordAccess& a = *access_;
  int runs = 0;
  std::pair<bool, size_t> beforeAgain{true, 1};
  JournaledChange store = StoreEntry(a, log_, "5001");
  ASSERT_EQ(WriteJournaled(a, [&](std::optional<ChangeEvent>& entry) {
              if (++runs == 2) beforeAgain = Seen("5001");
              const int16_t status = store(entry);
              if (runs == 1) {
                Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + app_ +
                      "'");
              }
              return status;
            }),
            0);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(beforeAgain, std::make_pair(false, size_t{0}));
  EXPECT_EQ(Seen("5001").first, true);
}

// The change is written inside the unit: until its entry is in, another station does not see
// it; with the commit it sees both.
TEST_F(WriteJournaledPostgres, AnotherStationSeesTheChangeOnlyWithItsEntry) {
  RecordAccess& a = *access_;
  std::pair<bool, size_t> inside{true, 1};
  JournaledChange store = StoreEntry(a, log_, "6001");
  ASSERT_EQ(WriteJournaled(a, [&](std::optional<ChangeEvent>& entry) {
              const int16_t status = store(entry);
              inside = Seen("6001");
              return status;
            }),
            0);
  EXPECT_EQ(inside, std::make_pair(false, size_t{0}));
  EXPECT_EQ(Seen("6001"), std::make_pair(true, size_t{1}));
  EXPECT_TRUE(told_.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangeJournalEngine,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         [](const auto& info) { return recman::testing::EngineName(info.param); });

TEST(ChangeJournal, AFailureIsToldOnceUntilAWriteSucceedsAgain) {
  recman::testing::TestSite site(Engine::kSqlite);
  ASSERT_TRUE(site.ready());
  auto manager = site.Make();
  RecordAccess a(*manager);
  sys::FixedStationIdentity identity;
  identity.Stamp = Stamp(1, 3, 2027, 0);
  ChangeJournal journal(a, identity);
  a.Journal = &journal;
  std::vector<int16_t> told;
  journal.OnFailure = [&](int16_t status) { told.push_back(status); };
  // A name that is no file name: every open fails.
  journal.FileName = "NO/SUCH/PLACE.DAT";
  a.Status = 0;
  EXPECT_NE(JournalChange(a, {ChangeKind::PackageStored, "1", "", ""}), 0);
  EXPECT_NE(JournalChange(a, {ChangeKind::PackageStored, "2", "", ""}), 0);
  EXPECT_EQ(a.Status, 0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0], 0);
  journal.FileName = kChangeJournalFileName;
  EXPECT_EQ(JournalChange(a, {ChangeKind::PackageStored, "3", "", ""}), 0);
  journal.FileName = "NO/SUCH/PLACE.DAT";
  EXPECT_NE(JournalChange(a, {ChangeKind::PackageStored, "4", "", ""}), 0);
  EXPECT_EQ(told.size(), 2u);
  CloseAllRecordFiles(a);
}

TEST(ChangeJournal, ChangedFieldsNamesEachDifferenceBeforeAndAfter) {
  ShipmentRecord before = BlankShipmentRecord();
  SetField(before.ReferenceNo, "1001");
  SetField(before.Company, "ACME");
  before.Weight = 5;
  before.CodAmount = 125000;
  ShipmentRecord after = before;
  struct Case {
    const char* name;
    std::function<void(ShipmentRecord&)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", [](ShipmentRecord&) {}, ""},
      {"weight", [](ShipmentRecord& r) { r.Weight = 7; }, "Weight: 5 -> 7"},
      {"money and text", [](ShipmentRecord& r) { r.CodAmount = 0; SetField(r.Company, "ACME INC"); },
       "Company: ACME -> ACME INC; CodAmount: 12.50 -> 0.00"},
      {"date", [](ShipmentRecord& r) { r.PickupDate = DateToDays("01-03-2027"); },
       "PickupDate:  -> 01-03-2027"},
      // Blanks against zero bytes is no change the operator made.
      {"padding", [](ShipmentRecord& r) { std::memset(r.Instructions, 0, sizeof r.Instructions); }, ""},
  };
  for (const Case& c : cases) {
    after = before;
    SetField(after.Instructions, "");
    ShipmentRecord was = before;
    SetField(was.Instructions, "");
    c.change(after);
    EXPECT_EQ(ChangedFields(kShipmentRecordLayout, &was, &after), c.expected) << c.name;
  }
}

// The change is acknowledged only once its journal entry is stored: a station killed at once
// after it still leaves the entry.
TEST(ChangeJournal, AnEntryAcknowledgedSurvivesAKillAtOnce) {
  recman::testing::TestSite site(Engine::kSqlite);
  ASSERT_TRUE(site.ready());
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    auto manager = site.Make();
    RecordAccess a(*manager);
    sys::FixedStationIdentity identity;
    identity.Stamp = Stamp(1, 3, 2027, 0);
    ChangeJournal journal(a, identity);
    a.Journal = &journal;
    std::string log = kLogFileName;
    CreateLogFile(a, log);
    OpenRecordFile(a, log, 0, kShipmentRecordLength, kShipmentRecordLength);
    for (int i = 1;; ++i) {
      ShipmentRecord e = BlankShipmentRecord();
      SetField(e.ReferenceNo, std::to_string(i));
      std::string key = FieldText(e.ReferenceNo);
      if (InsertRecord(a, log, 0, e, key, kShipmentRecordLength) != 0) _exit(2);
      if (JournalChange(a, {ChangeKind::PackageStored, std::to_string(i), "", ""}) != 0) _exit(3);
      const int32_t acked = i;
      if (write(pipeFds[1], &acked, sizeof acked) != sizeof acked) _exit(4);
    }
  }
  close(pipeFds[1]);
  int32_t acked = 0;
  for (int n = 0; n < 5; ++n) ASSERT_EQ(read(pipeFds[0], &acked, sizeof acked), 4);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeFds[0]);

  auto manager = site.Make();
  RecordAccess a(*manager);
  const std::vector<ChangeJournalRecord> all = ReadAll(a);
  ASSERT_GE(all.size(), static_cast<size_t>(acked));
  for (int32_t i = 1; i <= acked; ++i) {
    EXPECT_EQ(Trim(FieldText(all[static_cast<size_t>(i - 1)].ReferenceNo)), std::to_string(i));
  }
  CloseAllRecordFiles(a);
}

}  // namespace
}  // namespace shiplog::data
