// Transactions of the record manager engine: commit, abort back to the state at the begin
// (records, positions, indexes), statuses 37 and 39, several files in one transaction, errors
// inside one, and what close, stop and a second open of the same file do to it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/recman/record_manager.h"
#include "platform/recman/recman_test_support.h"

namespace shiplog::recman {
namespace {

using testing::BillSpec;
using testing::CreateShiplog;
using testing::Handle;
using testing::Pad;
using testing::Shipment;
using testing::NearlyFullEngine;
using testing::Engine;
using testing::ShiplogSpec;
using testing::TempDir;
using testing::TestSite;
using testing::Transaction;


std::string Bill(int32_t number, uint32_t pickup) {
  std::string r(16, '\0');
  std::memcpy(r.data(), &number, 4);
  std::memcpy(r.data() + 4, &pickup, 4);
  return r;
}

std::string Ref(const std::string& record) { return record.substr(0, 11); }


class RecmanTransaction : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.ready()) << site.why();
    rm = site.Make();
    file = std::make_unique<Handle>(*rm);
    ASSERT_EQ(file->Create("shiplog.dat", ShiplogSpec()), kOk);
    ASSERT_EQ(file->Open("shiplog.dat"), kOk);
  }

  int16_t Begin() { return Transaction(*rm, kOpBeginTransaction); }
  int16_t End() { return Transaction(*rm, kOpEndTransaction); }
  int16_t Abort() { return Transaction(*rm, kOpAbortTransaction); }

  // Everything a reader can see of the file: each record with its position, in the order of
  // each key, and the record count.
  std::string Picture(Handle& f) {
    std::string out;
    for (int16_t k = 0; k < 3; ++k) {
      std::string key(30, ' '), rec;
      int16_t s = f.Get(kOpGetFirst, k, key, rec, 246);
      while (s == kOk) {
        uint32_t pos = 0;
        EXPECT_EQ(f.Position(pos), kOk);
        out += std::to_string(k) + ":" + std::to_string(pos) + ":" + rec + "\n";
        s = f.Get(kOpGetNext, k, key, rec, 246);
      }
      EXPECT_EQ(s, kEndOfFile);
    }
    FileSpec spec;
    EXPECT_EQ(f.Stat(spec), kOk);
    return out + "count " + std::to_string(spec.RecordCount);
  }

  void ExpectSound(const std::string& name) {
    std::vector<std::string> problems;
    ASSERT_EQ(site.Check(name, problems), kOk);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }

  bool Has(Handle& f, const std::string& ref) {
    std::string key = Pad(ref, 11), rec;
    return f.Get(kOpGetEqual, 0, key, rec, 246) == kOk;
  }

  bool OnSqlite() const { return GetParam() == Engine::kSqlite; }

  TestSite site{GetParam()};
  std::unique_ptr<RecordManager> rm;
  std::unique_ptr<Handle> file;
};

TEST_P(RecmanTransaction, BeginTwiceGives37AndEndOrAbortWithoutOneGive39) {
  EXPECT_EQ(End(), kEndAbortError);
  EXPECT_EQ(Abort(), kEndAbortError);
  ASSERT_EQ(Begin(), kOk);
  EXPECT_EQ(Begin(), kTransactionActive);
  EXPECT_EQ(Transaction(*rm, kOpBeginTransaction + kConcurrentTransaction), kTransactionActive);
  EXPECT_EQ(End(), kOk);
  EXPECT_EQ(End(), kEndAbortError);
  // The bias variants of Begin are served as a plain begin; End and Abort take none.
  for (int bias : {100, 200, 300, 400, 1000, 1200}) {
    SCOPED_TRACE(bias);
    ASSERT_EQ(Transaction(*rm, static_cast<int16_t>(kOpBeginTransaction + bias)), kOk);
    EXPECT_EQ(Transaction(*rm, kOpEndTransaction + 200), kInvalidOperation);
    EXPECT_EQ(Transaction(*rm, kOpAbortTransaction + 100), kInvalidOperation);
    EXPECT_EQ(Abort(), kOk);
  }
  EXPECT_EQ(Transaction(*rm, kOpBeginTransaction + 50), kInvalidOperation);
  EXPECT_EQ(Transaction(*rm, kOpBeginTransaction + 500), kInvalidOperation);
  EXPECT_EQ(Abort(), kEndAbortError);
}

TEST_P(RecmanTransaction, CommittedWritesAreSeenInsideAndSurviveAReopen) {
  ASSERT_EQ(file->Insert(Shipment("OLD1")), kOk);
  ASSERT_EQ(file->Insert(Shipment("OLD2")), kOk);
  ASSERT_EQ(Begin(), kOk);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(file->Insert(Shipment("N" + std::to_string(i))), kOk);
  std::string key = Pad("OLD1", 11), rec;
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Update(Shipment("OLD1", "NEW COMPANY")), kOk);
  key = Pad("OLD2", 11);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Delete(), kOk);
  // Reads through the same position block see the transaction's own writes.
  EXPECT_TRUE(Has(*file, "N49"));
  EXPECT_FALSE(Has(*file, "OLD2"));
  key = Pad("NEW COMPANY", 30);
  EXPECT_EQ(file->Get(kOpGetEqual, 2, key, rec, 246), kOk);
  FileSpec spec;
  ASSERT_EQ(file->Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, 51);
  ASSERT_EQ(End(), kOk);
  std::string inside = Picture(*file);

  // A new engine (a new process, as far as the file can tell) sees all of it.
  file.reset();
  rm = site.Make();
  Handle again(*rm);
  ASSERT_EQ(again.Open("shiplog.dat"), kOk);
  EXPECT_EQ(Picture(again), inside);
  key = Pad("NEW COMPANY", 30);
  EXPECT_EQ(again.Get(kOpGetEqual, 2, key, rec, 246), kOk);
  EXPECT_EQ(Ref(rec), Pad("OLD1", 11));
  ExpectSound("shiplog.dat");
}

TEST_P(RecmanTransaction, AbortLeavesRecordsPositionsAndIndexesAsBeforeTheBegin) {
  for (int i = 0; i < 20; ++i) ASSERT_EQ(file->Insert(Shipment("K" + std::to_string(i), i % 2 ? "ODD" : "EVEN")), kOk);
  std::string key = Pad("K3", 11), rec;
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Delete(), kOk);  // a gap in the positions, which must stay a gap
  std::string before = Picture(*file);
  uint32_t lastPosition = 0;
  key = Pad("K19", 11);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Position(lastPosition), kOk);

  ASSERT_EQ(Begin(), kOk);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(file->Insert(Shipment("T" + std::to_string(i), "EVEN")), kOk);
  key = Pad("K5", 11);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Update(Shipment("K5", "CHANGED")), kOk);
  key = Pad("K7", 11);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Delete(), kOk);
  ASSERT_EQ(Abort(), kOk);

  // The cursor stood on a record of the aborted transaction: it is gone.
  EXPECT_EQ(file->Delete(), kInvalidPositioning);
  key = Pad("", 30);
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 246), kInvalidPositioning);

  EXPECT_EQ(Picture(*file), before);
  key = Pad("CHANGED", 30);
  EXPECT_EQ(file->Get(kOpGetEqual, 2, key, rec, 246), kKeyNotFound);
  EXPECT_FALSE(Has(*file, "T0"));
  EXPECT_TRUE(Has(*file, "K7"));
  ExpectSound("shiplog.dat");
  // The positions go on from where they stood before the begin (SQLite) or after the aborted
  // ones (PostgreSQL's identity is not rolled back); the deleted K3's stays unused.
  ASSERT_EQ(file->Insert(Shipment("AFTER")), kOk);
  uint32_t pos = 0;
  ASSERT_EQ(file->Position(pos), kOk);
  if (OnSqlite()) {
    EXPECT_EQ(pos, lastPosition + 1);
  } else {
    EXPECT_GT(pos, lastPosition + 30);
  }
}

TEST_P(RecmanTransaction, ADuplicateInsideKeepsTheTransactionAndItsOtherWrites) {
  ASSERT_EQ(file->Insert(Shipment("A")), kOk);
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("B")), kOk);
  EXPECT_EQ(file->Insert(Shipment("A")), kDuplicateKey);
  EXPECT_EQ(file->Insert(Shipment("B")), kDuplicateKey);  // a duplicate of the transaction's own
  ASSERT_EQ(file->Insert(Shipment("C")), kOk);
  std::string key = Pad("C", 11), rec;
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  std::string changed = Shipment("C");
  changed.replace(0, 11, Pad("D", 11));  // the reference key is modifiable
  ASSERT_EQ(file->Update(changed), kOk);
  EXPECT_EQ(file->Update(Shipment("A")), kDuplicateKey);
  ASSERT_EQ(End(), kOk);
  FileSpec spec;
  ASSERT_EQ(file->Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, 3);
  EXPECT_TRUE(Has(*file, "B"));
  EXPECT_FALSE(Has(*file, "C"));
  EXPECT_TRUE(Has(*file, "D"));
  ExpectSound("shiplog.dat");
}

TEST_P(RecmanTransaction, OneTransactionSpansTwoFiles) {
  Handle bills(*rm);
  ASSERT_EQ(bills.Create("UPSBill.Dat", BillSpec()), kOk);
  ASSERT_EQ(bills.Open("UPSBill.Dat"), kOk);
  ASSERT_EQ(bills.Insert(Bill(1, 10)), kOk);
  std::string shipmentsBefore = Picture(*file);

  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("S1")), kOk);
  ASSERT_EQ(bills.Insert(Bill(2, 20)), kOk);
  ASSERT_EQ(file->Insert(Shipment("S2")), kOk);
  ASSERT_EQ(Abort(), kOk);
  EXPECT_EQ(Picture(*file), shipmentsBefore);
  FileSpec spec;
  ASSERT_EQ(bills.Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, 1);

  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("S1")), kOk);
  ASSERT_EQ(bills.Insert(Bill(2, 20)), kOk);
  ASSERT_EQ(End(), kOk);
  file.reset();
  bills.Close();
  rm = site.Make();
  Handle shipments(*rm), bills2(*rm);
  ASSERT_EQ(shipments.Open("shiplog.dat"), kOk);
  ASSERT_EQ(bills2.Open("upsbill.dat"), kOk);
  EXPECT_TRUE(Has(shipments, "S1"));
  ASSERT_EQ(bills2.Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, 2);
  ExpectSound("shiplog.dat");
  ExpectSound("UPSBill.Dat");
}

TEST_P(RecmanTransaction, AnotherProcessSeesNothingUntilTheEndAndCannotWriteMeanwhile) {
  if (GetParam() == Engine::kMemory) GTEST_SKIP() << "the memory store serves one process";
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("X")), kOk);
  auto other = site.Make(RecordManagerOptions{50, 0});
  Handle outside(*other);
  ASSERT_EQ(outside.Open("shiplog.dat"), kOk);
  EXPECT_FALSE(Has(outside, "X"));
  if (OnSqlite()) {
    // SQLite: the transaction holds the whole file.
    EXPECT_EQ(outside.Insert(Shipment("Y")), kFileInUse);
  } else {
    // PostgreSQL: only the transaction's own keys are held.
    EXPECT_EQ(outside.Insert(Shipment("X")), kFileInUse);
    EXPECT_EQ(outside.Insert(Shipment("W")), kOk);
  }
  ASSERT_EQ(End(), kOk);
  EXPECT_TRUE(Has(outside, "X"));
  EXPECT_EQ(outside.Insert(Shipment("Y")), kOk);
  EXPECT_EQ(outside.Insert(Shipment("X")), kDuplicateKey);
}

TEST_P(RecmanTransaction, ASecondOpenOfTheFileReadsTheCommittedFileAndCannotWrite) {
  Handle second(*rm);
  ASSERT_EQ(second.Open("shiplog.dat"), kOk);
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("X")), kOk);
  // The SQLite engine reads each open through its own connection; the PostgreSQL engine has one
  // connection, so its reads see the transaction's writes.
  EXPECT_EQ(Has(second, "X"), !OnSqlite());
  EXPECT_EQ(second.Insert(Shipment("Y")), kFileInUse);
  ASSERT_EQ(End(), kOk);
  EXPECT_TRUE(Has(second, "X"));
  // A second open that writes first holds the file; the first one is then the one refused.
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(second.Insert(Shipment("Y")), kOk);
  EXPECT_EQ(file->Insert(Shipment("Z")), kFileInUse);
  ASSERT_EQ(End(), kOk);
  EXPECT_TRUE(Has(*file, "Y"));
  EXPECT_FALSE(Has(*file, "Z"));
}

TEST_P(RecmanTransaction, ClosingAWrittenFileOrStoppingAbortsTheTransaction) {
  Handle bills(*rm);
  ASSERT_EQ(bills.Create("UPSBill.Dat", BillSpec()), kOk);
  ASSERT_EQ(bills.Open("UPSBill.Dat"), kOk);

  // A file the transaction did not write closes without touching it.
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("KEPT")), kOk);
  ASSERT_EQ(bills.Close(), kOk);
  ASSERT_EQ(End(), kOk);
  EXPECT_TRUE(Has(*file, "KEPT"));

  // Closing a written one gives up every write of the transaction, in every file.
  ASSERT_EQ(bills.Open("UPSBill.Dat"), kOk);
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(bills.Insert(Bill(1, 1)), kOk);
  ASSERT_EQ(file->Insert(Shipment("LOST")), kOk);
  EXPECT_EQ(file->Close(), kOk);
  EXPECT_EQ(End(), kEndAbortError);
  FileSpec spec;
  ASSERT_EQ(bills.Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, 0);
  ASSERT_EQ(file->Open("shiplog.dat"), kOk);
  EXPECT_FALSE(Has(*file, "LOST"));

  // Stop, and destroying the engine, abort too.
  ASSERT_EQ(Begin(), kOk);
  ASSERT_EQ(file->Insert(Shipment("STOPPED")), kOk);
  std::string none;
  ASSERT_EQ(file->Call(kOpStop, none, none, 0), kOk);
  rm = site.Make();
  Handle after(*rm);
  ASSERT_EQ(after.Open("shiplog.dat"), kOk);
  ASSERT_EQ(Transaction(*rm, kOpBeginTransaction), kOk);
  ASSERT_EQ(after.Insert(Shipment("DROPPED")), kOk);
  rm.reset();
  rm = site.Make();
  Handle last(*rm);
  ASSERT_EQ(last.Open("shiplog.dat"), kOk);
  EXPECT_FALSE(Has(last, "STOPPED"));
  EXPECT_FALSE(Has(last, "DROPPED"));
  EXPECT_TRUE(Has(last, "KEPT"));
  ExpectSound("shiplog.dat");
}

TEST(RecmanTransactionFull, AFullDiskInsideLeavesTheEarlierWritesToCommitOrAbort) {
  TempDir dir(true);
  ASSERT_EQ(CreateShiplog(dir.path()), kOk);
  auto rm = NearlyFullEngine(dir.path());
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  ASSERT_EQ(Transaction(*rm, kOpBeginTransaction), kOk);
  int stored = 0;
  int16_t s = kOk;
  for (; stored < 100000; ++stored) {
    s = f.Insert(Shipment("R" + std::to_string(stored)));
    if (s != kOk) break;
  }
  ASSERT_EQ(s, kDiskFull);
  ASSERT_GT(stored, 10);
  // Either the transaction is still open with every insert before the full one, or SQLite
  // rolled the file back and the engine ended the transaction: then nothing is stored.
  int16_t end = Transaction(*rm, kOpEndTransaction);
  FileSpec spec;
  ASSERT_EQ(f.Stat(spec), kOk);
  if (end == kOk) {
    EXPECT_EQ(spec.RecordCount, stored);
  } else {
    EXPECT_EQ(end, kEndAbortError);
    EXPECT_EQ(spec.RecordCount, 0);
  }
  f.Close();
  std::vector<std::string> problems;
  ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
  EXPECT_TRUE(problems.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, RecmanTransaction, ::testing::Values(Engine::kSqlite, Engine::kPostgres, Engine::kMemory),
                         [](const ::testing::TestParamInfo<Engine>& info) { return testing::EngineName(info.param); });

}  // namespace
}  // namespace shiplog::recman
