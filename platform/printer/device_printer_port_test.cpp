// The device file back end: the errno table, retries that send only what the device did not
// take, a busy device waited for and then reported, a device that went away opened again; and
// on the real system a regular file, a directory, a missing path and FIFOs standing in for the
// printer.
#include "platform/printer/device_printer_port.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/printer/mapped_printer_ports.h"
#include "platform/system/temp_dir.h"

namespace shiplog::printer {
namespace {

namespace stdfs = std::filesystem;

// A device whose every write call does what the test says: takes up to so many bytes, or fails
// with an errno. Its clock moves only when the job pauses.
class FakeDevice : public DeviceIo {
 public:
  struct Step {
    long Take = LONG_MAX;  // bytes taken, when Error is 0
    int Error = 0;
  };
  static Step Takes(long n) { return {n, 0}; }
  static Step Fails(int e) { return {0, e}; }

  std::deque<Step> Steps;  // one per write call, then Then for every further call
  Step Then;
  std::deque<int> OpenErrors;  // one per open (0: opens), then every open succeeds
  int StatusByte = kLpStatusUnknown;
  bool Regular = false;
  int CloseError = 0;

  std::string Received;
  std::vector<std::string> Opened;
  int Writes = 0, Closes = 0;
  int64_t Now = 0;
  bool IsOpen = false;

  int Open(const std::string& path, int& fd, bool& regularFile) override {
    Opened.push_back(path);
    int e = 0;
    if (!OpenErrors.empty()) {
      e = OpenErrors.front();
      OpenErrors.pop_front();
    }
    if (e != 0) return e;
    EXPECT_FALSE(IsOpen);
    IsOpen = true;
    fd = 7;
    regularFile = Regular;
    return 0;
  }
  long Write(int fd, const char* data, size_t n, int& error) override {
    EXPECT_TRUE(IsOpen);
    EXPECT_EQ(fd, 7);
    ++Writes;
    Step s = Then;
    if (!Steps.empty()) {
      s = Steps.front();
      Steps.pop_front();
    }
    if (s.Error != 0) {
      error = s.Error;
      return -1;
    }
    size_t k = std::min(n, static_cast<size_t>(s.Take));
    Received.append(data, k);
    return static_cast<long>(k);
  }
  bool Status(int, int& status) override {
    if (StatusByte == kLpStatusUnknown) return false;
    status = StatusByte;
    return true;
  }
  void Pause(int, int ms) override {
    EXPECT_GT(ms, 0);
    Now += ms;
  }
  int64_t NowMs() override { return Now; }
  int Close(int) override {
    ++Closes;
    IsOpen = false;
    return CloseError;
  }
};

std::unique_ptr<PrinterPort> OpenFake(FakeDevice& device, DeviceOptions options = {}) {
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(OpenDeviceJob("/dev/usb/lp0", device, options, job), sys::kErrNone);
  return job;
}

TEST(DeviceErrors, TheErrnoTable) {
  constexpr int kUnknown = kLpStatusUnknown;
  constexpr int kReady = kLpStatusSelected | kLpStatusNoError;  // on line, no fault, paper in
  const struct {
    int Errno;
    bool Regular;
    int Status;
    int Number;
  } cases[] = {
      {0, false, kUnknown, 0},
      {ENOSPC, false, kUnknown, 27},
      {ENOSPC, true, kUnknown, 61},
      {EIO, false, kUnknown, 25},
      {EIO, false, kReady, 25},
      {EIO, false, kReady | kLpStatusPaperOut, 27},
      {EIO, false, kLpStatusNoError, 24},                      // not selected: off line
      {EIO, false, kLpStatusNoError | kLpStatusPaperOut, 27},  // paper out wins
      {EIO, false, kLpStatusSelected, 25},                     // the fault line
      {EAGAIN, false, kUnknown, 24},
      {EAGAIN, false, kReady, 24},
      {EAGAIN, false, kReady | kLpStatusPaperOut, 27},
      {EAGAIN, false, kLpStatusSelected, 25},
      {EAGAIN, false, kLpStatusNoError, 24},
      {ETIMEDOUT, false, kUnknown, 24},
      {EBUSY, false, kUnknown, 24},
      {ENOENT, false, kUnknown, 68},
      {ENXIO, false, kUnknown, 68},
      {ENODEV, false, kUnknown, 68},
      {EPIPE, false, kUnknown, 68},
      {EACCES, false, kUnknown, 70},
      {EPERM, false, kUnknown, 70},
      {EROFS, true, kUnknown, 75},
      {EISDIR, false, kUnknown, 75},
      {ETXTBSY, true, kUnknown, 75},
      {ENOTDIR, false, kUnknown, 76},
      {ENAMETOOLONG, false, kUnknown, 64},
      {ELOOP, false, kUnknown, 64},
      {EMFILE, false, kUnknown, 67},
      {ENFILE, false, kUnknown, 67},
      {EFBIG, true, kUnknown, 61},
      {EDQUOT, true, kUnknown, 61},
      {EINVAL, false, kUnknown, 57},
      {EBADF, false, kUnknown, 57},
      {EPROTO, false, kUnknown, 57},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceErrorNumber(c.Errno, c.Regular, c.Status), c.Number)
        << "errno " << c.Errno << " regular " << c.Regular << " status " << c.Status;
  }
}

TEST(DeviceRetries, APieceSentAgainAfterAPartialWriteSendsOnlyTheRest) {
  FakeDevice device;
  device.Steps = {FakeDevice::Takes(3), FakeDevice::Fails(EIO)};
  auto job = OpenFake(device);
  EXPECT_EQ(job->Write("ABCDEFGH"), sys::kErrDeviceFault);
  EXPECT_EQ(device.Received, "ABC");
  EXPECT_EQ(job->Write("ABCDEFGH"), sys::kErrNone);  // the retry
  EXPECT_EQ(job->Write("IJ"), sys::kErrNone);
  EXPECT_EQ(device.Received, "ABCDEFGHIJ");
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(device.Closes, 1);
}

TEST(DeviceRetries, ShortWritesAreContinuedWithinOneWrite) {
  FakeDevice device;
  device.Steps = {FakeDevice::Takes(1), FakeDevice::Takes(2), FakeDevice::Fails(EINTR),
                  FakeDevice::Takes(0), FakeDevice::Takes(5)};
  auto job = OpenFake(device);
  EXPECT_EQ(job->Write("0123456789"), sys::kErrNone);
  EXPECT_EQ(device.Received, "0123456789");
}

TEST(DeviceRetries, ThePrinterStatusNamesTheConditionOfAnIoError) {
  const struct {
    int Status;
    int Number;
  } cases[] = {
      {kLpStatusUnknown, 25},
      {kLpStatusSelected | kLpStatusNoError | kLpStatusPaperOut, 27},
      {kLpStatusNoError, 24},
      {kLpStatusSelected, 25},
  };
  for (const auto& c : cases) {
    FakeDevice device;
    device.Steps = {FakeDevice::Fails(EIO)};
    device.StatusByte = c.Status;
    auto job = OpenFake(device);
    EXPECT_EQ(job->Write("X"), c.Number) << c.Status;
    EXPECT_EQ(job->Write("X"), sys::kErrNone) << c.Status;
    EXPECT_EQ(device.Received, "X") << c.Status;
  }
}

TEST(DeviceRetries, ABusyDeviceIsWaitedForUpToTheReadyTimeout) {
  FakeDevice device;
  device.Steps = {FakeDevice::Takes(2), FakeDevice::Fails(EAGAIN), FakeDevice::Fails(EAGAIN),
                  FakeDevice::Takes(2)};
  device.Then = FakeDevice::Fails(EAGAIN);
  auto job = OpenFake(device, DeviceOptions{.ReadyTimeoutMs = 1000});
  // Busy twice, then it takes two more bytes: the wait starts over after that progress.
  EXPECT_EQ(job->Write("ABCDEFGH"), sys::kErrDeviceTimeout);
  EXPECT_EQ(device.Received, "ABCD");
  EXPECT_GE(device.Now, 1000);
  EXPECT_LT(device.Now, 1000 + 1000 + 200);
  // The retry waits anew and sends the rest once the printer takes it.
  device.Steps = {FakeDevice::Fails(EAGAIN)};
  device.Then = FakeDevice::Takes(LONG_MAX);
  EXPECT_EQ(job->Write("ABCDEFGH"), sys::kErrNone);
  EXPECT_EQ(device.Received, "ABCDEFGH");
}

TEST(DeviceRetries, ABusyDeviceOutOfPaperSaysSoWhenTheWaitEnds) {
  FakeDevice device;
  device.Then = FakeDevice::Fails(EAGAIN);
  device.StatusByte = kLpStatusSelected | kLpStatusNoError | kLpStatusPaperOut;
  auto job = OpenFake(device, DeviceOptions{.ReadyTimeoutMs = 500});
  EXPECT_EQ(job->Write("A"), sys::kErrOutOfPaper);
  EXPECT_EQ(device.Received, "");
}

TEST(DeviceRetries, ADeviceThatWentAwayIsOpenedAgainByTheRetry) {
  FakeDevice device;
  device.Steps = {FakeDevice::Takes(4), FakeDevice::Fails(ENODEV)};
  auto job = OpenFake(device);
  EXPECT_EQ(job->Write("LABEL-1\r\n"), sys::kErrDeviceUnavailable);
  EXPECT_EQ(device.Closes, 1);  // the dead descriptor is let go
  device.OpenErrors = {ENOENT};  // still unplugged
  EXPECT_EQ(job->Write("LABEL-1\r\n"), sys::kErrDeviceUnavailable);
  EXPECT_EQ(job->Write("LABEL-1\r\n"), sys::kErrNone);  // plugged in again
  EXPECT_EQ(device.Received, "LABEL-1\r\n");
  EXPECT_EQ(device.Opened, (std::vector<std::string>{"/dev/usb/lp0", "/dev/usb/lp0", "/dev/usb/lp0"}));
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(device.Closes, 2);
}

TEST(DeviceRetries, AFullDiskUnderAFileIsNotAPrinterOutOfPaper) {
  for (bool regular : {false, true}) {
    FakeDevice device;
    device.Regular = regular;
    device.Steps = {FakeDevice::Fails(ENOSPC)};
    auto job = OpenFake(device);
    EXPECT_EQ(job->Write("A"), regular ? sys::kErrDiskFull : sys::kErrOutOfPaper);
  }
}

TEST(DeviceRetries, AnotherPieceAfterAFailureGoesOutWhole) {
  FakeDevice device;
  device.Steps = {FakeDevice::Takes(2), FakeDevice::Fails(EIO)};
  auto job = OpenFake(device);
  EXPECT_EQ(job->Write("ABCD"), sys::kErrDeviceFault);
  EXPECT_EQ(job->Write("WXYZ"), sys::kErrNone);
  EXPECT_EQ(device.Received, "ABWXYZ");
}

TEST(DeviceRetries, OpenAndCloseErrorsAreRunTimeErrors) {
  for (auto [e, number] : {std::pair{ENOENT, 68}, {ENXIO, 68}, {EACCES, 70}, {EBUSY, 24},
                           {ENOSPC, 27}, {EIO, 25}, {EISDIR, 75}}) {
    FakeDevice device;
    device.OpenErrors = {e};
    std::unique_ptr<PrinterPort> job;
    EXPECT_EQ(OpenDeviceJob("/dev/lp0", device, {}, job), number) << e;
    EXPECT_EQ(job, nullptr);
  }
  FakeDevice device;
  device.CloseError = EIO;
  auto job = OpenFake(device);
  EXPECT_EQ(job->Close(), sys::kErrDeviceFault);
  EXPECT_EQ(job->Close(), sys::kErrNone);  // the descriptor is gone either way
  EXPECT_EQ(device.Closes, 1);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's ports on a data directory in `tmp`, with `map` as its port map; the start-up
// problems into `problems`, or none expected.
std::unique_ptr<MappedPrinterPorts> PortsWithMap(const sys::TempDir& tmp,
                                                 std::unique_ptr<sys::FileSystem>& dir,
                                                 const std::string& map,
                                                 std::vector<std::string>* problems = nullptr) {
  stdfs::create_directory(tmp.File("data"));
  std::ofstream(tmp.File("data/PORTS.MAP"), std::ios::binary) << map;
  dir = sys::MakePosixFileSystem(tmp.File("data"));
  PrinterPortsSetup setup = MakePrinterPorts(*dir);
  if (problems != nullptr) {
    *problems = setup.Problems;
  } else {
    EXPECT_TRUE(setup.Problems.empty()) << setup.Problems[0];
  }
  return std::move(setup.Ports);
}

TEST(DeviceOnDisk, ARegularFileStandsInForTheDeviceAndIsAppendedTo) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::ofstream(tmp.File("lp0"), std::ios::binary) << "OLD";
  std::unique_ptr<sys::FileSystem> dir;
  auto ports = PortsWithMap(tmp, dir, "LPT2 = device " + tmp.File("lp0") + "\n");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports->Open("lpt2", job), sys::kErrNone);
  ASSERT_EQ(job->Write(all), sys::kErrNone);
  ASSERT_EQ(job->Write("\r\n\x0c"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(ReadAll(tmp.File("lp0")), "OLD" + all + "\r\n\x0c");
  // The port went to the device, not to a spool file.
  EXPECT_FALSE(stdfs::exists(tmp.File("data/print")));
}

TEST(DeviceOnDisk, AMissingDeviceIsUnavailableAndNeverMade) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::unique_ptr<sys::FileSystem> dir;
  std::vector<std::string> problems;
  auto ports = PortsWithMap(tmp, dir,
                            "LPT1 = device " + tmp.File("nothing") + "\n" +
                                "LPT2 = device " + tmp.File("no/such/folder/lp0") + "\n" +
                                "LPT3 = device " + tmp.path() + "\n",
                            &problems);
  // Start-up names each of them; the routes stay.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].substr(0, 20), "line 1: LPT1 device ");
  EXPECT_NE(problems[0].find("/nothing\" does not exist"), std::string::npos) << problems[0];
  EXPECT_EQ(problems[1].substr(0, 24), "line 2: LPT2 device \"...");  // a long path keeps its end
  EXPECT_NE(problems[1].find("/no/such/folder/lp0\" does not exist"), std::string::npos) << problems[1];
  EXPECT_EQ(problems[2].substr(0, 20), "line 3: LPT3 device ");
  EXPECT_NE(problems[2].find("\" is a folder"), std::string::npos) << problems[2];
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports->Open("LPT1", job), sys::kErrDeviceUnavailable);
  EXPECT_EQ(ports->Open("LPT2", job), sys::kErrDeviceUnavailable);
  EXPECT_EQ(ports->Open("LPT3", job), sys::kErrPathFileAccess);  // a directory
  EXPECT_EQ(job, nullptr);
  EXPECT_FALSE(stdfs::exists(tmp.File("nothing")));
  EXPECT_FALSE(stdfs::exists(tmp.File("data/print")));
}

TEST(DeviceOnDisk, StartUpNamesAFifoAndAPdfFolderMissingOrAFileAndEachPortSaysWhereItPrints) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  ASSERT_EQ(::mkfifo(tmp.File("fifo").c_str(), 0600), 0);
  std::ofstream(tmp.File("file"), std::ios::binary).flush();
  std::ofstream(tmp.File("lp"), std::ios::binary).flush();
  stdfs::create_directory(tmp.File("pdf"));
  std::unique_ptr<sys::FileSystem> dir;
  std::vector<std::string> problems;
  auto ports = PortsWithMap(tmp, dir,
                            "LPT1 = device " + tmp.File("fifo") + "\n" +   //
                                "LPT9 = fax\n" +                            // a bad line among them
                                "LPT2 = pdf " + tmp.File("none") + "\n" +  //
                                "LPT3 = pdf " + tmp.File("file") + "\n" +  //
                                "LPT4 = pdf " + tmp.File("pdf") + " page a4\n" +
                                "LPT5 = device " + tmp.File("lp") + "\n" +  // a plain file will do
                                "LPT6 = cups Labels\nLPT7 = cups Office render\nLPT8 = spool\n",
                            &problems);
  // One list in the order of the lines.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].substr(0, 20), "line 1: LPT1 device ");
  EXPECT_NE(problems[0].find("/fifo\" is a FIFO, no printer"), std::string::npos) << problems[0];
  EXPECT_EQ(problems[1], "line 2: unknown kind \"fax\" (spool, device, cups or pdf)");
  EXPECT_EQ(problems[2].substr(0, 24), "line 3: LPT2 pdf folder ");
  EXPECT_NE(problems[2].find("/none\" does not exist"), std::string::npos) << problems[2];
  EXPECT_EQ(problems[3].substr(0, 24), "line 4: LPT3 pdf folder ");
  EXPECT_NE(problems[3].find("/file\" is a file"), std::string::npos) << problems[3];
  const struct {
    const char* Port;
    std::string Destination;
  } cases[] = {
      {"LPT1", "device " + tmp.File("fifo")},     {"lpt2 ", "PDF folder " + tmp.File("none")},
      {"LPT4", "PDF folder " + tmp.File("pdf")},  {"LPT6", "CUPS queue Labels"},
      {"LPT7", "CUPS queue Office (as PDF)"},     {"LPT8", "spool file print/LPT8.prn"},
      {"LPT9", "spool file print/LPT9.prn"},      {"LP/9", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ports->Destination(c.Port), c.Destination) << c.Port;
}

TEST(DeviceOnDisk, APipeWithNobodyReadingIsUnavailableAtOnce) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  ASSERT_EQ(::mkfifo(tmp.File("lp").c_str(), 0600), 0);
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(OpenDeviceJob(tmp.File("lp"), PosixDeviceIo(), {}, job), sys::kErrDeviceUnavailable);
}

TEST(DeviceOnDisk, AJobLargerThanThePipeArrivesWholeThroughAFifo) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  ASSERT_EQ(::mkfifo(tmp.File("lp").c_str(), 0600), 0);
  // The reader end first, so that the port's open finds somebody there.
  int reader = ::open(tmp.File("lp").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(OpenDeviceJob(tmp.File("lp"), PosixDeviceIo(), {}, job), sys::kErrNone);
  ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);  // blocking reads from here on
  std::string got;
  std::thread printer([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  });
  std::string expected;
  for (int i = 0; i < 300 * 1024; ++i) expected += static_cast<char>((i * 7 + i / 256) & 0xFF);
  int written = job->Write(expected);  // several times what the pipe holds: waits for the reader
  int closed = job->Close();
  printer.join();
  ::close(reader);
  EXPECT_EQ(written, sys::kErrNone);
  EXPECT_EQ(closed, sys::kErrNone);
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

TEST(DeviceOnDisk, AReaderThatGoesAwayIsADeviceUnavailableNotTheEndOfTheProgram) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  ASSERT_EQ(::mkfifo(tmp.File("lp").c_str(), 0600), 0);
  int reader = ::open(tmp.File("lp").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(OpenDeviceJob(tmp.File("lp"), PosixDeviceIo(), {}, job), sys::kErrNone);
  ::close(reader);
  // Without care this write raises SIGPIPE, which ends the test program.
  EXPECT_EQ(job->Write("LINE\r\n"), sys::kErrDeviceUnavailable);
  // The retry opens the pipe again: still nobody there.
  EXPECT_EQ(job->Write("LINE\r\n"), sys::kErrDeviceUnavailable);
  EXPECT_EQ(job->Close(), sys::kErrNone);
}

}  // namespace
}  // namespace shiplog::printer
