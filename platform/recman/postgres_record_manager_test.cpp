// What only the PostgreSQL engine has: record locks seen by other stations, a server that
// cannot be reached, a connection lost and made again, and names that must stay identifiers.
#include "platform/recman/postgres_record_manager.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/recman/recman_test_support.h"

namespace shiplog::recman {
namespace {

using testing::Handle;
using testing::Pad;
using testing::Shipment;
using testing::ShiplogSpec;
using testing::TestSchema;
using testing::Transaction;


class PostgresEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
    a = MakePostgresRecordManager(schema.conninfo());
    b = MakePostgresRecordManager(schema.conninfo(), RecordManagerOptions{50, 0});
    ASSERT_TRUE(a->Loaded());
    ASSERT_TRUE(b->Loaded());
    fa = std::make_unique<Handle>(*a);
    fb = std::make_unique<Handle>(*b);
    ASSERT_EQ(fa->Create("shiplog.dat", ShiplogSpec()), kOk);
    ASSERT_EQ(fa->Open("shiplog.dat"), kOk);
    ASSERT_EQ(fb->Open("SHIPLOG.DAT"), kOk);
    ASSERT_EQ(fa->Insert(Shipment("A")), kOk);
    ASSERT_EQ(fa->Insert(Shipment("B")), kOk);
  }

  int16_t Read(Handle& f, const std::string& ref, int16_t bias = 0) {
    std::string key = Pad(ref, 11), rec;
    return f.Get(static_cast<int16_t>(kOpGetEqual + bias), 0, key, rec, 246);
  }

  TestSchema schema;
  std::unique_ptr<RecordManager> a, b;  // two stations
  std::unique_ptr<Handle> fa, fb;
};

TEST_F(PostgresEngine, ARecordLockedAtOneStationIsInUseAtAnother) {
  ASSERT_EQ(Read(*fa, "A", kLockSingleNoWait), kOk);
  // Station b may read it, but not lock, change or delete it.
  ASSERT_EQ(Read(*fb, "A"), kOk);
  EXPECT_EQ(fb->Update(Shipment("A", "CHANGED")), kRecordInUse);
  EXPECT_EQ(fb->Delete(), kRecordInUse);
  EXPECT_EQ(Read(*fb, "A", kLockSingleWait), kRecordInUse);
  // A failed locked read leaves b's cursor where it was: still on A.
  EXPECT_EQ(fb->Update(Shipment("A", "CHANGED")), kRecordInUse);
  // Another record is free.
  EXPECT_EQ(Read(*fb, "B", kLockMultiNoWait), kOk);
  EXPECT_EQ(Read(*fa, "B", kLockSingleNoWait), kRecordInUse);
  // The holder's next operation releases; so does a station that goes away.
  ASSERT_EQ(Read(*fa, "B"), kOk);
  ASSERT_EQ(Read(*fb, "A"), kOk);
  EXPECT_EQ(fb->Update(Shipment("A", "CHANGED")), kOk);
  ASSERT_EQ(Read(*fa, "A", kLockSingleNoWait), kOk);
  fa.reset();
  a.reset();
  ASSERT_EQ(Read(*fb, "A", kLockSingleNoWait), kOk);
}

TEST_F(PostgresEngine, ARecordChangedInAnotherStationsTransactionIsInUseUntilItsEnd) {
  ASSERT_EQ(Transaction(*a, kOpBeginTransaction), kOk);
  ASSERT_EQ(Read(*fa, "A"), kOk);
  ASSERT_EQ(fa->Update(Shipment("A", "MINE")), kOk);
  EXPECT_EQ(Read(*fb, "A", kLockSingleNoWait), kRecordInUse);
  ASSERT_EQ(Read(*fb, "A"), kOk);  // the committed record
  EXPECT_EQ(fb->Delete(), kRecordInUse);
  ASSERT_EQ(Transaction(*a, kOpEndTransaction), kOk);
  ASSERT_EQ(Read(*fb, "A", kLockSingleNoWait), kOk);
  EXPECT_EQ(fb->Delete(), kOk);
}

// A part of a transaction: a write that fails with a server error inside it (its table dropped
// under the station) rolls back the part and leaves the transaction going; a part ended without
// keeping rolls back what it wrote, and its cursor with it; the writes before the part stay.
TEST_F(PostgresEngine, AWriteFailingInAPartOfATransactionLosesThePartOnly) {
  EXPECT_EQ(a->BeginPart(), kEndAbortError);
  ASSERT_EQ(fa->Create("other.dat", ShiplogSpec()), kOk);
  Handle other(*a);
  ASSERT_EQ(other.Open("other.dat"), kOk);
  ASSERT_EQ(Transaction(*a, kOpBeginTransaction), kOk);
  ASSERT_EQ(fa->Insert(Shipment("KEPT")), kOk);
  ASSERT_EQ(a->BeginPart(), kOk);
  EXPECT_EQ(a->BeginPart(), kTransactionActive);
  ASSERT_EQ(fa->Insert(Shipment("UNDONE")), kOk);
  a->EndPart(false);
  EXPECT_TRUE(a->TransactionOpen());
  EXPECT_EQ(fa->Delete(), kInvalidPositioning) << "the cursor stood on a record the part took back";
  EXPECT_EQ(Read(*fa, "UNDONE"), kKeyNotFound);

  PGresult* r = PQexec(schema.admin(), ("DROP TABLE " + schema.name() + ".\"" + PostgresTableName("other.dat") + "\"").c_str());
  ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(schema.admin());
  PQclear(r);
  ASSERT_EQ(a->BeginPart(), kOk);
  EXPECT_NE(other.Insert(Shipment("GONE")), kOk);
  a->EndPart(false);
  EXPECT_TRUE(a->TransactionOpen());
  ASSERT_EQ(fa->Insert(Shipment("AFTER")), kOk);
  ASSERT_EQ(Transaction(*a, kOpEndTransaction), kOk);
  EXPECT_EQ(Read(*fb, "KEPT"), kOk);
  EXPECT_EQ(Read(*fb, "AFTER"), kOk);
  EXPECT_EQ(Read(*fb, "UNDONE"), kKeyNotFound);
  // Without a part the same failure ends the whole transaction.
  ASSERT_EQ(Transaction(*a, kOpBeginTransaction), kOk);
  ASSERT_EQ(fa->Insert(Shipment("LOST")), kOk);
  EXPECT_NE(other.Insert(Shipment("GONE")), kOk);
  EXPECT_FALSE(a->TransactionOpen());
  EXPECT_EQ(Read(*fb, "LOST"), kKeyNotFound);
}

TEST_F(PostgresEngine, AServerThatCannotBeReachedLeavesTheEngineUnloaded) {
  auto none = MakePostgresRecordManager("host=/nonexistent-shiplog-socket port=1 dbname=shiplog connect_timeout=2");
  EXPECT_FALSE(none->Loaded());
  Handle f(*none);
  EXPECT_EQ(f.Open("shiplog.dat"), kRecordManagerInactive);
  EXPECT_EQ(f.Create("x.dat", ShiplogSpec()), kRecordManagerInactive);
}

TEST_F(PostgresEngine, ALostConnectionGives91AndTheNextCallConnectsAgain) {
  // The station is told apart from every other session on the server by its application name.
  std::string app = "victim_" + schema.name();
  auto victim = MakePostgresRecordManager(schema.conninfo() + " application_name=" + app);
  Handle f(*victim);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  ASSERT_EQ(Read(f, "A"), kOk);
  ASSERT_EQ(Transaction(*victim, kOpBeginTransaction), kOk);
  ASSERT_EQ(f.Insert(Shipment("LOST")), kOk);
  PGresult* r = PQexec(schema.admin(), ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                        " WHERE application_name = '" + app + "'").c_str());
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(schema.admin());
  ASSERT_EQ(PQntuples(r), 1);
  PQclear(r);
  EXPECT_EQ(f.Insert(Shipment("C")), kServerError);
  // The next call connects again: the file is still open, the transaction went with the session.
  EXPECT_EQ(Transaction(*victim, kOpEndTransaction), kEndAbortError);
  EXPECT_EQ(Read(f, "LOST"), kKeyNotFound);
  ASSERT_EQ(f.Insert(Shipment("C")), kOk);
  EXPECT_EQ(Read(*fb, "C"), kOk);
}

TEST_F(PostgresEngine, StopAndCloseNeedNoServer) {
  std::string app = "victim_" + schema.name();
  auto victim = MakePostgresRecordManager(schema.conninfo() + " application_name=" + app);
  Handle f(*victim), g(*victim);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  ASSERT_EQ(g.Open("shiplog.dat"), kOk);
  ASSERT_EQ(Read(f, "A", kLockSingleNoWait), kOk);
  PGresult* r = PQexec(schema.admin(), ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                        " WHERE application_name = '" + app + "'").c_str());
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
  PQclear(r);
  EXPECT_EQ(f.Close(), kOk);
  std::string none;
  EXPECT_EQ(g.Call(kOpStop, none, none, 0), kOk);
  EXPECT_FALSE(victim->Loaded());
  // The lock went with the session.
  EXPECT_EQ(Read(*fb, "A", kLockSingleNoWait), kOk);
}

TEST(PostgresEngineEmpty, OpeningInADatabaseWithoutFilesKeepsTheTransaction) {
  TestSchema empty;
  ASSERT_FALSE(empty.conninfo().empty()) << empty.why();
  auto rm = MakePostgresRecordManager(empty.conninfo());
  Handle f(*rm);
  ASSERT_EQ(Transaction(*rm, kOpBeginTransaction), kOk);
  EXPECT_EQ(f.Open("shiplog.dat"), kFileNotFound);
  EXPECT_EQ(Transaction(*rm, kOpEndTransaction), kOk);
  // A create inside a transaction is not part of it.
  ASSERT_EQ(Transaction(*rm, kOpBeginTransaction), kOk);
  ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  ASSERT_EQ(f.Insert(Shipment("T")), kOk);
  ASSERT_EQ(Transaction(*rm, kOpAbortTransaction), kOk);
  EXPECT_EQ(f.Close(), kOk);
  EXPECT_EQ(f.Open("shiplog.dat"), kOk);
}

TEST_F(PostgresEngine, NamesBecomeQuotedIdentifiersOrAreRefused) {
  Handle f(*a);
  // Quote and statement characters are only part of a table name.
  ASSERT_EQ(f.Create("x';DROP.DAT", ShiplogSpec()), kOk);
  ASSERT_EQ(f.Open("X';drop.dat"), kOk);
  ASSERT_EQ(f.Insert(Shipment("Q")), kOk);
  EXPECT_EQ(Read(*fa, "A"), kOk);
  for (const char* bad : {"a\"b.dat", "wild*.dat", "sub/x.dat", "tab\t.dat", "   "}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(f.Create(bad, ShiplogSpec()), kInvalidFileName);
    EXPECT_EQ(f.Open(bad), kInvalidFileName);
  }
  EXPECT_EQ(f.Create(std::string(60, 'N'), ShiplogSpec()), kInvalidFileName);
  EXPECT_EQ(PostgresTableName(" UPSHist.Dat "), "rec_upshist.dat");
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListPostgresRecordFiles(schema.conninfo(), names, error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"shiplog.dat", "x';DROP.DAT"}));
}

TEST_F(PostgresEngine, TheCheckFindsAKeyColumnThatDisagreesWithItsRecord) {
  std::vector<std::string> problems;
  ASSERT_EQ(CheckPostgresRecordFile(schema.conninfo(), "shiplog.dat", problems), kOk);
  EXPECT_TRUE(problems.empty());
  PGresult* r = PQexec(schema.admin(), ("UPDATE " + schema.name() + ".\"rec_shiplog.dat\" SET k1 = '\\x00'").c_str());
  ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(schema.admin());
  PQclear(r);
  ASSERT_EQ(CheckPostgresRecordFile(schema.conninfo(), "shiplog.dat", problems), kOk);
  ASSERT_EQ(problems.size(), 2u);
  for (const std::string& problem : problems) {
    EXPECT_TRUE(std::regex_match(
        problem,
        std::regex("record at position [0-9]+: key 1 column does not match the record \\([0-9a-f]+\\)")))
        << problem;
  }
  EXPECT_EQ(CheckPostgresRecordFile(schema.conninfo(), "nothere.dat", problems), kFileNotFound);
}

// The checked open on the server: a record whose length or key columns disagree with its
// bytes makes the file damaged (30), which the plain open does not see.
TEST_F(PostgresEngine, ACheckedOpenRefusesARecordThatDisagreesWithItsKeys) {
  const std::string table = schema.name() + ".\"rec_damaged.dat\"";
  const char* damages[] = {
      "SET k1 = '\\x00' WHERE pos = 2",
      "SET k0 = NULL WHERE pos = 1",
      "SET data = '\\x010203' WHERE pos = 1",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    Handle f(*a);
    ASSERT_EQ(f.Create("damaged.dat", ShiplogSpec()), kOk);
    ASSERT_EQ(f.Open("damaged.dat"), kOk);
    ASSERT_EQ(f.Insert(Shipment("A")), kOk);
    ASSERT_EQ(f.Insert(Shipment("B")), kOk);
    ASSERT_EQ(f.Close(), kOk);
    ASSERT_EQ(f.Open("damaged.dat", kOpenChecked), kOk);
    ASSERT_EQ(f.Close(), kOk);
    PGresult* r = PQexec(schema.admin(), ("UPDATE " + table + " " + damage).c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(schema.admin());
    PQclear(r);
    EXPECT_EQ(f.Open("damaged.dat", kOpenChecked), kNotARecordFile);
    EXPECT_EQ(f.Insert(Shipment("C")), kFileNotOpen);
    EXPECT_EQ(f.Open("damaged.dat"), kOk);
    EXPECT_EQ(f.Close(), kOk);
  }
}

// Runs of Get Next and Get Previous read ahead. What they serve must be what one record at a
// time would read: this station's writes at once, another station's within the run's age.
class PostgresReadAhead : public PostgresEngine {
 protected:
  void SetUp() override {
    PostgresEngine::SetUp();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 60; ++i) {
      ASSERT_EQ(fa->Insert(Shipment("R" + std::string(i < 10 ? "0" : "") + std::to_string(i))), kOk);
    }
  }
  // The reference of the record a step of `f` along key 0 reaches, or the status.
  std::string Step(Handle& f, int16_t op) {
    std::string key = Pad("", 11), rec;
    int16_t s = f.Get(op, 0, key, rec, 246);
    if (s != kOk) return "status " + std::to_string(s);
    std::string ref = rec.substr(0, 11);
    return ref.substr(0, ref.find_last_not_of(' ') + 1);
  }
};

TEST_F(PostgresReadAhead, ASweepReadsEveryRecordOnceInKeyOrderBothWays) {
  std::vector<std::string> forward, backward;
  std::string key = Pad("", 11), rec;
  ASSERT_EQ(fa->Get(kOpGetFirst, 0, key, rec, 246), kOk);
  for (std::string ref = "A"; ref.rfind("status", 0) != 0; ref = Step(*fa, kOpGetNext)) forward.push_back(ref);
  ASSERT_EQ(fa->Get(kOpGetLast, 0, key, rec, 246), kOk);
  for (std::string ref = "R59"; ref.rfind("status", 0) != 0; ref = Step(*fa, kOpGetPrevious)) backward.push_back(ref);
  ASSERT_EQ(forward.size(), 62u);
  EXPECT_EQ(forward[0], "A");
  EXPECT_EQ(forward[2], "R00");
  EXPECT_EQ(forward[61], "R59");
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
  // Turning round in the middle of a run goes back from where the cursor stands.
  ASSERT_EQ(Read(*fa, "R20"), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R21");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R22");
  EXPECT_EQ(Step(*fa, kOpGetPrevious), "R21");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R22");
}

TEST_F(PostgresReadAhead, ThisStationsWritesShowAtOnceInARunGoingOn) {
  Handle other(*a);  // another position block of the same station
  ASSERT_EQ(other.Open("shiplog.dat"), kOk);
  ASSERT_EQ(Read(*fa, "R10"), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R11");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R12");
  ASSERT_EQ(other.Insert(Shipment("R125")), kOk);
  ASSERT_EQ(Read(other, "R13"), kOk);
  ASSERT_EQ(other.Delete(), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R125");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R14");
  // A write through the stepping block itself, inside a transaction too.
  ASSERT_EQ(Transaction(*a, kOpBeginTransaction), kOk);
  ASSERT_EQ(other.Insert(Shipment("R145")), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R145");
  ASSERT_EQ(Transaction(*a, kOpAbortTransaction), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R15");
}

TEST_F(PostgresReadAhead, AnotherStationsCommitsShowOnceTheRunIsOlderThanItsWindow) {
  ASSERT_EQ(Read(*fa, "R10"), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R11");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R12");
  ASSERT_EQ(fb->Insert(Shipment("R125")), kOk);
  ASSERT_EQ(Read(*fb, "R13"), kOk);
  ASSERT_EQ(fb->Delete(), kOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(Step(*fa, kOpGetNext), "R125");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R14");
}

TEST_F(PostgresReadAhead, ALockedStepReadsTheRecordAsItIsAndTakesItsLock) {
  ASSERT_EQ(Read(*fa, "R10"), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext), "R11");  // the run holds R12 on
  ASSERT_EQ(Read(*fb, "R12", kLockSingleNoWait), kOk);
  EXPECT_EQ(Step(*fa, kOpGetNext + kLockSingleNoWait), "status 84");
  EXPECT_EQ(Step(*fa, kOpGetNext), "R12");  // the failed locked step left the cursor on R11
  EXPECT_EQ(Step(*fa, kOpGetNext + kLockSingleNoWait), "R13");
  EXPECT_EQ(Read(*fb, "R13", kLockSingleNoWait), kRecordInUse);
}

}  // namespace
}  // namespace shiplog::recman
