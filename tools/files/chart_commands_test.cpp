// Tests of the chart commands of shiplog-files on a scratch directory: imports that replace the
// chart files, exports that import again to the same bytes, inputs with faults that leave every
// file as it was, the argument checks, a failing write, and the real program run by the shell.
#include "tools/files/chart_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/money.h"
#include "data/chart_files.h"
#include "platform/recman/postgres_file_system.h"
#include "platform/recman/postgres_test_support.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_test_support.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;

// A zone chart in the form a carrier publishes it (title lines, service codes, extra columns).
const char kCarrierZones[] =
    "UPS Zone Chart for ZIP codes 606-00 to 606-99\r\n"
    "\r\n"
    "Dest. ZIP,Ground,3 Day Select,2nd Day Air,2nd Day Air A.M.,Next Day Air Saver,Next Day Air\r\n"
    "004-005,005,305,205,245,135,105\r\n"
    "006-009,-,-,224,-,-,124\r\n"
    "010-013,005,305,205,245,135,105\r\n"
    "014,005,305,205,245,135,105\r\n"
    "015-089,006,306,205,245,135,105\r\n"
    "100-199,004,304,204,244,134,104\r\n"
    "600-606,002,302,202,242,132,102\r\n"
    "995-999,-,-,226,-,-,126\r\n";

const char kCanadaZones[] =
    "Postal Code,Standard,Express\r\n"
    "A0A-A9Z,54,89\r\n"
    "B0A-B9Z,54,89\r\n"
    "G0A,53,88\r\n"
    "K1A-K2R,51,87\r\n"
    "M0A-M9Z,51,87\r\n";

const char kRates[] =
    "Weight,2,3,4,5,6,7,8,12,14,22,24,32,33,51,87\r\n"
    "Letter,,,,,,,,$9.50,$14.00,$12.25,$16.00,,,,$20.00\r\n"
    "1,$7.50,$7.80,$8.10,$8.40,$8.70,$9.00,$9.30,$20.00,$40.00,$30.00,$50.00,$9.00,$9.50,$15.00,$"
    "25.00\r\n"
    "2 lbs,7.75,8.05,8.35,8.65,8.95,9.25,9.55,21.00,41.00,31.00,51.00,10.00,10.50,16.00,26.00\r\n"
    "70,\"$101.10\",102.20,103.30,104.40,105.50,106.60,107.70,\"$310.00\",410.00,\"$515.25\",610."
    "00,"
    "150.00,155.00,160.00,\"$425.50\"\r\n";

class ChartCommandsTest : public ScratchDirToolTest {
 protected:
  // Every file of the directory but the CSV files, with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() != ".csv") files[name] = Read(name);
    }
    return files;
  }

  // Run as a value, for helpers outside the fixture.
  std::function<RunResult(std::vector<std::string>, const std::string&)> Runner() {
    return [this](std::vector<std::string> args, const std::string& input) {
      return Run(std::move(args), input);
    };
  }

  // The four charts imported from the fixtures above.
  void ImportAll() {
    RunResult r = Run({"import-zones", "@"}, kCarrierZones);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "upszone.dat written: 7 of 192 records for 198 ZIP prefixes\n");
    r = Run({"import-zones-canada", "@"}, kCanadaZones);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "upsczone.dat written: 4 of 168 records for 825 postal prefixes\n");
    r = Run({"import-rates", "@"}, kRates);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out,
              "upsrates.dat written: 15 zones, 3 weights\n"
              "upsshipr.dat written: 5 letter rates\n");
    r = Run({"import-shipper", "@"},
            "ShipperName,ShipperAddress,ShipperZipFrom,ShipperZipTo,CodCharge,RecordHistory\r\n"
            "Acme Widgets,\"1 Main St, Suite 2\",606-00,606-99,4.50,1\r\n");
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "upsshipr.dat written: 6 fields changed\n");
  }
};

// Each import leaves its entry in the site's change journal, naming the file it replaced.
TEST_F(ChartCommandsTest, EachImportIsJournaledWithItsFile) {
  ImportAll();
  RunResult r = Run({"journal", "@", "--csv"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  std::vector<std::string> files;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    ASSERT_NE(line.find(",file saved,"), std::string::npos) << line;
    files.push_back(line.substr(line.rfind(',') + 1));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"upszone.dat imported\r", "upsczone.dat imported\r",
                                             "upsrates.dat imported\r", "upsshipr.dat imported\r"}));
}

// The charts land where the program reads them: the look-up finds the imported zones, the rate
// records sit at their zone numbers and the letter rates in the settings record.
TEST_F(ChartCommandsTest, ImportedChartsAreWhatTheProgramReads) {
  ImportAll();
  EXPECT_EQ(Read("upszone.dat").size(), 2304u);
  EXPECT_EQ(Read("upsczone.dat").size(), 1512u);
  EXPECT_EQ(Read("upsrates.dat").size(), 87u * 560);
  EXPECT_EQ(Read("upsshipr.dat").size(), 300u);

  auto files = sys::MakePosixFileSystem(dir_);
  data::ChartFiles charts(*files);
  ASSERT_EQ(data::LoadChartFiles(charts), 0);
  EXPECT_TRUE(charts.ShortFiles.empty());
  charges::ServiceZones last;
  EXPECT_EQ(charges::FindZone(charts, "IL", "60601", last), 2);
  EXPECT_EQ(int{last.ThreeDayZone}, 32);
  EXPECT_EQ(int{last.SecondDayZone}, 12);
  EXPECT_EQ(int{last.NextDayZone}, 22);
  EXPECT_EQ(charges::FindZone(charts, "IL", "01234", last), 5);
  EXPECT_EQ(charges::FindZone(charts, "AK", "99501", last), 0);  // air only
  EXPECT_EQ(charges::FindZone(charts, "IL", "20000", last), 0);  // not in the chart
  EXPECT_EQ(charges::FindZone(charts, "Ontario", "K1A 0B1", last), 51);
  EXPECT_EQ(charges::FindZone(charts, "Quebec", "G0A 1A0", last), 53);

  ASSERT_EQ(data::ReadRateRecord(charts, 5), 0);
  EXPECT_EQ(Money{charts.RateRecord.Rate[0]}, MoneyFromCents(840));
  EXPECT_EQ(Money{charts.RateRecord.Rate[69]}, MoneyFromCents(10440));
  ASSERT_EQ(data::ReadRateRecord(charts, 87), 0);
  EXPECT_EQ(Money{charts.RateRecord.Rate[69]}, MoneyFromCents(42550));
  EXPECT_EQ(Money{charts.ShipperSetup.LetterRate22}, MoneyFromCents(1225));
  EXPECT_EQ(Money{charts.ShipperSetup.LetterRate87}, MoneyFromCents(2000));
  EXPECT_EQ(Money{charts.ShipperSetup.LetterRate26}, 0);
  EXPECT_EQ(Money{charts.ShipperSetup.CodCharge}, MoneyFromCents(450));
  EXPECT_EQ(std::string(charts.ShipperSetup.ShipperZipFrom, 6), "606-00");
}

// An export imports again to byte-identical files, for charts made by the imports and for
// charts the program wrote itself (fresh files and the editors' record writes).
TEST_F(ChartCommandsTest, AnImportOfAnExportGivesTheSameBytes) {
  auto roundTrip = [&](const std::string& what) {
    const auto before = Snapshot();
    for (const char* kind : {"zones", "zones-canada", "rates", "shipper"}) {
      RunResult r = Run({std::string("export-") + kind, "@", "@/" + std::string(kind) + ".csv"});
      ASSERT_EQ(r.code, kExitOk) << kind << ": " << r.err;
      EXPECT_EQ(r.out, "");
    }
    for (const char* kind : {"zones", "zones-canada", "rates", "shipper"}) {
      RunResult r = Run({std::string("import-") + kind, "@", "@/" + std::string(kind) + ".csv"});
      ASSERT_EQ(r.code, kExitOk) << kind << ": " << r.err;
      EXPECT_EQ(r.out.find(" written"), std::string::npos) << what << ": " << r.out;
    }
    for (const auto& [name, bytes] : before) EXPECT_EQ(Read(name), bytes) << what << ": " << name;
  };
  {
    auto files = sys::MakePosixFileSystem(dir_);
    data::ChartFiles charts(*files);
    ASSERT_EQ(data::LoadChartFiles(charts), 0);  // the files of a first start
  }
  roundTrip("a first start");

  {
    auto files = sys::MakePosixFileSystem(dir_);
    data::ChartFiles charts(*files);
    ASSERT_EQ(data::LoadChartFiles(charts), 0);
    charts.ZoneChart[0] = {4, 9, 5, 35, 12, 22};
    charts.ZoneChart[1] = {600, 606, 2, 32, 12, 22};
    ASSERT_EQ(data::WriteZoneRecord(charts, 1), 0);
    ASSERT_EQ(data::WriteZoneRecord(charts, 2), 0);
    std::memcpy(charts.CanadaZoneChart[0].PostalLow, "A0A", 3);
    data::SetPostalHigh(charts.CanadaZoneChart[0], "A9Z");
    charts.CanadaZoneChart[0].CanadaZone = 54;
    ASSERT_EQ(data::WriteCanadaZoneRecord(charts, 1), 0);
    charts.RateRecord = {};
    charts.RateRecord.Rate[9] = MoneyFromCents(1234);
    ASSERT_EQ(data::WriteRateRecord(charts, 14), 0);  // the file ends after zone 14
    std::memcpy(charts.ShipperSetup.ShipperName, "Editor Name", 11);
    charts.ShipperSetup.LetterRate16 = MoneyFromCents(1999);
    charts.ShipperSetup.Reserved2[3] = 0x5A;
    ASSERT_EQ(data::WriteShipperSetup(charts), 0);
  }
  roundTrip("the editors' records");

  ImportAll();
  roundTrip("imported charts");
  EXPECT_EQ(Read("zones.csv").substr(0, 80),
            "Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n004-005,5,35,12,22\r\n006-");
}

// The shipper's text comes in as UTF-8 and is stored as code page 437 (what the program shows
// and prints); the export writes it as UTF-8 again. Widths count characters.
TEST_F(ChartCommandsTest, ShipperTextIsUtf8InTheCsvAndCodePage437InTheFile) {
  const std::string name = "Caf\xc3\xa9 M\xc3\xbcller \xc2\xbd Pre\xc3\xa7o";  // 19 characters, 23 bytes
  const std::string city = std::string(38, 'x') + "\xc3\x9f\xc3\xa9";        // 40 characters, 42 bytes
  RunResult r = Run({"import-shipper", "@"}, "ShipperName,ShipperCityStateZip\r\n" + name + "," + city + "\r\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::string setup = Read("upsshipr.dat");
  ASSERT_EQ(setup.size(), 300u);
  EXPECT_EQ(setup.substr(44, 20), "Caf\x82 M\x81ller \xab Pre\x87o ");
  EXPECT_EQ(setup.substr(124, 40), std::string(38, 'x') + "\xe1\x82");
  r = Run({"export-shipper", "@"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("," + name + ","), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("," + city + ","), std::string::npos) << r.out;
}

// Any fault in the input leaves every file exactly as it was, for each import.
TEST_F(ChartCommandsTest, AFaultyInputWritesNothing) {
  ImportAll();
  const auto before = Snapshot();
  struct Case {
    std::vector<std::string> args;
    std::string csv;
    int code;
    std::string err;
  } cases[] = {
      {{"import-zones", "@"},
       "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n010,5,35,12,22\n011,9,35,12,22\n",
       kExitProblems,
       "line 3: Ground zone \"9\" is not one of 2 to 8\n"},
      {{"import-zones", "@"},
       [] {
         std::string csv = "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n";
         for (int p = 1; p <= 200; ++p)
           csv += std::to_string(p) + "," + (p % 2 ? "2" : "3") + ",,,\n";
         return csv;
       }(),
       kExitProblems,
       "the chart needs 200 records; upszone.dat holds 192\n"},
      {{"import-zones", "@"},
       "Zip,Grnd\n010,5\n",
       kExitUsage,
       "no header row names the columns \"Ground\", \"3 Day Select\", \"2nd Day Air\", "
       "\"Next Day Air\"\n"},
      {{"import-zones-canada", "@"},
       "Postal,Zone\nA0A,51\nb0b,50\n",
       kExitProblems,
       "line 3: zone \"50\" is not one of 51 to 54, 87 to 89\n"},
      {{"import-rates", "@"},
       "Weight,2,12\nLetter,,1.00\n1,5.00,6.00\n2,5.25,$6.OO\n",
       kExitProblems,
       "line 4, column 3: \"$6.OO\" is not an amount of money\n"},
      {{"import-rates", "@"},
       "Weight,2,10\n1,5.00,6.00\n",
       kExitProblems,
       "line 1, column 3: \"10\" is not a zone of the rate chart\n"},
      {{"import-shipper", "@"},
       "CodCharge,RecordBills\n1.00,yes\n",
       kExitProblems,
       "line 2, column 2: RecordBills: \"yes\" is not a whole number from -32768 to 32767\n"},
      {{"import-shipper", "@"},
       "CodCharge\n",
       kExitProblems,
       "the CSV has no row of values under its header\n"},
      // Text is UTF-8 and must have a code page 437 form.
      {{"import-shipper", "@"},
       "ShipperName,ShipperAddress\nCaf\xc3\xa9,1 \xe2\x82\xac Street\n",
       kExitProblems,
       "line 2, column 2: \"\xe2\x82\xac\" (U+20AC) has no code page 437 form\n"},
      {{"import-zones-canada", "@"},
       "Postal,Zone\nA0A,51\nB\xff" "B,52\n",
       kExitProblems,
       "line 3, column 1: the byte \\xFF is not UTF-8 text\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args, c.csv);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err + "shiplog-files: nothing written\n");
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ChartCommandsTest, Arguments) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"import-zones"}, kExitUsage, "shiplog-files: import-zones: DIR is missing\n"},
      {{"import-zones", "@/none"},
       kExitFile,
       "shiplog-files: " + dir_ + "/none: no such directory\n"},
      {{"import-zones", "@", "@/missing.csv"},
       kExitUsage,
       "shiplog-files: " + dir_ + "/missing.csv: cannot read the file\n"},
      {{"import-zones", "@", "a.csv", "b.csv"},
       kExitUsage,
       "shiplog-files: import-zones: unexpected argument \"b.csv\"\n"},
      {{"import-zones", "@", "--ground"},
       kExitUsage,
       "shiplog-files: --ground needs a column name\n"},
      {{"import-zones", "@", "--zip=A", "--zip", "B"},
       kExitUsage,
       "shiplog-files: --zip given twice\n"},
      {{"import-rates", "@", "--zip=A"},
       kExitUsage,
       "shiplog-files: unknown option \"--zip=A\" for import-rates\n"},
      {{"import-zones-canada", "@", "--ground", "G"},
       kExitUsage,
       "shiplog-files: unknown option \"--ground\" for import-zones-canada\n"},
      {{"export-zones", "@", "--wait"},
       kExitUsage,
       "shiplog-files: unknown option \"--wait\" for export-zones\n"},
      {{"export-zones", "@"}, kExitFile, "shiplog-files: " + dir_ + "/upszone.dat: no such file\n"},
      {{"export-rates", "@", "@/out.csv"},
       kExitFile,
       "shiplog-files: " + dir_ + "/upsrates.dat: no such file\n"},
  };
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(fs::exists(Path("out.csv")));  // a failed export leaves no file behind
  // An export is never written over a chart file.
  Write("UPSZONE.DAT", std::string(2304, '\0'));
  RunResult over = Run({"export-zones", "@", "@/upszone.dat"});
  EXPECT_EQ(over.code, kExitUsage);
  EXPECT_EQ(over.err, "shiplog-files: " + dir_ + "/upszone.dat: is the chart file " + dir_ +
                          "/UPSZONE.DAT, not written\n");
  EXPECT_EQ(Read("UPSZONE.DAT"), std::string(2304, '\0'));
  RunResult help = Run({"export-zones", "--help"});
  EXPECT_EQ(help.code, kExitOk);
  EXPECT_NE(help.out.find("import-zones-canada DIR [CSV] [--postal NAME] [--zone NAME]"),
            std::string::npos);
}

// The options name the columns; a read-only chart is refused and left alone.
TEST_F(ChartCommandsTest, ColumnOptionsAndAReadOnlyChart) {
  RunResult r = Run({"import-zones", "@", "--zip", "Prefix", "--ground=GND", "--three-day", "none",
                     "--second-day", "Blue", "--next-day", "Red"},
                    "Red,Blue,GND,Prefix\n022,012,003,010-020\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Run({"export-zones", "@"}).out,
            "Dest. ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\r\n010-020,3,-,12,22\r\n");
  r = Run({"import-zones-canada", "@", "--postal=FSA", "--zone", "Express"},
          "Zone,FSA,Express\n51,H0A,87\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Run({"export-zones-canada", "@"}).out, "Postal Code,Zone\r\nH0A,87\r\n");

  const std::string before = Read("upszone.dat");
  ASSERT_EQ(::chmod(Path("upszone.dat").c_str(), 0444), 0);
  r = Run({"import-zones", "@"}, kCarrierZones);
  EXPECT_EQ(r.code, kExitFile);
  EXPECT_EQ(r.err, "shiplog-files: " + dir_ +
                       "/upszone.dat: cannot be written, left as it was: Path/File access error\n");
  EXPECT_EQ(Read("upszone.dat"), before);
}

// Another station: its file services as `makeFiles` gives them, its mark held from 'M' until
// the test says so, and a moment more, as a station that is closing.
template <class MakeFiles>
std::unique_ptr<recman::testing::OtherStation> RunningStation(MakeFiles makeFiles) {
  auto station = std::make_unique<recman::testing::OtherStation>(
      [makeFiles](recman::testing::StationChannel& ch) {
        auto files = makeFiles();
        std::unique_ptr<sys::File> mark;
        if (!files || data::HoldStationMark(*files, mark) != 0) return 10;
        ch.Tell('M');
        ch.Await();
        usleep(1000000);  // long enough for the import to find it running, however loaded
        return 0;         // the station ends, and its mark with it
      });
  return station;
}

const char kShipperRow[] = "CodCharge\n9.00\n";

// While a station runs on the site every import is refused with its reason and writes nothing;
// with --wait the import waits until the station has ended and then writes.
template <class Runner, class MakeFiles>
void ImportsWaitForTheRunningStation(Runner run, const std::string& shown, MakeFiles makeFiles,
                                     const std::function<std::string()>& snapshot) {
  auto station = RunningStation(makeFiles);
  ASSERT_TRUE(station->Started());
  ASSERT_EQ(station->Hear(), 'M');
  const std::string before = snapshot();
  const std::pair<const char*, const char*> imports[] = {{"import-zones", kCarrierZones},
                                                         {"import-zones-canada", kCanadaZones},
                                                         {"import-rates", kRates},
                                                         {"import-shipper", kShipperRow}};
  for (const auto& [command, csv] : imports) {
    RunResult r = run({command, "@"}, csv);
    EXPECT_EQ(r.code, kExitFile) << command;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "shiplog-files: " + shown +
                         ": in use by a running station, nothing written (--wait waits until "
                         "every station has ended)\n");
  }
  EXPECT_EQ(snapshot(), before);
  station->Say('g');
  RunResult r = run({"import-shipper", "@", "--wait"}, kShipperRow);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.err, "shiplog-files: " + shown +
                       ": in use by a running station, waiting until every station has ended\n");
  EXPECT_EQ(r.out, "upsshipr.dat written: 1 fields changed\n");
  EXPECT_EQ(station->Wait(), 0);
  // No station: the import runs at once. Charts read before it (by a station that lost its
  // mark with its server connection, say) are read again at that station's next look.
  auto files = makeFiles();
  ASSERT_TRUE(files);
  data::ChartFiles charts(*files);
  ASSERT_EQ(data::LoadChartFiles(charts), 0);
  r = run({"import-shipper", "@"}, "CodCharge\n9.50\n");
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
  bool reloaded = false;
  ASSERT_EQ(data::RefreshChangedCharts(charts, reloaded), 0);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(Money{charts.ShipperSetup.CodCharge}, MoneyFromCents(950));
}

TEST_F(ChartCommandsTest, ImportsWaitForTheRunningStation) {
  ImportAll();
  const std::string dir = dir_;
  ImportsWaitForTheRunningStation(
      Runner(), dir_, [dir] { return sys::MakePosixFileSystem(dir); },
      [&] {
        std::string all;
        for (const auto& [name, bytes] : Snapshot()) all += name + ":" + bytes + ";";
        return all;
      });
}

// The same on a site kept in a PostgreSQL database: the stations' marks are the server's.
TEST_F(ChartCommandsTest, OnPostgresImportsWaitForTheRunningStation) {
  recman::testing::TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  std::ofstream(Path("RECMAN.CFG")) << "engine = postgres\nconninfo = " << schema.conninfo() << "\n";
  const std::string conninfo = schema.conninfo(), local = dir_;
  auto makeFiles = [conninfo, local] {
    std::string error;
    return recman::MakePostgresFileSystem(conninfo, local, error);
  };
  ImportAll();
  ImportsWaitForTheRunningStation(Runner(), dir_, makeFiles, [&] {
    RunResult r = Run({"export-shipper", "@"});
    return r.out + Run({"export-zones-canada", "@"}).out;
  });
}

// A write that fails part way leaves the chart as it was.
TEST(ChartRequests, AFailedWriteLeavesTheFileAsItWas) {
  sys::MemoryFileSystem dir;
  dir.SetContents("upszone.dat", std::string(2304, '\x01'));
  ChartRequest request{"import-zones", {}, {}};
  std::istringstream csv(kCarrierZones);
  std::ostringstream csvOut, out, err;
  dir.FailNextWrites(1, sys::kErrDiskFull);
  EXPECT_EQ(RunChartRequest(request, dir, "data", csv, csvOut, out, err), kExitFile);
  EXPECT_EQ(err.str(),
            "shiplog-files: data/upszone.dat: cannot be written, left as it was: Disk full\n");
  std::string bytes;
  ASSERT_TRUE(dir.Contents("upszone.dat", bytes));
  EXPECT_EQ(bytes, std::string(2304, '\x01'));
}

// The real program, run by the shell: a chart from a file, exported through a pipe into a
// second directory, gives the same file there.
TEST_F(ChartCommandsTest, TheProgramItself) {
  const std::string bin = std::string(SHIPLOG_BIN_DIR) + "/shiplog-files";
  ASSERT_TRUE(fs::exists(bin)) << bin;
  Write("zones.csv", kCarrierZones);
  ASSERT_TRUE(fs::create_directory(Path("other")));
  std::string out;
  EXPECT_EQ(Shell("'" + bin + "' import-zones . zones.csv", out), 0);
  EXPECT_EQ(out, "upszone.dat written: 7 of 192 records for 198 ZIP prefixes\n");
  EXPECT_EQ(Shell("'" + bin + "' export-zones . | '" + bin + "' import-zones other -", out), 0);
  EXPECT_EQ(out, "upszone.dat written: 7 of 192 records for 198 ZIP prefixes\n");
  EXPECT_EQ(Read("other/upszone.dat"), Read("upszone.dat"));
  Write("bad.csv", "ZIP,Ground,3 Day Select,2nd Day Air,Next Day Air\n010,1,,,\n");
  EXPECT_EQ(Shell("'" + bin + "' import-zones other bad.csv 2>&1", out), 1);
  EXPECT_EQ(out,
            "line 2: Ground zone \"1\" is not one of 2 to 8\nshiplog-files: nothing written\n");
  EXPECT_EQ(Read("other/upszone.dat"), Read("upszone.dat"));
}

}  // namespace
}  // namespace shiplog::files
