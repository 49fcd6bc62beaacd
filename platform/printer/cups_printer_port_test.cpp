// The CUPS back end: the tables from the server's answers to run-time errors; one job per port
// job, refused, broken and stopped jobs and their retries on a fake server; and a real cupsd of
// the test's own (a domain socket in a temporary directory, no network port) printing raw
// bytes, refusing a job and stopping a queue that is out of paper.
#include "platform/printer/cups_printer_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <iostream>

#include "platform/printer/cupsd_test_support.h"
#include "platform/printer/barcode_test_support.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/printer/mapped_printer_ports.h"

namespace shiplog::printer {
namespace {

namespace stdfs = std::filesystem;
using testing::Cupsd;

TEST(CupsErrors, TheIppStatusTable) {
  const struct {
    int Status;
    int Number;
  } cases[] = {
      {kIppOk, 0},
      {0x0001, 0},  // successful-ok-ignored-or-substituted-attributes
      {0x0007, 0},  // successful-ok-events-complete
      {kIppNotFound, 68},
      {kIppGone, 68},
      {kIppServiceUnavailable, 68},
      {kIppForbidden, 70},
      {kIppNotAuthenticated, 70},
      {kIppNotAuthorized, 70},
      {kIppBusy, 24},
      {kIppTemporaryError, 24},
      {kIppInternalError, 57},
      {kIppNotAcceptingJobs, 25},
      {0x0400, 25},  // client-error-bad-request
      {0x040A, 25},  // client-error-document-format-not-supported
      {0x0504, 25},  // server-error-device-error
      {0x1000, 25},  // a status of libcups's own
  };
  for (const auto& c : cases) EXPECT_EQ(CupsErrorNumber(c.Status), c.Number) << std::hex << c.Status;
}

TEST(CupsErrors, TheStateReasonsNameThePrinterCondition) {
  const struct {
    std::vector<std::string> PrinterReasons, JobReasons;
    int Number;
  } cases[] = {
      {{}, {}, 25},
      {{"none"}, {"job-stopped"}, 25},
      {{"paused"}, {}, 25},
      {{"media-empty-error"}, {}, 27},
      {{"media-needed-warning"}, {}, 27},
      {{"offline-report"}, {}, 24},
      {{"timed-out"}, {}, 24},
      {{"connecting-to-device"}, {}, 24},
      {{"shutdown"}, {}, 24},
      {{"offline-report", "media-empty-error"}, {}, 27},  // paper first: it is what to fix
      {{"paused"}, {"media-empty"}, 27},
      {{"toner-empty-error"}, {}, 25},
      {{"other-error"}, {"aborted-by-system"}, 25},
  };
  for (const auto& c : cases) {
    CupsJobStatus s;
    s.PrinterReasons = c.PrinterReasons;
    s.JobReasons = c.JobReasons;
    EXPECT_EQ(CupsReasonsErrorNumber(s), c.Number)
        << (c.PrinterReasons.empty() ? "" : c.PrinterReasons[0]);
  }
}

// A print server in memory: the jobs it was given, answers and faults as the test says, a
// clock that moves only when a job pauses.
struct FakeServer {
  struct Job {
    std::string Queue, Title, Bytes;
    bool Finished = false, Cancelled = false;
  };
  std::vector<Job> Jobs;
  std::deque<int> StartErrors, SendErrors, FinishErrors;  // one per call, 0 = do it
  std::deque<CupsJobStatus> States;                       // one per query, the last one stays
  CupsJobStatus State{kJobCompleted, {"job-completed-successfully"}, kPrinterIdle, {"none"}};
  int64_t Now = 0;
  int Clients = 0, Queries = 0;

  // The bytes of every job that the server has whole.
  std::string Printed() const {
    std::string out;
    for (const Job& j : Jobs) {
      if (j.Finished && !j.Cancelled) out += j.Bytes;
    }
    return out;
  }

  static int Take(std::deque<int>& errors) {
    if (errors.empty()) return 0;
    int e = errors.front();
    errors.pop_front();
    return e;
  }

  class Client : public CupsClient {
   public:
    explicit Client(FakeServer& server) : s_(server) {}
    int StartJob(const std::string& queue, const std::string& title, const std::string& format,
                 int& jobId) override {
      EXPECT_EQ(format, kCupsRawFormat);
      if (int e = Take(s_.StartErrors)) return e;
      s_.Jobs.push_back({queue, title, "", false, false});
      jobId = current_ = static_cast<int>(s_.Jobs.size());
      return kIppOk;
    }
    int Send(std::string_view bytes) override {
      EXPECT_GT(current_, 0);
      Job& job = s_.Jobs[static_cast<size_t>(current_ - 1)];
      EXPECT_FALSE(job.Finished);
      EXPECT_FALSE(job.Cancelled);
      if (int e = Take(s_.SendErrors)) {
        job.Bytes.append(bytes.substr(0, bytes.size() / 2));  // broke off in the middle
        return e;
      }
      job.Bytes.append(bytes);
      return kIppOk;
    }
    int Finish() override {
      if (int e = Take(s_.FinishErrors)) return e;
      s_.Jobs[static_cast<size_t>(current_ - 1)].Finished = true;
      return kIppOk;
    }
    int Query(int jobId, CupsJobStatus& status) override {
      EXPECT_EQ(jobId, current_);
      ++s_.Queries;
      if (!s_.States.empty()) {
        s_.State = s_.States.front();
        s_.States.pop_front();
      }
      status = s_.State;
      return kIppOk;
    }
    void Cancel(int jobId) override {
      if (jobId > 0) s_.Jobs[static_cast<size_t>(jobId - 1)].Cancelled = true;
    }
    void Pause(int ms) override { s_.Now += ms; }
    int64_t NowMs() override { return s_.Now; }

   private:
    FakeServer& s_;
    int current_ = 0;
  };

  CupsClientFactory Factory() {
    return [this] {
      ++Clients;
      return std::make_unique<Client>(*this);
    };
  }
};

// The program's ports with LPT3 on the queue "Raw" of `server`.
std::unique_ptr<MappedPrinterPorts> PortsOn(FakeServer& server, sys::MemoryFileSystem& dir) {
  dir.SetContents("PORTS.MAP", "LPT3 = cups Raw\n");
  PortBackends backends;
  backends.Cups = server.Factory();
  PrinterPortsSetup setup = MakePrinterPorts(dir, backends);
  EXPECT_TRUE(setup.Problems.empty());
  return std::move(setup.Ports);
}

TEST(CupsJobs, OnePortJobIsOneJobFromOpenToClose) {
  FakeServer server;
  sys::MemoryFileSystem dir;
  auto ports = PortsOn(server, dir);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports->Open("lpt3", job), sys::kErrNone);
  ASSERT_EQ(server.Jobs.size(), 1u);
  EXPECT_EQ(server.Jobs[0].Queue, "Raw");
  EXPECT_EQ(server.Jobs[0].Title, "SHIPLOG LPT3");
  ASSERT_EQ(job->Write("\x1b@LINE\r\n"), sys::kErrNone);
  ASSERT_EQ(job->Write(""), sys::kErrNone);
  ASSERT_EQ(job->Write("\x0c"), sys::kErrNone);
  EXPECT_FALSE(server.Jobs[0].Finished);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_TRUE(server.Jobs[0].Finished);
  EXPECT_EQ(server.Printed(), "\x1b@LINE\r\n\x0c");
  EXPECT_EQ(server.Jobs.size(), 1u);
  // Other ports still spool.
  ASSERT_EQ(ports->Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write("S"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  std::string spooled;
  ASSERT_NE(dir.Folder("print"), nullptr);
  EXPECT_TRUE(dir.Folder("print")->Contents("LPT1.prn", spooled));
  EXPECT_EQ(spooled, "S");
  EXPECT_EQ(server.Jobs.size(), 1u);
}

TEST(CupsJobs, ARefusedJobIsARunTimeErrorOfTheOpen) {
  for (auto [status, number] : {std::pair{kIppNotAcceptingJobs, 25}, {kIppNotFound, 68},
                                {kIppServiceUnavailable, 68}, {kIppForbidden, 70},
                                {kIppBusy, 24}}) {
    FakeServer server;
    sys::MemoryFileSystem dir;
    auto ports = PortsOn(server, dir);
    server.StartErrors = {status};
    std::unique_ptr<PrinterPort> job;
    EXPECT_EQ(ports->Open("LPT3", job), number) << status;
    EXPECT_EQ(job, nullptr);
    ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone) << status;  // the retry opens it
    ASSERT_EQ(job->Write("A"), sys::kErrNone);
    ASSERT_EQ(job->Close(), sys::kErrNone);
    EXPECT_EQ(server.Printed(), "A");
  }
}

TEST(CupsJobs, APieceThatBrokeOffIsSentInANewJobWithEverythingBeforeIt) {
  FakeServer server;
  sys::MemoryFileSystem dir;
  auto ports = PortsOn(server, dir);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone);
  ASSERT_EQ(job->Write("HEAD\r\n"), sys::kErrNone);
  server.SendErrors = {kIppInternalError};
  EXPECT_EQ(job->Write("BODY\r\n"), sys::kErrDeviceIo);
  EXPECT_TRUE(server.Jobs[0].Cancelled);  // the broken job prints nothing
  server.StartErrors = {kIppServiceUnavailable};
  EXPECT_EQ(job->Write("BODY\r\n"), sys::kErrDeviceUnavailable);  // the server is not back yet
  ASSERT_EQ(job->Write("BODY\r\n"), sys::kErrNone);
  ASSERT_EQ(job->Write("END\r\n"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  ASSERT_EQ(server.Jobs.size(), 2u);
  EXPECT_EQ(server.Jobs[1].Bytes, "HEAD\r\nBODY\r\nEND\r\n");
  EXPECT_EQ(server.Printed(), "HEAD\r\nBODY\r\nEND\r\n");  // every line once
}

TEST(CupsJobs, ADocumentTheServerWouldNotEndIsSentAgainByTheNextClose) {
  FakeServer server;
  sys::MemoryFileSystem dir;
  auto ports = PortsOn(server, dir);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone);
  ASSERT_EQ(job->Write("PAGE\x0c"), sys::kErrNone);
  server.FinishErrors = {kIppTemporaryError};
  EXPECT_EQ(job->Close(), sys::kErrDeviceTimeout);
  EXPECT_TRUE(server.Jobs[0].Cancelled);
  EXPECT_EQ(job->Close(), sys::kErrNone);
  ASSERT_EQ(server.Jobs.size(), 2u);
  EXPECT_EQ(server.Printed(), "PAGE\x0c");
}

TEST(CupsJobs, AStoppedJobIsAnErrorUntilItGoesOnAndIsNeverSentTwice) {
  FakeServer server;
  sys::MemoryFileSystem dir;
  auto ports = PortsOn(server, dir);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone);
  ASSERT_EQ(job->Write("LABEL"), sys::kErrNone);
  server.States = {{kJobProcessing, {}, kPrinterProcessing, {"none"}},
                   {kJobStopped, {"job-stopped"}, kPrinterStopped, {"media-empty-error", "paused"}}};
  EXPECT_EQ(job->Close(), sys::kErrOutOfPaper);
  // The operator puts paper in and starts the queue; the server prints the job it kept.
  server.States = {{kJobCompleted, {}, kPrinterIdle, {"none"}}};
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_EQ(server.Jobs.size(), 1u);
  EXPECT_EQ(server.Printed(), "LABEL");
}

TEST(CupsJobs, AJobWaitingOnAStoppedQueueIsAnError) {
  const struct {
    std::vector<std::string> Reasons;
    int Number;
  } cases[] = {
      {{"offline-report"}, 24},
      {{"paused"}, 25},
      {{"media-needed"}, 27},
  };
  for (const auto& c : cases) {
    FakeServer server;
    sys::MemoryFileSystem dir;
    auto ports = PortsOn(server, dir);
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone);
    ASSERT_EQ(job->Write("X"), sys::kErrNone);
    server.States = {{kJobPending, {"printer-stopped"}, kPrinterStopped, c.Reasons}};
    EXPECT_EQ(job->Close(), c.Number) << c.Reasons[0];
    EXPECT_EQ(server.Jobs.size(), 1u);
  }
}

TEST(CupsJobs, AJobTheServerAbortedIsSentAgainWhole) {
  for (int state : {kJobAborted, kJobCanceled}) {
    FakeServer server;
    sys::MemoryFileSystem dir;
    auto ports = PortsOn(server, dir);
    std::unique_ptr<PrinterPort> job;
    ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone);
    ASSERT_EQ(job->Write("ONE\r\n"), sys::kErrNone);
    ASSERT_EQ(job->Write("TWO\r\n"), sys::kErrNone);
    server.States = {{state, {"aborted-by-system"}, kPrinterIdle, {"none"}},
                     {kJobCompleted, {}, kPrinterIdle, {"none"}}};
    EXPECT_EQ(job->Close(), sys::kErrDeviceFault) << state;
    EXPECT_EQ(job->Close(), sys::kErrNone) << state;
    ASSERT_EQ(server.Jobs.size(), 2u) << state;
    EXPECT_EQ(server.Jobs[1].Bytes, "ONE\r\nTWO\r\n") << state;
    EXPECT_TRUE(server.Jobs[1].Finished) << state;
  }
}

TEST(CupsJobs, AJobStillPrintingWhenTheWatchEndsIsDone) {
  FakeServer server;
  sys::MemoryFileSystem dir;
  auto ports = PortsOn(server, dir);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports->Open("LPT3", job), sys::kErrNone);
  ASSERT_EQ(job->Write("LONG REPORT"), sys::kErrNone);
  server.State = {kJobProcessing, {"job-printing"}, kPrinterProcessing, {"none"}};
  EXPECT_EQ(job->Close(), sys::kErrNone);
  EXPECT_GE(server.Now, CupsOptions{}.CloseWatchMs);
  EXPECT_GT(server.Queries, 2);
  EXPECT_EQ(server.Jobs.size(), 1u);
}

// The queues of the real server: a raw queue, one that refuses jobs, one out of paper.
std::string Queues(const Cupsd& cupsd) {
  return "<Printer Raw>\n"
         "Info raw queue\n"
         "DeviceURI capture:" + cupsd.File("out.prn") + "\n"
         "State Idle\n"
         "Accepting Yes\n"
         "Shared No\n"
         "</Printer>\n"
         "<Printer Refusing>\n"
         "DeviceURI capture:" + cupsd.File("refused.prn") + "\n"
         "State Idle\n"
         "Accepting No\n"
         "Shared No\n"
         "</Printer>\n"
         "<Printer Render>\n"
         "Info queue of a printer that takes PDF\n"
         "DeviceURI capture:" + cupsd.File("render.out") + "\n"
         "State Idle\n"
         "Accepting Yes\n"
         "Shared No\n"
         "</Printer>\n"
         "<Printer NoPaper>\n"
         "DeviceURI paperout:/nowhere\n"
         "State Idle\n"
         "Accepting Yes\n"
         "Shared No\n"
         "</Printer>\n";
}

class LiveCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(Cupsd::kProgram, X_OK) != 0) {
      GTEST_SKIP() << Cupsd::kProgram << " is not installed (Debian package cups-daemon)";
    }
    if (::geteuid() != 0) GTEST_SKIP() << "the test's own cupsd runs as root only";
    std::string why;
    ASSERT_TRUE(cupsd_.Start(Queues(cupsd_), why)) << why;
    PortBackends backends;
    backends.Cups = [socket = cupsd_.Socket()] { return MakeLibCupsClient(socket); };
    ports_ = std::make_unique<MappedPrinterPorts>(
        dir_,
        ParsePortMap("LPT1 = cups Raw\nLPT2 = cups Refusing\nLPT3 = cups NoPaper\n"
                     "LPT4 = cups NoSuchQueue\nLPT5 = cups Render render page a4\n"
                     "LPT6 = cups NoSuchQueue render\nLPT7 = cups Render render page label4x6\n"),
        backends);
  }
  void TearDown() override {
    ports_.reset();
    if (HasFailure()) std::cerr << cupsd_.Log();
    cupsd_.Stop();
  }

  // What the Render queue's backend wrote, once it holds a whole PDF (or after 5 seconds).
  std::string RenderedPdf() {
    std::string pdf;
    for (int i = 0; i < 100 && pdf.find("%%EOF") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pdf = Cupsd::ReadAll(cupsd_.File("render.out"));
    }
    return pdf;
  }

  Cupsd cupsd_;
  sys::MemoryFileSystem dir_;
  std::unique_ptr<MappedPrinterPorts> ports_;
};

TEST_F(LiveCups, EveryByteValueArrivesOnTheRawQueueAsSent) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write(all), sys::kErrNone);
  ASSERT_EQ(job->Write("\r\nEND\x0c"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  const std::string expected = all + "\r\nEND\x0c";
  EXPECT_TRUE(cupsd_.WaitForFile("out.prn", expected.size()) == expected)
      << Cupsd::ReadAll(cupsd_.File("out.prn")).size() << " bytes";
  // A second job comes after the first.
  ASSERT_EQ(ports_->Open("LPT1", job), sys::kErrNone);
  ASSERT_EQ(job->Write("TWO"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  EXPECT_TRUE(cupsd_.WaitForFile("out.prn", expected.size() + 3) == expected + "TWO");
}

TEST_F(LiveCups, ARenderModeJobArrivesAsPdf) {
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT5", JobFormat{.PrinterType = 1}, job), sys::kErrNone);
  ASSERT_EQ(job->Write("\x0f" "MANIFEST\x12\x1bP\r\n\fPAGE TWO\r\n\f"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  const std::string pdf = RenderedPdf();
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-") << pdf.substr(0, 40);
  if (testing::HavePdfToText()) {
    auto pages = testing::ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].Height, 842, 0.5);  // the map's a4
    EXPECT_NE(testing::FindWord(pages[0], "MANIFEST"), nullptr);
    EXPECT_NE(testing::FindWord(pages[1], "TWO"), nullptr);
  }
  // A missing queue fails the open, as in raw mode.
  EXPECT_EQ(ports_->Open("LPT6", job), sys::kErrDeviceUnavailable);
}

// A label printer behind CUPS: the label's job arrives as one 4 x 6 page carrying its barcode.
TEST_F(LiveCups, ALabelOnARenderQueueOfLabel4x6PagesArrivesAsOnePageWithItsBarcode) {
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT7", JobFormat{.PrinterType = 1, .Labels = true, .LabelLines = 36}, job),
            sys::kErrNone);
  job->Barcode("AB 12");
  ASSERT_EQ(job->Write("\x12\x1bP\r\n     To: BAKER INC\r\n         5 ELM ST\r\n"), sys::kErrNone);
  ASSERT_EQ(job->Close(), sys::kErrNone);
  const std::string pdf = RenderedPdf();
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-") << pdf.substr(0, 40);
  if (testing::HavePdfToText()) {
    auto pages = testing::ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].Width, 288, 0.5);
    EXPECT_NEAR(pages[0].Height, 432, 0.5);
    EXPECT_NE(testing::FindWord(pages[0], "BAKER"), nullptr);
  }
  if (!testing::HaveZbarImg()) GTEST_SKIP() << testing::kNoZbarImg;
  if (!testing::HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed (poppler-utils)";
  EXPECT_EQ(testing::ReadBarcodes(testing::RasterizedPdf(pdf, 203)), std::vector<std::string>{"AB 12"});
}

TEST_F(LiveCups, AQueueThatRefusesJobsOrIsMissingFailsTheOpen) {
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports_->Open("LPT2", job), sys::kErrDeviceFault);
  EXPECT_EQ(ports_->Open("LPT4", job), sys::kErrDeviceUnavailable);
  EXPECT_EQ(job, nullptr);
  EXPECT_FALSE(stdfs::exists(cupsd_.File("refused.prn")));
}

TEST_F(LiveCups, AQueueStoppedForWantOfPaperIsPrinterOutOfPaperAtTheClose) {
  std::unique_ptr<PrinterPort> job;
  ASSERT_EQ(ports_->Open("LPT3", job), sys::kErrNone);
  ASSERT_EQ(job->Write("LABEL\r\n"), sys::kErrNone);
  EXPECT_EQ(job->Close(), sys::kErrOutOfPaper);
}

TEST_F(LiveCups, NoServerOnTheSocketIsDeviceUnavailable) {
  cupsd_.Stop();
  std::unique_ptr<PrinterPort> job;
  EXPECT_EQ(ports_->Open("LPT1", job), sys::kErrDeviceUnavailable);
}

}  // namespace
}  // namespace shiplog::printer
