// Two stations on one data directory, through the data layer: the numbers they take from
// upsshipr.dat (each take one locked read-advance-write, whatever copy a station has in
// memory) and the charts one station saves and the other sees. The other station is a forked
// process with engines and files of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_test_support.h"
#include "platform/recman/record_manager.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"

namespace shiplog::data {
namespace {

using recman::testing::OtherStation;
using recman::testing::StationChannel;

void WriteSetup(const std::string& dir, Money defaultRefNo, int32_t pickupNo) {
  ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.DefaultRefNo = defaultRefNo;
  setup.NextPickupRecordNo = pickupNo;
  std::ofstream(dir + "/" + kShipperSetupFileName, std::ios::binary)
      .write(reinterpret_cast<const char*>(&setup), sizeof setup);
}

ShipperSetup ReadSetup(const std::string& dir) {
  ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  std::ifstream(dir + "/" + kShipperSetupFileName, std::ios::binary)
      .read(reinterpret_cast<char*>(&setup), sizeof setup);
  return setup;
}

// Two stations at once, each taking `each` default references through charts of its own on the
// file services `makeFiles()` gives it (null when they cannot be had) and telling every number
// taken. `numbers` gets them all; no number may be heard twice, and each station gives `each`.
template <class MakeFiles>
void TakeNumbersOnTwoStations(int each, MakeFiles makeFiles, std::set<int64_t>& numbers) {
  auto station = [&](StationChannel& ch) {
    auto files = makeFiles();
    if (!files) return 9;
    ChartFiles charts(*files);
    if (LoadChartFiles(charts) != 0) return 10;
    ch.Tell('R');
    ch.Await();
    for (int i = 0; i < each; ++i) {
      int64_t taken = 0;
      if (TakeDefaultReference(charts, taken) != 0) return 11;
      ch.TellNumber(taken);
    }
    return 0;
  };
  OtherStation a(station), b(station);
  ASSERT_TRUE(a.Started() && b.Started());
  ASSERT_EQ(a.Hear(), 'R');
  ASSERT_EQ(b.Hear(), 'R');
  a.Say('g');
  b.Say('g');
  for (OtherStation* s : {&a, &b}) {
    int64_t n = 0;
    int heard = 0;
    while (s->HearNumber(n)) {
      EXPECT_TRUE(numbers.insert(n).second) << "taken twice: " << n;
      ++heard;
    }
    EXPECT_EQ(heard, each);
  }
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  ASSERT_EQ(numbers.size(), 2u * static_cast<size_t>(each));
}

TEST(StationsNumbers, TwoStationsTakingDefaultReferencesAtOnceNeverGetTheSameOne) {
  sys::TempDir dir;
  const Money first = MoneyFromDollars(5000);
  WriteSetup(dir.path(), first, 10000000);
  constexpr int kEach = 400;
  std::set<int64_t> numbers;
  ASSERT_NO_FATAL_FAILURE(TakeNumbersOnTwoStations(
      kEach, [&] { return sys::MakePosixFileSystem(dir.path()); }, numbers));
  // Every number from the first on, none skipped, and the file holds the next one.
  EXPECT_EQ(*numbers.begin(), first);
  EXPECT_EQ(*numbers.rbegin(), first + (2 * kEach - 1) * kMoneyScale);
  EXPECT_EQ(Money{ReadSetup(dir.path()).DefaultRefNo}, first + 2 * kEach * kMoneyScale);
}

// The same on a site kept in a PostgreSQL database, the stations on machines of their own as
// far as they can tell: upsshipr.dat is a row of the database, its lock the server's.
TEST(StationsNumbers, OnPostgresTwoStationsTakingNumbersAtOnceNeverGetTheSameOne) {
  recman::testing::TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  sys::TempDir local;
  const Money first = MoneyFromDollars(5000);
  {
    std::string error;
    auto files = recman::MakePostgresFileSystem(schema.conninfo(), local.path(), error);
    ASSERT_TRUE(files) << error;
    ShipperSetup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.DefaultRefNo = first;
    setup.NextPickupRecordNo = 10000000;
    std::unique_ptr<sys::File> f;
    ASSERT_EQ(files->Open(kShipperSetupFileName, true, f), sys::kErrNone);
    ASSERT_EQ(f->WriteAt(0, &setup, sizeof setup), sys::kErrNone);
  }
  constexpr int kEach = 150;
  std::set<int64_t> numbers;
  ASSERT_NO_FATAL_FAILURE(TakeNumbersOnTwoStations(
      kEach,
      [&] {
        std::string error;
        return recman::MakePostgresFileSystem(schema.conninfo(), local.path(), error);
      },
      numbers));
  EXPECT_EQ(*numbers.begin(), first);
  EXPECT_EQ(*numbers.rbegin(), first + (2 * kEach - 1) * kMoneyScale);
  std::string error;
  auto files = recman::MakePostgresFileSystem(schema.conninfo(), local.path(), error);
  ASSERT_TRUE(files) << error;
  ChartFiles charts(*files);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  EXPECT_EQ(Money{charts.ShipperSetup.DefaultRefNo}, first + 2 * kEach * kMoneyScale);
}

TEST(StationsNumbers, AStaleCopyInMemoryNeitherTakesATakenNumberNorUndoesAnotherStationsWrite) {
  sys::TempDir dir;
  WriteSetup(dir.path(), MoneyFromDollars(700), 10000005);
  auto filesA = sys::MakePosixFileSystem(dir.path());
  auto filesB = sys::MakePosixFileSystem(dir.path());
  ChartFiles a(*filesA), b(*filesB);
  ASSERT_EQ(LoadChartFiles(a), 0);
  ASSERT_EQ(LoadChartFiles(b), 0);

  int64_t taken = 0;
  ASSERT_EQ(TakeDefaultReference(a, taken), 0);
  EXPECT_EQ(taken, MoneyFromDollars(700));
  // b still has 700 in memory; the number it takes is the one the file holds now.
  EXPECT_EQ(Money{b.ShipperSetup.DefaultRefNo}, MoneyFromDollars(700));
  ASSERT_EQ(TakeDefaultReference(b, taken), 0);
  EXPECT_EQ(taken, MoneyFromDollars(701));
  EXPECT_EQ(Money{b.ShipperSetup.DefaultRefNo}, MoneyFromDollars(702));
  // What a offers its next entry is the number the file holds now, not its copy's 701; the
  // read writes nothing.
  int64_t offered = 0;
  ASSERT_EQ(ReadDefaultReference(a, offered), 0);
  EXPECT_EQ(offered, MoneyFromDollars(702));
  EXPECT_EQ(Money{a.ShipperSetup.DefaultRefNo}, MoneyFromDollars(702));
  EXPECT_EQ(Money{ReadSetup(dir.path()).DefaultRefNo}, MoneyFromDollars(702));

  // a hands 700 back: too late, 701 is taken after it, so the file keeps 702.
  ASSERT_EQ(GiveBackDefaultReference(a, MoneyFromDollars(700)), 0);
  EXPECT_EQ(Money{ReadSetup(dir.path()).DefaultRefNo}, MoneyFromDollars(702));
  // b hands 701 back while nobody took 702: the file holds 701 again.
  ASSERT_EQ(GiveBackDefaultReference(b, MoneyFromDollars(701)), 0);
  EXPECT_EQ(Money{ReadSetup(dir.path()).DefaultRefNo}, MoneyFromDollars(701));

  // A step on the pickup record number sees b's copy refreshed, not a's old one: the
  // read-advance-write keeps what the other station wrote to the rest of the record.
  ASSERT_EQ(WithShipperSetupLocked(a,
                                   [](ShipperSetup& setup, bool& write) {
                                     setup.NextPickupRecordNo = setup.NextPickupRecordNo + 1;
                                     write = true;
                                     return 0;
                                   }),
            0);
  const ShipperSetup stored = ReadSetup(dir.path());
  EXPECT_EQ(int32_t{stored.NextPickupRecordNo}, 10000006);
  EXPECT_EQ(Money{stored.DefaultRefNo}, MoneyFromDollars(701));
  // No default number (0) is never advanced.
  WriteSetup(dir.path(), 0, 10000006);
  ASSERT_EQ(TakeDefaultReference(a, taken), 0);
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(Money{ReadSetup(dir.path()).DefaultRefNo}, 0);
}

// A setup editor at one station saves the whole record it holds; the numbers another station
// took meanwhile stay taken, unless the operator typed a number of his own.
TEST(StationsNumbers, ASetupEditorsSaveKeepsTheNumbersAnotherStationTook) {
  sys::TempDir dir;
  WriteSetup(dir.path(), MoneyFromDollars(700), 10000005);
  auto filesA = sys::MakePosixFileSystem(dir.path());
  auto filesB = sys::MakePosixFileSystem(dir.path());
  ChartFiles a(*filesA), b(*filesB);
  ASSERT_EQ(LoadChartFiles(a), 0);
  ASSERT_EQ(LoadChartFiles(b), 0);
  int64_t taken = 0;
  ASSERT_EQ(TakeDefaultReference(b, taken), 0);
  ASSERT_EQ(WithShipperSetupLocked(b,
                                   [](ShipperSetup& setup, bool& write) {
                                     setup.NextPickupRecordNo = 10000006;  // b's finalize
                                     write = true;
                                     return 0;
                                   }),
            0);

  a.ShipperSetup.CodCharge = MoneyFromCents(375);  // the operator's change at a
  ASSERT_EQ(WriteShipperSetup(a), 0);
  ShipperSetup stored = ReadSetup(dir.path());
  EXPECT_EQ(Money{stored.CodCharge}, MoneyFromCents(375));
  EXPECT_EQ(Money{stored.DefaultRefNo}, MoneyFromDollars(701));
  EXPECT_EQ(int32_t{stored.NextPickupRecordNo}, 10000006);
  EXPECT_EQ(Money{a.ShipperSetup.DefaultRefNo}, MoneyFromDollars(701));

  // A number typed at a is what the operator wants: it is written.
  a.ShipperSetup.DefaultRefNo = MoneyFromDollars(900);
  ASSERT_EQ(WriteShipperSetup(a), 0);
  stored = ReadSetup(dir.path());
  EXPECT_EQ(Money{stored.DefaultRefNo}, MoneyFromDollars(900));
  EXPECT_EQ(int32_t{stored.NextPickupRecordNo}, 10000006);
}

// --- charts and settings saved at another station ---------------------------------------------

// The other station saves each kind of chart and setting through the editors' writes; this
// station sees none of it until it looks (RefreshChangedCharts), then all of it, once. Its own
// save after that is not read back, but a save of the other one's since it last looked is.
template <class MakeFiles>
void SavesAtTheOtherStationAreSeenWhenThisOneLooks(MakeFiles makeFiles) {
  auto files = makeFiles();
  ASSERT_TRUE(files);
  ChartFiles mine(*files);
  ASSERT_EQ(LoadChartFiles(mine), 0);
  mine.ShipperSetup.CodCharge = MoneyFromCents(250);
  ASSERT_EQ(WriteShipperSetup(mine), 0);
  ASSERT_EQ(ReadRateRecord(mine, 5), 0);  // a package charged: the record is kept
  EXPECT_EQ(Money{mine.RateRecord.Rate[9]}, 0);

  OtherStation other([&](StationChannel& ch) {
    auto own = makeFiles();
    if (!own) return 9;
    ChartFiles charts(*own);
    if (LoadChartFiles(charts) != 0) return 10;
    charts.ZoneChart[0] = {600, 606, 5, 35, 15, 25};
    if (WriteZoneChart(charts) != 0) return 11;
    std::memcpy(charts.CanadaZoneChart[2].PostalLow, "K1A", 3);
    charts.CanadaZoneChart[2].CanadaZone = 51;
    if (WriteCanadaZoneChart(charts) != 0) return 12;
    charts.ShipperSetup.CodCharge = MoneyFromCents(400);
    if (WriteShipperSetup(charts) != 0) return 13;
    std::memcpy(charts.ShipperNumber.Number, "IL 555-123", 10);
    if (WriteShipperNumber(charts) != 0) return 14;
    charts.RateRecord = {};
    charts.RateRecord.Rate[9] = MoneyFromCents(1850);
    if (WriteRateRecord(charts, 5) != 0) return 16;
    ch.Tell('S');
    ch.Await();
    charts.ZoneChart[1] = {700, 705, 6, 36, 16, 26};
    if (WriteZoneChart(charts) != 0) return 15;
    ch.Tell('T');
    return 0;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'S');
  EXPECT_EQ(int16_t{mine.ZoneChart[0].GroundZone}, 0);  // nothing read behind its back
  // A rate is read as the file holds it now, the kept record being out of date.
  ASSERT_EQ(ReadRateRecord(mine, 5), 0);
  EXPECT_EQ(Money{mine.RateRecord.Rate[9]}, MoneyFromCents(1850));

  bool reloaded = false;
  ASSERT_EQ(RefreshChangedCharts(mine, reloaded), 0);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(int16_t{mine.ZoneChart[0].GroundZone}, 5);
  EXPECT_EQ(int16_t{mine.CanadaZoneChart[2].CanadaZone}, 51);
  EXPECT_EQ(Money{mine.ShipperSetup.CodCharge}, MoneyFromCents(400));
  EXPECT_EQ(std::string(mine.ShipperNumber.Number, 10), "IL 555-123");
  ASSERT_EQ(RefreshChangedCharts(mine, reloaded), 0);
  EXPECT_FALSE(reloaded);  // nothing new: one small read, no charts read

  // This station's own save needs no reading back ...
  mine.ShipperSetup.CallTagCharge = MoneyFromCents(100);
  ASSERT_EQ(WriteShipperSetup(mine), 0);
  ASSERT_EQ(RefreshChangedCharts(mine, reloaded), 0);
  EXPECT_FALSE(reloaded);
  // ... unless the other station saved too since this one looked.
  other.Say('g');
  ASSERT_EQ(other.Hear(), 'T');
  mine.ShipperSetup.CallTagCharge = MoneyFromCents(125);
  ASSERT_EQ(WriteShipperSetup(mine), 0);
  ASSERT_EQ(RefreshChangedCharts(mine, reloaded), 0);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(int16_t{mine.ZoneChart[1].GroundZone}, 6);
  EXPECT_EQ(Money{mine.ShipperSetup.CallTagCharge}, MoneyFromCents(125));
  EXPECT_EQ(other.Wait(), 0);
}

TEST(StationsCharts, SavesAtTheOtherStationAreSeenWhenThisOneLooks) {
  sys::TempDir dir;
  SavesAtTheOtherStationAreSeenWhenThisOneLooks([&] { return sys::MakePosixFileSystem(dir.path()); });
}

TEST(StationsCharts, OnPostgresSavesAtTheOtherStationAreSeenWhenThisOneLooks) {
  recman::testing::TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  sys::TempDir local;
  SavesAtTheOtherStationAreSeenWhenThisOneLooks([&] {
    std::string error;
    return recman::MakePostgresFileSystem(schema.conninfo(), local.path(), error);
  });
}

// A rate record is read under the rate file's lock: a station charging a package while another
// writes the record waits for the write and reads it whole, never a part of it.
TEST(StationsCharts, ARateReadWaitsForTheRecordAnotherStationIsWriting) {
  sys::TempDir dir;
  auto files = sys::MakePosixFileSystem(dir.path());
  ChartFiles mine(*files);
  ASSERT_EQ(LoadChartFiles(mine), 0);
  OtherStation other([&](StationChannel& ch) {
    auto own = sys::MakePosixFileSystem(dir.path());
    std::unique_ptr<sys::FixedRecordFile> rates;
    if (sys::FixedRecordFile::Open(*own, kRateFileName, sizeof(RateRecord), false, rates) != 0) {
      return 10;
    }
    if (rates->Lock() != 0) return 11;
    ch.Tell('L');
    ch.Await();
    usleep(300000);  // the write under way
    RateRecord r{};
    for (int w = 0; w < kRateWeights; ++w) r.Rate[w] = MoneyFromCents(777);
    if (rates->Write(4, &r) != 0) return 12;
    return rates->Unlock() == 0 ? 0 : 13;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Hear(), 'L');
  other.Say('g');
  ASSERT_EQ(ReadRateRecord(mine, 4), 0);
  for (int w = 0; w < kRateWeights; ++w) EXPECT_EQ(Money{mine.RateRecord.Rate[w]}, MoneyFromCents(777)) << w;
  EXPECT_EQ(other.Wait(), 0);
}

}  // namespace
}  // namespace shiplog::data
