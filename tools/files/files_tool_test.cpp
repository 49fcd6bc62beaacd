// Tests of shiplog-files: the commands run in-process on a scratch directory, and the real
// program run as a child process.
#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "data/file_specs.h"
#include "platform/recman/record_manager.h"
#include "platform/system/dos_names.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_test_support.h"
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


namespace shiplog::files {
namespace {

namespace fs = std::filesystem;

// Lines joined as CSV rows are: each ended by CR LF.
std::string Crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

using FilesToolTest = ScratchDirToolTest;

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
  // Columns in another order, several left out; a quoted company with a comma, an instruction
  // with quotes, money with and without cents, a ship date and a letter weight.
  std::string csv = Crlf({
      "Company,ReferenceNo,Weight,DeclaredValue,CodAmount,Residential,PickupDate,Instructions",
      "\"Acme, Inc\",1002,5,100,12.34,1,01-01-2000,Leave at door",
      "Beta Co,1001,99,0.5,0,0,,\"say \"\"hi\"\"\"",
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
                         "1001,,Beta Co,,,,,0,0,99,0,0.50,0.00,0,\"say \"\"hi\"\"\",0,,0,",
                         "1002,,\"Acme, Inc\",,,,,1,0,5,0,100.00,12.34,0,Leave at door,0,01-01-2000,0,",
                     }));
  // Key 2 (Company) compares bytes: the blank of "Acme Parts" (32) is below the comma (44).
  RunResult byCompany = Run({"dump", "@/shiplog.dat", "--key", "2"});
  EXPECT_EQ(byCompany.out,
            header + Crlf({
                         "0999,,Acme Parts,,,,,0,0,70,0,9999.99,0.1250,0,,0,12-31-1999,0,",
                         "1002,,\"Acme, Inc\",,,,,1,0,5,0,100.00,12.34,0,Leave at door,0,01-01-2000,0,",
                         "1001,,Beta Co,,,,,0,0,99,0,0.50,0.00,0,\"say \"\"hi\"\"\",0,,0,",
                     }));

  // What was dumped loads into a new file and dumps the same.
  Write("dump.csv", dump.out);
  RunResult again = Run({"load", "@/other/shiplog.dat", "@/dump.csv"});
  EXPECT_EQ(again.code, kExitFile);
  EXPECT_EQ(again.err, "shiplog-files: " + dir_ + "/other: no such directory\n");
  fs::create_directory(Path("other"));
  again = Run({"load", "@/other/shiplog.dat", "@/dump.csv"});
  ASSERT_EQ(again.code, kExitOk) << again.err;
  EXPECT_EQ(Run({"dump", "@/other/SHIPLOG.DAT"}).out, dump.out);
}

TEST_F(FilesToolTest, CustomerRoundTripAndNullKeys) {
  // No Phone column: the phone stays zero bytes, which key 4 (null value blank) indexes; an
  // empty Attention is stored as blanks, which key 1 leaves out.
  RunResult load = Run({"load", "@/UPSCust.Dat"},
                       Crlf({"AccountNo,Attention,Company,Zip,CustomerFlags,Zone",
                             "C300,Zed,Zeta LLC,12345,4,2",
                             "C100,,Alpha Co,K1A 0B1,12,51",
                             "C200,Amy,\"Quote \"\"Q\"\" Co\",99999,0,8"}));
  ASSERT_EQ(load.code, kExitOk) << load.err;
  const char* header =
      "AccountNo,Attention,Company,Zip,Phone,Reserved1,Reserved2,Reserved3,Address,City,State,"
      "CustomerFlags,Zone";
  const char* c100 = "C100,,Alpha Co,K1A 0B1,,0,,,,,,12,51";
  const char* c200 = "C200,Amy,\"Quote \"\"Q\"\" Co\",99999,,0,,,,,,0,8";
  const char* c300 = "C300,Zed,Zeta LLC,12345,,0,,,,,,4,2";
  EXPECT_EQ(Run({"dump", "@/upscust.dat"}).out, Crlf({header, c100, c200, c300}));
  EXPECT_EQ(Run({"dump", "@/upscust.dat", "--key=1"}).out, Crlf({header, c200, c300}));
  EXPECT_EQ(Run({"dump", "@/upscust.dat", "--key", "4"}).out, Crlf({header, c300, c100, c200}));
  EXPECT_EQ(Run({"stat", "@/UPSCust.Dat"}).out.substr(0, 50),
            "record length 445\npage size 1024\nkeys 8\nrecords 3\n");
  EXPECT_EQ(Run({"check", "@/UPSCust.Dat"}).out, "ok\n");
}

TEST_F(FilesToolTest, BillAndHistoryDumpsFollowTheirNumericKeys) {
  ASSERT_EQ(Run({"load", "@/UPSBill.Dat"},
                Crlf({"BillPickupRecordNo,BillPickupDate,BillTotal", "10000000,01-01-2000,12.34",
                      "9,02-29-2024,1.5", "12,,0.0001"}))
                .code,
            kExitOk);
  const char* header = "BillPickupRecordNo,BillPickupDate,BillTotal";
  EXPECT_EQ(Run({"dump", "@/UPSBill.Dat"}).out,
            Crlf({header, "9,02-29-2024,1.50", "12,,0.0001", "10000000,01-01-2000,12.34"}));
  EXPECT_EQ(Run({"dump", "@/UPSBill.Dat", "--key", "1"}).out,
            Crlf({header, "12,,0.0001", "10000000,01-01-2000,12.34", "9,02-29-2024,1.50"}));

  // History: key 3 visits one pickup record's entries in insertion order, key 4 dates in order
  // (the bytes are little-endian on disk, yet 256 sorts after 2).
  ASSERT_EQ(Run({"load", "@/UPSHist.Dat"},
                Crlf({"ReferenceNo,PickupRecordNo,PickupDate", "H3,256,01-02-2000", "H1,2,12-31-2001",
                      "H2,256,01-01-2000", "H0,2,05-05-2000"}))
                .code,
            kExitOk);
  auto refs = [&](const std::string& key) {
    std::istringstream in(Run({"dump", "@/UPSHist.Dat", "--key", key}).out);
    std::string line, out;
    std::getline(in, line);  // header
    while (std::getline(in, line)) out += line.substr(0, 2);
    return out;
  };
  EXPECT_EQ(refs("0"), "H0H1H2H3");
  EXPECT_EQ(refs("3"), "H1H0H3H2");
  EXPECT_EQ(refs("4"), "H2H3H0H1");
}

// A row the program would refuse anywhere in the CSV stores nothing at all: every fault is
// reported with its line and column, so that the corrected CSV can be loaded whole afterwards.
TEST_F(FilesToolTest, RowFaultsAreReportedByLineAndColumnAndNothingIsWritten) {
  std::string csv = Crlf({
      "ReferenceNo,Company,Weight,PickupDate,Residential,CodAmount",  // 1
      "A1,Acme,5,,0,",                                 // 2
      "A2,\"multi",                                     // 3 a field over two lines
      "line\",7,,0,",                                   // 4
      "A3,this company name is too long!!,1,,0,",      // 5 31 characters
      "A4,x,heavy,,0,",                                // 6
      "A5,x,1,13-01-2000,0,",                          // 7
      "A6,x",                                          // 8
      "A7,\"bad\"x,1,,0,",                               // 9
      "",                                              // 10 an empty line is no row
      "A8,x,-5,,7,-1.00",                              // 11 every fault of a row is told
      ",x,1,,0,",                                      // 12
      "A9,x,1,,1,-1.00",                               // 13
      "B1,ok,1,01-02-2000,0,",                         // 14
  });
  csv.replace(csv.find("Acme"), 4, std::string("Ac\0e", 4));
  RunResult load = Run({"load", "@/shiplog.dat"}, csv);
  EXPECT_EQ(load.code, kExitProblems);
  EXPECT_EQ(load.out, "");
  EXPECT_EQ(load.err,
            "line 2, column 2: Company: the control byte 0x00 at character 3 is no character a "
            "form takes\n"
            "line 3, column 2: Company: the control byte 0x0D at character 6 is no character a "
            "form takes\n"
            "line 5, column 2: Company: text of 31 characters is longer than the field (30)\n"
            "line 6, column 3: Weight: \"heavy\" is not 1 to 70, or 99 for a letter (0 before it is "
            "entered)\n"
            "line 7, column 4: PickupDate: \"13-01-2000\" is not a date MM-DD-YYYY\n"
            "line 8: 2 fields where the header has 6\n"
            "line 9: text after a closing quote\n"
            "line 11, column 3: Weight: \"-5\" is not 1 to 70, or 99 for a letter (0 before it is "
            "entered)\n"
            "line 11, column 5: Residential: \"7\" is not 0 or 1\n"
            "line 11, column 6: CodAmount: \"-1.00\" is not 0.00 to 9999.99\n"
            "line 12, column 1: ReferenceNo: blank, and the forms refuse it blank\n"
            "line 13, column 6: CodAmount: \"-1.00\" is not 0.00 to 9999.99\n"
            "shiplog-files: nothing written\n");
  // Not even the file was made.
  EXPECT_TRUE(sys::MatchingFiles(dir_, "*").empty());

  // A CSV of more than a hundred faults tells the first hundred and counts the rest.
  std::string many = "ReferenceNo,Weight\r\n";
  for (int i = 0; i < 130; ++i) many += "R" + std::to_string(i) + ",100\r\n";
  load = Run({"load", "@/shiplog.dat"}, many);
  EXPECT_EQ(load.code, kExitProblems);
  EXPECT_NE(load.err.find("line 101, column 2: Weight: \"100\" is not 1 to 70, or 99 for a letter "
                          "(0 before it is entered)\n"
                          "and 30 more problems\nshiplog-files: nothing written\n"),
            std::string::npos)
      << load.err;

  // A duplicate is not a fault of the CSV but a record already there: it is told and skipped,
  // and the other rows are stored.
  ASSERT_EQ(Run({"load", "@/shiplog.dat"}, Crlf({"ReferenceNo", "A1"})).code, kExitOk);
  load = Run({"load", "@/shiplog.dat"}, Crlf({"ReferenceNo,Company", "A0,x", "A1,Dup", "A2,y", "A2,z"}));
  EXPECT_EQ(load.code, kExitProblems);
  EXPECT_EQ(load.out, "2 records loaded\n");
  EXPECT_EQ(load.err,
            "line 3: duplicate key: ReferenceNo \"A1\" is already in the file\n"
            "line 5: duplicate key: ReferenceNo \"A2\" is already in the file\n");
}

// What the program refuses as a whole CSV, before anything is stored: a key the forms never
// leave blank without its column.
TEST_F(FilesToolTest, AKeyTheFormsRequireNeedsItsColumn) {
  RunResult load = Run({"load", "@/UPSHist.Dat"}, Crlf({"Company,Weight", "x,1"}));
  EXPECT_EQ(load.code, kExitUsage);
  EXPECT_EQ(load.err,
            "shiplog-files: the CSV has no column \"ReferenceNo\", which every ShipmentRecord "
            "needs\n");
  load = Run({"load", "@/UPSCust.Dat"}, Crlf({"Company", "x"}));
  EXPECT_EQ(load.code, kExitUsage);
  EXPECT_EQ(load.err,
            "shiplog-files: the CSV has no column \"AccountNo\", which every CustomerRecord needs\n");
  EXPECT_TRUE(sys::MatchingFiles(dir_, "*").empty());
}

// Spreadsheets saving "CSV UTF-8" put a byte order mark before the first column name: skipped,
// as the chart imports skip it.
TEST_F(FilesToolTest, AByteOrderMarkBeforeTheHeaderIsSkipped) {
  RunResult load = Run({"load", "@/shiplog.dat"}, "\xEF\xBB\xBF" + Crlf({"ReferenceNo,Weight", "A1,5"}));
  ASSERT_EQ(load.code, kExitOk) << load.err;
  EXPECT_EQ(load.out, "1 records loaded\n");
  EXPECT_EQ(Run({"dump", "@/shiplog.dat"}).out.substr(0, 12), "ReferenceNo,");
  // Only a whole mark at the very start: a part of one stays in the header, which is then no
  // UTF-8 text.
  load = Run({"load", "@/UPSCust.Dat"}, "\xEF\xBB" + Crlf({"AccountNo", "C1"}));
  EXPECT_EQ(load.code, kExitUsage);
  EXPECT_EQ(load.err, "shiplog-files: line 1, column 1: the byte \\xEF is not UTF-8 text\n");
}

// The CSV is UTF-8 and the file code page 437: "Café" is stored as C a f 0x82 and dumped as
// "Café" again; a field's width counts characters; a character without a code page 437 form is
// refused by line and column. The dump loads into a new file that dumps to the same bytes, and
// the text fields hold the same code page 437 bytes there.
TEST_F(FilesToolTest, TextIsUtf8InTheCsvAndCodePage437InTheFile) {
  const char* const header = "ReferenceNo,Company,City,State";
  const char* const good =
      "U1,Caf\xc3\xa9 \xe2\x94\x82 \xc2\xbd,Gro\xc3\x9fr\xc3\xb6hrsdorf S\xc3\xbc" "d,";  // 17 characters
  const std::string csv = Crlf({
      header,
      good,
      "U2,5 \xe2\x82\xac Shop,X,",
      "U3,Ok,Gro\xc3\x9fr\xc3\xb6hrsdorf S\xc3\xbc" "dost,",  // 20 characters
      "U4,Caf\xe9,Latin-1,",
  });
  // A CSV with faults stores nothing; each is named by line and column.
  RunResult load = Run({"load", "@/shiplog.dat"}, csv);
  EXPECT_EQ(load.code, kExitProblems);
  EXPECT_EQ(load.out, "");
  EXPECT_EQ(load.err,
            "line 3, column 2: \"\xe2\x82\xac\" (U+20AC) has no code page 437 form\n"
            "line 4, column 3: City: text of 20 characters is longer than the field (18)\n"
            "line 5, column 2: the byte \\xE9 is not UTF-8 text\n"
            "shiplog-files: nothing written\n");
  load = Run({"load", "@/shiplog.dat"}, Crlf({header, good}));
  EXPECT_EQ(load.code, kExitOk) << load.err;
  EXPECT_EQ(load.out, "1 records loaded\n");

  RunResult dump = Run({"dump", "@/shiplog.dat"});
  ASSERT_EQ(dump.code, kExitOk) << dump.err;
  EXPECT_NE(dump.out.find("\r\nU1,,Caf\xc3\xa9 \xe2\x94\x82 \xc2\xbd,,Gro\xc3\x9fr\xc3\xb6hrsdorf S\xc3\xbc" "d,,,"),
            std::string::npos)
      << dump.out;
  // The record's bytes, as a file of no known layout shows them in hex: code page 437.
  auto recordHex = [&](const std::string& dir) {
    fs::copy_file(Path(dir + "shiplog.dat"), Path(dir + "raw.dat"), fs::copy_options::overwrite_existing);
    return Run({"dump", "@/" + dir + "raw.dat"}).out;
  };
  const std::string hex = recordHex("");
  EXPECT_NE(hex.find("43616682" "20" "B3" "20" "AB"), std::string::npos) << hex;  // Caf\x82 \xB3 \xAB
  EXPECT_NE(hex.find("47726FE17294687273646F726620538164" "20"), std::string::npos) << hex;

  Write("dump.csv", dump.out);
  fs::create_directory(Path("other"));
  RunResult again = Run({"load", "@/other/shiplog.dat", "@/dump.csv"});
  ASSERT_EQ(again.code, kExitOk) << again.err;
  EXPECT_EQ(Run({"dump", "@/other/shiplog.dat"}).out, dump.out);
  // The fields the first CSV left out are zero bytes there and blanks here (an empty cell is
  // stored as blanks); the text is the same bytes.
  const std::string otherHex = recordHex("other/");
  EXPECT_NE(otherHex.find("43616682" "20" "B3" "20" "AB"), std::string::npos) << otherHex;
  EXPECT_NE(otherHex.find("47726FE17294687273646F726620538164" "20"), std::string::npos) << otherHex;
}

TEST_F(FilesToolTest, BadHeadersLoadNothing) {
  struct Case {
    std::string csv;
    std::string err;
  } cases[] = {
      {Crlf({"ReferenceNo,Colour", "A,red"}),
       "shiplog-files: unknown column \"Colour\" for ShipmentRecord records\n"},
      {Crlf({"ReferenceNo,Reserved", "A,"}),
       "shiplog-files: unknown column \"Reserved\" for ShipmentRecord records\n"},
      {Crlf({"ReferenceNo,Zone,ReferenceNo", "A,2,B"}),
       "shiplog-files: column \"ReferenceNo\" appears twice\n"},
      {"", "shiplog-files: the CSV has no header row\n"},
      {"\"ReferenceNo\r\n", "shiplog-files: line 1: unterminated quoted field\n"},
  };
  for (const Case& c : cases) {
    RunResult load = Run({"load", "@/shiplog.dat"}, c.csv);
    EXPECT_EQ(load.code, kExitUsage) << c.csv;
    EXPECT_EQ(load.err, c.err);
    EXPECT_EQ(load.out, "");
    EXPECT_FALSE(fs::exists(Path("SHIPLOG.DAT")) || fs::exists(Path("shiplog.dat"))) << c.csv;
  }
}

TEST_F(FilesToolTest, BadArguments) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"list", "x"}, kExitUsage, "shiplog-files: unknown command \"list\" (try --help)\n"},
      {{"stat"}, kExitUsage, "shiplog-files: stat: FILE is missing\n"},
      {{"stat", "a", "b"}, kExitUsage, "shiplog-files: stat: unexpected argument \"b\"\n"},
      {{"load", "a", "b", "c"}, kExitUsage, "shiplog-files: load: unexpected argument \"c\"\n"},
      {{"dump", "a", "--key"}, kExitUsage, "shiplog-files: --key needs a key number\n"},
      {{"dump", "a", "--key", "x1"}, kExitUsage, "shiplog-files: \"x1\" is not a key number\n"},
      {{"dump", "a", "--key", "-1"}, kExitUsage, "shiplog-files: \"-1\" is not a key number\n"},
      {{"dump", "a", "--key", "1", "--key=2"}, kExitUsage, "shiplog-files: --key given twice\n"},
      {{"stat", "a", "--key", "1"}, kExitUsage, "shiplog-files: unknown option \"--key\"\n"},
      {{"check", "-v", "a"}, kExitUsage, "shiplog-files: unknown option \"-v\"\n"},
      {{"stat", "@/"}, kExitUsage, nullptr},
      {{"stat", "*.dat"}, kExitUsage, "shiplog-files: \"*.dat\" does not name a file\n"},
      {{"stat", ".."}, kExitUsage, "shiplog-files: \"..\" does not name a file\n"},
      {{"stat", "@/shiplog.dat"}, kExitFile, nullptr},
      {{"check", "@/none/shiplog.dat"}, kExitFile, nullptr},
      {{"load", "@/other.dat"}, kExitFile, nullptr},  // missing and no standard spec
      {{"load", "@/shiplog.dat", "@/no.csv"}, kExitUsage, nullptr},
      {{"load", "@/shiplog.dat", "@"}, kExitUsage, nullptr},  // a directory is no CSV
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args, Crlf({"ReferenceNo"}));
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.code, c.code) << shown;
    EXPECT_EQ(r.out, "") << shown;
    if (c.err) {
      EXPECT_EQ(r.err, c.err) << shown;
    } else {
      EXPECT_FALSE(r.err.empty()) << shown;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown;  // one line
    }
  }
  EXPECT_EQ(Run({"stat", "@/shiplog.dat"}).err,
            "shiplog-files: " + dir_ + "/shiplog.dat: no such record file\n");
  EXPECT_TRUE(fs::is_empty(dir_));  // nothing was created by any of them

  RunResult help = Run({"--help"});
  EXPECT_EQ(help.code, kExitOk);
  EXPECT_EQ(help.out, UsageText());
  EXPECT_EQ(Run({}).err, UsageText());
}

TEST_F(FilesToolTest, DumpKeyOutsideTheFile) {
  ASSERT_EQ(Run({"load", "@/shiplog.dat"}, Crlf({"ReferenceNo", "A"})).code, kExitOk);
  RunResult r = Run({"dump", "@/shiplog.dat", "--key", "3"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_EQ(r.err, "shiplog-files: " + dir_ + "/shiplog.dat: no key 3 (the file has 3 keys)\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(FilesToolTest, ForeignFilesAreRefusedAndLeftAlone) {
  const std::string text = "ReferenceNo\r\nnot a record file\r\n";
  Write("shiplog.dat", text);
  for (const char* command : {"stat", "dump", "load"}) {
    RunResult r = Run({command, "@/shiplog.dat"}, Crlf({"ReferenceNo", "A"}));
    EXPECT_EQ(r.code, kExitFile) << command;
    EXPECT_EQ(r.err, "shiplog-files: " + dir_ + "/shiplog.dat: not a SHIPLOG record file, or damaged\n")
        << command;
  }
  RunResult check = Run({"check", "@/shiplog.dat"});
  EXPECT_EQ(check.code, kExitProblems);
  EXPECT_EQ(check.out, dir_ + "/shiplog.dat: not a SHIPLOG record file, or damaged\n");
  std::ifstream in(Path("shiplog.dat"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_EQ(sys::MatchingFiles(dir_, "*").size(), 1u);  // no companions left behind
}

TEST_F(FilesToolTest, CheckFindsADamagedFile) {
  std::string csv = "ReferenceNo,Company\r\n";
  for (int i = 0; i < 200; ++i) csv += "REF" + std::to_string(10000 + i) + ",Company " + std::to_string(i) + "\r\n";
  ASSERT_EQ(Run({"load", "@/shiplog.dat"}, csv).code, kExitOk);
  ASSERT_EQ(Run({"check", "@/shiplog.dat"}).out, "ok\n");
  std::string path = sys::ResolveDosName(dir_, "shiplog.dat").value();
  ASSERT_EQ(sys::MatchingFiles(dir_, "*").size(), 1u);  // everything is in the file itself

  // Change one copy of one reference number in place: the record, its key column or the index
  // entry no longer agree, whichever copy it was.
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t at = bytes.find("REF10123");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 7] = '9';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  RunResult check = Run({"check", "@/shiplog.dat"});
  EXPECT_EQ(check.code, kExitProblems) << check.out;
  EXPECT_NE(check.out, "ok\n");
  EXPECT_FALSE(check.out.empty());
  EXPECT_EQ(check.err, "");
}

TEST_F(FilesToolTest, FilesWithoutAKnownLayoutUseTheHexForm) {
  {
    auto engine = recman::MakeSqliteRecordManager(dir_);
    recman::FileSpec spec;
    spec.RecordLength = 4;
    spec.Keys.push_back({1, 2, recman::kKeyDuplicates, recman::kTypeString, 0});
    std::vector<uint8_t> create = recman::EncodeFileSpec(spec);
    uint8_t block[recman::kPositionBlockSize];
    std::memset(block, ' ', sizeof block);
    uint16_t length = static_cast<uint16_t>(create.size());
    char name[] = "OTHER.DAT ";
    ASSERT_EQ(engine->Call(recman::kOpCreate, block, create.data(), length, name, 10, -1),
              recman::kOk);
  }
  RunResult load = Run({"load", "@/other.dat"},
                       Crlf({"position,record", "7,42410000", ",4141ffFF", "1,41", "2,zz00"}));
  EXPECT_EQ(load.code, kExitProblems);
  EXPECT_EQ(load.out, "");
  EXPECT_EQ(load.err,
            "line 4, column 2: record: not 4 bytes in hex\nline 5, column 2: record: not 4 bytes "
            "in hex\nshiplog-files: nothing written\n");
  EXPECT_EQ(Run({"stat", "@/other.dat"}).out.find("records 0\n") != std::string::npos, true);
  load = Run({"load", "@/other.dat"}, Crlf({"position,record", "7,42410000", ",4141ffFF"}));
  EXPECT_EQ(load.code, kExitOk) << load.err;
  EXPECT_EQ(load.out, "2 records loaded\n");
  RunResult dump = Run({"dump", "@/other.dat"});
  EXPECT_EQ(dump.code, kExitOk) << dump.err;
  // Key 0 is the first two bytes: "AA" before "BA"; positions are the engine's own.
  std::istringstream rows(dump.out);
  std::string header, first, second, end;
  std::getline(rows, header);
  std::getline(rows, first);
  std::getline(rows, second);
  EXPECT_EQ(header, "position,record\r");
  EXPECT_EQ(first.substr(first.find(',')), ",4141FFFF\r");
  EXPECT_EQ(second.substr(second.find(',')), ",42410000\r");
  EXPECT_FALSE(std::getline(rows, end));
  EXPECT_EQ(Run({"load", "@/other.dat"}, Crlf({"record,colour"})).err,
            "shiplog-files: unknown column \"colour\" for a file without a known layout\n");
  EXPECT_EQ(Run({"check", "@/other.dat"}).out, "ok\n");
}

// The real program, run by the shell in the scratch directory.
TEST_F(FilesToolTest, TheProgramItself) {
  const std::string bin = std::string(SHIPLOG_BIN_DIR) + "/shiplog-files";
  ASSERT_TRUE(fs::exists(bin)) << bin;
  Write("in.csv", Crlf({"ReferenceNo,Company,CodAmount", "B2,Bee,1.5", "A1,Ant,0", "A1,Dup,0"}));
  std::string out;
  EXPECT_EQ(Shell("'" + bin + "' load shiplog.dat < in.csv 2>err.txt", out), 1);
  EXPECT_EQ(out, "2 records loaded\n");
  std::ifstream errFile(Path("err.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errFile), {}),
            "line 4: duplicate key: ReferenceNo \"A1\" is already in the file\n");
  EXPECT_EQ(Shell("'" + bin + "' stat SHIPLOG.DAT", out), 0);
  EXPECT_EQ(out.substr(0, 55), "record length 246\npage size 1024\nkeys 3\nrecords 2\nkey 0");
  EXPECT_EQ(Shell("'" + bin + "' dump shiplog.dat --key 2 | cut -c1-10", out), 0);
  EXPECT_EQ(out, "ReferenceN\nA1,,Ant,,,\nB2,,Bee,,,\n");
  EXPECT_EQ(Shell("'" + bin + "' check ./shiplog.dat", out), 0);
  EXPECT_EQ(out, "ok\n");
  EXPECT_EQ(Shell("'" + bin + "' stat missing.dat 2>&1", out), 3);
  EXPECT_EQ(out, "shiplog-files: missing.dat: no such record file\n");
  EXPECT_EQ(Shell("'" + bin + "' 2>&1 >/dev/null | head -1", out), 0);
  EXPECT_EQ(out, "usage: shiplog-files COMMAND FILE [ARGUMENTS]\n");
  EXPECT_EQ(Shell("'" + bin + "' --help", out), 0);
  EXPECT_EQ(out, UsageText());
}

TEST_F(FilesToolTest, AFullDiskStopsTheLoadAndKeepsWhatWasStored) {
  std::string csv = "ReferenceNo,Company,Address\r\n";
  for (int i = 0; i < 2000; ++i) {
    csv += "F" + std::to_string(100000 + i) + ",Company " + std::to_string(i) + ",Street\r\n";
  }
  recman::RecordManagerOptions options;
  options.MaxPageCount = 40;  // 160 KB: room for a few hundred records
  std::istringstream in(csv);
  std::ostringstream out, err;
  int code = RunShiplogFiles({"load", dir_ + "/shiplog.dat"}, in, out, err, options);
  EXPECT_EQ(code, kExitFile);
  long loaded = std::stol(out.str());
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, 2000);
  EXPECT_EQ(out.str(), std::to_string(loaded) + " records loaded\n");
  std::string line = std::to_string(loaded + 2);  // the header is line 1
  EXPECT_EQ(err.str(), "line " + line + ": disk full\nshiplog-files: " + dir_ +
                           "/shiplog.dat: loading stopped at line " + line + "\n");
  RunResult stat = Run({"stat", "@/shiplog.dat"});
  EXPECT_NE(stat.out.find("records " + std::to_string(loaded) + "\n"), std::string::npos);
  EXPECT_EQ(Run({"check", "@/shiplog.dat"}).out, "ok\n");
}

TEST_F(FilesToolTest, AKnownNameWithAnotherRecordLengthIsRefused) {
  {
    auto engine = recman::MakeSqliteRecordManager(dir_);
    recman::FileSpec spec;
    spec.RecordLength = 20;
    spec.Keys.push_back({1, 4, recman::kKeyModifiable, recman::kTypeString, 0});
    std::vector<uint8_t> create = recman::EncodeFileSpec(spec);
    uint8_t block[recman::kPositionBlockSize];
    std::memset(block, ' ', sizeof block);
    uint16_t length = static_cast<uint16_t>(create.size());
    char name[] = "UPSBILL.DAT ";
    ASSERT_EQ(engine->Call(recman::kOpCreate, block, create.data(), length, name, 12, -1),
              recman::kOk);
  }
  std::string message = "shiplog-files: " + dir_ + "/UPSBill.Dat: records of 20 bytes, not the 16 of BillRecord records\n";
  RunResult dump = Run({"dump", "@/UPSBill.Dat"});
  EXPECT_EQ(dump.code, kExitFile);
  EXPECT_EQ(dump.err, message);
  EXPECT_EQ(dump.out, "");
  RunResult load = Run({"load", "@/UPSBill.Dat"}, Crlf({"BillTotal", "1"}));
  EXPECT_EQ(load.code, kExitFile);
  EXPECT_EQ(load.err, message);
  EXPECT_NE(Run({"stat", "@/UPSBill.Dat"}).out.find("records 0\n"), std::string::npos);
}

// Loads go in transactions of kLoadBatchRows rows; a duplicate anywhere (of a record already
// in the file, of an earlier row of the same batch, of a row of an earlier batch) is reported
// and skipped while every other row of its batch is stored.
TEST_F(FilesToolTest, DuplicatesInAndAcrossBatchesAreReportedAndTheOtherRowsStored) {
  ASSERT_EQ(Run({"load", "@/shiplog.dat"}, Crlf({"ReferenceNo", "P1"})).code, kExitOk);
  const size_t rows = kLoadBatchRows + 500;
  struct Duplicate {
    size_t row;
    const char* reference;
  };
  const Duplicate duplicates[] = {
      {5, "P1"},                     // already in the file
      {kLoadBatchRows - 1, "B0"},    // the batch's own first row, as its last row
      {kLoadBatchRows + 10, "B3"},   // a row of the batch before
      {rows - 1, "B10005"},          // a row of the same, last, short batch
  };
  std::string csv = "ReferenceNo,Company\r\n", expectedErr;
  for (size_t i = 0; i < rows; ++i) {
    std::string ref = "B" + std::to_string(i);
    for (const Duplicate& d : duplicates) {
      if (d.row == i) {
        ref = d.reference;
        expectedErr += "line " + std::to_string(i + 2) + ": duplicate key: ReferenceNo \"" + ref +
                       "\" is already in the file\n";
      }
    }
    csv += ref + ",Company " + std::to_string(i % 7) + "\r\n";
  }
  RunResult load = Run({"load", "@/shiplog.dat"}, csv);
  EXPECT_EQ(load.code, kExitProblems);
  EXPECT_EQ(load.err, expectedErr);
  EXPECT_EQ(load.out, std::to_string(rows - 4) + " records loaded\n");
  EXPECT_NE(Run({"stat", "@/shiplog.dat"}).out.find("records " + std::to_string(rows - 3) + "\n"),
            std::string::npos);
  EXPECT_EQ(Run({"check", "@/shiplog.dat"}).out, "ok\n");
}

TEST_F(FilesToolTest, AFullDiskInALaterBatchKeepsEveryRowBeforeTheFailingOne) {
  std::string csv = "ReferenceNo,Company,Address\r\n";
  const size_t rows = 2 * kLoadBatchRows;
  for (size_t i = 0; i < rows; ++i) {
    // One duplicate in the batch that will fail, so that its replay one row at a time meets it.
    std::string ref = i == kLoadBatchRows + 7 ? "F100000" : "F" + std::to_string(100000 + i);
    csv += ref + ",Company " + std::to_string(i) + ",Street\r\n";
  }
  recman::RecordManagerOptions options;
  options.MaxPageCount = 1400;  // about 12,500 of these records
  std::istringstream in(csv);
  std::ostringstream out, err;
  int code = RunShiplogFiles({"load", dir_ + "/shiplog.dat"}, in, out, err, options);
  EXPECT_EQ(code, kExitFile);
  long loaded = std::stol(out.str());
  ASSERT_GT(loaded, static_cast<long>(kLoadBatchRows));  // the fault came in the second batch
  ASSERT_LT(loaded, static_cast<long>(rows));
  EXPECT_EQ(out.str(), std::to_string(loaded) + " records loaded\n");
  std::string line = std::to_string(loaded + 3);  // the header is line 1, one row was a duplicate
  EXPECT_EQ(err.str(), "line " + std::to_string(kLoadBatchRows + 9) +
                           ": duplicate key: ReferenceNo \"F100000\" is already in the file\n"
                           "line " + line + ": disk full\nshiplog-files: " + dir_ +
                           "/shiplog.dat: loading stopped at line " + line + "\n");
  RunResult stat = Run({"stat", "@/shiplog.dat"});
  EXPECT_NE(stat.out.find("records " + std::to_string(loaded) + "\n"), std::string::npos);
  EXPECT_EQ(Run({"check", "@/shiplog.dat"}).out, "ok\n");
  // The last row stored is the one just before the failing line.
  RunResult dump = Run({"dump", "@/shiplog.dat"});
  std::string last = "F" + std::to_string(100000 + loaded);
  EXPECT_NE(dump.out.find(last + ","), std::string::npos) << last;
  EXPECT_EQ(dump.out.find("F" + std::to_string(100000 + loaded + 1) + ","), std::string::npos);
}

TEST_F(FilesToolTest, AFileAnotherProcessIsWritingStopsTheLoadAtItsFirstRow) {
  ASSERT_EQ(Run({"load", "@/shiplog.dat"}, Crlf({"ReferenceNo", "HELD0"})).code, kExitOk);
  // Another engine in the middle of a transaction holds the file's write lock.
  auto other = recman::MakeSqliteRecordManager(dir_);
  uint8_t block[recman::kPositionBlockSize];
  std::memset(block, ' ', sizeof block);
  uint16_t length = 9;
  char owner[9], name[] = "shiplog.dat";
  std::memset(owner, ' ', sizeof owner);
  ASSERT_EQ(other->Call(recman::kOpOpen, block, owner, length, name, 11, 0), recman::kOk);
  uint8_t none[recman::kPositionBlockSize];
  std::memset(none, ' ', sizeof none);
  length = 0;
  ASSERT_EQ(other->Call(recman::kOpBeginTransaction, none, nullptr, length, nullptr, 0, 0), recman::kOk);
  std::string record(246, '\0');
  record.replace(0, 11, "HELD1      ");
  length = 246;
  char key[11];
  ASSERT_EQ(other->Call(recman::kOpInsert, block, record.data(), length, key, 11, 0), recman::kOk);

  RunResult load = Run({"load", "@/shiplog.dat"}, Crlf({"ReferenceNo", "A", "B"}));
  EXPECT_EQ(load.code, kExitFile);
  EXPECT_EQ(load.out, "0 records loaded\n");
  EXPECT_EQ(load.err, "line 2: in use by another process\nshiplog-files: " + dir_ +
                          "/shiplog.dat: loading stopped at line 2\n");
  length = 0;
  ASSERT_EQ(other->Call(recman::kOpEndTransaction, none, nullptr, length, nullptr, 0, 0), recman::kOk);
  other.reset();
  EXPECT_NE(Run({"stat", "@/shiplog.dat"}).out.find("records 2\n"), std::string::npos);
}

}  // namespace
}  // namespace shiplog::files

namespace shiplog::files {
namespace {

// The records of a file in key 0 order, as raw bytes. With `padded`, the zero bytes a form
// leaves in a text field it did not fill (the rest of a two-letter state, a phone never typed)
// read as the blanks a load pads with: the CSV has one empty text for both.
template <class R>
std::vector<std::string> RawRecords(const app::testing::WorkDir& dir, const std::string& name,
                                    const data::RecordLayout& layout, bool padded) {
  std::vector<std::string> out;
  for (const R& r : app::testing::ReadRecords<R>(dir, name)) {
    std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
    for (const data::FieldDescriptor& f : layout.Fields) {
      if (!padded || f.Kind != data::FieldKind::Text) continue;
      for (size_t i = f.Offset; i < f.Offset + f.Width; ++i) {
        if (bytes[i] == '\0') bytes[i] = ' ';
      }
    }
    out.push_back(bytes);
  }
  return out;
}

// A log book and a customer the program itself made (typed in a whole-program session) pass
// every rule of their fields: dumped, they load into a new directory without a fault, and come
// back byte for byte but for the padding of text fields a form left untouched (zero bytes
// there, blanks after the load: the CSV writes both as the same text).
TEST(FilesToolProgramFiles, AFileTheProgramMadeLoadsBackWithEveryValue) {
  app::testing::Session s;
  app::testing::WriteZoneCharts(s.Dir());
  app::testing::WriteSettings(s.Dir(), 0, data::kOptionNewCustomers);
  const std::string address = "<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter>";
  // A1: a residential package with a declared value and a COD amount, the customer added;
  // A2: 70 pounds, not residential, saved from the weight (the fields after it untouched).
  s.Run("<F8>A1<Enter>NEWCO" + address + "Y<Enter><Enter>10<Enter><Enter>250.00<Enter><Enter><Enter>"
        "45.50<Enter>FRAGILE<Enter><F10>ynew1<Enter>n" +
        "<F8>A2<Enter>HEAVY INC" + address + "<Enter><Enter>70<F10>n");
  using data::kCustomerRecordLayout;
  using data::kShipmentRecordLayout;
  const auto log = RawRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName, kShipmentRecordLayout, true);
  const auto customers =
      RawRecords<data::CustomerRecord>(s.Dir(), data::kCustomerFileName, kCustomerRecordLayout, true);
  ASSERT_EQ(log.size(), 2u) << s.Screen();
  ASSERT_EQ(customers.size(), 1u) << s.Screen();

  app::testing::WorkDir copy;
  for (const char* name : {data::kLogFileName, data::kCustomerFileName}) {
    RunResult dump = RunFilesTool({"dump", s.Dir().File(name)});
    ASSERT_EQ(dump.code, kExitOk) << dump.err;
    RunResult load = RunFilesTool({"load", copy.File(name)}, dump.out);
    ASSERT_EQ(load.code, kExitOk) << name << "\n" << load.err << dump.out;
    EXPECT_EQ(RunFilesTool({"dump", copy.File(name)}).out, dump.out);
  }
  const auto logCopy = RawRecords<data::ShipmentRecord>(copy, data::kLogFileName, kShipmentRecordLayout, false);
  EXPECT_EQ(logCopy, log);
  EXPECT_EQ(RawRecords<data::CustomerRecord>(copy, data::kCustomerFileName, kCustomerRecordLayout, false),
            customers);
}

}  // namespace
}  // namespace shiplog::files
