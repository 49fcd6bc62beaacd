#include "core/dates.h"
#include "platform/system/file_services.h"
#include "platform/system/file_system.h"
#include "platform/system/record_file.h"
#include "platform/system/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// Replace puts the whole new content in place at once: a file opened before keeps the old one,
// a new file is made, the existing spelling is kept, and a read-only file is left alone.
TEST_P(FileServices, ReplaceSwapsTheWholeContent) {
  Put("UPSZone.Dat", "old content");
  std::unique_ptr<File> before;
  ASSERT_EQ(fs_->Open("upszone.dat", false, before), kErrNone);
  ASSERT_EQ(fs_->Replace("upszone.dat", "new"), kErrNone);
  auto contents = [&](const std::string& name) {
    std::unique_ptr<File> f;
    EXPECT_EQ(fs_->Open(name, false, f), kErrNone);
    if (!f) return std::string("(missing)");
    uint64_t size = 0;
    EXPECT_EQ(f->Size(size), kErrNone);
    std::string bytes(size, '\0');
    size_t got = 0;
    EXPECT_EQ(f->ReadAt(0, bytes.data(), bytes.size(), got), kErrNone);
    return bytes.substr(0, got);
  };
  EXPECT_EQ(contents("UPSZONE.DAT"), "new");
  std::vector<FileEntry> listed = fs_->List("*.dat");
  ASSERT_EQ(listed.size(), 1u);  // no second spelling, no scratch file left
  EXPECT_EQ(listed[0].Name, "UPSZone.Dat");
  char old[3] = {};
  size_t got = 0;
  EXPECT_EQ(before->ReadAt(0, old, 3, got), kErrNone);
  EXPECT_EQ(std::string(old, got), "old");

  EXPECT_EQ(fs_->Replace("upsrates.dat", std::string(5, '\0')), kErrNone);
  EXPECT_EQ(contents("upsrates.dat"), std::string(5, '\0'));
  EXPECT_EQ(fs_->Replace("upsrates.dat", ""), kErrNone);
  EXPECT_EQ(contents("upsrates.dat"), "");

  Put("upsshipr.dat", "keep");
  MarkReadOnly("upsshipr.dat");
  EXPECT_EQ(fs_->Replace("upsshipr.dat", "lost"), kErrPathFileAccess);
  EXPECT_EQ(contents("upsshipr.dat"), "keep");
  EXPECT_EQ(fs_->Replace("../x.dat", "x"), kErrBadFileName);
  EXPECT_EQ(fs_->Replace("*.dat", "x"), kErrBadFileName);
}

INSTANTIATE_TEST_SUITE_P(PosixAndMemory, FileServices, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Posix" : "Memory"; });

TEST(PosixFileServices, DeletingARecordFileTakesItsCompanionsAndKeepsOthers) {
  TempDir tmp;
  std::string dir = tmp.path();
  ASSERT_FALSE(dir.empty());
  for (const char* n : {"shiplog.dat", "shiplog.dat-wal", "shiplog.dat-shm", "shiplog.dat-chk", "UPSHist.Dat"}) {
    std::ofstream(dir + "/" + n) << "x";
  }
  auto fs = MakePosixFileSystem(dir);
  EXPECT_EQ(DeleteFiles(*fs, "SHIPLOG.DAT ", 0), kErrNone);
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat"));
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat-wal"));
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat-shm"));
  EXPECT_FALSE(stdfs::exists(dir + "/shiplog.dat-chk"));
  EXPECT_TRUE(stdfs::exists(dir + "/UPSHist.Dat"));
  // A new file keeps the spelling the program gave it.
  std::unique_ptr<File> f;
  ASSERT_EQ(fs->Open("UPSBill.Dat", true, f), kErrNone);
  EXPECT_TRUE(stdfs::exists(dir + "/UPSBill.Dat"));
}

// Shared holds of a file (the running stations' marks) go on side by side and keep out the
// file held alone, which is tried for without waiting; an open for reading only is never
// given the file alone.
TEST(PosixFileServices, SharedHoldsKeepTheFileAloneOutButNotEachOther) {
  TempDir dir;
  auto fs = MakePosixFileSystem(dir.path());
  std::unique_ptr<File> a, b, alone;
  ASSERT_EQ(fs->Open("STATIONS.LCK", true, a), kErrNone);
  ASSERT_EQ(fs->Open("stations.lck", false, b), kErrNone);
  ASSERT_EQ(fs->Open("STATIONS.LCK", false, alone), kErrNone);
  bool got = true;
  ASSERT_EQ(a->LockShared(), kErrNone);
  ASSERT_EQ(b->LockShared(), kErrNone);  // would hang if shared holds excluded each other
  EXPECT_EQ(alone->TryLock(got), kErrNone);
  EXPECT_FALSE(got);
  ASSERT_EQ(a->Unlock(), kErrNone);
  EXPECT_EQ(alone->TryLock(got), kErrNone);
  EXPECT_FALSE(got);  // b still holds it
  b.reset();          // the File going lets go
  EXPECT_EQ(alone->TryLock(got), kErrNone);
  EXPECT_TRUE(got);
  EXPECT_EQ(a->TryLock(got), kErrNone);
  EXPECT_FALSE(got);  // held alone now
  ASSERT_EQ(alone->Unlock(), kErrNone);
  EXPECT_EQ(a->TryLock(got), kErrNone);
  EXPECT_TRUE(got);
  ASSERT_EQ(a->Unlock(), kErrNone);

  ASSERT_EQ(::chmod((dir.path() + "/STATIONS.LCK").c_str(), 0444), 0);
  std::unique_ptr<File> readOnly;
  ASSERT_EQ(fs->Open("STATIONS.LCK", false, readOnly), kErrNone);
  EXPECT_EQ(readOnly->TryLock(got), kErrPathFileAccess);
  EXPECT_FALSE(got);
  EXPECT_EQ(readOnly->LockShared(), kErrNone);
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

// A name that is a link to nothing: a plain open finds no file, and one that would make the
// file refuses to make it through the link (an access error), in this folder and beyond it.
TEST(PosixFileServices, AFileThatIsADanglingLinkIsNeverMadeThroughIt) {
  const struct {
    const char* Name;
    bool Create;
    int Error;
  } cases[] = {{"open", false, kErrFileNotFound}, {"open or make", true, kErrPathFileAccess}};
  for (const auto& c : cases) {
    TempDir tmp, outside;
    stdfs::create_symlink(outside.path() + "/gone.dat", tmp.File("UPSZONE.DAT"));
    auto fs = MakePosixFileSystem(tmp.path());
    std::unique_ptr<File> file;
    EXPECT_EQ(fs->Open("upszone.dat", c.Create, file), c.Error) << c.Name;
    EXPECT_EQ(file, nullptr) << c.Name;
    EXPECT_FALSE(stdfs::exists(outside.path() + "/gone.dat")) << c.Name;
  }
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

TEST(PosixFileServices, ReplaceKeepsThePermissionsOfTheFile) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::ofstream(tmp.File("upszone.dat")) << "old";
  ASSERT_EQ(::chmod(tmp.File("upszone.dat").c_str(), 0640), 0);
  auto fs = MakePosixFileSystem(tmp.path());
  ASSERT_EQ(fs->Replace("UPSZONE.DAT", "new content"), kErrNone);
  struct stat st;
  ASSERT_EQ(::stat(tmp.File("upszone.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_size, 11);
  // Nothing but the file itself is left in the directory.
  int entries = 0;
  for (const auto& e : stdfs::directory_iterator(tmp.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 1);
  // A directory that cannot be written to refuses, and the file stays.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0555), 0);
    EXPECT_EQ(fs->Replace("upszone.dat", "x"), kErrPermissionDenied);
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    EXPECT_EQ(stdfs::file_size(tmp.File("upszone.dat")), 11u);
  }
}

// A failed write or a full disk leaves the old content; the new one needs room beside it.
TEST(MemoryFileServices, AFailedReplaceLeavesTheOldContent) {
  MemoryFileSystem fs;
  fs.SetContents("upszone.dat", "0123456789");
  fs.FailNextWrites(1, kErrDeviceIo);
  EXPECT_EQ(fs.Replace("upszone.dat", "new"), kErrDeviceIo);
  fs.SetCapacity(15);
  EXPECT_EQ(fs.Replace("upszone.dat", "0123456789"), kErrDiskFull);
  std::string bytes;
  ASSERT_TRUE(fs.Contents("upszone.dat", bytes));
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(fs.Replace("upszone.dat", "abcde"), kErrNone);
  ASSERT_TRUE(fs.Contents("upszone.dat", bytes));
  EXPECT_EQ(bytes, "abcde");
}

// A power cut takes the names made since the directory was last synced, whatever their files'
// own syncs; the names of a Replace (which syncs its directory) and of a fixture's files stay.
// The real directory is synced without an error, also one that holds nothing yet.
TEST(MemoryFileServices, APowerCutLosesTheNamesOfAnUnsyncedDirectory) {
  MemoryFileSystem fs;
  fs.SetContents("upsshipr.dat", "fixture");
  std::unique_ptr<File> f;
  ASSERT_EQ(fs.Open("before.dat", true, f), kErrNone);
  ASSERT_EQ(f->Sync(), kErrNone);
  ASSERT_EQ(fs.SyncDirectory(), kErrNone);
  ASSERT_EQ(fs.Open("after.dat", true, f), kErrNone);
  ASSERT_EQ(f->WriteAt(0, "x", 1), kErrNone);
  ASSERT_EQ(f->Sync(), kErrNone);
  ASSERT_EQ(fs.Replace("replaced.dat", "y"), kErrNone);
  fs.LoseUnsyncedNames();
  EXPECT_TRUE(fs.Exists("upsshipr.dat"));
  EXPECT_TRUE(fs.Exists("before.dat"));
  EXPECT_FALSE(fs.Exists("after.dat"));
  EXPECT_TRUE(fs.Exists("replaced.dat"));
  EXPECT_EQ(fs.DirectorySyncs(), 1);
  fs.FailDirectorySyncs(kErrDeviceIo);
  EXPECT_EQ(fs.SyncDirectory(), kErrDeviceIo);

  TempDir dir;
  EXPECT_EQ(MakePosixFileSystem(dir.path())->SyncDirectory(), kErrNone);
  EXPECT_EQ(MakePosixFileSystem(dir.path() + "/missing")->SyncDirectory(), kErrPathNotFound);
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
