// The spool back end: where the spool files go, appending across jobs and program starts, file
// errors turned into the run-time error numbers of the retry dialog, and a retried piece that is
// spooled once even when the failed write got part of it into the file.
#include "platform/printer/spool_printer_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/system/temp_dir.h"

namespace shiplog::printer {
namespace {

namespace stdfs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SpoolOnDisk, APortSpoolsToPrintSlashPortDotPrnMadeWhenMissing) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  auto files = sys::MakePosixFileSystem(tmp.path());
  SpoolPrinterPorts ports(*files);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("lpt2", job), sys::kErrNone);
  ASSERT_EQ(job->Write("LABEL\x0c"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_TRUE(stdfs::is_directory(tmp.File("print")));
  EXPECT_EQ(ReadAll(tmp.File("print/LPT2.prn")), "LABEL\x0c");
  // The port's file and nothing else.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(tmp.path()), stdfs::directory_iterator()), 1);
  EXPECT_EQ(
      std::distance(stdfs::directory_iterator(tmp.File("print")), stdfs::directory_iterator()), 1);
}

TEST(SpoolOnDisk, AnExistingSpoolFileIsAppendedToAfterARestart) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  stdfs::create_directory(tmp.File("PRINT"));
  std::ofstream(tmp.File("PRINT/lpt1.prn"), std::ios::binary) << "OLD\r\n";
  for (const char* bytes : {"NEW\r\n", "NEWER\r\n"}) {  // two program starts
    auto files = sys::MakePosixFileSystem(tmp.path());
    SpoolPrinterPorts ports(*files);
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
    ASSERT_EQ(job->Write(bytes), sys::kErrNone);
    ASSERT_EQ(job->Close(), sys::kErrNone);
  }
  // DOS name rules: the folder and the file are found in any case, no second one is made.
  EXPECT_EQ(ReadAll(tmp.File("PRINT/lpt1.prn")), "OLD\r\nNEW\r\nNEWER\r\n");
  EXPECT_FALSE(stdfs::exists(tmp.File("print")));
  EXPECT_FALSE(stdfs::exists(tmp.File("PRINT/LPT1.prn")));
}

TEST(SpoolOnDisk, AReadOnlySpoolFileRefusesTheBytes) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  stdfs::create_directory(tmp.File("print"));
  std::ofstream(tmp.File("print/LPT1.prn"), std::ios::binary) << "KEEP";
  ASSERT_EQ(::chmod(tmp.File("print/LPT1.prn").c_str(), 0444), 0);
  auto files = sys::MakePosixFileSystem(tmp.path());
  SpoolPrinterPorts ports(*files);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  EXPECT_EQ(job->Write("X"), sys::kErrPathFileAccess);
  EXPECT_EQ(ReadAll(tmp.File("print/LPT1.prn")), "KEEP");
}

// The spool folder of the in-memory directory, made when missing, for setting its faults.
sys::MemoryFileSystem& SpoolFolder(sys::MemoryFileSystem& root) {
  std::unique_ptr<sys::FileSystem> folder;
  EXPECT_EQ(root.OpenFolder("print", true, folder), sys::kErrNone);
  return *root.Folder("print");
}

TEST(SpoolFaults, FileErrorsBecomeTheRunTimeErrorsOfTheRetryDialog) {
  const struct {
    const char* What;
    std::function<void(sys::MemoryFileSystem&)> Fault;
    int OpenError;
    int WriteError;  // of a write of "ABCD", when the open succeeded
  } cases[] = {
      {"the folder may not be made", [](auto& root) { root.FailOpens(sys::kErrPermissionDenied); },
       sys::kErrPermissionDenied, 0},
      {"a file called print is in the way", [](auto& root) { root.SetContents("PRINT", "x"); },
       sys::kErrPathFileAccess, 0},
      {"no file handle is left",
       [](auto& root) { SpoolFolder(root).FailOpens(sys::kErrTooManyFiles); },
       sys::kErrTooManyFiles, 0},
      {"the spool file is read-only",
       [](auto& root) {
         SpoolFolder(root).SetContents("LPT1.prn", "");
         SpoolFolder(root).SetReadOnly("LPT1.prn", true);
       },
       0, sys::kErrPathFileAccess},
      {"the disk is full", [](auto& root) { SpoolFolder(root).SetCapacity(3); }, 0,
       sys::kErrDiskFull},
      {"the write fails",
       [](auto& root) { SpoolFolder(root).FailNextWrites(1, sys::kErrDeviceIo); }, 0,
       sys::kErrDeviceIo},
  };
  for (const auto& c : cases) {
    sys::MemoryFileSystem root;
    c.Fault(root);
    SpoolPrinterPorts ports(root);
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports.Open("LPT1", job), c.OpenError) << c.What;
    if (c.OpenError != 0) {
      EXPECT_EQ(job, nullptr) << c.What;
      continue;
    }
    EXPECT_EQ(job->Write("ABCD"), c.WriteError) << c.What;
    std::string bytes;
    root.Folder("print")->Contents("LPT1.prn", bytes);
    EXPECT_EQ(bytes, "") << c.What;  // nothing of the failed write was spooled
  }
}

TEST(SpoolFaults, AFailedOpenCanBeRetriedOnceTheCauseIsGone) {
  sys::MemoryFileSystem root;
  SpoolPrinterPorts ports(root);
  std::unique_ptr<PrinterPort> job;
  root.FailOpens(sys::kErrPermissionDenied);
  EXPECT_EQ(ports.Open("LPT1", job), sys::kErrPermissionDenied);
  root.FailOpens(0);
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);  // the failed open left no job behind
  ASSERT_EQ(job->Write("OK"), sys::kErrNone);
  std::string bytes;
  ASSERT_TRUE(root.Folder("print")->Contents("LPT1.prn", bytes));
  EXPECT_EQ(bytes, "OK");
}

TEST(SpoolFaults, ADirectoryWithoutFoldersCannotSpool) {
  class FilesOnly : public sys::FileSystem {
   public:
    bool Exists(const std::string&) override { return false; }
    std::vector<sys::FileEntry> List(const std::string&) override { return {}; }
    int Open(const std::string&, bool, std::unique_ptr<sys::File>&) override { return 0; }
    int Remove(const std::string&) override { return 0; }
    int MakeWritable(const std::string&) override { return 0; }
  } files;
  SpoolPrinterPorts ports(files);
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports.Open("LPT1", job), sys::kErrAdvancedFeature);
}

TEST(SpoolFaults, CloseMakesTheJobDurable) {
  sys::MemoryFileSystem root;
  SpoolPrinterPorts ports(root);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write("A"), sys::kErrNone);
  EXPECT_EQ(root.Folder("print")->Syncs(), 0);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(root.Folder("print")->Syncs(), 1);
}

// A directory whose `failAt`-th file write (counted over the directory and its folders) puts
// the first half of the bytes into the file and then reports a full disk, as a real disk
// filling up in the middle of a write does.
class PartialWrites : public sys::FileSystem {
 public:
  struct Counter {
    int Writes = 0;
    int FailAt = 0;
  };
  PartialWrites(sys::FileSystem& inner, std::shared_ptr<Counter> counter)
      : inner_(inner), counter_(std::move(counter)) {}
  // A folder of the wrapped directory, kept by its wrapper.
  PartialWrites(std::unique_ptr<sys::FileSystem> folder, std::shared_ptr<Counter> counter)
      : owned_(std::move(folder)), inner_(*owned_), counter_(std::move(counter)) {}
  bool Exists(const std::string& n) override { return inner_.Exists(n); }
  std::vector<sys::FileEntry> List(const std::string& p) override { return inner_.List(p); }
  int Remove(const std::string& n) override { return inner_.Remove(n); }
  int MakeWritable(const std::string& n) override { return inner_.MakeWritable(n); }
  int Open(const std::string& n, bool create, std::unique_ptr<sys::File>& out) override {
    int err = inner_.Open(n, create, out);
    if (err == 0) out = std::make_unique<HalfFile>(std::move(out), counter_);
    return err;
  }
  int OpenFolder(const std::string& n, bool create,
                 std::unique_ptr<sys::FileSystem>& out) override {
    std::unique_ptr<sys::FileSystem> folder;
    int err = inner_.OpenFolder(n, create, folder);
    if (err == 0) out = std::make_unique<PartialWrites>(std::move(folder), counter_);
    return err;
  }

 private:
  class HalfFile : public sys::File {
   public:
    HalfFile(std::unique_ptr<sys::File> f, std::shared_ptr<Counter> c)
        : f_(std::move(f)), c_(std::move(c)) {}
    int ReadAt(uint64_t o, void* b, size_t n, size_t& got) override {
      return f_->ReadAt(o, b, n, got);
    }
    int WriteAt(uint64_t o, const void* b, size_t n) override {
      if (++c_->Writes != c_->FailAt) return f_->WriteAt(o, b, n);
      f_->WriteAt(o, b, n / 2);
      return sys::kErrDiskFull;
    }
    int Sync() override { return f_->Sync(); }
    int Size(uint64_t& s) override { return f_->Size(s); }

   private:
    std::unique_ptr<sys::File> f_;
    std::shared_ptr<Counter> c_;
  };
  std::unique_ptr<sys::FileSystem> owned_;
  sys::FileSystem& inner_;
  std::shared_ptr<Counter> counter_;
};

TEST(SpoolFaults, ARetriedPieceIsSpooledOnceEvenAfterAPartialWrite) {
  sys::MemoryFileSystem root;
  root.SetContents("shiplog.dat", "");  // a file beside the spool folder is none of its business
  auto counter = std::make_shared<PartialWrites::Counter>();
  counter->FailAt = 2;
  PartialWrites disk(root, counter);
  SpoolPrinterPorts ports(disk);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write("HEAD"), sys::kErrNone);
  EXPECT_EQ(job->Write("BODY1234"), sys::kErrDiskFull);
  std::string bytes;
  ASSERT_TRUE(root.Folder("print")->Contents("LPT1.prn", bytes));
  EXPECT_EQ(bytes, "HEADBODY");                      // half of the piece got through
  ASSERT_EQ(job->Write("BODY1234"), sys::kErrNone);  // the retry of the same piece
  ASSERT_EQ(job->Write("END"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  ASSERT_TRUE(root.Folder("print")->Contents("LPT1.prn", bytes));
  EXPECT_EQ(bytes, "HEADBODY1234END");
}

}  // namespace
}  // namespace shiplog::printer
