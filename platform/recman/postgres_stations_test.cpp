// Stations on one PostgreSQL database: removing a record file while other stations may use it
// (the open marks, the table lock, the records shown to `mayGo`), and the plain files' whole-file
// lock between stations. The other station is a forked process or an engine of its own.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <chrono>

#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/recman_test_support.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::recman {
namespace {

using testing::Handle;
using testing::OtherStation;
using testing::ShiplogSpec;
using testing::StationChannel;
using testing::TestSchema;
using testing::Transaction;

constexpr size_t kLength = 246;

std::string Shipment(const std::string& ref) {
  std::string r(kLength, '\0');
  std::string key = ref;
  key.resize(11, ' ');
  r.replace(0, 11, key);
  return r;
}

std::string RefOf(const uint8_t* record) {
  std::string ref(reinterpret_cast<const char*>(record), 11);
  while (!ref.empty() && ref.back() == ' ') ref.pop_back();
  return ref;
}

int32_t Count(Handle& f) {
  FileSpec spec;
  return f.Stat(spec) == kOk ? spec.RecordCount : -1;
}

class PostgresRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
    RecordManagerOptions quick;
    quick.BusyTimeoutMs = 100;
    rm = MakePostgresRecordManager(schema.conninfo(), quick);
    ASSERT_TRUE(rm->Loaded());
    Handle f(*rm);
    ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
    ASSERT_EQ(f.Open("shiplog.dat"), kOk);
    for (const char* ref : {"1", "2", "3"}) ASSERT_EQ(f.Insert(Shipment(ref)), kOk);
    ASSERT_EQ(f.Close(), kOk);
  }

  bool TableThere() {
    const std::string sql = "SELECT count(*) FROM pg_tables WHERE schemaname = '" + schema.name() +
                            "' AND tablename = 'rec_shiplog.dat'";
    PGresult* r = PQexec(schema.admin(), sql.c_str());
    bool there = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "1";
    PQclear(r);
    return there;
  }

  // Accepts every record but the one of `refused`, and counts what it was shown.
  RecordManager::RecordFilter AllBut(const std::string& refused) {
    return [this, refused](const uint8_t* record, size_t length) {
      ++shown;
      return length == kLength && RefOf(record) != refused;
    };
  }

  TestSchema schema;
  std::unique_ptr<RecordManager> rm;
  int shown = 0;
};

TEST_F(PostgresRemoval, ARecordMayGoRefusesKeepsTheWholeFileAndTheRestRemovesIt) {
  EXPECT_EQ(rm->RemoveFile("SHIPLOG.DAT ", AllBut("2")), kConflict);
  EXPECT_TRUE(TableThere());
  {
    Handle f(*rm);
    ASSERT_EQ(f.Open("shiplog.dat"), kOk);
    EXPECT_EQ(Count(f), 3);
    EXPECT_EQ(f.Insert(Shipment("4")), kOk);  // nothing left locked by the refused removal
    EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileInUse);  // open here
  }
  uint16_t none = 0;
  ASSERT_EQ(rm->Call(kOpReset, nullptr, nullptr, none, nullptr, 0, 0), kOk);  // closes every file
  shown = 0;
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", AllBut("none")), kOk);
  EXPECT_EQ(shown, 4);
  EXPECT_FALSE(TableThere());
  Handle f(*rm);
  EXPECT_EQ(f.Open("shiplog.dat"), kFileNotFound);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileNotFound);
  EXPECT_EQ(rm->RemoveFile("a/b.dat", nullptr), kInvalidFileName);
}

TEST_F(PostgresRemoval, AFileOpenAtAnotherStationIsNotRemovedUntilItIsClosedOrTheStationDies) {
  auto other = MakePostgresRecordManager(schema.conninfo());
  Handle g(*other);
  ASSERT_EQ(g.Open("shiplog.dat"), kOk);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileInUse);
  ASSERT_EQ(g.Close(), kOk);
  // Reset -1 (record locks only) must leave another open's mark standing.
  Handle g2(*other);
  ASSERT_EQ(g2.Open("shiplog.dat"), kOk);
  std::string key = Shipment("1").substr(0, 11), record;
  ASSERT_EQ(g2.Get(kOpGetEqual + kLockSingleNoWait, 0, key, record, kLength), kOk);
  uint16_t none = 0;
  ASSERT_EQ(other->Call(kOpReset, nullptr, nullptr, none, nullptr, 0, -1), kOk);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileInUse);
  other.reset();  // the engine gone, its connection with it
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kOk);

  // A station killed with the file open leaves nothing behind on the server.
  Handle f(*rm);
  ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
  OtherStation station([&](StationChannel& ch) {
    auto own = MakePostgresRecordManager(schema.conninfo());
    Handle h(*own);
    if (h.Open("shiplog.dat") != kOk) return 10;
    ch.Tell('O');
    ch.Await();
    return 0;
  });
  ASSERT_TRUE(station.Started());
  ASSERT_EQ(station.Hear(), 'O');
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kFileInUse);
  EXPECT_EQ(station.Kill(), -SIGKILL);
  // The server notices the closed socket at once, but its backend may take a moment to go.
  int16_t status = kFileInUse;
  for (int i = 0; i < 100 && status == kFileInUse; ++i) {
    status = rm->RemoveFile("shiplog.dat", nullptr);
    if (status == kFileInUse) usleep(20000);
  }
  EXPECT_EQ(status, kOk);
}

TEST_F(PostgresRemoval, AWriteNotYetCommittedKeepsTheTableAndGives85) {
  // A writer that holds the table without opening the file the engine's way (a tool, say):
  // the table lock is what keeps it out.
  PGconn* tool = PQconnectdb(schema.conninfo().c_str());
  ASSERT_EQ(PQstatus(tool), CONNECTION_OK);
  PQclear(PQexec(tool, "BEGIN"));
  PGresult* r = PQexec(tool, "LOCK TABLE \"rec_shiplog.dat\" IN ROW EXCLUSIVE MODE");
  ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(tool);
  PQclear(r);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", AllBut("none")), kFileInUse);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));  // bounded wait
  EXPECT_EQ(shown, 0);
  PQclear(PQexec(tool, "COMMIT"));
  PQfinish(tool);
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  EXPECT_EQ(Count(f), 3);
  EXPECT_EQ(f.Close(), kOk);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kOk);
}

TEST_F(PostgresRemoval, AnOpenDuringARemovalFindsTheFileGoneAndMakesItAgain) {
  // The other station opens while this one's mayGo is still reading: its open waits for the
  // removal's end and then finds no file, so what it stores goes into a new one.
  auto other = MakePostgresRecordManager(schema.conninfo());
  Handle g(*other);
  int16_t openedDuring = -1;
  EXPECT_EQ(rm->RemoveFile("shiplog.dat",
                           [&](const uint8_t*, size_t) {
                             if (openedDuring == -1) {
                               // The open cannot be had while the removal holds the mark: a
                               // quick engine gives up at once.
                               RecordManagerOptions quick;
                               quick.BusyTimeoutMs = 20;
                               auto third = MakePostgresRecordManager(schema.conninfo(), quick);
                               Handle h(*third);
                               openedDuring = h.Open("shiplog.dat");
                             }
                             return true;
                           }),
            kOk);
  EXPECT_EQ(openedDuring, kFileInUse);
  EXPECT_EQ(g.Open("shiplog.dat"), kFileNotFound);
  ASSERT_EQ(g.Create("shiplog.dat", ShiplogSpec()), kOk);
  ASSERT_EQ(g.Open("shiplog.dat"), kOk);
  EXPECT_EQ(g.Insert(Shipment("9")), kOk);
  EXPECT_EQ(Count(g), 1);
}

TEST_F(PostgresRemoval, InsideTheCallersTransactionTheRemovalStandsAlone) {
  Handle other(*rm);
  ASSERT_EQ(other.Create("other.dat", ShiplogSpec()), kOk);
  ASSERT_EQ(other.Open("other.dat"), kOk);
  ASSERT_EQ(Transaction(*rm, kOpBeginTransaction), kOk);
  ASSERT_EQ(other.Insert(Shipment("7")), kOk);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", AllBut("2")), kConflict);
  EXPECT_EQ(rm->RemoveFile("shiplog.dat", nullptr), kOk);
  ASSERT_EQ(Transaction(*rm, kOpAbortTransaction), kOk);  // the abort does not bring it back
  EXPECT_FALSE(TableThere());
  EXPECT_EQ(Count(other), 0);
}

// --- plain files -------------------------------------------------------------------------

TEST(PostgresFlatLock, ALockedFileKeepsOthersWaitingUntilItsStationLetsGoOrDies) {
  TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  sys::TempDir local;
  std::string error;
  auto fs = MakePostgresFileSystem(schema.conninfo(), local.path(), error);
  ASSERT_TRUE(fs) << error;
  std::unique_ptr<sys::File> file;
  ASSERT_EQ(fs->Open("counter.dat", true, file), sys::kErrNone);
  ASSERT_EQ(file->WriteAt(0, "0", 1), sys::kErrNone);

  // Two opens in one file system share a session: the second is refused, never left waiting.
  std::unique_ptr<sys::File> second;
  ASSERT_EQ(fs->Open("COUNTER.DAT", false, second), sys::kErrNone);
  ASSERT_EQ(file->Lock(), sys::kErrNone);
  EXPECT_EQ(second->Lock(), sys::kErrPermissionDenied);
  ASSERT_EQ(file->Unlock(), sys::kErrNone);
  EXPECT_EQ(second->Lock(), sys::kErrNone);
  second.reset();  // the File going lets go

  // Another station holds the lock, writes, and dies holding it (its connection ends with it).
  OtherStation other([&](StationChannel& ch) {
    std::string e;
    auto own = MakePostgresFileSystem(schema.conninfo(), local.path(), e);
    std::unique_ptr<sys::File> f;
    if (!own || own->Open("counter.dat", false, f) != sys::kErrNone) return 10;
    if (f->Lock() != sys::kErrNone) return 11;
    ch.Tell('L');
    ch.Await();
    usleep(800000);  // longer than one lock_timeout: the waiting side tries more than once
    if (f->WriteAt(0, "1", 1) != sys::kErrNone) return 12;
    _exit(0);  // no Unlock, no destructor: as a station that is killed
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'L');
  other.Say('g');
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(file->Lock(), sys::kErrNone);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_GT(waited, std::chrono::milliseconds(600));
  EXPECT_LT(waited, std::chrono::seconds(10));
  char c = 0;
  size_t got = 0;
  EXPECT_EQ(file->ReadAt(0, &c, 1, got), sys::kErrNone);
  EXPECT_EQ(c, '1');  // the bytes the other station committed under its lock
  EXPECT_EQ(file->Unlock(), sys::kErrNone);
  EXPECT_EQ(other.Wait(), 0);
}

// Shared holds of a plain file (the running stations' marks) go on side by side on the
// server and keep out the file held alone; a station whose connection was cut takes its hold
// again with the new session, at once or, while another holds the file alone, at a later call.
TEST(PostgresFlatLock, SharedHoldsKeepTheFileAloneOutAndComeBackAfterALostConnection) {
  TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  sys::TempDir local;
  std::string error;
  const std::string app = "marked_" + schema.name();
  auto station = MakePostgresFileSystem(schema.conninfo() + " application_name=" + app, local.path(), error);
  ASSERT_TRUE(station) << error;
  auto other = MakePostgresFileSystem(schema.conninfo(), local.path(), error);
  ASSERT_TRUE(other) << error;
  auto tool = MakePostgresFileSystem(schema.conninfo(), local.path(), error);
  ASSERT_TRUE(tool) << error;
  std::unique_ptr<sys::File> mark, otherMark, alone;
  ASSERT_EQ(station->Open("STATIONS.LCK", true, mark), sys::kErrNone);
  ASSERT_EQ(other->Open("STATIONS.LCK", false, otherMark), sys::kErrNone);
  ASSERT_EQ(tool->Open("stations.lck", false, alone), sys::kErrNone);
  bool got = true;
  ASSERT_EQ(mark->LockShared(), sys::kErrNone);
  ASSERT_EQ(otherMark->LockShared(), sys::kErrNone);
  EXPECT_EQ(alone->TryLock(got), sys::kErrNone);
  EXPECT_FALSE(got);
  ASSERT_EQ(otherMark->Unlock(), sys::kErrNone);
  EXPECT_EQ(alone->TryLock(got), sys::kErrNone);
  EXPECT_FALSE(got);  // the station still holds it

  auto cut = [&] {
    PGresult* r = PQexec(schema.admin(), ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                          " WHERE application_name = '" + app + "'").c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(schema.admin());
    ASSERT_EQ(PQntuples(r), 1);
    PQclear(r);
    // The backend ends a moment after it is told to, and its locks with it.
    for (int tries = 0;; ++tries) {
      PGresult* left = PQexec(schema.admin(), ("SELECT 1 FROM pg_stat_activity WHERE application_name = '" +
                                               app + "'").c_str());
      const int n = PQntuples(left);
      PQclear(left);
      if (n == 0) break;
      ASSERT_LT(tries, 500) << "the cut session does not end";
      usleep(10000);
    }
  };
  // Cut off: the hold is gone until the station's next call connects again.
  ASSERT_NO_FATAL_FAILURE(cut());
  for (int tries = 0; tries < 500; ++tries) {  // the locks go at the very end of the backend
    ASSERT_EQ(alone->TryLock(got), sys::kErrNone);
    if (got) break;
    usleep(10000);
  }
  EXPECT_TRUE(got);
  // The station comes back while the tool holds the file alone: its hold waits for a later call.
  EXPECT_FALSE(station->Exists("upszone.dat"));  // the first call finds the connection lost
  EXPECT_FALSE(station->Exists("upszone.dat"));
  ASSERT_EQ(alone->Unlock(), sys::kErrNone);
  EXPECT_FALSE(station->Exists("upszone.dat"));
  EXPECT_EQ(alone->TryLock(got), sys::kErrNone);
  EXPECT_FALSE(got);  // held again
  // Again, with nobody holding the file alone: the new session takes the hold at once.
  ASSERT_NO_FATAL_FAILURE(cut());
  EXPECT_FALSE(station->Exists("upszone.dat"));
  EXPECT_FALSE(station->Exists("upszone.dat"));
  EXPECT_EQ(alone->TryLock(got), sys::kErrNone);
  EXPECT_FALSE(got);
  ASSERT_EQ(mark->Unlock(), sys::kErrNone);
  EXPECT_EQ(alone->TryLock(got), sys::kErrNone);
  EXPECT_TRUE(got);
  ASSERT_EQ(alone->Unlock(), sys::kErrNone);
}

}  // namespace
}  // namespace shiplog::recman
