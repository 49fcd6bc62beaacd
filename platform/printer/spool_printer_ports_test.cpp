// The spool back end: where the spool files go, appending across jobs and program starts, file
// errors turned into the run-time error numbers of the retry dialog, pieces gathered into runs,
// and a run or piece sent again that is spooled once even when the failed write got part of it
// into the file.
#include "platform/printer/spool_printer_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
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

// A spool file that is a link to nothing is refused as an access error (not "File not
// found"), and no file is made where the link points.
TEST(SpoolOnDisk, ASpoolFileLinkedToNothingIsRefusedAndNothingIsMade) {
  sys::TempDir tmp, outside;
  ASSERT_FALSE(tmp.path().empty());
  stdfs::create_directory(tmp.File("print"));
  const std::string target = outside.path() + "/LPT1.prn";
  stdfs::create_symlink(target, tmp.File("print/LPT1.prn"));
  auto files = sys::MakePosixFileSystem(tmp.path());
  SpoolPrinterPorts ports(*files);
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports.Open("LPT1", job), sys::kErrPathFileAccess);
  EXPECT_EQ(job, nullptr);
  EXPECT_FALSE(stdfs::exists(target));
  EXPECT_TRUE(stdfs::is_symlink(tmp.File("print/LPT1.prn")));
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
  // The piece is gathered; the file refuses it when the run is written, at Close at the latest,
  // and goes on refusing it for as long as Close is tried again.
  EXPECT_EQ(job->Write("X"), sys::kErrNone);
  EXPECT_EQ(job->Close(), sys::kErrPathFileAccess);
  EXPECT_EQ(job->Close(), sys::kErrPathFileAccess);
  EXPECT_EQ(ReadAll(tmp.File("print/LPT1.prn")), "KEEP");
  // A piece that overflows the run brings the refusal at its own Write, and is not taken.
  EXPECT_EQ(job->Write(std::string(kSpoolRunBytes, 'Y')), sys::kErrPathFileAccess);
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
    int WriteError;  // of writing "ABCD" to the file, when the open succeeded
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
  // The bytes reach the file at Close, or at the next Write when it overflows the run: the
  // error comes back from whichever of the two wrote them.
  for (bool atClose : {true, false}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.What) + (atClose ? ", at Close" : ", at the next Write");
      sys::MemoryFileSystem root;
      c.Fault(root);
      SpoolPrinterPorts ports(root);
      std::unique_ptr<PrinterPort> job;
      ASSERT_EQ(ports.Open("LPT1", job), c.OpenError) << what;
      if (c.OpenError != 0) {
        EXPECT_EQ(job, nullptr) << what;
        continue;
      }
      ASSERT_EQ(job->Write("ABCD"), sys::kErrNone) << what;  // gathered
      if (atClose) {
        EXPECT_EQ(job->Close(), c.WriteError) << what;
      } else {
        EXPECT_EQ(job->Write(std::string(kSpoolRunBytes, 'E')), c.WriteError) << what;
      }
      std::string bytes;
      root.Folder("print")->Contents("LPT1.prn", bytes);
      EXPECT_EQ(bytes, "") << what;  // nothing of the failed write was spooled
      EXPECT_EQ(root.Folder("print")->Syncs(), 0) << what;  // and nothing passed for durable
    }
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
  ASSERT_EQ(job->Close(), sys::kErrNone);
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

// The spool file's contents, "" when there is none.
std::string Spooled(sys::MemoryFileSystem& root) {
  std::string bytes;
  if (root.Folder("print")) root.Folder("print")->Contents("LPT1.prn", bytes);
  return bytes;
}

TEST(SpoolFaults, ARetriedPieceIsSpooledOnceEvenAfterAPartialWrite) {
  sys::MemoryFileSystem root;
  root.SetContents("shiplog.dat", "");  // a file beside the spool folder is none of its business
  auto counter = std::make_shared<PartialWrites::Counter>();
  counter->FailAt = 1;
  PartialWrites disk(root, counter);
  SpoolPrinterPorts ports(disk);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  // A run filled to the byte: HEAD, BODY1234 and the rest of it.
  const std::string filler(kSpoolRunBytes - 12, 'F');
  ASSERT_EQ(job->Write("HEAD"), sys::kErrNone);
  ASSERT_EQ(job->Write("BODY1234"), sys::kErrNone);
  ASSERT_EQ(job->Write(filler), sys::kErrNone);
  EXPECT_EQ(counter->Writes, 0);
  // END does not fit: the run is written, and the disk fills up half way through it.
  EXPECT_EQ(job->Write("END"), sys::kErrDiskFull);
  const std::string run = "HEADBODY1234" + filler;
  EXPECT_EQ(Spooled(root), run.substr(0, run.size() / 2));  // half of the run got through
  ASSERT_EQ(job->Write("END"), sys::kErrNone);  // the resend of the same piece
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(Spooled(root), run + "END");
  EXPECT_EQ(counter->Writes, 3);  // the failed run, the run again, END at Close
}

TEST(SpoolFaults, ALargePieceWrittenAgainIsSpooledOnceAndTheRunBeforeItToo) {
  sys::MemoryFileSystem root;
  auto counter = std::make_shared<PartialWrites::Counter>();
  counter->FailAt = 2;  // the large piece's own write, after the run before it
  PartialWrites disk(root, counter);
  SpoolPrinterPorts ports(disk);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  const std::string large = "L" + std::string(kSpoolRunBytes, 'M') + "N";
  ASSERT_EQ(job->Write("HEAD"), sys::kErrNone);
  EXPECT_EQ(job->Write(large), sys::kErrDiskFull);
  EXPECT_EQ(Spooled(root), "HEAD" + large.substr(0, large.size() / 2));
  ASSERT_EQ(job->Write(large), sys::kErrNone);  // only the piece goes again, not HEAD
  ASSERT_EQ(job->Write("END"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(Spooled(root), "HEAD" + large + "END");
}

// ---- the runs ----

TEST(SpoolRuns, AJobOfManyPiecesIsSpooledOnceInRuns) {
  sys::MemoryFileSystem root;
  SpoolPrinterPorts ports(root);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
  // 10,000 lines of 16 bytes: 4,096 of them fill a run to the byte.
  std::string expected;
  char line[17];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(line, sizeof line, "LINE %09d\r\n", i);
    ASSERT_EQ(job->Write(line), sys::kErrNone) << i;
    expected += line;
  }
  ASSERT_EQ(expected.size(), 160000u);
  sys::MemoryFileSystem& folder = *root.Folder("print");
  // Two full runs are in the file, the third is still gathered.
  EXPECT_EQ(folder.Writes(), 2);
  EXPECT_EQ(Spooled(root), expected.substr(0, 2 * kSpoolRunBytes));
  EXPECT_EQ(folder.Syncs(), 0);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(folder.Writes(), 3);
  EXPECT_EQ(folder.Syncs(), 1);
  EXPECT_EQ(Spooled(root), expected);
}

TEST(SpoolRuns, AFaultOnTheRunWriteKeepsTheRunAndLeavesThePieceToTheResend) {
  for (bool atClose : {false, true}) {
    SCOPED_TRACE(atClose ? "the run written at Close" : "the run written by the next Write");
    sys::MemoryFileSystem root;
    root.SetContents("ORDER.TXT", "");
    SpoolPrinterPorts ports(root);
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
    sys::MemoryFileSystem& folder = *root.Folder("print");
    const std::string first(kSpoolRunBytes - 1, 'A');
    ASSERT_EQ(job->Write(first), sys::kErrNone);
    folder.FailNextWrites(1, sys::kErrDeviceIo);
    if (atClose) {
      EXPECT_EQ(job->Close(), sys::kErrDeviceIo);
      EXPECT_EQ(Spooled(root), "");
      EXPECT_EQ(folder.Syncs(), 0);
      ASSERT_EQ(job->Close(), sys::kErrNone);  // Close tried again writes the kept run
      EXPECT_EQ(Spooled(root), first);
    } else {
      EXPECT_EQ(job->Write("BC"), sys::kErrDeviceIo);  // does not fit: the run must go first
      EXPECT_EQ(Spooled(root), "");
      ASSERT_EQ(job->Write("BC"), sys::kErrNone);  // the resend: the run, then BC is taken
      EXPECT_EQ(Spooled(root), first);
      ASSERT_EQ(job->Close(), sys::kErrNone);
      EXPECT_EQ(Spooled(root), first + "BC");
    }
    EXPECT_EQ(folder.Syncs(), 1);
    std::string other;
    ASSERT_TRUE(root.Contents("ORDER.TXT", other));
    EXPECT_EQ(other, "");
  }
}

TEST(SpoolRuns, AJobDroppedWithoutCloseStillSpoolsItsRun) {
  sys::MemoryFileSystem root;
  SpoolPrinterPorts ports(root);
  {
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports.Open("LPT1", job), sys::kErrNone);
    ASSERT_EQ(job->Write("KEPT\r\n"), sys::kErrNone);
  }
  EXPECT_EQ(Spooled(root), "KEPT\r\n");
  EXPECT_EQ(root.Folder("print")->Syncs(), 1);
}

}  // namespace
}  // namespace shiplog::printer
