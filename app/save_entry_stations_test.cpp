// Saving an entry while another station works on the same data directory, in whole-program
// sessions: the default reference number the form offered, taken meanwhile at the other
// station, the entry just stored, which the other station may change at once, and an update of
// an entry the other station changes or deletes while the form is open.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "app/entry_test_support.h"
#include "app/save_entry.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/postgres_test_support.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"

namespace shiplog::app {
namespace {

using testing::MakeEntry;
using testing::ReadRecords;

// The program's engine, with a step of the other station run right after the program's first
// call of one operation.
class CueingManager : public recman::RecordManager {
 public:
  CueingManager(recman::RecordManager& inner, int16_t operation, std::function<void()> cue)
      : inner_(inner), operation_(operation), cue_(std::move(cue)) {}
  explicit CueingManager(recman::RecordManager& inner) : inner_(inner), operation_(-1) {}
  // From now on: `cue` right after the next call of `operation`.
  void Arm(int16_t operation, std::function<void()> cue) {
    operation_ = operation;
    cue_ = std::move(cue);
  }
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    const int16_t status =
        inner_.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
    if (operation == operation_ && cue_) {
      auto cue = std::move(cue_);
      cue_ = nullptr;
      cue();
    }
    return status;
  }
  bool Loaded() const override { return inner_.Loaded(); }
  bool TransactionSpansFiles() const override { return inner_.TransactionSpansFiles(); }
  bool TransactionOpen() const override { return inner_.TransactionOpen(); }

 private:
  recman::RecordManager& inner_;
  int16_t operation_;
  std::function<void()> cue_;
};

struct ProgramRun {
  explicit ProgramRun(const testing::WorkDir& dir)
      : files(sys::MakePosixFileSystem(dir.path())), engine(recman::MakeSqliteRecordManager(dir.path())) {
    terminal.SetClock(2026, 12, 20, 9, 0, 0);
  }
  void Run(recman::RecordManager& manager, const std::string& script) {
    ASSERT_TRUE(terminal.PushScript(script));
    program = std::make_unique<Shiplog>(terminal, *files, manager, printers, std::vector<std::string>{});
    try {
      RunShiplog(*program);
    } catch (const term::ScriptExhausted&) {
    }
  }

  std::unique_ptr<sys::FileSystem> files;
  std::unique_ptr<recman::RecordManager> engine;
  term::HeadlessTerminal terminal;
  printer::TestPrinterPorts printers;
  std::unique_ptr<Shiplog> program;
};

// The other station (engines and files of its own: a station of its own) stores an entry under
// the default number it takes.
void OtherStationEntersWithTheDefaultNumber(const testing::WorkDir& dir) {
  auto files = sys::MakePosixFileSystem(dir.path());
  data::ChartFiles charts(*files);
  ASSERT_EQ(data::LoadChartFiles(charts), 0);
  int64_t taken = 0;
  ASSERT_EQ(data::TakeDefaultReference(charts, taken), 0);
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  ASSERT_EQ(data::OpenRecordFile(a, log, 0, data::kShipmentRecordLength, data::kShipmentRecordLength), 0);
  data::ShipmentRecord e = MakeEntry(DefaultReferenceText(taken), "OTHERCO");
  std::string key(11, ' ');
  ASSERT_EQ(data::InsertRecord(a, log, 0, e, key, data::kShipmentRecordLength), 0);
  data::CloseAllRecordFiles(a);
}

const std::string kAddress = "ACME<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter>";

// The keys of a new package to `company` from the reference field on: the address, zone 4 as
// looked up, 10 pounds, F10.
std::string PackageFromReference(const std::string& company) {
  return "<Enter>" + company +
         "<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter><Enter>10<F10>";
}

// The other station: a process of its own (engine and files of its own) that runs `step` on
// the log book and the settings and is done before the program goes on. `step` returns 0 when
// all went as it should.
using StationStep = std::function<int(data::RecordAccess&, std::string& log, data::ChartFiles&)>;

// Where a station finds the site: its file services and its record manager, each made anew
// for the station.
struct Site {
  std::function<std::unique_ptr<sys::FileSystem>()> Files;
  std::function<std::unique_ptr<recman::RecordManager>()> Manager;
};

void AtTheOtherStation(const Site& site, const StationStep& step) {
  recman::testing::OtherStation other([&](recman::testing::StationChannel&) {
    auto files = site.Files();
    if (!files) return 9;
    data::ChartFiles charts(*files);
    if (data::LoadChartFiles(charts) != 0) return 10;
    auto manager = site.Manager();
    data::RecordAccess a(*manager);
    std::string log = data::kLogFileName;
    constexpr int16_t kLength = data::kShipmentRecordLength;
    if (data::OpenRecordFile(a, log, 0, kLength, kLength) != 0) return 11;
    const int code = step(a, log, charts);
    data::CloseAllRecordFiles(a);
    return code;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Wait(), 0);
}

// A data directory of SQLite record files.
void AtTheOtherStation(const testing::WorkDir& dir, const StationStep& step) {
  const std::string path = dir.path();
  AtTheOtherStation(Site{[path] { return sys::MakePosixFileSystem(path); },
                         [path] { return recman::MakeSqliteRecordManager(path); }},
                    step);
}

// The other station's operator stores a package with the default number ("" : the one the
// settings file hands out) or with a number typed by hand.
StationStep StoresPackage(const std::string& typed, const std::string& company) {
  return [typed, company](data::RecordAccess& a, std::string& log, data::ChartFiles& charts) {
    std::string ref = typed;
    if (ref.empty()) {
      int64_t taken = 0;
      if (data::TakeDefaultReference(charts, taken) != 0 || taken == 0) return 20;
      ref = DefaultReferenceText(taken);
    }
    data::ShipmentRecord e = MakeEntry(ref, company);
    std::string key(11, ' ');
    return data::InsertRecord(a, log, 0, e, key, data::kShipmentRecordLength) == 0 ? 0 : 21;
  };
}

// The other station's operator changes entry `ref` as the update form saves it: read locked,
// then written.
StationStep ChangesEntry(const std::string& ref, const std::string& company, int16_t weight) {
  return [ref, company, weight](data::RecordAccess& a, std::string& log, data::ChartFiles&) {
    data::ShipmentRecord e = data::BlankShipmentRecord();
    std::string key = ref;
    if (data::GetRecord(a, log, 0, e, key, "NOWAIT", "EQ") != 0) return 30;
    SetField(e.Company, company);
    e.Weight = weight;
    key = ref;
    return data::UpdateRecord(a, log, 0, e, key, data::kShipmentRecordLength) == 0 ? 0 : 31;
  };
}

StationStep DeletesEntry(const std::string& ref) {
  return [ref](data::RecordAccess& a, std::string& log, data::ChartFiles&) {
    data::ShipmentRecord e = data::BlankShipmentRecord();
    std::string key = ref;
    if (data::GetRecord(a, log, 0, e, key, "", "EQ") != 0) return 40;
    return data::DeleteRecord(a, log, 0) == 0 ? 0 : 41;
  };
}

// The form run on the program as it stands (its settings and entry in memory as the session
// left them) until it is left or the keys run out.
void RunForm(Shiplog& program, term::HeadlessTerminal& terminal, int mode,
             const std::string& script) {
  ASSERT_TRUE(terminal.PushScript(script));
  try {
    EditEntry(program, mode);
  } catch (const term::ScriptExhausted&) {
  }
}

// Every entry of the log book in reference order, through `manager`.
std::vector<data::ShipmentRecord> ReadLog(recman::RecordManager& manager) {
  data::RecordAccess a(manager);
  std::string name = data::kLogFileName;
  std::vector<data::ShipmentRecord> out;
  if (data::OpenRecordFile(a, name, 0, data::kShipmentRecordLength, data::kShipmentRecordLength) != 0) {
    return out;
  }
  data::ShipmentRecord r;
  std::string key(11, ' ');
  for (data::GetRecord(a, name, 0, r, key, "", "LO"); a.Status == 0;
       data::GetRecord(a, name, 0, r, key, "", "NX")) {
    out.push_back(r);
  }
  data::CloseAllRecordFiles(a);
  return out;
}

std::vector<std::string> RefsAndCompanies(const std::vector<data::ShipmentRecord>& log) {
  std::vector<std::string> out;
  for (const data::ShipmentRecord& e : log) {
    out.push_back(TrimRight(FieldText(e.ReferenceNo)) + " " + TrimRight(FieldText(e.Company)));
  }
  return out;
}

TEST(SaveEntryStations, TheOfferedDefaultNumberTakenAtAnotherStationGivesTheEntryTheNextOne) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  // The form offers 1001, which is not in the log when the reference field is left; while the
  // operator types the address, the other station stores 1001.
  bool cued = false;
  CueingManager manager(*run.engine, recman::kOpGetEqual, [&] {
    cued = true;
    OtherStationEntersWithTheDefaultNumber(dir);
  });
  run.Run(manager, "<F8><Enter>" + kAddress + "<Enter>10<F10>");
  ASSERT_TRUE(cued);
  const auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(TrimRight(FieldText(log[0].ReferenceNo)), "1001");
  EXPECT_EQ(TrimRight(FieldText(log[0].Company)), "OTHERCO");
  EXPECT_EQ(TrimRight(FieldText(log[1].ReferenceNo)), "1002");
  EXPECT_EQ(TrimRight(FieldText(log[1].Company)), "ACME");
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1003));
  EXPECT_EQ(Money{run.program->Charts.ShipperSetup.DefaultRefNo}, MoneyFromDollars(1003));
}

// Another station (a process of its own) saves the US zone chart and the shipper settings
// between two packages of this one: the next package takes its zone from the chart as saved,
// not from the copy this station read at start-up, and the settings as saved stay when this
// station takes the next default number.
TEST(SaveEntryStations, ChartsSavedAtAnotherStationHoldForTheNextPackage) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  bool cued = false;
  CueingManager manager(*run.engine, recman::kOpInsert, [&] {
    cued = true;
    recman::testing::OtherStation other([&](recman::testing::StationChannel&) {
      auto files = sys::MakePosixFileSystem(dir.path());
      data::ChartFiles charts(*files);
      if (data::LoadChartFiles(charts) != 0) return 10;
      charts.ZoneChart[0].GroundZone = 5;
      if (data::WriteZoneChart(charts) != 0) return 11;
      charts.ShipperSetup.CodCharge = MoneyFromCents(600);
      return data::WriteShipperSetup(charts) == 0 ? 0 : 12;
    });
    EXPECT_EQ(other.Wait(), 0);
  });
  const std::string entry = "<F8><Enter>" + kAddress + "<Enter>10<F10>";
  run.Run(manager, entry + entry);
  ASSERT_TRUE(cued);
  const auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(TrimRight(FieldText(log[0].ReferenceNo)), "1001");
  EXPECT_EQ(int16_t{log[0].Zone}, 4);
  EXPECT_EQ(TrimRight(FieldText(log[1].ReferenceNo)), "1002");
  EXPECT_EQ(int16_t{log[1].Zone}, 5);
  EXPECT_EQ(Money{run.program->Charts.ShipperSetup.CodCharge}, MoneyFromCents(600));
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1003));
}

TEST(SaveEntryStations, AnEntryJustStoredIsNotHeldFromTheOtherStations) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  run.Run(*run.engine, "<F8><Enter>" + kAddress + "<Enter>10<F10>");
  ASSERT_EQ(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName).size(), 1u);
  // The program sits on the log book after the save; another station locks and changes the entry.
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string log = data::kLogFileName;
  ASSERT_EQ(data::OpenRecordFile(a, log, 0, data::kShipmentRecordLength, data::kShipmentRecordLength), 0);
  data::ShipmentRecord e = data::BlankShipmentRecord();
  std::string key = "1001";
  ASSERT_EQ(data::GetRecord(a, log, 0, e, key, "NOWAIT", "EQ"), 0);
  SetField(e.Company, "ACME WAREHOUSE");
  key = "1001";
  EXPECT_EQ(data::UpdateRecord(a, log, 0, e, key, data::kShipmentRecordLength), 0);
  data::CloseAllRecordFiles(a);
}

// This station stores 5020; the other stores 5021 and 5022. F8 here offers 5023, the number the
// settings file holds, not the 5021 of this station's copy, which would have turned the form
// into an update of the other station's package.
TEST(SaveEntryStations, F8OffersTheNumberTheSettingsFileHoldsNow) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(5020), 0);
  ProgramRun run(dir);
  run.Run(*run.engine, "<F8>" + PackageFromReference("ACME"));
  ASSERT_EQ(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(AtTheOtherStation(dir, StoresPackage("", "OTHERCO")));
  ASSERT_NO_FATAL_FAILURE(AtTheOtherStation(dir, StoresPackage("", "OTHERCO")));
  ASSERT_NO_FATAL_FAILURE(
      RunForm(*run.program, run.terminal, kEntryModeNew, PackageFromReference("ZETA")));
  EXPECT_EQ(RefsAndCompanies(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName)),
            (std::vector<std::string>{"5020 ACME", "5021 OTHERCO", "5022 OTHERCO", "5023 ZETA"}));
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(5024));
}

// The number offered is stored already when the reference field is left (typed by hand at the
// other station, ahead of the default): the new entry moves on to the next free number and
// takes that one at the save; it never becomes an update of the other station's package.
TEST(SaveEntryStations, AnOfferedNumberFoundStoredMovesOnToTheNextFreeOne) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(5023), 0);
  ProgramRun run(dir);
  run.Run(*run.engine, "");
  ASSERT_NO_FATAL_FAILURE(AtTheOtherStation(dir, StoresPackage("5023", "OTHERCO")));
  ASSERT_NO_FATAL_FAILURE(RunForm(*run.program, run.terminal, kEntryModeNew, "<Enter>"));
  // The field shows the free number, and the cursor went on.
  EXPECT_EQ(testing::Cols(run.terminal.RowText(2), 16, 11), "5024       ");
  EXPECT_EQ(run.terminal.RowText(25).substr(0, 13), "Company     -");
  ASSERT_NO_FATAL_FAILURE(
      RunForm(*run.program, run.terminal, kEntryModeNew, PackageFromReference("ZETA")));
  EXPECT_EQ(RefsAndCompanies(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName)),
            (std::vector<std::string>{"5023 OTHERCO", "5024 ZETA"}));
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(5025));
}

// Both stations update 5021; the other saves first, while this form is open. This station's F10
// stores nothing, says why and shows the entry as stored; the change typed again is stored over
// the other station's, whose values the operator was shown (the weight 33 stays).
TEST(SaveEntryStations, AnUpdateOfAnEntryChangedAtAnotherStationStoresNothingUntilTypedAgain) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, 0, 0);
  testing::SeedLog(dir, {MakeEntry("5021", "ACME"), MakeEntry("5022", "BAKER")});
  ProgramRun run(dir);
  CueingManager manager(*run.engine);
  run.Run(manager, "");
  ASSERT_EQ(TrimRight(FieldText(run.program->CurrentEntry.ReferenceNo)), "5021");
  // Right after the form read the entry, the other station saves its change.
  manager.Arm(recman::kOpGetEqual, [&] { AtTheOtherStation(dir, ChangesEntry("5021", "BETA CO", 33)); });
  ASSERT_NO_FATAL_FAILURE(
      RunForm(*run.program, run.terminal, kEntryModeUpdate, "<Enter>ZETA<F10><Wait 100>x"));
  const tui::Dialogs& d = run.program->Dialogs;
  EXPECT_EQ(d.MessageLines[2], "Entry 5021 was changed at another station.");
  EXPECT_EQ(d.MessageLines[3], kEntryChangedLine3);
  EXPECT_EQ(RefsAndCompanies(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName)),
            (std::vector<std::string>{"5021 BETA CO", "5022 BAKER"}));
  // The form stays open and shows the stored entry, the cursor where it was.
  EXPECT_EQ(testing::Cols(run.terminal.RowText(3), 16, 8), "BETA CO ");
  EXPECT_EQ(testing::Cols(run.terminal.RowText(11), 16, 4), "  33");
  EXPECT_EQ(run.terminal.RowText(25).substr(0, 13), "Company     -");
}

TEST(SaveEntryStations, TheChangeTypedAgainOverTheStoredEntryIsStored) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, 0, 0);
  testing::SeedLog(dir, {MakeEntry("5021", "ACME")});
  ProgramRun run(dir);
  CueingManager manager(*run.engine);
  run.Run(manager, "");
  manager.Arm(recman::kOpGetEqual, [&] { AtTheOtherStation(dir, ChangesEntry("5021", "BETA CO", 33)); });
  ASSERT_NO_FATAL_FAILURE(RunForm(*run.program, run.terminal, kEntryModeUpdate,
                                  "<Enter>ZETA<F10><Wait 100>x" "WIDGETS<F10>"));
  const auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(TrimRight(FieldText(log[0].Company)), "WIDGETS");
  EXPECT_EQ(int{log[0].Weight}, 33);
  EXPECT_EQ(TrimRight(FieldText(run.program->CurrentEntry.Company)), "WIDGETS");
}

// The update form shows the entry as stored when it opens, not the copy the browse read; the
// entry deleted at the other station while the form is open is not written back.
TEST(SaveEntryStations, AnUpdateOpensOnTheStoredEntryAndStoresNothingOnceItIsDeleted) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, 0, 0);
  testing::SeedLog(dir, {MakeEntry("5021", "ACME"), MakeEntry("5022", "BAKER")});
  ProgramRun run(dir);
  CueingManager manager(*run.engine);
  run.Run(manager, "");
  ASSERT_NO_FATAL_FAILURE(AtTheOtherStation(dir, ChangesEntry("5021", "BETA CO", 33)));
  ASSERT_EQ(TrimRight(FieldText(run.program->CurrentEntry.Company)), "ACME");
  ASSERT_NO_FATAL_FAILURE(RunForm(*run.program, run.terminal, kEntryModeUpdate, ""));
  EXPECT_EQ(testing::Cols(run.terminal.RowText(3), 16, 8), "BETA CO ");

  manager.Arm(recman::kOpGetEqual, [&] { AtTheOtherStation(dir, DeletesEntry("5021")); });
  ASSERT_NO_FATAL_FAILURE(
      RunForm(*run.program, run.terminal, kEntryModeUpdate, "<Enter>ZETA<F10><Wait 100>x"));
  EXPECT_EQ(run.program->Dialogs.MessageLines[2], "Entry 5021 is no longer in the log book.");
  EXPECT_EQ(run.program->Dialogs.MessageLines[3], kEntryGoneLine3);
  EXPECT_EQ(RefsAndCompanies(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName)),
            (std::vector<std::string>{"5022 BAKER"}));
}

// The same on a site kept in a PostgreSQL database, each station on a machine of its own as far
// as the server can tell: the number offered is read from the database's upsshipr.dat under the
// server's lock, and an update sees the other station's change.
TEST(SaveEntryStations, OnPostgresTheOfferAndTheUpdateSeeWhatTheOtherStationStored) {
  recman::testing::TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  const std::string conninfo = schema.conninfo();
  testing::WorkDir here, there;  // each station's own directory
  auto siteOf = [conninfo](const std::string& local) {
    return Site{[conninfo, local] {
                  std::string error;
                  return recman::MakePostgresFileSystem(conninfo, local, error);
                },
                [conninfo] { return recman::MakePostgresRecordManager(conninfo); }};
  };
  const Site site = siteOf(here.path());
  auto files = site.Files();
  ASSERT_TRUE(files);
  {
    // The settings and the zone charts, written as a data directory holds them, go into the
    // database.
    testing::WorkDir made;
    testing::WriteZoneCharts(made);
    testing::WriteSettings(made, MoneyFromDollars(5020), 0);
    for (const char* name : {data::kZoneChartFileName, data::kCanadaZoneChartFileName,
                             data::kShipperSetupFileName}) {
      std::ifstream in(made.File(name), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::unique_ptr<sys::File> f;
      ASSERT_EQ(files->Open(name, true, f), sys::kErrNone) << name;
      ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), sys::kErrNone) << name;
    }
  }
  auto engine = site.Manager();
  CueingManager manager(*engine);
  term::HeadlessTerminal terminal;
  terminal.SetClock(2026, 12, 20, 9, 0, 0);
  printer::TestPrinterPorts printers;
  Shiplog program(terminal, *files, manager, printers, std::vector<std::string>{});
  ASSERT_TRUE(terminal.PushScript(""));
  try {
    RunShiplog(program);
  } catch (const term::ScriptExhausted&) {
  }
  const Site other = siteOf(there.path());
  ASSERT_NO_FATAL_FAILURE(AtTheOtherStation(other, StoresPackage("", "OTHERCO")));
  ASSERT_NO_FATAL_FAILURE(AtTheOtherStation(other, StoresPackage("", "OTHERCO")));
  ASSERT_NO_FATAL_FAILURE(RunForm(program, terminal, kEntryModeNew, PackageFromReference("ZETA")));
  EXPECT_EQ(RefsAndCompanies(ReadLog(*site.Manager())),
            (std::vector<std::string>{"5020 OTHERCO", "5021 OTHERCO", "5022 ZETA"}));

  // This station updates 5022; the other one changes it right after the form read it.
  ASSERT_EQ(TrimRight(FieldText(program.CurrentEntry.ReferenceNo)), "5022");
  manager.Arm(recman::kOpGetEqual,
              [&] { AtTheOtherStation(other, ChangesEntry("5022", "BETA CO", 33)); });
  ASSERT_NO_FATAL_FAILURE(
      RunForm(program, terminal, kEntryModeUpdate, "<Enter>WIDGETS<F10><Wait 100>x"));
  EXPECT_EQ(program.Dialogs.MessageLines[2], "Entry 5022 was changed at another station.");
  EXPECT_EQ(RefsAndCompanies(ReadLog(*site.Manager())),
            (std::vector<std::string>{"5020 OTHERCO", "5021 OTHERCO", "5022 BETA CO"}));
  EXPECT_EQ(testing::Cols(terminal.RowText(3), 16, 8), "BETA CO ");
}

// On a PostgreSQL site a package and its journal entry are one server transaction. With the
// journal's table gone from under the station, the entry's failure ends that transaction: the
// package is stored all the same (done again alone), and the failure waits to be told once.
TEST(SaveEntryStations, OnPostgresAPackageWhoseJournalEntryCannotBeWrittenIsStoredAndToldOnce) {
  recman::testing::TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  testing::WorkDir here;
  std::string error;
  auto files = recman::MakePostgresFileSystem(schema.conninfo(), here.path(), error);
  ASSERT_TRUE(files) << error;
  {
    testing::WorkDir made;
    testing::WriteZoneCharts(made);
    testing::WriteSettings(made, MoneyFromDollars(7001), 0);
    for (const char* name : {data::kZoneChartFileName, data::kCanadaZoneChartFileName,
                             data::kShipperSetupFileName}) {
      std::ifstream in(made.File(name), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::unique_ptr<sys::File> f;
      ASSERT_EQ(files->Open(name, true, f), sys::kErrNone) << name;
      ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), sys::kErrNone) << name;
    }
  }
  auto engine = recman::MakePostgresRecordManager(schema.conninfo());
  CueingManager manager(*engine);
  term::HeadlessTerminal terminal;
  terminal.SetClock(2026, 12, 20, 9, 0, 0);
  printer::TestPrinterPorts printers;
  Shiplog program(terminal, *files, manager, printers, std::vector<std::string>{});
  ASSERT_TRUE(terminal.PushScript(""));
  try {
    RunShiplog(program);
  } catch (const term::ScriptExhausted&) {
  }
  ASSERT_NO_FATAL_FAILURE(RunForm(program, terminal, kEntryModeNew, PackageFromReference("ALPHA")));
  ASSERT_EQ(program.JournalFailure, 0);
  const std::string journalTable =
      schema.name() + ".\"" + recman::PostgresTableName(data::kChangeJournalFileName) + "\"";
  {
    PGresult* r = PQexec(schema.admin(), ("DROP TABLE " + journalTable).c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(schema.admin());
    PQclear(r);
  }
  ASSERT_NO_FATAL_FAILURE(RunForm(program, terminal, kEntryModeNew, PackageFromReference("BETA")));
  EXPECT_NE(program.JournalFailure, 0);
  program.JournalFailure = 0;  // told, as back at the log book
  ASSERT_NO_FATAL_FAILURE(RunForm(program, terminal, kEntryModeNew, PackageFromReference("GAMMA")));
  EXPECT_EQ(program.JournalFailure, 0) << "told once, not again for the next package";
  EXPECT_EQ(RefsAndCompanies(ReadLog(*recman::MakePostgresRecordManager(schema.conninfo()))),
            (std::vector<std::string>{"7001 ALPHA", "7002 BETA", "7003 GAMMA"}));
}

}  // namespace
}  // namespace shiplog::app
