// The chart and settings files of the working directory (upszone.dat, upsczone.dat,
// upsrates.dat, upsshipr.dat, upsprtr.dat, upsno.dat, LABELSET.DAT) and the in-memory tables
// they fill; between stations, the count of chart saves (CHARTS.SEQ) and the station mark
// (STATIONS.LCK). Never goes through the record manager and never shows a message: every
// function returns a run-time error number (0 = fine) for the caller's retry dialog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/chart_records.h"
#include "platform/system/file_system.h"
#include "platform/system/record_file.h"

namespace shiplog::data {

inline constexpr const char* kZoneChartFileName = "upszone.dat";
inline constexpr const char* kCanadaZoneChartFileName = "upsczone.dat";
inline constexpr const char* kRateFileName = "upsrates.dat";
inline constexpr const char* kShipperSetupFileName = "upsshipr.dat";
inline constexpr const char* kPrinterSetupFileName = "upsprtr.dat";
inline constexpr const char* kShipperNumberFileName = "upsno.dat";
inline constexpr const char* kLabelSetupFileName = "LABELSET.DAT";
// Held shared by every running station, alone by a tool that replaces chart files.
inline constexpr const char* kStationsFileName = "STATIONS.LCK";
// The site's count of chart and settings saves: 8 bytes, little-endian; missing or short is 0.
inline constexpr const char* kChartChangesFileName = "CHARTS.SEQ";
inline constexpr int kZoneChartEntries = 192;
inline constexpr int kCanadaZoneChartEntries = 168;
inline constexpr std::string_view kDefaultShipperNumber = "XX 123-456";

// A chart or settings file found shorter than its records: what it lacks reads as zeros.
struct ShortChartFile {
  std::string Name;
  uint64_t Size = 0;      // bytes in the file
  uint64_t Expected = 0;  // bytes its records take
};

// The in-memory charts and settings with the files that stay open. Record numbers count from 1:
// record i of a zone chart is element i - 1 of its array.
struct ChartFiles {
  explicit ChartFiles(sys::FileSystem& fs) : Fs(fs) {}

  sys::FileSystem& Fs;
  std::array<ZoneChartEntry, kZoneChartEntries> ZoneChart{};
  std::array<CanadaZoneEntry, kCanadaZoneChartEntries> CanadaZoneChart{};
  data::RateRecord RateRecord{};        // the one rate buffer: read again before every use
  data::ShipperSetup ShipperSetup{};
  data::PrinterSetup PrinterSetup{};
  data::ShipperNumber ShipperNumber{};
  // The two numbers the stations take from upsshipr.dat, as this station last read or wrote
  // them there: WriteShipperSetup keeps another station's advance of a number this station did
  // not change.
  int64_t StoredDefaultRefNo = 0;
  int32_t StoredNextPickupRecordNo = 0;

  // The files LoadChartFiles found shorter than their records (upszone.dat under 2304 bytes,
  // upsczone.dat under 1512, upsshipr.dat under 300, upsprtr.dat under 18, upsno.dat under 10),
  // in the order it read them, for the program to tell the operator. They are read as far as
  // they go and never written to make up the rest.
  std::vector<ShortChartFile> ShortFiles;

  // Open from LoadChartFiles (or OpenChartFiles) until CloseChartFiles.
  std::unique_ptr<sys::FixedRecordFile> ZoneFile, CanadaZoneFile, RateFile, ShipperFile;

  // CHARTS.SEQ (made when missing), opened and closed with the others, and its count as this
  // station last read it with the charts (LoadChartFiles, RefreshChangedCharts) or last
  // advanced it itself without anyone else's save between.
  std::unique_ptr<sys::File> ChangesFile;
  // Told the name of each chart or settings file this station saved (the change journal).
  std::function<void(const char* fileName)> Saved;
  uint64_t SeenChanges = 0;

  // Rate records as ReadRateRecord last read them under the file's lock, by zone (1 to 99),
  // with the count of saves they were read at: a record is read again only once the count has
  // moved, so that a package's charge costs one 8-byte read, not a lock, a read and an unlock.
  struct KeptRate {
    bool Valid = false;
    uint64_t Count = 0;
    data::RateRecord Record{};
  };
  std::vector<KeptRate> KeptRates;

  // Set while a RateSnapshot lives (see below): the count of saves the report is priced at,
  // read once when it began, in place of a read of CHARTS.SEQ for every package.
  bool RatesFrozen = false;
  uint64_t FrozenCount = 0;
};

// A report that prices many packages (the manifest) takes the rate chart once: while a
// RateSnapshot of the charts lives, ReadRateRecord measures the kept rate records against the
// count of saves as it was when the snapshot began, so each zone gives the record first read
// for it during the report (or kept at that count before), one report is priced by one chart,
// and a package's charge reads nothing from the files. WriteRateRecord drops its zone's record
// as always. Snapshots do not nest: an inner one leaves the outer one in place.
class RateSnapshot {
 public:
  explicit RateSnapshot(ChartFiles& charts);
  ~RateSnapshot();
  RateSnapshot(const RateSnapshot&) = delete;
  RateSnapshot& operator=(const RateSnapshot&) = delete;

 private:
  ChartFiles& charts_;
  bool outer_ = false;  // this snapshot froze the count (an inner one leaves it)
};

// Start-up: reads (or creates with zero content) the zone charts, the shipper setup and the
// printer setup, reads the shipper number ("XX 123-456" when upsno.dat is missing, which is not
// created), opens the rate file (created empty when missing). Leaves upszone.dat, upsczone.dat,
// upsrates.dat and upsshipr.dat open, and CHARTS.SEQ (created empty when missing, where this
// station may write). A file that exists but is shorter than its records is read
// as far as it goes (the rest as zeros), left as it is and noted in ShortFiles. Stops at the
// first error and returns it; calling it again starts over.
int LoadChartFiles(ChartFiles& charts);

// Opens the four kept-open files (and CHARTS.SEQ) again without reading them (after every file
// was closed).
int OpenChartFiles(ChartFiles& charts);
// Closes the four kept-open files; the tables stay as they are.
void CloseChartFiles(ChartFiles& charts);

// Stations and their charts. The zone charts, the rate chart and upsshipr.dat are read and
// written under their file's lock (sys::File::Lock), so that a station never reads a record another station is
// half-way through writing. Every save of a chart or of the settings (the writes below, but the
// numbers the stations take) then adds one to the count in CHARTS.SEQ, an 8-byte write of its
// own that is not synced: after a crash every station starts over and reads everything anyway.
// RefreshChangedCharts compares that count with the one the station saw, so that a station
// notices another one's save with one small read.

// Record `zone` of upsrates.dat into RateRecord (zeros beyond the end of the file), as the file
// holds it now: from KeptRates while CHARTS.SEQ holds the count it was read at, else read
// under the file's lock. On an error the buffer keeps its content.
int ReadRateRecord(ChartFiles& charts, int zone);
// RateRecord back as record `zone`; beyond the end the file grows, records between read as zero.
int WriteRateRecord(ChartFiles& charts, int zone);

// A new site's charts are empty and price every package at 0.00: `empty` is set when no record
// of upsrates.dat holds a rate (the file read through), ZoneChartEmpty when the in-memory US
// zone chart holds no ZIP range.
int RateChartEmpty(ChartFiles& charts, bool& empty);
bool ZoneChartEmpty(const ChartFiles& charts);

// Entry i (1 to 192 / 1 to 168) of the in-memory chart back as record i.
int WriteZoneRecord(ChartFiles& charts, int i);
int WriteCanadaZoneRecord(ChartFiles& charts, int i);
// The whole in-memory chart back to its file in one write and one sync (an editor's save).
int WriteZoneChart(ChartFiles& charts);
int WriteCanadaZoneChart(ChartFiles& charts);
// Every record of the chart's file as zero bytes, in one write; the table in memory is kept.
int EraseZoneChartFile(ChartFiles& charts);
int EraseCanadaZoneChartFile(ChartFiles& charts);
// The whole chart read back from its file (an editor that drops its changes).
int ReadZoneChart(ChartFiles& charts);
int ReadCanadaZoneChart(ChartFiles& charts);

// Record 1 of upsshipr.dat from or to ShipperSetup. The write (of a setup editor) goes under
// the file's lock and keeps the numbers other stations take: a DefaultRefNo or
// NextPickupRecordNo that this station has not changed since it last read the file is written
// as the file holds it now, so that a stale copy never takes a number back.
int ReadShipperSetup(ChartFiles& charts);
int WriteShipperSetup(ChartFiles& charts);

// When CHARTS.SEQ holds another count than SeenChanges, opens the kept-open files again (a
// file replaced whole is read in its new form), reads the zone charts, the shipper setup and
// the shipper number again from their files and notes the count; `reloaded` tells
// whether it did. The printer setup is not read again: changes its editor was left without
// saving stay in memory at this station. On an error SeenChanges stays, so the next call
// reads again.
int RefreshChangedCharts(ChartFiles& charts, bool& reloaded);

// Adds one to the count in CHARTS.SEQ of `fs` (created when missing), under its lock: for a
// tool that replaced chart files of a site.
int CountChartChange(sys::FileSystem& fs);

// A running station's mark: STATIONS.LCK (created when missing) held shared in `mark` for as
// long as it is kept, waiting while a tool holds the site alone. The chart and settings files
// stay open at a station, so a file replaced under it would go on being read in its old form.
int HoldStationMark(sys::FileSystem& fs, std::unique_ptr<sys::File>& mark);
// For a tool that replaces chart files: STATIONS.LCK held alone in `held`, without waiting;
// `got` false (with 0) while any station holds its mark, so that `held` can try again
// (File::TryLock) until it gets it.
int TakeSiteAlone(sys::FileSystem& fs, std::unique_ptr<sys::File>& held, bool& got);

// The numbers that several stations take from upsshipr.dat (the default reference number, the
// pickup record number) are read, advanced and written as one step: record 1 is read afresh
// into ShipperSetup under an exclusive lock of the file (another station's step waits for it),
// `step` runs on it, and when `step` sets `write` the record goes back to the file (synced)
// before the lock goes. Opens upsshipr.dat (created when missing) when it is not open. Returns
// the first run-time error: of the open, the lock, the read, `step` or the write; ShipperSetup
// keeps its content when the read fails.
int WithShipperSetupLocked(ChartFiles& charts,
                           const std::function<int(data::ShipperSetup& setup, bool& write)>& step);

// The default reference number upsshipr.dat holds now, read under the file's lock (the number
// a new entry is offered: another station may have taken numbers since this one last read the
// file). Nothing is written; ShipperSetup takes the record as read.
int ReadDefaultReference(ChartFiles& charts, int64_t& number);
// Takes the default reference number for one new entry: `taken` is the number upsshipr.dat
// holds now, and the file holds the next one (one more) when this returns 0. A default of 0
// (none) is not advanced and gives `taken` 0.
int TakeDefaultReference(ChartFiles& charts, int64_t& taken);
// Hands a taken number back for an entry that was not stored: the file goes back to `taken`
// while it still holds the number after it (no station took another one meanwhile).
int GiveBackDefaultReference(ChartFiles& charts, int64_t taken);

// Opens upsprtr.dat / upsno.dat (created when missing), writes record 1, closes it.
int WritePrinterSetup(ChartFiles& charts);
int WriteShipperNumber(ChartFiles& charts);

// Sets the entered first three characters of PostalHigh; its fourth byte keeps what it holds.
void SetPostalHigh(CanadaZoneEntry& entry, std::string_view prefix);

// The label stock defaults: 1 across, 6 lines, 35 wide, offset 0.
inline constexpr LabelSetup kDefaultLabelSetup{1, 6, 35, 0};

// Record 1 of LABELSET.DAT (opened and closed again). A missing file, or one shorter than one
// record, gives the defaults and `found` false; nothing is created.
int ReadLabelSetup(sys::FileSystem& fs, LabelSetup& setup, bool& found);
// Record 1 of LABELSET.DAT (created when missing), then closed.
int WriteLabelSetup(sys::FileSystem& fs, const LabelSetup& setup);

}  // namespace shiplog::data
