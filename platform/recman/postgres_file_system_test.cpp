// The site's plain files in the database, and the record files as the program's file services
// see them there.
#include "platform/recman/postgres_file_system.h"

#include <gtest/gtest.h>

#include "platform/recman/postgres_record_manager.h"
#include "platform/recman/recman_test_support.h"
#include "platform/system/file_services.h"
#include "platform/system/record_file.h"

namespace shiplog::recman {
namespace {

using testing::Handle;
using testing::ShiplogSpec;
using testing::TestSchema;

class PostgresFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
    std::string error;
    fs = MakePostgresFileSystem(schema.conninfo(), local.path(), error);
    ASSERT_TRUE(fs) << error;
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::unique_ptr<sys::File> f;
    ASSERT_EQ(fs->Open(name, true, f), sys::kErrNone);
    ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), sys::kErrNone);
  }
  std::string Get(const std::string& name) {
    std::unique_ptr<sys::File> f;
    if (fs->Open(name, false, f) != sys::kErrNone) return "<missing>";
    uint64_t size = 0;
    EXPECT_EQ(f->Size(size), sys::kErrNone);
    std::string out(size, '\0');
    size_t got = 0;
    EXPECT_EQ(f->ReadAt(0, out.data(), out.size(), got), sys::kErrNone);
    out.resize(got);
    return out;
  }
  void Sql(const std::string& sql) {
    PGresult* r = PQexec(schema.admin(), sql.c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(schema.admin());
    PQclear(r);
  }

  TestSchema schema;
  sys::TempDir local;
  std::unique_ptr<sys::FileSystem> fs;
};

TEST_F(PostgresFiles, ChartFilesReadAndWriteAsOnDiskAndAnotherStationSeesThem) {
  std::unique_ptr<sys::File> f;
  EXPECT_EQ(fs->Open("upsrates.dat", false, f), sys::kErrFileNotFound);
  std::unique_ptr<sys::FixedRecordFile> rf;
  ASSERT_EQ(sys::FixedRecordFile::Open(*fs, "upsrates.dat", 4, true, rf), sys::kErrNone);
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(rf->Read(5, buf), sys::kErrNone);  // beyond the end: zeros
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  ASSERT_EQ(rf->Write(3, "ABCD"), sys::kErrNone);  // records 1 and 2 read as zeros
  ASSERT_EQ(rf->Write(1, "WXYZ"), sys::kErrNone);
  rf.reset();
  EXPECT_EQ(Get("UPSRATES.DAT "), std::string("WXYZ") + std::string(4, '\0') + "ABCD");

  std::string error;
  auto station2 = MakePostgresFileSystem(schema.conninfo(), local.path(), error);
  ASSERT_TRUE(station2);
  EXPECT_TRUE(station2->Exists("UpsRates.Dat"));
  ASSERT_EQ(sys::FixedRecordFile::Open(*station2, "upsrates.dat", 4, false, rf), sys::kErrNone);
  ASSERT_EQ(rf->Read(3, buf), sys::kErrNone);
  EXPECT_EQ(std::string(buf, 4), "ABCD");
  // Bytes that are not text survive as they are.
  std::string binary("\0\x01\xff'\"\\;", 7);
  Put("upsshipr.dat", binary);
  EXPECT_EQ(Get("upsshipr.dat"), binary);
}

TEST_F(PostgresFiles, ReadOnlyFilesReadButRefuseWritesAndPatternDeletes) {
  Put("upsprtr.dat", "LPT1");
  Put("other.dat", "b");
  Sql("UPDATE " + schema.name() + ".shiplog_flat SET read_only = true WHERE key = 'UPSPRTR.DAT'");
  std::unique_ptr<sys::File> f;
  ASSERT_EQ(fs->Open("upsprtr.dat", false, f), sys::kErrNone);
  EXPECT_EQ(f->WriteAt(0, "LPT2", 4), sys::kErrPathFileAccess);
  EXPECT_EQ(Get("upsprtr.dat"), "LPT1");
  EXPECT_EQ(sys::DeleteFiles(*fs, "*.dat", 0), sys::kErrPathFileAccess);
  EXPECT_EQ(sys::FileExists(*fs, "other.dat"), 0);
  EXPECT_EQ(sys::FileExists(*fs, "upsprtr.dat"), -1);
  EXPECT_EQ(sys::DeleteFiles(*fs, "UPSPRTR.DAT", 1), sys::kErrNone);
  EXPECT_EQ(sys::FileExists(*fs, "upsprtr.dat"), 0);
}

TEST_F(PostgresFiles, RecordFilesAreFilesToExistsListAndRemove) {
  auto rm = MakePostgresRecordManager(schema.conninfo());
  Handle log(*rm);
  EXPECT_FALSE(fs->Exists("shiplog.dat"));
  ASSERT_EQ(log.Create("shiplog.dat", ShiplogSpec()), recman::kOk);
  Put("upszone.dat", "zone");
  EXPECT_TRUE(fs->Exists("SHIPLOG.DAT "));
  std::vector<std::string> names;
  for (const sys::FileEntry& e : fs->List("*")) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"shiplog.dat", "upszone.dat"}));
  std::unique_ptr<sys::File> f;
  EXPECT_EQ(fs->Open("shiplog.dat", true, f), sys::kErrPathFileAccess);
  // The end of day removes the log book as a file: its table and catalog row go.
  EXPECT_EQ(sys::DeleteFiles(*fs, "shiplog.dat", 0), sys::kErrNone);
  EXPECT_FALSE(fs->Exists("shiplog.dat"));
  EXPECT_EQ(log.Open("shiplog.dat"), recman::kFileNotFound);
  EXPECT_EQ(fs->Remove("shiplog.dat"), sys::kErrFileNotFound);
  // A plain file is not a record file to the engine.
  EXPECT_EQ(log.Open("upszone.dat"), recman::kNotARecordFile);
  ASSERT_EQ(log.Create("shiplog.dat", ShiplogSpec()), recman::kOk);
  EXPECT_EQ(log.Open("shiplog.dat"), recman::kOk);
}

TEST_F(PostgresFiles, NamesThatAreNotPlainAreRefusedAndFoldersStayOnTheStation) {
  std::unique_ptr<sys::File> f;
  for (const char* name : {"../x.dat", "/etc/passwd", "a/b", "..", "", "*.dat", "a\"b"}) {
    EXPECT_EQ(fs->Open(name, true, f), sys::kErrBadFileName) << name;
    EXPECT_FALSE(fs->Exists(name)) << name;
  }
  std::unique_ptr<sys::FileSystem> folder;
  ASSERT_EQ(fs->OpenFolder("print", true, folder), sys::kErrNone);
  ASSERT_EQ(folder->Open("LPT1.prn", true, f), sys::kErrNone);
  EXPECT_TRUE(std::filesystem::exists(local.path() + "/print/LPT1.prn"));
  EXPECT_FALSE(fs->Exists("LPT1.prn"));
}

}  // namespace
}  // namespace shiplog::recman
