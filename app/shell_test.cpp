// Whole-program sessions of the shell: the first start, the menus, the ways out, a missing
// record manager and a file error reaching the run-time error dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/session_test_support.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/entering_station_test_support.h"
#include "platform/system/temp_dir.h"

namespace shiplog::app {
namespace {

using testing::Session;
using testing::SessionResult;

// Columns `from` .. of a row read as raw code page 437 bytes.
std::string Cols(const std::string& rowBytes, int from, int count) {
  return rowBytes.substr(from - 1, count);
}

TEST(ShellSession, FirstStartCreatesTheFilesAndShowsAnEmptyBrowse) {
  Session s;
  SessionResult r = s.Run("");
  ASSERT_FALSE(r.Ended());
  const auto& d = s.Dir();
  EXPECT_TRUE(d.Has("shiplog.dat"));
  EXPECT_TRUE(d.Has("UPSCust.Dat"));
  EXPECT_EQ(d.Size("upszone.dat"), 2304u);
  EXPECT_EQ(d.Size("upsczone.dat"), 1512u);
  EXPECT_EQ(d.Size("upsshipr.dat"), 300u);
  EXPECT_EQ(d.Size("upsprtr.dat"), 18u);
  EXPECT_EQ(d.Size("upsrates.dat"), 0u);
  EXPECT_FALSE(d.Has("upsno.dat"));

  EXPECT_EQ(s.Row(1), PadRight("  Functions  Print  Charts  History  DataBases", 80));
  EXPECT_EQ(s.Row(25), PadRight(" ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES.", 80));
  EXPECT_EQ(s.Row(2).substr(0, 14), "Reference #  :");
  // Row 8 and 9 carry box characters before column 59, so compare the value columns by bytes.
  std::string row8 = s.Terminal().RowBytes(8), row9 = s.Terminal().RowBytes(9);
  EXPECT_EQ(Cols(row8, 50, 25), "Index  : Reference No    ");
  EXPECT_EQ(Cols(row9, 50, 12), "History: OFF");
  EXPECT_EQ(s.Row(8).substr(15, 7), "       ");  // a blank entry
}

// A new site's empty charts price every package at 0.00: the start-up says which chart is
// empty and how to fill it, once, and says nothing once both hold something.
TEST(ShellSession, EmptyChartsAreToldOnceAtStartUp) {
  struct Case {
    bool rates, zones;
    const char* first;  // the box's first line, or null for no box
  };
  const Case cases[] = {
      {false, false, "The rate chart and the zone chart are empty:"},
      {true, false, "The zone chart is empty:"},
      {false, true, "The rate chart is empty:"},
      {true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first ? c.first : "none");
    Session s;
    {
      data::ChartFiles charts(s.Files());
      ASSERT_EQ(data::LoadChartFiles(charts), 0);
      if (c.rates) {
        charts.RateRecord.Rate[9] = 41000;  // 4.10 for 10 pounds in zone 5
        ASSERT_EQ(data::WriteRateRecord(charts, 5), 0);
      }
      if (c.zones) {
        charts.ZoneChart[0] = {606, 606, 5, 0, 0, 0};
        ASSERT_EQ(data::WriteZoneRecord(charts, 1), 0);
      }
      data::CloseChartFiles(charts);
    }
    s.TellEmptyCharts(true);
    s.Run("");
    const std::string screen = s.Screen();
    if (c.first == nullptr) {
      EXPECT_EQ(screen.find("WARNING"), std::string::npos) << screen;
      EXPECT_EQ(s.Row(2).substr(0, 14), "Reference #  :");
      continue;
    }
    EXPECT_NE(screen.find("- WARNING -"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.first), std::string::npos) << screen;
    EXPECT_NE(screen.find("shiplog-files import-rates"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Charts menu"), std::string::npos) << screen;
    // A key closes it and the log book screen follows; nothing else is asked.
    s.Run("x");
    EXPECT_EQ(s.Screen().find("WARNING"), std::string::npos) << s.Screen();
    EXPECT_EQ(s.Row(2).substr(0, 14), "Reference #  :");
  }
}

TEST(ShellSession, MenusOpenWrapAndShowTheirHelp) {
  Session s;
  // Left from the first title wraps to the last; Down opens its pull-down.
  s.Run("<Left><Down>");
  std::string bytes3 = s.Terminal().RowBytes(3);
  EXPECT_NE(bytes3.find(" Customer Database "), std::string::npos) << bytes3;
  EXPECT_EQ(s.Row(25), PadRight(" ADD, DELETE AND CHANGE CUSTOMERS FROM DATABASE", 80));
}

TEST(ShellSession, PullDownItemsAndHelpFollowTheCursor) {
  Session s;
  s.Run("<Right><Right><Down><Down>");
  std::string bytes3 = s.Terminal().RowBytes(3), bytes4 = s.Terminal().RowBytes(4);
  EXPECT_NE(bytes3.find(" Rate Chart"), std::string::npos);
  EXPECT_NE(bytes4.find(" US Zone Chart"), std::string::npos);
  EXPECT_EQ(s.Row(25), PadRight(" UPDATE US UPS ZONE CHART.", 80));
}

TEST(ShellSession, QuitToDosStopsTheRecordManager) {
  Session s;
  SessionResult r = s.Run("<Down>q");
  ASSERT_TRUE(r.Ended());
  EXPECT_EQ(*r.ExitCode, 0);
  EXPECT_FALSE(s.Manager().Loaded());
}

TEST(ShellSession, QuitWithBtSwitchLeavesTheRecordManagerLoaded) {
  for (const char* arg : {"/BT", "/bt", "X/BTY"}) {
    Session s({"-v", arg});
    SessionResult r = s.Run("fq");
    ASSERT_TRUE(r.Ended()) << arg;
    EXPECT_TRUE(s.Manager().Loaded()) << arg;
  }
}

TEST(ShellSession, ProgramInformationShowsTitleAndVersion) {
  Session t;
  t.Run("d<Down><Down><Enter>");
  std::string all = t.Screen();
  EXPECT_NE(all.find("SHIPLOG - UPS Shipping Log"), std::string::npos) << all;
  EXPECT_NE(all.find("Version 1.0"), std::string::npos);
  EXPECT_NE(all.find("- Press Any Key to Continue -"), std::string::npos);
}

TEST(ShellSession, MissingRecordManagerWarnsAndEndsWithoutFiles) {
  {
    Session s({}, /*recordManagerLoaded=*/false);
    // The failed create of the log book comes first, then the warning waits for a key.
    s.Run("<Enter>");
    std::string all = s.Screen();
    EXPECT_NE(all.find("The BTRIEVE FILE MANAGER is NOT active!"), std::string::npos) << all;
    EXPECT_NE(all.find("TALLY.BAT file which will start BTRIEVE"), std::string::npos);
  }
  {
    Session s({}, false);
    s.Terminal().SetIdleLimitMs(30 * 1000);  // give up while the error dialog still waits
    s.Run("");
    std::string all = s.Screen();
    EXPECT_NE(all.find("Btrieve Error 20 - Record Manager Inactive"), std::string::npos) << all;
    EXPECT_NE(all.find("While Accessing File SHIPLOG.DAT "), std::string::npos);
  }
  {
    Session s({}, false);
    // Keys typed before a box appears are thrown away, so each key comes after a pause.
    SessionResult r = s.Run("<Wait 500><Enter><Wait 500><Enter>");
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(*r.ExitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(s.Dir().path()));
  }
}

std::string FileBytes(const testing::WorkDir& dir, const std::string& name) {
  std::ifstream in(dir.File(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ShellSession, ALogBookThatCannotBeOpenedIsNamedAndRefusesEntries) {
  Session s;
  const std::string foreign = "This is not a log book, but a letter to the shipper.\n";
  std::ofstream(s.Dir().File("shiplog.dat"), std::ios::binary) << foreign;
  s.Terminal().SetIdleLimitMs(30 * 1000);  // give up while the error dialog still waits
  s.Run("");
  const std::string start = s.Screen();
  EXPECT_NE(start.find("Btrieve Error 30 - Btrieve File Name"), std::string::npos) << start;
  EXPECT_NE(start.find("While Accessing File SHIPLOG.DAT "), std::string::npos) << start;

  // Past the dialog, F8 says why no entry can be made instead of opening a form whose save
  // would be lost.
  s.Run("<Wait 100>x<Wait 100><F8>");
  const std::string refused = s.Screen();
  EXPECT_NE(refused.find("The log book SHIPLOG.DAT cannot be opened"), std::string::npos) << refused;
  EXPECT_NE(refused.find("(Btrieve Error 30 - Btrieve File Name)."), std::string::npos) << refused;
  EXPECT_NE(refused.find("No entry can be saved until it is repaired."), std::string::npos);
  EXPECT_EQ(refused.find("Reference # -"), std::string::npos);  // no entry form
  // Quit to DOS: the file is left byte for byte as it was.
  SessionResult r = s.Run("<Wait 100>x<Wait 100><F8><Wait 100>x<Wait 100><Down><Up><Enter>");
  ASSERT_TRUE(r.Ended()) << s.Screen();
  EXPECT_EQ(FileBytes(s.Dir(), "shiplog.dat"), foreign);
}

// A lock file name that is a link to a file elsewhere (outside the data directory) is never
// followed: the start-up names the customer file with Access Denied and makes nothing there.
TEST(ShellSession, ALinkUnderALockFileNameIsNamedAndNothingIsMadeWhereItPoints) {
  Session s;
  sys::TempDir outside;
  const std::string target = outside.File("made-elsewhere");
  std::filesystem::create_symlink(target, s.Dir().File("UPSCust.Dat-lck"));
  s.Terminal().SetIdleLimitMs(30 * 1000);  // give up while the error dialog still waits
  s.Run("");
  const std::string start = s.Screen();
  EXPECT_NE(start.find("Btrieve Error 46 - Access Denied"), std::string::npos) << start;
  EXPECT_NE(start.find("While Accessing File UPSCUST.DAT"), std::string::npos) << start;
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(s.Dir().File("UPSCust.Dat-lck")));
}

// A log book or a customer file whose page 3 was written over opens as far as the plain open
// looks. The start-up checks both: the damaged one is named as a file that cannot be opened, and
// the program, used and left, writes nothing into it.
TEST(ShellSession, AFileDamagedInsideIsNamedAtStartUpAndLeftAsItWas) {
  struct Case {
    const char* file;
    const char* shown;
    int16_t (*create)(data::RecordAccess&, std::string&);
    uint16_t length;
  };
  const Case cases[] = {{"shiplog.dat", "While Accessing File SHIPLOG.DAT ", data::CreateLogFile, 246},
                        {"UPSCust.Dat", "While Accessing File UPSCUST.DAT ", data::CreateCustomerFile, 445}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Session s;
    {
      auto manager = recman::MakeSqliteRecordManager(s.Dir().path());
      data::RecordAccess a(*manager);
      std::string name = c.file;
      ASSERT_EQ(c.create(a, name), 0);
      ASSERT_EQ(data::OpenRecordFile(a, name, 0, c.length, c.length), 0);
      for (int i = 0; i < 200; ++i) {
        std::string record(c.length, ' ');
        record.replace(0, 4, std::to_string(1000 + i));
        std::string key(15, ' ');
        ASSERT_EQ(data::InsertRecord(a, name, 0, data::RecordBuffer{record.data(), record.size()}, key,
                                     static_cast<int16_t>(c.length)),
                  0);
      }
      data::CloseAllRecordFiles(a);
    }
    {
      std::fstream out(s.Dir().File(c.file), std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(8192);
      out << std::string(2000, '\xa5');
    }
    const std::string damaged = FileBytes(s.Dir(), c.file);
    s.Terminal().SetIdleLimitMs(30 * 1000);  // give up while the error dialog still waits
    s.Run("");
    const std::string start = s.Screen();
    EXPECT_NE(start.find("Btrieve Error 30 - Btrieve File Name"), std::string::npos) << start;
    EXPECT_NE(start.find(c.shown), std::string::npos) << start;
    // Past the dialog, Quit to DOS: the file is left byte for byte as it was.
    SessionResult r = s.Run("<Wait 100>x<Wait 100><Down><Up><Enter>");
    ASSERT_TRUE(r.Ended()) << s.Screen();
    EXPECT_EQ(FileBytes(s.Dir(), c.file), damaged);
  }
}

// Another station has the log book open and has entered packages, which its write-ahead log
// holds: a station that starts meanwhile checks the file with them, finds it sound and shows
// the first of them, and leaves no mark of a checked file (its content is more than the main
// file's bytes).
TEST(ShellStations, AStationStartingWhileAnotherEntersFindsTheLogBookSound) {
  Session s;
  {
    auto manager = recman::MakeSqliteRecordManager(s.Dir().path());
    data::RecordAccess a(*manager);
    std::string name = data::kLogFileName;
    ASSERT_EQ(data::CreateLogFile(a, name), 0);
  }
  reports::testing::EnteringStation other([&] { return recman::MakeSqliteRecordManager(s.Dir().path()); },
                                          5020);
  ASSERT_TRUE(other.Started());
  ASSERT_NO_FATAL_FAILURE(other.HearReady(21));
  s.Run("");
  EXPECT_EQ(s.Program().LogBookStatus, 0);
  EXPECT_EQ(s.Screen().find("Btrieve Error"), std::string::npos) << s.Screen();
  EXPECT_EQ(TrimRight(FieldText(s.Program().CurrentEntry.ReferenceNo)), "5000");
  EXPECT_FALSE(s.Dir().Has("shiplog.dat-chk"));
  EXPECT_EQ(other.Stop(), 0);
}

TEST(ShellSession, ChartAndSettingsFilesShorterThanTheirRecordsAreNamedAndLeftAlone) {
  Session s;
  std::ofstream(s.Dir().File("upszone.dat"), std::ios::binary) << std::string(100, '\x01');
  std::ofstream(s.Dir().File("upsshipr.dat"), std::ios::binary) << std::string(10, '\0');
  s.Run("");
  EXPECT_NE(s.Screen().find("The file upszone.dat is too short:"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("it holds 100 of its 2304 bytes."), std::string::npos);
  EXPECT_NE(s.Screen().find("What is missing reads as zeros; the file"), std::string::npos);
  s.Run("<Wait 100>x");
  EXPECT_NE(s.Screen().find("The file upsshipr.dat is too short:"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("it holds 10 of its 300 bytes."), std::string::npos);
  // What is there was read: the first zone chart entry holds the 0x0101 of the file.
  EXPECT_EQ(int{s.Program().Charts.ZoneChart[0].ZipLow}, 0x0101);
  EXPECT_EQ(int{s.Program().Charts.ZoneChart[9].ZipLow}, 0);
  SessionResult r = s.Run("<Wait 100>x<Wait 100>x<Wait 100><Down><Up><Enter>");
  ASSERT_TRUE(r.Ended()) << s.Screen();
  EXPECT_EQ(s.Dir().Size("upszone.dat"), 100u);
  EXPECT_EQ(s.Dir().Size("upsshipr.dat"), 10u);
  // Whole files raise no warning.
  Session t;
  t.Run("");
  t.Run("");  // the second start reads the files the first created
  EXPECT_EQ(t.Screen().find("too short"), std::string::npos) << t.Screen();
}

// Fails the first `failures` writes to one file, as a full disk would.
class FailingWrites : public sys::FileSystem {
 public:
  FailingWrites(sys::FileSystem& inner, std::string name, int failures, int error)
      : inner_(inner), name_(std::move(name)), failures_(failures), error_(error) {}
  bool Exists(const std::string& n) override { return inner_.Exists(n); }
  std::vector<sys::FileEntry> List(const std::string& p) override { return inner_.List(p); }
  int Remove(const std::string& n) override { return inner_.Remove(n); }
  int MakeWritable(const std::string& n) override { return inner_.MakeWritable(n); }
  int Open(const std::string& n, bool create, std::unique_ptr<sys::File>& out) override {
    int rc = inner_.Open(n, create, out);
    if (rc == 0 && ToUpper(Trim(n)) == ToUpper(name_)) out = std::make_unique<Wrapped>(std::move(out), *this);
    return rc;
  }

 private:
  class Wrapped : public sys::File {
   public:
    Wrapped(std::unique_ptr<sys::File> f, FailingWrites& owner) : f_(std::move(f)), owner_(owner) {}
    int ReadAt(uint64_t o, void* b, size_t n, size_t& got) override { return f_->ReadAt(o, b, n, got); }
    int WriteAt(uint64_t o, const void* b, size_t n) override {
      if (owner_.failures_ > 0) {
        --owner_.failures_;
        return owner_.error_;
      }
      return f_->WriteAt(o, b, n);
    }
    int Sync() override { return f_->Sync(); }
    int Size(uint64_t& s) override { return f_->Size(s); }

   private:
    std::unique_ptr<sys::File> f_;
    FailingWrites& owner_;
  };
  sys::FileSystem& inner_;
  std::string name_;
  int failures_, error_;
};

TEST(ShellSession, AChartFileThatCannotBeWrittenReachesTheRetryDialog) {
  Session s;
  FailingWrites fs(s.Files(), "upszone.dat", 1, sys::kErrDiskFull);
  s.UseFileSystem(fs);
  s.Run("");
  std::string all = s.Screen();
  EXPECT_NE(all.find("Disk full"), std::string::npos) << all;
  EXPECT_NE(all.find("Press ESCAPE to Exit Program and Return to DOS."), std::string::npos);
  EXPECT_NE(all.find("Press RETURN to Attempt to Continue Program."), std::string::npos);
}

TEST(ShellSession, RetryAfterTheFileErrorCompletesTheStartUp) {
  Session s;
  FailingWrites fs(s.Files(), "upszone.dat", 2, sys::kErrDiskFull);
  s.UseFileSystem(fs);
  SessionResult r = s.Run("<Enter><Enter><Down>q");
  ASSERT_TRUE(r.Ended());
  EXPECT_EQ(s.Dir().Size("upszone.dat"), 2304u);
  EXPECT_FALSE(s.Manager().Loaded());
}

TEST(ShellSession, EscapeInTheFileErrorDialogEndsTheProgram) {
  Session s;
  FailingWrites fs(s.Files(), "upszone.dat", 1, sys::kErrDeviceIo);
  s.UseFileSystem(fs);
  SessionResult r = s.Run("<Esc>");
  ASSERT_TRUE(r.Ended());
  EXPECT_EQ(*r.ExitCode, 0);
  EXPECT_FALSE(s.Manager().Loaded());  // ended through the orderly end: the stop was issued
}

TEST(ShellSession, TerminalQuitRequestEndsThroughTheOrderlyEnd) {
  Session s;
  s.Terminal().RequestQuit();
  SessionResult r = s.Run("");
  ASSERT_TRUE(r.Ended());
  EXPECT_FALSE(s.Manager().Loaded());
}

}  // namespace
}  // namespace shiplog::app
