// The rules every printer back end keeps, run on each of them (the test ports, the spool on the
// in-memory directory and on a real one, the mapped ports spooling and writing to device files
// by a port map): port names checked alike and never used as paths,
// bytes delivered exactly as written, one open job per port, and the end of a job.
#include "platform/printer/printer_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/printer/mapped_printer_ports.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"

namespace shiplog::printer {
namespace {

namespace stdfs = std::filesystem;
using std::string_literals::operator""s;

// Names a printer setup field may hold that are ports, and the name the back ends look up.
const struct {
  std::string Name;
  const char* Port;
} kAccepted[] = {
    {"LPT1", "LPT1"},
    {"LPT1 ", "LPT1"},
    {"lpt2", "LPT2"},
    {"Com1", "COM1"},
    {"P", "P"},
    {"ABCDEFGH", "ABCDEFGH"},
    {"abcdefgh    ", "ABCDEFGH"},
    {"LPT\0"s, "LPT"},
    {"PRN  \0\0"s, "PRN"},
    {"12345678", "12345678"},
};

// Names that are no port: empty, too long, blanks or punctuation inside or in front, paths,
// shell words, control and non-ASCII bytes.
const std::string kRefused[] = {
    "",          "    ",    "\0\0\0\0"s,  " LPT1",    "LPT1:",      "LPT 1",   "LPT1.prn",
    "ABCDEFGHI", "../LPT1", "print/LPT1", "/dev/lp0", "\\\\srv\\q", "LPT1;rm", "$(id)",
    "`id`",      "LPT*",    "LPT?",       "LPT1\n",   "LPT1\t",     "LP\0T"s,  "LPT\xC2\xB9",
    "\x80PT1",   "-LPT1",   ".",          "..",       "|lpr",       "LPT1>x",  "~",
};

TEST(PortNames, AcceptedNamesAreLookedUpInUpperCase) {
  for (const auto& c : kAccepted) {
    std::string port;
    EXPECT_EQ(CheckPortName(c.Name, port), sys::kErrNone) << c.Name;
    EXPECT_EQ(port, c.Port) << c.Name;
  }
}

TEST(PortNames, AnythingElseIsABadFileName) {
  for (const std::string& name : kRefused) {
    std::string port = "KEEP";
    EXPECT_EQ(CheckPortName(name, port), sys::kErrBadFileName) << name;
    EXPECT_EQ(port, "KEEP") << name;
  }
}

enum class Backend { Test, SpoolInMemory, SpoolOnDisk, MappedSpool, MappedDevices };

// The stand-in device files of the mapped devices, by port: named unlike their ports, so that a
// port's bytes can only have come through the map.
const std::pair<const char*, const char*> kDeviceFiles[] = {
    {"LPT1", "lp-a"}, {"LPT2", "lp-b"}, {"LPT3", "lp-c"}};

class EveryBackend : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    switch (GetParam()) {
      case Backend::Test:
        ports_ = std::make_unique<TestPrinterPorts>();
        break;
      case Backend::SpoolInMemory:
        ports_ = std::make_unique<SpoolPrinterPorts>(memory_);
        break;
      case Backend::SpoolOnDisk:
        ASSERT_FALSE(tmp_.path().empty());
        disk_ = sys::MakePosixFileSystem(tmp_.path());
        ports_ = std::make_unique<SpoolPrinterPorts>(*disk_);
        break;
      case Backend::MappedSpool:
        ports_ = MakePrinterPorts(memory_).Ports;
        break;
      case Backend::MappedDevices: {
        ASSERT_FALSE(tmp_.path().empty());
        stdfs::create_directory(tmp_.File("data"));
        std::string map;
        for (auto [port, file] : kDeviceFiles) {
          std::ofstream(tmp_.File(file), std::ios::binary).flush();
          map += std::string(port) + " = device " + tmp_.File(file) + "\n";
        }
        std::ofstream(tmp_.File("data/ports.map"), std::ios::binary) << map;
        disk_ = sys::MakePosixFileSystem(tmp_.File("data"));
        PrinterPortsSetup setup = MakePrinterPorts(*disk_);
        ASSERT_TRUE(setup.Problems.empty());
        ports_ = std::move(setup.Ports);
        break;
      }
    }
  }

  std::string DeviceFile(const std::string& port) {
    for (auto [p, file] : kDeviceFiles) {
      if (port == p) return tmp_.File(file);
    }
    ADD_FAILURE() << "no device file for " << port;
    return {};
  }

  // Everything delivered to the port (a checked name) so far.
  std::string Printed(const std::string& port) {
    switch (GetParam()) {
      case Backend::Test:
        return static_cast<TestPrinterPorts&>(*ports_).Printed(port);
      case Backend::SpoolInMemory:
      case Backend::MappedSpool: {
        std::string bytes;
        sys::MemoryFileSystem* folder = memory_.Folder("print");
        if (folder) folder->Contents(port + ".prn", bytes);
        return bytes;
      }
      case Backend::SpoolOnDisk: {
        std::ifstream in(tmp_.File("print/" + port + ".prn"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }
      case Backend::MappedDevices: {
        std::ifstream in(DeviceFile(port), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    return {};
  }

  // True while the back end has made nothing: no job, no folder, no file.
  bool Untouched() {
    switch (GetParam()) {
      case Backend::Test:
        return static_cast<TestPrinterPorts&>(*ports_).OpenAttempts() == 0;
      case Backend::SpoolInMemory:
      case Backend::MappedSpool:
        return memory_.Folder("print") == nullptr && memory_.List("*").empty();
      case Backend::SpoolOnDisk:
        return stdfs::is_empty(tmp_.path());
      case Backend::MappedDevices:
        for (auto [port, file] : kDeviceFiles) {
          if (stdfs::file_size(tmp_.File(file)) != 0) return false;
        }
        // The stand-ins, the data directory with its map, and nothing else.
        return std::distance(stdfs::directory_iterator(tmp_.path()), stdfs::directory_iterator()) ==
                   4 &&
               std::distance(stdfs::directory_iterator(tmp_.File("data")),
                             stdfs::directory_iterator()) == 1;
    }
    return false;
  }

  // Opens `name`, writes `bytes` and closes the job, asserting every step succeeds.
  void PrintJob(const std::string& name, const std::string& bytes) {
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports_->Open(name, job), sys::kErrNone) << name;
    ASSERT_EQ(job->Write(bytes), sys::kErrNone);
    ASSERT_EQ(job->Close(), sys::kErrNone);
  }

  sys::TempDir tmp_;
  sys::MemoryFileSystem memory_;
  std::unique_ptr<sys::FileSystem> disk_;
  std::unique_ptr<PrinterPorts> ports_;
};

TEST_P(EveryBackend, RefusedNamesNeverReachTheBackEnd) {
  for (const std::string& name : kRefused) {
    std::unique_ptr<PrinterPort> job;
    EXPECT_EQ(ports_->Open(name, job), sys::kErrBadFileName) << name;
    EXPECT_EQ(job, nullptr) << name;
  }
  EXPECT_TRUE(Untouched());
}

TEST_P(EveryBackend, EverySpellingOfAPortReachesTheSamePort) {
  PrintJob("lpt1 ", "A");
  PrintJob("LPT1", "B");
  PrintJob("Lpt1\0\0"s, "C");
  EXPECT_EQ(Printed("LPT1"), "ABC");
}

TEST_P(EveryBackend, BytesArriveExactlyAsWritten) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string pieces[] = {all,    "\r\n", "\n",    "\r",    "",
                                "\x0c", "\x1a", "\x1b@", "\0\0"s, "LAST"};
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT1", job), sys::kErrNone);
  std::string expected;
  for (const std::string& piece : pieces) {
    ASSERT_EQ(job->Write(piece), sys::kErrNone);
    expected += piece;
  }
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(Printed("LPT1"), expected);  // no translation, no line end added at the end
}

TEST_P(EveryBackend, JobsFollowEachOtherAndPortsAreKeptApart) {
  PrintJob("LPT1", "one\r\n");
  PrintJob("LPT2", "two\r\n");
  PrintJob("LPT1", "three\r\n");
  EXPECT_EQ(Printed("LPT1"), "one\r\nthree\r\n");
  EXPECT_EQ(Printed("LPT2"), "two\r\n");
  EXPECT_EQ(Printed("LPT3"), "");
}

TEST_P(EveryBackend, APortHasOneOpenJobAtATime) {
  std::unique_ptr<PrinterPort> first, second, other;
  ASSERT_EQ(ports_->Open("LPT1", first), sys::kErrNone);
  EXPECT_EQ(ports_->Open("lpt1", second), sys::kErrFileAlreadyOpen);
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(ports_->Open("LPT2", other), sys::kErrNone);  // another port is free
  ASSERT_EQ(first->Write("1"), sys::kErrNone);
  ASSERT_EQ(first->Close(), sys::kErrNone);
  ASSERT_EQ(ports_->Open("LPT1", second), sys::kErrNone);  // free again once closed
  ASSERT_EQ(second->Write("2"), sys::kErrNone);
  second.reset();  // a dropped job is closed all the same
  ASSERT_EQ(ports_->Open("LPT1", second), sys::kErrNone);
  EXPECT_EQ(Printed("LPT1"), "12");
}

TEST_P(EveryBackend, AClosedJobTakesNoMoreBytes) {
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write("A"), sys::kErrNone);
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(job->Write("B"), sys::kErrBadFileNumber);
  EXPECT_EQ(Printed("LPT1"), "A");
}

INSTANTIATE_TEST_SUITE_P(TestAndSpool, EveryBackend,
                         ::testing::Values(Backend::Test, Backend::SpoolInMemory,
                                           Backend::SpoolOnDisk, Backend::MappedSpool,
                                           Backend::MappedDevices),
                         [](const auto& info) {
                           switch (info.param) {
                             case Backend::Test:
                               return "TestPorts";
                             case Backend::SpoolInMemory:
                               return "SpoolInMemory";
                             case Backend::SpoolOnDisk:
                               return "SpoolOnDisk";
                             case Backend::MappedSpool:
                               return "MappedSpool";
                             case Backend::MappedDevices:
                               return "MappedDevices";
                           }
                           return "Unknown";
                         });

}  // namespace
}  // namespace shiplog::printer
