// Loading, creating and writing the chart and settings files.
#include "data/chart_files.h"

#include <cstring>

#include "core/money.h"

namespace shiplog::data {
namespace {

using sys::FixedRecordFile;
using sys::kErrBadFileNumber;
using sys::kErrBadRecordNumber;
using sys::kErrNone;

// A file this load created but could not fill is removed again, so that the retry of the step
// creates and writes it anew instead of finding a short file and reading zeros from it.
int CreatedOrRemoved(sys::FileSystem& fs, const char* name, std::unique_ptr<FixedRecordFile>& file,
                     int err) {
  if (err == kErrNone) return err;
  file.reset();
  fs.Remove(name);
  return err;
}

// A zone chart: read every record when the file exists, else create it from the table.
template <class Entry, size_t N>
int LoadChart(sys::FileSystem& fs, const char* name, std::array<Entry, N>& table,
              std::unique_ptr<FixedRecordFile>& file) {
  bool exists = fs.Exists(name);
  int err = FixedRecordFile::Open(fs, name, sizeof(Entry), !exists, file);
  if (err != kErrNone) return err;
  if (!exists) {
    return CreatedOrRemoved(fs, name, file,
                            file->WriteRecords(1, static_cast<int32_t>(N), table.data()));
  }
  for (size_t i = 0; i < N; ++i) {
    err = file->Read(static_cast<int32_t>(i + 1), &table[i]);
    if (err != kErrNone) return err;
  }
  return kErrNone;
}

// `step` with `file` locked (another station's read or write of it waits); the first error of
// the lock, the step or the unlock.
template <class Step>
int Locked(FixedRecordFile& file, Step step) {
  int err = file.Lock();
  if (err != kErrNone) return err;
  err = step();
  const int unlocked = file.Unlock();
  return err != kErrNone ? err : unlocked;
}

template <class Entry, size_t N>
int ReadChart(std::unique_ptr<FixedRecordFile>& file, std::array<Entry, N>& table) {
  if (!file) return kErrBadFileNumber;
  std::array<Entry, N> fresh;
  const int err = Locked(*file, [&] {
    for (size_t i = 0; i < N; ++i) {
      int e = file->Read(static_cast<int32_t>(i + 1), &fresh[i]);
      if (e != kErrNone) return e;
    }
    return int{kErrNone};
  });
  if (err == kErrNone) table = fresh;
  return err;
}

template <class Entry, size_t N>
int WriteEntry(std::unique_ptr<FixedRecordFile>& file, const std::array<Entry, N>& table, int i) {
  if (!file) return kErrBadFileNumber;
  if (i < 1 || static_cast<size_t>(i) > N) return kErrBadRecordNumber;
  return Locked(*file, [&] { return file->Write(i, &table[static_cast<size_t>(i) - 1]); });
}

// `count` records from record 1 on, in one write and one sync, under the file's lock.
int WriteWhole(std::unique_ptr<FixedRecordFile>& file, int32_t count, const void* records) {
  if (!file) return kErrBadFileNumber;
  return Locked(*file, [&] { return file->WriteRecords(1, count, records); });
}

template <class Entry, size_t N>
int WriteZeros(std::unique_ptr<FixedRecordFile>& file) {
  const std::array<Entry, N> zeros{};
  return WriteWhole(file, static_cast<int32_t>(N), zeros.data());
}

// Settings of one record: read when the file exists, else create it from the zero-filled record.
template <class Record>
int LoadSettings(sys::FileSystem& fs, const char* name, Record& record,
                 std::unique_ptr<FixedRecordFile>& file) {
  bool exists = fs.Exists(name);
  int err = FixedRecordFile::Open(fs, name, sizeof(Record), !exists, file);
  if (err != kErrNone) return err;
  if (exists) return file->Read(1, &record);
  std::memset(&record, 0, sizeof record);
  return CreatedOrRemoved(fs, name, file, file->Write(1, &record));
}

// Open, write record 1, close.
template <class Record>
int WriteOnce(sys::FileSystem& fs, const char* name, const Record& record) {
  std::unique_ptr<FixedRecordFile> file;
  int err = FixedRecordFile::Open(fs, name, sizeof(Record), true, file);
  if (err != kErrNone) return err;
  return file->Write(1, &record);
}

// Notes a file that holds fewer bytes than its `records` records take.
int NoteIfShort(ChartFiles& c, FixedRecordFile& file, int records) {
  uint64_t size = 0;
  const int err = file.Size(size);
  if (err != kErrNone) return err;
  const uint64_t expected =
      static_cast<uint64_t>(records) * static_cast<uint64_t>(file.RecordLength());
  if (size < expected) c.ShortFiles.push_back({file.Name(), size, expected});
  return kErrNone;
}

void NoteStoredNumbers(ChartFiles& c) {
  c.StoredDefaultRefNo = c.ShipperSetup.DefaultRefNo;
  c.StoredNextPickupRecordNo = c.ShipperSetup.NextPickupRecordNo;
}

// The count of CHARTS.SEQ: one 8-byte record, little-endian like every number of these files.
using ChangeCount = uint64_t;

// Zones 1 to 99 cover every zone of the rate chart (2 to 89).
constexpr int kKeptRateZones = 99;

int OpenChangeCount(sys::FileSystem& fs, std::unique_ptr<sys::File>& file) {
  if (file) return kErrNone;
  return fs.Open(kChartChangesFileName, true, file);
}

// The count file made when missing, so that a rate read finds it open; a directory this
// station may not write to goes without it, and its rates are read under the lock every time.
int OpenCountIfAllowed(ChartFiles& c) {
  const int err = OpenChangeCount(c.Fs, c.ChangesFile);
  return err == sys::kErrPermissionDenied || err == sys::kErrPathFileAccess ? int{kErrNone} : err;
}

int ReadCount(sys::File& file, ChangeCount& count) {
  count = 0;
  size_t got = 0;
  return file.ReadAt(0, &count, sizeof count, got);  // what a short file lacks stays zero
}

// The count now; 0 while there is no CHARTS.SEQ (nothing saved yet), which is not made for
// the reading, so that a station runs in a directory it may not write to.
int ReadChangeCount(ChartFiles& c, ChangeCount& count) {
  count = 0;
  if (!c.ChangesFile) {
    const int err = c.Fs.Open(kChartChangesFileName, false, c.ChangesFile);
    if (err == sys::kErrFileNotFound) return kErrNone;
    if (err != kErrNone) return err;
  }
  return ReadCount(*c.ChangesFile, count);
}

// One more save in the count, under the file's lock so that two stations' saves never make
// one count. Not synced: the count only tells running stations to read again.
int AdvanceChangeCount(sys::FileSystem& fs, std::unique_ptr<sys::File>& file,
                       ChangeCount& before) {
  before = 0;
  int err = OpenChangeCount(fs, file);
  if (err != kErrNone) return err;
  err = file->Lock();
  if (err != kErrNone) return err;
  ChangeCount count = 0;
  err = ReadCount(*file, count);
  if (err == kErrNone) {
    before = count;
    ++count;
    err = file->WriteAt(0, &count, sizeof count);
  }
  const int unlocked = file->Unlock();
  return err != kErrNone ? err : unlocked;
}

// After a save at this station: the count goes up, and this station's own save needs no
// reading again unless another station saved since this one last looked.
int CountChange(ChartFiles& c) {
  ChangeCount before = 0;
  const int err = AdvanceChangeCount(c.Fs, c.ChangesFile, before);
  if (err == kErrNone && before == c.SeenChanges) c.SeenChanges = before + 1;
  return err;
}

// A save of a chart or the settings, then the count; the first error. A save that reached
// the file is told to the station's Saved hook (the change journal), counted or not.
int Counted(ChartFiles& c, const char* fileName, int err) {
  if (err != kErrNone) return err;
  if (c.Saved) c.Saved(fileName);
  return CountChange(c);
}

}  // namespace

int LoadChartFiles(ChartFiles& c) {
  CloseChartFiles(c);
  c.ShortFiles.clear();
  // The count before the charts: a save made while they are read is read again later.
  int err = OpenCountIfAllowed(c);
  if (err != kErrNone) return err;
  ChangeCount count = 0;
  err = ReadChangeCount(c, count);
  if (err != kErrNone) return err;
  c.SeenChanges = count;
  err = LoadChart(c.Fs, kZoneChartFileName, c.ZoneChart, c.ZoneFile);
  if (err == kErrNone) err = NoteIfShort(c, *c.ZoneFile, kZoneChartEntries);
  if (err != kErrNone) return err;

  if (c.Fs.Exists(kShipperNumberFileName)) {
    std::unique_ptr<FixedRecordFile> file;
    err = FixedRecordFile::Open(c.Fs, kShipperNumberFileName, sizeof(data::ShipperNumber), false,
                                file);
    if (err == kErrNone) err = file->Read(1, &c.ShipperNumber);
    if (err == kErrNone) err = NoteIfShort(c, *file, 1);
    if (err != kErrNone) return err;
  } else {
    std::memcpy(c.ShipperNumber.Number, kDefaultShipperNumber.data(), sizeof c.ShipperNumber);
  }

  err = LoadChart(c.Fs, kCanadaZoneChartFileName, c.CanadaZoneChart, c.CanadaZoneFile);
  if (err == kErrNone) err = NoteIfShort(c, *c.CanadaZoneFile, kCanadaZoneChartEntries);
  if (err != kErrNone) return err;
  err = FixedRecordFile::Open(c.Fs, kRateFileName, sizeof(data::RateRecord), true, c.RateFile);
  if (err != kErrNone) return err;
  err = LoadSettings(c.Fs, kShipperSetupFileName, c.ShipperSetup, c.ShipperFile);
  if (err == kErrNone) NoteStoredNumbers(c);
  if (err == kErrNone) err = NoteIfShort(c, *c.ShipperFile, 1);
  if (err != kErrNone) return err;
  std::unique_ptr<FixedRecordFile> printer;
  err = LoadSettings(c.Fs, kPrinterSetupFileName, c.PrinterSetup, printer);
  if (err == kErrNone) err = NoteIfShort(c, *printer, 1);
  return err;
}

int OpenChartFiles(ChartFiles& c) {
  struct {
    const char* name;
    int length;
    std::unique_ptr<FixedRecordFile>* file;
  } files[] = {
      {kZoneChartFileName, sizeof(ZoneChartEntry), &c.ZoneFile},
      {kCanadaZoneChartFileName, sizeof(CanadaZoneEntry), &c.CanadaZoneFile},
      {kRateFileName, sizeof(data::RateRecord), &c.RateFile},
      {kShipperSetupFileName, sizeof(data::ShipperSetup), &c.ShipperFile},
  };
  for (auto& f : files) {
    int err = FixedRecordFile::Open(c.Fs, f.name, f.length, true, *f.file);
    if (err != kErrNone) return err;
  }
  return OpenCountIfAllowed(c);
}

void CloseChartFiles(ChartFiles& c) {
  c.ZoneFile.reset();
  c.CanadaZoneFile.reset();
  c.RateFile.reset();
  c.ShipperFile.reset();
  c.ChangesFile.reset();
  c.KeptRates.clear();  // the files opened again may not be the ones these came from
}

RateSnapshot::RateSnapshot(ChartFiles& charts) : charts_(charts) {
  if (charts_.RatesFrozen) return;
  // Without the count (no CHARTS.SEQ where this station may not write) nothing is kept and
  // every read goes to the file, as without a snapshot.
  ChangeCount count = 0;
  if (!charts_.ChangesFile || ReadCount(*charts_.ChangesFile, count) != kErrNone) return;
  charts_.RatesFrozen = true;
  charts_.FrozenCount = count;
  outer_ = true;
}

RateSnapshot::~RateSnapshot() {
  if (outer_) charts_.RatesFrozen = false;
}

int ReadRateRecord(ChartFiles& c, int zone) {
  if (!c.RateFile) return kErrBadFileNumber;
  // The count is read before the record: a save finished after it moves the count again, so
  // a record read meanwhile is never kept past that save. In a snapshot the count is the one
  // it began at.
  ChangeCount count = c.FrozenCount;
  const bool counted = c.RatesFrozen || (c.ChangesFile && ReadCount(*c.ChangesFile, count) == kErrNone);
  const bool keep = counted && zone >= 1 && zone <= kKeptRateZones;
  if (keep && static_cast<size_t>(zone) < c.KeptRates.size()) {
    const ChartFiles::KeptRate& kept = c.KeptRates[static_cast<size_t>(zone)];
    if (kept.Valid && kept.Count == count) {
      c.RateRecord = kept.Record;
      return kErrNone;
    }
  }
  data::RateRecord fresh;
  int err = Locked(*c.RateFile, [&] { return c.RateFile->Read(zone, &fresh); });
  if (err != kErrNone) return err;
  c.RateRecord = fresh;
  if (keep) {
    if (c.KeptRates.size() <= static_cast<size_t>(zone)) c.KeptRates.resize(kKeptRateZones + 1);
    c.KeptRates[static_cast<size_t>(zone)] = {true, count, fresh};
  }
  return kErrNone;
}

int WriteRateRecord(ChartFiles& c, int zone) {
  if (!c.RateFile) return kErrBadFileNumber;
  if (zone >= 1 && static_cast<size_t>(zone) < c.KeptRates.size()) {
    c.KeptRates[static_cast<size_t>(zone)].Valid = false;
  }
  return Counted(c, kRateFileName, Locked(*c.RateFile, [&] { return c.RateFile->Write(zone, &c.RateRecord); }));
}

int RateChartEmpty(ChartFiles& c, bool& empty) {
  empty = true;
  if (!c.RateFile) return kErrBadFileNumber;
  uint64_t bytes = 0;
  if (int err = c.RateFile->Size(bytes); err != kErrNone) return err;
  const int64_t records = static_cast<int64_t>(bytes / static_cast<uint64_t>(c.RateFile->RecordLength()));
  for (int32_t zone = 1; zone <= records; ++zone) {
    data::RateRecord r;
    if (int err = Locked(*c.RateFile, [&] { return c.RateFile->Read(zone, &r); }); err != kErrNone) return err;
    for (int64_t rate : r.Rate) {
      if (rate != 0) {
        empty = false;
        return kErrNone;
      }
    }
  }
  return kErrNone;
}

bool ZoneChartEmpty(const ChartFiles& c) {
  for (const ZoneChartEntry& e : c.ZoneChart) {
    if (e.ZipLow != 0 || e.ZipHigh != 0) return false;
  }
  return true;
}

int WriteZoneRecord(ChartFiles& c, int i) {
  return Counted(c, kZoneChartFileName, WriteEntry(c.ZoneFile, c.ZoneChart, i));
}

int WriteCanadaZoneRecord(ChartFiles& c, int i) {
  return Counted(c, kCanadaZoneChartFileName, WriteEntry(c.CanadaZoneFile, c.CanadaZoneChart, i));
}

int WriteZoneChart(ChartFiles& c) {
  return Counted(c, kZoneChartFileName, WriteWhole(c.ZoneFile, kZoneChartEntries, c.ZoneChart.data()));
}

int WriteCanadaZoneChart(ChartFiles& c) {
  return Counted(c, kCanadaZoneChartFileName,
                 WriteWhole(c.CanadaZoneFile, kCanadaZoneChartEntries, c.CanadaZoneChart.data()));
}

int EraseZoneChartFile(ChartFiles& c) {
  return Counted(c, kZoneChartFileName, WriteZeros<ZoneChartEntry, kZoneChartEntries>(c.ZoneFile));
}

int EraseCanadaZoneChartFile(ChartFiles& c) {
  return Counted(c, kCanadaZoneChartFileName, WriteZeros<CanadaZoneEntry, kCanadaZoneChartEntries>(c.CanadaZoneFile));
}

int ReadZoneChart(ChartFiles& c) { return ReadChart(c.ZoneFile, c.ZoneChart); }

int ReadCanadaZoneChart(ChartFiles& c) { return ReadChart(c.CanadaZoneFile, c.CanadaZoneChart); }

int ReadShipperSetup(ChartFiles& c) {
  if (!c.ShipperFile) return kErrBadFileNumber;
  data::ShipperSetup fresh;
  int err = Locked(*c.ShipperFile, [&] { return c.ShipperFile->Read(1, &fresh); });
  if (err == kErrNone) {
    c.ShipperSetup = fresh;
    NoteStoredNumbers(c);
  }
  return err;
}

int WriteShipperSetup(ChartFiles& c) {
  if (!c.ShipperFile) return kErrBadFileNumber;
  FixedRecordFile& file = *c.ShipperFile;
  int err = file.Lock();
  if (err != kErrNone) return err;
  data::ShipperSetup now;
  err = file.Read(1, &now);
  if (err == kErrNone) {
    data::ShipperSetup out = c.ShipperSetup;
    const int64_t defaultRefNo = out.DefaultRefNo;
    const int32_t pickupNo = out.NextPickupRecordNo;
    if (defaultRefNo == c.StoredDefaultRefNo) out.DefaultRefNo = now.DefaultRefNo;
    if (pickupNo == c.StoredNextPickupRecordNo) out.NextPickupRecordNo = now.NextPickupRecordNo;
    err = file.Write(1, &out);
    if (err == kErrNone) {
      c.ShipperSetup = out;
      NoteStoredNumbers(c);
    }
  }
  const int unlocked = file.Unlock();
  return Counted(c, kShipperSetupFileName, err != kErrNone ? err : unlocked);
}

int WritePrinterSetup(ChartFiles& c) {
  // This station's own printers: no other station reads them again, but the save is journaled.
  const int err = WriteOnce(c.Fs, kPrinterSetupFileName, c.PrinterSetup);
  if (err == kErrNone && c.Saved) c.Saved(kPrinterSetupFileName);
  return err;
}

int WriteShipperNumber(ChartFiles& c) {
  return Counted(c, kShipperNumberFileName, WriteOnce(c.Fs, kShipperNumberFileName, c.ShipperNumber));
}

int RefreshChangedCharts(ChartFiles& c, bool& reloaded) {
  reloaded = false;
  ChangeCount count = 0;
  int err = ReadChangeCount(c, count);
  if (err != kErrNone || count == c.SeenChanges) return err;
  // The files are opened again first: one replaced whole (by an import) is another file
  // under the same name, and the open one would go on giving the old content.
  CloseChartFiles(c);
  err = OpenChartFiles(c);
  if (err == kErrNone) err = ReadZoneChart(c);
  if (err == kErrNone) err = ReadCanadaZoneChart(c);
  if (err == kErrNone) err = ReadShipperSetup(c);
  if (err == kErrNone && c.Fs.Exists(kShipperNumberFileName)) {
    std::unique_ptr<FixedRecordFile> file;
    data::ShipperNumber number;
    err = FixedRecordFile::Open(c.Fs, kShipperNumberFileName, sizeof number, false, file);
    if (err == kErrNone) err = file->Read(1, &number);
    if (err == kErrNone) c.ShipperNumber = number;
  }
  if (err != kErrNone) return err;
  c.SeenChanges = count;
  reloaded = true;
  return kErrNone;
}

int CountChartChange(sys::FileSystem& fs) {
  std::unique_ptr<sys::File> file;
  ChangeCount before = 0;
  return AdvanceChangeCount(fs, file, before);
}

int HoldStationMark(sys::FileSystem& fs, std::unique_ptr<sys::File>& mark) {
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kStationsFileName, true, file);
  if (err == kErrNone) err = file->LockShared();
  if (err == kErrNone) mark = std::move(file);
  return err;
}

int TakeSiteAlone(sys::FileSystem& fs, std::unique_ptr<sys::File>& held, bool& got) {
  got = false;
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kStationsFileName, true, file);
  if (err == kErrNone) err = file->TryLock(got);
  if (err == kErrNone) held = std::move(file);
  return err;
}

int WithShipperSetupLocked(ChartFiles& c,
                           const std::function<int(data::ShipperSetup& setup, bool& write)>& step) {
  if (!c.ShipperFile) {
    const int err = FixedRecordFile::Open(c.Fs, kShipperSetupFileName, sizeof(data::ShipperSetup),
                                          true, c.ShipperFile);
    if (err != kErrNone) return err;
  }
  FixedRecordFile& file = *c.ShipperFile;
  int err = file.Lock();
  if (err != kErrNone) return err;
  data::ShipperSetup fresh;
  err = file.Read(1, &fresh);
  if (err == kErrNone) {
    c.ShipperSetup = fresh;
    NoteStoredNumbers(c);
    bool write = false;
    err = step(c.ShipperSetup, write);
    if (err == kErrNone && write) err = file.Write(1, &c.ShipperSetup);
    if (err == kErrNone && write) NoteStoredNumbers(c);
  }
  const int unlocked = file.Unlock();
  return err != kErrNone ? err : unlocked;
}

int ReadDefaultReference(ChartFiles& c, int64_t& number) {
  int64_t read = 0;
  const int err = WithShipperSetupLocked(c, [&](data::ShipperSetup& setup, bool&) {
    read = setup.DefaultRefNo;
    return kErrNone;
  });
  if (err == kErrNone) number = read;
  return err;
}

int TakeDefaultReference(ChartFiles& c, int64_t& taken) {
  taken = 0;
  int64_t number = 0;
  const int err = WithShipperSetupLocked(c, [&](data::ShipperSetup& setup, bool& write) {
    number = setup.DefaultRefNo;
    if (number != 0) {
      setup.DefaultRefNo = number + kMoneyScale;
      write = true;
    }
    return kErrNone;
  });
  if (err == kErrNone) taken = number;
  return err;
}

int GiveBackDefaultReference(ChartFiles& c, int64_t taken) {
  return WithShipperSetupLocked(c, [&](data::ShipperSetup& setup, bool& write) {
    const int64_t now = setup.DefaultRefNo;
    if (taken != 0 && now == taken + kMoneyScale) {
      setup.DefaultRefNo = taken;
      write = true;
    }
    return kErrNone;
  });
}

void SetPostalHigh(CanadaZoneEntry& entry, std::string_view prefix) {
  for (size_t i = 0; i < 3; ++i) entry.PostalHigh[i] = i < prefix.size() ? prefix[i] : ' ';
}

int ReadLabelSetup(sys::FileSystem& fs, LabelSetup& setup, bool& found) {
  found = false;
  setup = kDefaultLabelSetup;
  if (!fs.Exists(kLabelSetupFileName)) return kErrNone;
  std::unique_ptr<sys::File> file;
  int err = fs.Open(kLabelSetupFileName, false, file);
  if (err != kErrNone) return err;
  LabelSetup read;
  size_t got = 0;
  err = file->ReadAt(0, &read, sizeof read, got);
  if (err != kErrNone) return err;
  // A file without a whole record (left by an interrupted first run) counts as missing.
  if (got < sizeof read) return kErrNone;
  setup = read;
  found = true;
  return kErrNone;
}

int WriteLabelSetup(sys::FileSystem& fs, const LabelSetup& setup) {
  return WriteOnce(fs, kLabelSetupFileName, setup);
}

}  // namespace shiplog::data
