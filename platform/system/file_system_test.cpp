#include "core/dates.h"
#include "platform/system/file_services.h"
#include "platform/system/file_system.h"
#include "platform/system/record_file.h"
#include "platform/system/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>


namespace shiplog::sys {
namespace {

namespace stdfs = std::filesystem;

// Runs every case on the real directory and on the in-memory one: both must behave alike.
class FileServices : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      tmp_ = std::make_unique<TempDir>();
      dir_ = tmp_->path();
      ASSERT_FALSE(dir_.empty());
      fs_ = MakePosixFileSystem(dir_);
    } else {
      fs_ = std::make_unique<MemoryFileSystem>();
    }
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> f;
    ASSERT_EQ(fs_->Open(name, true, f), kErrNone);
    ASSERT_EQ(f->WriteAt(0, bytes.data(), bytes.size()), kErrNone);
  }
  void MarkReadOnly(const std::string& name) {
    if (dir_.empty()) {
      static_cast<MemoryFileSystem&>(*fs_).SetReadOnly(name, true);
    } else {
      ASSERT_EQ(::chmod((dir_ + "/" + name).c_str(), 0444), 0);
    }
  }
  std::unique_ptr<TempDir> tmp_;
  std::string dir_;
  std::unique_ptr<FileSystem> fs_;
};

TEST_P(FileServices, ExistsUnderDosNameRules) {
  Put("UPSCust.Dat", "x");
  for (const char* name : {"UPSCust.Dat", "upscust.dat", " UPSCUST.DAT ", "UPSCUST.DAT "}) {
    EXPECT_EQ(FileExists(*fs_, name), -1) << name;
  }
  for (const char* name : {"upscust", "UPS*.DAT", "../UPSCust.Dat", "", "   "}) {
    EXPECT_EQ(FileExists(*fs_, name), 0) << name;
  }
}

TEST_P(FileServices, DeleteFilesByPattern) {
  Put("shiplog.dat", "a");
  Put("upszone.dat", "b");
  Put("keep.txt", "c");
  EXPECT_EQ(DeleteFiles(*fs_, "*.DAT", 0), kErrNone);
  EXPECT_EQ(FileExists(*fs_, "shiplog.dat"), 0);
  EXPECT_EQ(FileExists(*fs_, "upszone.dat"), 0);
  EXPECT_EQ(FileExists(*fs_, "keep.txt"), -1);
  EXPECT_EQ(DeleteFiles(*fs_, "*.dat", 0), kErrFileNotFound);
  EXPECT_EQ(DeleteFiles(*fs_, "", 0), kErrBadFileName);
  EXPECT_EQ(DeleteFiles(*fs_, "../*", 0), kErrBadFileName);
  EXPECT_EQ(FileExists(*fs_, "keep.txt"), -1);
}

TEST_P(FileServices, ReadOnlyFilesAreLeftAloneUnlessTheFlagClearsTheMark) {
  Put("UPSTemp.Dat", "a");
  Put("other.dat", "b");
  MarkReadOnly("UPSTemp.Dat");
  EXPECT_EQ(DeleteFiles(*fs_, "*.dat", 0), kErrPathFileAccess);
  EXPECT_EQ(FileExists(*fs_, "UPSTemp.Dat"), -1);
  EXPECT_EQ(FileExists(*fs_, "other.dat"), 0);  // the others go all the same
  EXPECT_EQ(DeleteFiles(*fs_, "upstemp.dat", 1), kErrNone);
  EXPECT_EQ(FileExists(*fs_, "UPSTemp.Dat"), 0);
}

TEST_P(FileServices, FixedRecordFiles) {
  std::unique_ptr<FixedRecordFile> rf;
  EXPECT_EQ(FixedRecordFile::Open(*fs_, "upsrates.dat", 4, false, rf), kErrFileNotFound);
  ASSERT_EQ(FixedRecordFile::Open(*fs_, "upsrates.dat", 4, true, rf), kErrNone);

  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(rf->Read(5, buf), kErrNone);  // beyond the end: zeros
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));

  EXPECT_EQ(rf->Write(3, "ABCD"), kErrNone);  // extends the file, records 1 and 2 read as zero
  EXPECT_EQ(rf->Read(1, buf), kErrNone);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(rf->Read(3, buf), kErrNone);
  EXPECT_EQ(std::string(buf, 4), "ABCD");
  EXPECT_EQ(rf->Read(0, buf), kErrBadRecordNumber);
  EXPECT_EQ(rf->Write(-1, buf), kErrBadRecordNumber);
  rf.reset();

  // A short last record reads its missing bytes as zeros.
  Put("short.dat", "ABCDEF");
  ASSERT_EQ(FixedRecordFile::Open(*fs_, "SHORT.DAT", 4, false, rf), kErrNone);
  EXPECT_EQ(rf->Read(2, buf), kErrNone);
  EXPECT_EQ(std::string(buf, 4), std::string("EF\0\0", 4));

  std::unique_ptr<File> f;
  ASSERT_EQ(fs_->Open("upsrates.dat", false, f), kErrNone);
  uint64_t size = 0;
  ASSERT_EQ(f->Size(size), kErrNone);
  EXPECT_EQ(size, 12u);
}

TEST_P(FileServices, ReadOnlyFileReadsButRefusesWrites) {
  Put("upsprtr.dat", "LPT1");
  MarkReadOnly("upsprtr.dat");
  std::unique_ptr<FixedRecordFile> rf;
  ASSERT_EQ(FixedRecordFile::Open(*fs_, "upsprtr.dat", 4, true, rf), kErrNone);
  char buf[4];
  EXPECT_EQ(rf->Read(1, buf), kErrNone);
  EXPECT_EQ(std::string(buf, 4), "LPT1");
  EXPECT_EQ(rf->Write(1, "LPT2"), kErrPathFileAccess);
  EXPECT_EQ(rf->Read(1, buf), kErrNone);
  EXPECT_EQ(std::string(buf, 4), "LPT1");
}

TEST_P(FileServices, NamesThatAreNotPlainAreRefused) {
  std::unique_ptr<File> f;
  for (const char* name : {"../x.dat", "/etc/passwd", "a/b", "..", "", "*.dat"}) {
    EXPECT_EQ(fs_->Open(name, true, f), kErrBadFileName) << name;
  }
}

TEST_P(FileServices, FoldersAreMadeOnDemandAndHoldFilesOfTheirOwn) {
  std::unique_ptr<FileSystem> folder;
  EXPECT_EQ(fs_->OpenFolder("print", false, folder), kErrPathNotFound);
  ASSERT_EQ(fs_->OpenFolder("print", true, folder), kErrNone);
  std::unique_ptr<File> f;
  ASSERT_EQ(folder->Open("LPT1.prn", true, f), kErrNone);
  ASSERT_EQ(f->WriteAt(0, "AB", 2), kErrNone);
  f.reset();

  // The same folder under DOS name rules, with the file in it; the directory itself sees
  // neither the folder as a file nor the folder's files.
  std::unique_ptr<FileSystem> again;
  ASSERT_EQ(fs_->OpenFolder(" PRINT ", false, again), kErrNone);
  EXPECT_TRUE(again->Exists("lpt1.prn"));
  EXPECT_FALSE(fs_->Exists("print"));
  EXPECT_FALSE(fs_->Exists("LPT1.prn"));
  EXPECT_TRUE(fs_->List("*").empty());
  EXPECT_EQ(fs_->Open("print", true, f), kErrPathFileAccess);
  EXPECT_EQ(fs_->Open("print", false, f), kErrPathFileAccess);
  ASSERT_EQ(fs_->OpenFolder("print", true, again), kErrNone);  // making it again finds it
  ASSERT_EQ(again->Open("LPT1.PRN", false, f), kErrNone);
  uint64_t size = 0;
  ASSERT_EQ(f->Size(size), kErrNone);
  EXPECT_EQ(size, 2u);
  f.reset();

  // The folder object outlives the directory object it came from.
  fs_.reset();
  EXPECT_TRUE(folder->Exists("LPT1.prn"));
}

TEST_P(FileServices, AFolderCannotTakeTheNameOfAFileNorAPath) {
  Put("print", "x");
  std::unique_ptr<FileSystem> folder;
  EXPECT_EQ(fs_->OpenFolder("print", true, folder), kErrPathFileAccess);
  EXPECT_EQ(fs_->OpenFolder("PRINT", false, folder), kErrPathFileAccess);
  for (const char* name : {"../print", "/tmp", "a/b", "..", ".", "", "   ", "pr*"}) {
    EXPECT_EQ(fs_->OpenFolder(name, true, folder), kErrBadFileName) << name;
  }
  EXPECT_FALSE(folder);
}

INSTANTIATE_TEST_SUITE_P(PosixAndMemory, FileServices, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Posix" : "Memory"; });

TEST(PosixFileServices, DeletingARecordFileTakesItsCompanionsAndKeepsOthers) {
  TempDir tmp;
  std::string dir = tmp.path();
  ASSERT_FALSE(dir.empty());
  for (const char* n : {"shiplog.dat", "shiplog.dat-wal", "shiplog.dat-shm", "UPSHist.Dat"}) {
    std::ofstream(dir + "/" + n) << "x";
  }
  auto fs = MakePosixFileSystem(dir);
  EXPECT_EQ(DeleteFiles(*fs, "SHIPLOG.DAT ", 0), kErrNone);
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat"));
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat-wal"));
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat-shm"));
  EXPECT_TRUE(stdfs::exists(dir + "/UPSHist.Dat"));
  // A new file keeps the spelling the program gave it.
  std::unique_ptr<File> f;
  ASSERT_EQ(fs->Open("UPSBill.Dat", true, f), kErrNone);
  EXPECT_TRUE(stdfs::exists(dir + "/UPSBill.Dat"));
}

TEST(PosixFileServices, ANewFolderKeepsTheSpellingTheProgramGaveIt) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  auto fs = MakePosixFileSystem(tmp.path());
  std::unique_ptr<FileSystem> folder;
  ASSERT_EQ(fs->OpenFolder("print", true, folder), kErrNone);
  EXPECT_TRUE(stdfs::is_directory(tmp.File("print")));
  std::unique_ptr<File> f;
  ASSERT_EQ(folder->Open("LPT2.prn", true, f), kErrNone);
  EXPECT_TRUE(stdfs::is_regular_file(tmp.File("print/LPT2.prn")));
}

TEST(PosixFileServices, AFolderThatIsADanglingLinkIsAMissingPath) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  stdfs::create_symlink(tmp.File("gone"), tmp.File("print"));
  auto fs = MakePosixFileSystem(tmp.path());
  std::unique_ptr<FileSystem> folder;
  EXPECT_EQ(fs->OpenFolder("print", true, folder), kErrPathNotFound);
}

TEST(MemoryFileServices, FoldersHaveFaultsOfTheirOwn) {
  MemoryFileSystem fs;
  std::unique_ptr<FileSystem> folder;
  EXPECT_EQ(fs.Folder("print"), nullptr);
  fs.FailOpens(kErrPermissionDenied);  // the directory's fault stops making the folder
  EXPECT_EQ(fs.OpenFolder("print", true, folder), kErrPermissionDenied);
  EXPECT_EQ(fs.Folder("print"), nullptr);
  fs.FailOpens(0);
  ASSERT_EQ(fs.OpenFolder("print", true, folder), kErrNone);
  MemoryFileSystem* inside = fs.Folder("PRINT");
  ASSERT_NE(inside, nullptr);

  std::unique_ptr<File> f;
  ASSERT_EQ(folder->Open("LPT1.prn", true, f), kErrNone);
  inside->FailNextWrites(1, kErrDiskFull);
  EXPECT_EQ(f->WriteAt(0, "x", 1), kErrDiskFull);
  EXPECT_EQ(f->WriteAt(0, "y", 1), kErrNone);
  std::string bytes;
  ASSERT_TRUE(inside->Contents("lpt1.prn", bytes));
  EXPECT_EQ(bytes, "y");
  EXPECT_FALSE(fs.Contents("lpt1.prn", bytes));
}

TEST(FileSystemInterface, AFileSystemWithoutFoldersSaysSo) {
  // A wrapper that implements only the file calls, as the test wrappers do.
  class FilesOnly : public FileSystem {
   public:
    bool Exists(const std::string&) override { return false; }
    std::vector<FileEntry> List(const std::string&) override { return {}; }
    int Open(const std::string&, bool, std::unique_ptr<File>&) override { return kErrFileNotFound; }
    int Remove(const std::string&) override { return kErrFileNotFound; }
    int MakeWritable(const std::string&) override { return kErrFileNotFound; }
  } files;
  std::unique_ptr<FileSystem> folder;
  EXPECT_EQ(files.OpenFolder("print", true, folder), kErrAdvancedFeature);
  EXPECT_FALSE(folder);
}

TEST(MemoryFileServices, FaultsOnDemand) {
  MemoryFileSystem fs;
  std::unique_ptr<FixedRecordFile> rf;
  ASSERT_EQ(FixedRecordFile::Open(fs, "upsshipr.dat", 10, true, rf), kErrNone);
  char rec[10] = "123456789";

  fs.FailNextWrites(1, kErrDeviceIo);
  EXPECT_EQ(rf->Write(1, rec), kErrDeviceIo);
  EXPECT_EQ(rf->Write(1, rec), kErrNone);  // only the next one failed
  EXPECT_EQ(fs.Syncs(), 1);                // every good write is synced

  fs.SetCapacity(15);
  EXPECT_EQ(rf->Write(2, rec), kErrDiskFull);  // would need 20 bytes
  EXPECT_EQ(rf->Write(1, rec), kErrNone);      // rewriting in place needs no room
  std::string bytes;
  ASSERT_TRUE(fs.Contents("UPSSHIPR.DAT", bytes));
  EXPECT_EQ(bytes.size(), 10u);  // the failed write left nothing behind

  fs.FailOpens(kErrPermissionDenied);
  EXPECT_EQ(FixedRecordFile::Open(fs, "upsprtr.dat", 18, true, rf), kErrPermissionDenied);
  fs.FailOpens(0);
  EXPECT_EQ(FixedRecordFile::Open(fs, "upsprtr.dat", 18, true, rf), kErrNone);
}

}  // namespace
}  // namespace shiplog::sys
