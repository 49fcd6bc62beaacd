// Tests of shiplog-files: the commands run in-process on a scratch directory, and the real
// program run as a child process.
#include "tools/files/files_tool.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "platform/recman/record_manager.h"
#include "platform/system/dos_names.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;

// Lines joined as CSV rows are: each ended by CR LF.
std::string Crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

struct RunResult {
  int code;
  std::string out;
  std::string err;
};

class FilesToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/shiplog_files_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool with `args`; every "@" in an argument stands for the scratch directory.
  RunResult Run(std::vector<std::string> args, const std::string& input = "") {
    for (std::string& a : args) {
      size_t at = a.find('@');
      if (at != std::string::npos) a.replace(at, 1, dir_);
    }
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = RunShiplogFiles(args, in, out, err);
    return {code, out.str(), err.str()};
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  std::string dir_;
};

TEST_F(FilesToolTest, StatOfEachNewStandardFile) {
  struct Case {
    const char* name;
    const char* header;
    std::string stat;
  } cases[] = {
      {"shiplog.dat", "ReferenceNo",
       "record length 246\npage size 1024\nkeys 3\nrecords 0\n"
       "key 0: position 1 length 11 flags 2 type 0 null 0\n"
       "key 1: position 12 length 30 flags 3 type 0 null 0\n"
       "key 2: position 42 length 30 flags 3 type 0 null 0\n"},
      {"UPSHist.Dat", "ReferenceNo",
       "record length 246\npage size 1024\nkeys 5\nrecords 0\n"
       "key 0: position 1 length 11 flags 2 type 0 null 0\n"
       "key 1: position 12 length 30 flags 3 type 0 null 0\n"
       "key 2: position 42 length 30 flags 3 type 0 null 0\n"
       "key 3: position 227 length 4 flags 259 type 14 null 0\n"
       "key 4: position 231 length 4 flags 259 type 14 null 0\n"},
      {"upstemp.dat", "ReferenceNo",
       "record length 246\npage size 1024\nkeys 5\nrecords 0\n"
       "key 0: position 1 length 11 flags 2 type 0 null 0\n"
       "key 1: position 12 length 30 flags 3 type 0 null 0\n"
       "key 2: position 42 length 30 flags 3 type 0 null 0\n"
       "key 3: position 227 length 4 flags 259 type 1 null 0\n"
       "key 4: position 231 length 4 flags 259 type 1 null 0\n"},
      {"UPSCUST.DAT", "AccountNo",
       "record length 445\npage size 1024\nkeys 8\nrecords 0\n"
       "key 0: position 1 length 15 flags 2 type 0 null 0\n"
       "key 1: position 16 length 30 flags 11 type 0 null 32\n"
       "key 2: position 46 length 30 flags 11 type 0 null 32\n"
       "key 3: position 76 length 10 flags 3 type 0 null 0\n"
       "key 4: position 86 length 10 flags 11 type 0 null 32\n"
       "key 5: position 96 length 4 flags 259 type 1 null 0\n"
       "key 6: position 100 length 3 flags 3 type 0 null 0\n"
       "key 7: position 103 length 5 flags 259 type 0 null 32\n"},
      {"UPSBill.Dat", "BillTotal",
       "record length 16\npage size 1024\nkeys 2\nrecords 0\n"
       "key 0: position 1 length 4 flags 258 type 1 null 0\n"
       "key 1: position 5 length 4 flags 259 type 14 null 0\n"},
  };
  for (const Case& c : cases) {
    RunResult load = Run({"load", std::string("@/") + c.name}, Crlf({c.header}));
    EXPECT_EQ(load.code, kExitOk) << c.name << load.err;
    EXPECT_EQ(load.out, "0 records loaded\n");
    RunResult stat = Run({"stat", std::string("@/") + c.name});
    EXPECT_EQ(stat.code, kExitOk) << c.name << stat.err;
    EXPECT_EQ(stat.out, c.stat) << c.name;
    EXPECT_EQ(Run({"check", std::string("@/") + c.name}).out, "ok\n") << c.name;
    // One file of that name under DOS rules, whatever case the argument had.
    EXPECT_EQ(sys::MatchingFiles(dir_, c.name).size(), 1u) << c.name;
  }
}

TEST_F(FilesToolTest, ShipmentRoundTripInKeyOrder) {
  // Columns in another order, several left out; a quoted company with a comma, a multi-line
  // instruction, money with and without cents, a ship date and a letter weight.
  std::string csv = Crlf({
      "Company,ReferenceNo,Weight,DeclaredValue,CodAmount,Residential,PickupDate,Instructions",
      "\"Acme, Inc\",1002,5,100,12.34,1,01-01-2000,Leave at door",
      "Beta Co,1001,99,0.5,0,0,,\"two\r\nlines\"",
      "Acme Parts,0999,70,9999.99,0.125,0,12-31-1999,",
  });
  RunResult load = Run({"load", "@/shiplog.dat"}, csv);
  ASSERT_EQ(load.code, kExitOk) << load.err;
  EXPECT_EQ(load.out, "3 records loaded\n");
  EXPECT_EQ(load.err, "");

  std::string header =
      "ReferenceNo,Attention,Company,Address,City,State,Zip,Residential,Zone,Weight,Oversize,"
      "DeclaredValue,CodAmount,CallTag,Instructions,PickupRecordNo,PickupDate,GroundTrac,"
      "AltControl\r\n";
  RunResult dump = Run({"dump", "@/shiplog.dat"});
  EXPECT_EQ(dump.code, kExitOk) << dump.err;
  EXPECT_EQ(dump.out,
            header + Crlf({
                         "0999,,Acme Parts,,,,,0,0,70,0,9999.99,0.1250,0,,0,12-31-1999,0,",
                         "1001,,Beta Co,,,,,0,0,99,0,0.50,0.00,0,\"two\r\nlines\",0,,0,",
                         "1002,,\"Acme, Inc\",,,,,1,0,5,0,100.00,12.34,0,Leave at door,0,01-01-2000,0,",
                     }));
  // Key 2 (Company) compares bytes: the blank of "Acme Parts" (32) is below the comma (44).
  RunResult byCompany = Run({"dump", "@/shiplog.dat", "--key", "2"});
  EXPECT_EQ(byCompany.out,
            header + Crlf({
                         "0999,,Acme Parts,,,,,0,0,70,0,9999.99,0.1250,0,,0,12-31-1999,0,",
                         "1002,,\"Acme, Inc\",,,,,1,0,5,0,100.00,12.34,0,Leave at door,0,01-01-2000,0,",
                         "1001,,Beta Co,,,,,0,0,99,0,0.50,0.00,0,\"two\r\nlines\",0,,0,",
                     }));

  // What was dumped loads into a new file and dumps the same.
  WriteFile("dump.csv", dump.out);
  RunResult again = Run({"load", "@/other/shiplog.dat", "@/dump.csv"});
  EXPECT_EQ(again.code, kExitFile);
  EXPECT_EQ(again.err, "shiplog-files: " + dir_ + "/other: no such directory\n");
  fs::create_directory(Path("other"));
  again = Run({"load", "@/other/shiplog.dat", "@/dump.csv"});
  ASSERT_EQ(again.code, kExitOk) << again.err;
  EXPECT_EQ(Run({"dump", "@/other/SHIPLOG.DAT"}).out, dump.out);
}

}  // namespace
}  // namespace shiplog::files
