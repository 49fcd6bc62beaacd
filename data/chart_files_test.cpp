#include "data/chart_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/text.h"

namespace shiplog::data {
namespace {

using sys::MemoryFileSystem;

std::string Contents(const MemoryFileSystem& fs, const char* name) {
  std::string bytes;
  EXPECT_TRUE(fs.Contents(name, bytes)) << name;
  return bytes;
}

TEST(ChartFiles, FirstStartInAnEmptyDirectory) {
  MemoryFileSystem fs;
  ChartFiles charts(fs);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  struct {
    const char* name;
    size_t size;
  } files[] = {{"upszone.dat", 2304}, {"upsczone.dat", 1512}, {"upsshipr.dat", 300},
               {"upsprtr.dat", 18},   {"upsrates.dat", 0}};
  for (const auto& f : files) {
    std::string bytes = Contents(fs, f.name);
    EXPECT_EQ(bytes, std::string(f.size, '\0')) << f.name;
  }
  EXPECT_FALSE(fs.Exists("upsno.dat"));
  EXPECT_EQ(FieldText(charts.ShipperNumber.Number), "XX 123-456");
  EXPECT_TRUE(charts.ZoneFile && charts.CanadaZoneFile && charts.RateFile && charts.ShipperFile);
}

TEST(ChartFiles, LoadsWhatTheFilesHold) {
  MemoryFileSystem fs;
  ZoneChartEntry zone{4, 5, 2, 32, 12, 22};
  std::string zoneBytes(2304, '\0');
  std::memcpy(&zoneBytes[12 * 191], &zone, 12);  // record 192
  fs.SetContents("UPSZONE.DAT", zoneBytes);
  fs.SetContents("upsno.dat", "CA 999-111");
  fs.SetContents("upsprtr.dat", std::string("LPT1LPT2LPT3\x01\x00\x02\x00\x03\x00", 18));
  fs.SetContents("upsshipr.dat", std::string("\x80\x96\x98\x00", 4));  // short: the rest zeros
  ChartFiles charts(fs);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  EXPECT_EQ(+charts.ZoneChart[191].NextDayZone, 22);
  EXPECT_EQ(+charts.ZoneChart[0].ZipLow, 0);
  EXPECT_EQ(FieldText(charts.ShipperNumber.Number), "CA 999-111");
  EXPECT_EQ(FieldText(charts.PrinterSetup.CodPrinterPort), "LPT2");
  EXPECT_EQ(+charts.PrinterSetup.LabelPrinterType, 3);
  EXPECT_EQ(+charts.ShipperSetup.NextPickupRecordNo, 10000000);
  EXPECT_EQ(+charts.ShipperSetup.RecordBills, 0);
  EXPECT_EQ(Contents(fs, "upsshipr.dat").size(), 4u);  // an existing file is not rewritten
}

TEST(ChartFiles, RateRecordsByZone) {
  MemoryFileSystem fs;
  ChartFiles charts(fs);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  charts.RateRecord.Rate[69] = MoneyFromCents(1234);  // weight 70
  charts.RateRecord.Rate[0] = MoneyFromCents(500);
  ASSERT_EQ(WriteRateRecord(charts, 38), 0);
  std::string bytes = Contents(fs, "upsrates.dat");
  ASSERT_EQ(bytes.size(), 38u * 560);
  EXPECT_EQ(bytes.substr(37 * 560 + 552, 8), std::string("\x08\xE2\x01\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(bytes.substr(0, 37 * 560), std::string(37 * 560, '\0'));  // the gap reads as zero

  ASSERT_EQ(ReadRateRecord(charts, 2), 0);  // inside the gap
  EXPECT_EQ(+charts.RateRecord.Rate[0], 0);
  ASSERT_EQ(ReadRateRecord(charts, 38), 0);
  EXPECT_EQ(+charts.RateRecord.Rate[69], 123400);
  ASSERT_EQ(ReadRateRecord(charts, 89), 0);  // beyond the end: all rates 0.00
  EXPECT_EQ(+charts.RateRecord.Rate[69], 0);
  charts.RateRecord.Rate[5] = 77;
  EXPECT_EQ(ReadRateRecord(charts, 0), sys::kErrBadRecordNumber);
  EXPECT_EQ(+charts.RateRecord.Rate[5], 77);  // a failed read keeps the buffer
}

TEST(ChartFiles, ARateSnapshotPricesOneReportByOneChart) {
  MemoryFileSystem fs;
  ChartFiles charts(fs), other(fs);  // `other`: another station saving the rate chart
  ASSERT_EQ(LoadChartFiles(charts), 0);
  ASSERT_EQ(LoadChartFiles(other), 0);
  auto save = [&](ChartFiles& at, int zone, int64_t cents) {
    at.RateRecord.Rate[0] = MoneyFromCents(cents);
    ASSERT_EQ(WriteRateRecord(at, zone), 0);
  };
  auto rate = [&](int zone) {
    EXPECT_EQ(ReadRateRecord(charts, zone), 0);
    return charts.RateRecord.Rate[0];
  };
  save(other, 5, 100);
  {
    const RateSnapshot snapshot(charts);
    EXPECT_EQ(rate(5), MoneyFromCents(100));
    save(other, 5, 200);
    save(other, 6, 300);
    EXPECT_EQ(rate(5), MoneyFromCents(100));  // the chart as the report first read it
    EXPECT_EQ(rate(6), MoneyFromCents(300));  // a zone not read yet comes from the file
    {
      const RateSnapshot inner(charts);  // leaves the outer copies in place
      EXPECT_EQ(rate(5), MoneyFromCents(100));
    }
    EXPECT_EQ(rate(5), MoneyFromCents(100));
    save(charts, 5, 400);  // this station's own save drops the zone's copy
    EXPECT_EQ(rate(5), MoneyFromCents(400));
    save(other, 5, 500);
    EXPECT_EQ(rate(5), MoneyFromCents(400));
    EXPECT_EQ(ReadRateRecord(charts, 0), sys::kErrBadRecordNumber);  // failures as before
  }
  EXPECT_EQ(rate(5), MoneyFromCents(500));  // without a snapshot every read is the file's
  save(other, 5, 600);
  EXPECT_EQ(rate(5), MoneyFromCents(600));
}

TEST(ChartFiles, ZoneRecordsAndThePostalHighFourthByte) {
  MemoryFileSystem fs;
  std::string czone(1512, '\0');
  std::memcpy(&czone[9 * 4], "K1AK1A\x7F\x33\x00", 9);  // record 5, fourth byte of PostalHigh 0x7F
  fs.SetContents("upsczone.dat", czone);
  ChartFiles charts(fs);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  CanadaZoneEntry& e = charts.CanadaZoneChart[4];
  SetPostalHigh(e, "k9z");
  SetPostalHigh(e, "M2");  // shorter text: blank-padded to three, fourth byte still kept
  ASSERT_EQ(WriteCanadaZoneRecord(charts, 5), 0);
  EXPECT_EQ(Contents(fs, "upsczone.dat").substr(36, 9), std::string("K1AM2 \x7F\x33\x00", 9));

  charts.ZoneChart[0] = {100, 199, 3, 33, 13, 23};
  ASSERT_EQ(WriteZoneRecord(charts, 1), 0);
  EXPECT_EQ(Contents(fs, "upszone.dat").substr(0, 4), std::string("\x64\x00\xC7\x00", 4));
  EXPECT_EQ(WriteZoneRecord(charts, 0), sys::kErrBadRecordNumber);
  EXPECT_EQ(WriteZoneRecord(charts, 193), sys::kErrBadRecordNumber);
  EXPECT_EQ(WriteCanadaZoneRecord(charts, 169), sys::kErrBadRecordNumber);

  // Dropping the edits: the chart comes back from the file.
  charts.ZoneChart[0].ZipLow = 555;
  charts.CanadaZoneChart[4].CanadaZone = 1;
  ASSERT_EQ(ReadZoneChart(charts), 0);
  ASSERT_EQ(ReadCanadaZoneChart(charts), 0);
  EXPECT_EQ(+charts.ZoneChart[0].ZipLow, 100);
  EXPECT_EQ(+charts.CanadaZoneChart[4].CanadaZone, 0x33);
}

// The count of saves that tells the other stations to read the charts again.
uint64_t SavesCounted(const MemoryFileSystem& fs) {
  std::string bytes;
  if (!fs.Contents(kChartChangesFileName, bytes)) return 0;
  uint64_t count = 0;
  std::memcpy(&count, bytes.data(), std::min(bytes.size(), sizeof count));
  return count;
}

// A whole zone chart goes to its file in one write and one sync, whatever the editor changed;
// the count of saves goes up with it (a write of its own, not synced). A write the disk refuses
// leaves the file and the count as they were.
TEST(ChartFiles, AWholeChartIsOneWriteAndOneSync) {
  const struct {
    const char* Name;
    int (*Save)(ChartFiles&);
    const char* File;
    bool Zeros;  // the file is emptied, the table in memory kept
  } cases[] = {
      {"US chart", WriteZoneChart, "upszone.dat", false},
      {"Canadian chart", WriteCanadaZoneChart, "upsczone.dat", false},
      {"US chart emptied", EraseZoneChartFile, "upszone.dat", true},
      {"Canadian chart emptied", EraseCanadaZoneChartFile, "upsczone.dat", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryFileSystem fs;
    ChartFiles charts(fs);
    ASSERT_EQ(LoadChartFiles(charts), 0);
    for (size_t i = 0; i < charts.ZoneChart.size(); ++i) {
      charts.ZoneChart[i] = {static_cast<int16_t>(i), static_cast<int16_t>(i), 2, 32, 12, 22};
    }
    for (auto& e : charts.CanadaZoneChart) e.CanadaZone = 51;
    const std::string zoneBytes(reinterpret_cast<const char*>(charts.ZoneChart.data()), 2304);
    const std::string canadaBytes(reinterpret_cast<const char*>(charts.CanadaZoneChart.data()), 1512);
    const std::string& table = std::string(c.File) == "upszone.dat" ? zoneBytes : canadaBytes;
    const std::string before = Contents(fs, c.File);

    fs.FailNextWrites(1, sys::kErrDiskFull);
    EXPECT_EQ(c.Save(charts), sys::kErrDiskFull);
    EXPECT_EQ(Contents(fs, c.File), before);
    EXPECT_EQ(SavesCounted(fs), 0u);

    const int writes = fs.Writes(), syncs = fs.Syncs();
    ASSERT_EQ(c.Save(charts), 0);
    EXPECT_EQ(fs.Syncs() - syncs, 1);
    EXPECT_EQ(fs.Writes() - writes, 2);  // the chart and the count
    EXPECT_EQ(Contents(fs, c.File), c.Zeros ? std::string(before.size(), '\0') : table);
    EXPECT_EQ(SavesCounted(fs), 1u);
    EXPECT_EQ(+charts.CanadaZoneChart[0].CanadaZone, 51);  // the table is never touched
  }
}

TEST(ChartFiles, SettingsWrites) {
  MemoryFileSystem fs;
  ChartFiles charts(fs);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  charts.ShipperSetup.LetterRate26 = MoneyFromCents(1234);
  charts.ShipperSetup.OptionFlags = kOptionColorMonitor | kOptionPrintAltManifest;
  ASSERT_EQ(WriteShipperSetup(charts), 0);
  std::string s = Contents(fs, "upsshipr.dat");
  EXPECT_EQ(s.substr(288, 8), std::string("\x08\xE2\x01\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(s.substr(274, 2), std::string("\x22\x00", 2));
  charts.ShipperSetup.LetterRate26 = 0;
  ASSERT_EQ(ReadShipperSetup(charts), 0);
  EXPECT_EQ(+charts.ShipperSetup.LetterRate26, 123400);

  SetField(charts.ShipperNumber.Number, "NY 123-789");
  ASSERT_EQ(WriteShipperNumber(charts), 0);
  EXPECT_EQ(Contents(fs, "upsno.dat"), "NY 123-789");
  SetField(charts.PrinterSetup.StandardPrinterPort, "LPT3");
  ASSERT_EQ(WritePrinterSetup(charts), 0);
  EXPECT_EQ(Contents(fs, "upsprtr.dat").substr(0, 4), "LPT3");
  ChartFiles again(fs);
  ASSERT_EQ(LoadChartFiles(again), 0);
  EXPECT_EQ(FieldText(again.ShipperNumber.Number), "NY 123-789");
  EXPECT_EQ(+again.ShipperSetup.OptionFlags, 0x22);
}

// Each save that reached its file is told to the station's Saved hook (the change journal)
// by its file name; a save that failed is not.
TEST(ChartFiles, EverySaveThatReachedItsFileIsToldByName) {
  MemoryFileSystem fs;
  ChartFiles charts(fs);
  ASSERT_EQ(LoadChartFiles(charts), 0);
  std::vector<std::string> saved;
  charts.Saved = [&](const char* name) { saved.emplace_back(name); };
  ASSERT_EQ(WriteRateRecord(charts, 2), 0);
  ASSERT_EQ(WriteZoneChart(charts), 0);
  ASSERT_EQ(WriteCanadaZoneRecord(charts, 1), 0);
  ASSERT_EQ(WriteShipperSetup(charts), 0);
  ASSERT_EQ(WritePrinterSetup(charts), 0);
  ASSERT_EQ(WriteShipperNumber(charts), 0);
  fs.FailNextWrites(1, sys::kErrDeviceIo);
  EXPECT_EQ(WriteShipperSetup(charts), sys::kErrDeviceIo);
  EXPECT_EQ(saved, (std::vector<std::string>{"upsrates.dat", "upszone.dat", "upsczone.dat",
                                             "upsshipr.dat", "upsprtr.dat", "upsno.dat"}));
}

TEST(ChartFiles, FailuresComeBackAsRunTimeErrors) {
  MemoryFileSystem fs;
  ChartFiles charts(fs);
  fs.SetCapacity(1000);  // not even the US zone chart fits
  EXPECT_EQ(LoadChartFiles(charts), sys::kErrDiskFull);
  fs.SetCapacity(UINT64_MAX);
  ASSERT_EQ(LoadChartFiles(charts), 0);  // a retry starts over and succeeds

  fs.FailNextWrites(1, sys::kErrDeviceIo);
  EXPECT_EQ(WriteShipperSetup(charts), sys::kErrDeviceIo);
  fs.SetReadOnly("upsprtr.dat", true);
  EXPECT_EQ(WritePrinterSetup(charts), sys::kErrPathFileAccess);
  fs.FailOpens(sys::kErrPermissionDenied);
  EXPECT_EQ(WriteShipperNumber(charts), sys::kErrPermissionDenied);
  fs.FailOpens(0);

  CloseChartFiles(charts);
  EXPECT_EQ(WriteZoneRecord(charts, 1), sys::kErrBadFileNumber);
  EXPECT_EQ(ReadRateRecord(charts, 2), sys::kErrBadFileNumber);
  ASSERT_EQ(OpenChartFiles(charts), 0);
  EXPECT_EQ(WriteZoneRecord(charts, 1), 0);
}

TEST(ChartFiles, LabelSetupFile) {
  MemoryFileSystem fs;
  LabelSetup setup{9, 9, 9, 9};
  bool found = true;
  ASSERT_EQ(ReadLabelSetup(fs, setup, found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(+setup.LabelWidth, 35);
  EXPECT_FALSE(fs.Exists("LABELSET.DAT"));  // reading never creates it

  fs.SetContents("labelset.dat", "");  // an empty file left behind counts as missing
  ASSERT_EQ(ReadLabelSetup(fs, setup, found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(+setup.LabelLines, 6);

  ASSERT_EQ(WriteLabelSetup(fs, LabelSetup{3, 8, 40, 2}), 0);
  EXPECT_EQ(Contents(fs, "LABELSET.DAT"), std::string("\x03\x00\x08\x00\x28\x00\x02\x00", 8));
  ASSERT_EQ(ReadLabelSetup(fs, setup, found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(+setup.LabelsAcross, 3);
  EXPECT_EQ(+setup.LeftOffset, 2);
}

}  // namespace
}  // namespace shiplog::data
