// CUPS raw jobs: one job per port job, its bytes kept until the server has them for good, so
// that a job the server lost can be sent whole again; the libcups client.
#include "platform/printer/cups_printer_port.h"

#include <cups/cups.h>
#include <time.h>

#include <algorithm>
#include <chrono>

namespace shiplog::printer {
namespace {

static_assert(std::string_view(kCupsRawFormat) == CUPS_FORMAT_RAW &&
              std::string_view(kCupsPdfFormat) == CUPS_FORMAT_PDF);
static_assert(kIppOk == IPP_STATUS_OK && kIppForbidden == IPP_STATUS_ERROR_FORBIDDEN &&
              kIppNotAuthenticated == IPP_STATUS_ERROR_NOT_AUTHENTICATED &&
              kIppNotAuthorized == IPP_STATUS_ERROR_NOT_AUTHORIZED &&
              kIppNotFound == IPP_STATUS_ERROR_NOT_FOUND && kIppGone == IPP_STATUS_ERROR_GONE &&
              kIppInternalError == IPP_STATUS_ERROR_INTERNAL &&
              kIppServiceUnavailable == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
              kIppTemporaryError == IPP_STATUS_ERROR_TEMPORARY &&
              kIppNotAcceptingJobs == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS &&
              kIppBusy == IPP_STATUS_ERROR_BUSY);
static_assert(kJobPending == IPP_JSTATE_PENDING && kJobHeld == IPP_JSTATE_HELD &&
              kJobProcessing == IPP_JSTATE_PROCESSING && kJobStopped == IPP_JSTATE_STOPPED &&
              kJobCanceled == IPP_JSTATE_CANCELED && kJobAborted == IPP_JSTATE_ABORTED &&
              kJobCompleted == IPP_JSTATE_COMPLETED);
static_assert(kPrinterIdle == IPP_PSTATE_IDLE && kPrinterProcessing == IPP_PSTATE_PROCESSING &&
              kPrinterStopped == IPP_PSTATE_STOPPED);

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

class LibCups : public CupsClient {
 public:
  explicit LibCups(std::string server) : server_(std::move(server)) {}
  ~LibCups() override { Disconnect(); }

  int StartJob(const std::string& queue, const std::string& title, const std::string& format,
               int& jobId) override {
    queue_ = queue;
    int err = Connect();
    if (err != kIppOk) return err;
    jobId = cupsCreateJob(http_, queue.c_str(), title.c_str(), 0, nullptr);
    if (jobId <= 0) {
      // libcups looks the queue up first and tells a missing one only as an internal error:
      // the server is asked about the queue itself.
      err = LastError();
      if (err == kIppInternalError) {
        CupsJobStatus unused;
        if (AskPrinter(unused) == kIppNotFound) return kIppNotFound;
      }
      return err;
    }
    if (cupsStartDocument(http_, queue.c_str(), jobId, title.c_str(), format.c_str(), 1) !=
        HTTP_STATUS_CONTINUE) {
      err = LastError();
      Cancel(jobId);
      return err;
    }
    return kIppOk;
  }

  int Send(std::string_view bytes) override {
    if (!http_) return kIppInternalError;
    if (bytes.empty()) return kIppOk;
    if (cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      return kIppInternalError;
    }
    return kIppOk;
  }

  int Finish() override {
    if (!http_) return kIppInternalError;
    ipp_status_t status = cupsFinishDocument(http_, queue_.c_str());
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE ? kIppOk : static_cast<int>(status);
  }

  int Query(int jobId, CupsJobStatus& status) override {
    if (!http_) {
      int err = Connect();
      if (err != kIppOk) return err;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", jobId);
    static const char* const kJobAttributes[] = {"job-state", "job-state-reasons"};
    int err = Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri, kJobAttributes, "job-state",
                  "job-state-reasons", status.JobState, status.JobReasons);
    if (err != kIppOk) return err;
    return AskPrinter(status);
  }

  void Cancel(int jobId) override {
    // The connection may be in the middle of a broken request: a fresh one for the cancel.
    Disconnect();
    if (jobId > 0 && Connect() == kIppOk) cupsCancelJob2(http_, queue_.c_str(), jobId, 0);
    Disconnect();
  }

  void Pause(int ms) override {
    timespec nap{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&nap, nullptr);
  }

  int64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

 private:
  int Connect() {
    if (http_) return kIppOk;
    const char* server = server_.empty() ? cupsServer() : server_.c_str();
    http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                         nullptr);
    return http_ ? kIppOk : kIppServiceUnavailable;
  }

  void Disconnect() {
    if (http_) httpClose(http_);
    http_ = nullptr;
  }

  int AskPrinter(CupsJobStatus& status) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue_.c_str());
    static const char* const kPrinterAttributes[] = {"printer-state", "printer-state-reasons"};
    return Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri, kPrinterAttributes,
               "printer-state", "printer-state-reasons", status.PrinterState,
               status.PrinterReasons);
  }

  static int LastError() {
    int err = cupsLastError();
    return err <= IPP_STATUS_OK_EVENTS_COMPLETE ? kIppInternalError : err;
  }

  // One Get-...-Attributes request for an enum state and its keyword reasons.
  template <size_t N>
  int Ask(ipp_op_t op, const char* uriName, const char* uri, const char* const (&wanted)[N],
          const char* stateName, const char* reasonsName, int& state,
          std::vector<std::string>& reasons) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(N), nullptr, wanted);
    ipp_t* response = cupsDoRequest(http_, request, "/");  // frees the request
    int err = response ? static_cast<int>(ippGetStatusCode(response)) : LastError();
    if (err <= IPP_STATUS_OK_EVENTS_COMPLETE) {
      err = kIppOk;
      state = 0;
      reasons.clear();
      if (ipp_attribute_t* a = ippFindAttribute(response, stateName, IPP_TAG_ENUM)) {
        state = ippGetInteger(a, 0);
      }
      if (ipp_attribute_t* a = ippFindAttribute(response, reasonsName, IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
          if (const char* r = ippGetString(a, i, nullptr)) reasons.emplace_back(r);
        }
      }
    }
    ippDelete(response);
    return err;
  }

  std::string server_;
  std::string queue_;
  http_t* http_ = nullptr;
};

// What Close makes of the job's state.
struct Verdict {
  enum Kind { Done, Wait, Error } What = Done;
  int Number = 0;
  bool Resend = false;  // the server dropped the job: trying again sends it anew
};

Verdict Judge(const CupsJobStatus& s) {
  switch (s.JobState) {
    case kJobCompleted:
      return {};
    case kJobCanceled:
    case kJobAborted:
      return {Verdict::Error, CupsReasonsErrorNumber(s), true};
    case kJobStopped:
    case kJobHeld:
      // The server keeps the job and prints it once the queue (or the job) is let go.
      return {Verdict::Error, CupsReasonsErrorNumber(s), false};
    default:
      if (s.PrinterState == kPrinterStopped) {
        return {Verdict::Error, CupsReasonsErrorNumber(s), false};
      }
      return {Verdict::Wait};
  }
}

class CupsJob : public PrinterPort {
 public:
  CupsJob(std::string queue, std::string title, std::string format, CupsClientFactory clients,
          CupsOptions options)
      : queue_(std::move(queue)),
        title_(std::move(title)),
        format_(std::move(format)),
        clients_(std::move(clients)),
        options_(options) {}
  ~CupsJob() override {
    // A document left open would keep the server waiting for its end.
    if (live_ && !finished_) client_->Cancel(jobId_);
  }

  // Creates the job and starts its document, then sends what the job had so far.
  int Start() {
    client_ = clients_();
    jobId_ = 0;
    int err = client_->StartJob(queue_, title_, format_, jobId_);
    if (err != kIppOk) return CupsErrorNumber(err);
    live_ = true;
    finished_ = false;
    if (!sent_.empty()) {
      err = client_->Send(sent_);
      if (err != kIppOk) return Broken(err);
    }
    return sys::kErrNone;
  }

  int Write(std::string_view bytes) override {
    if (bytes.empty()) return sys::kErrNone;
    if (!live_) {
      int err = Start();
      if (err != sys::kErrNone) return err;
    }
    int err = client_->Send(bytes);
    if (err != kIppOk) return Broken(err);
    sent_.append(bytes);
    return sys::kErrNone;
  }

  int Close() override {
    if (!finished_) {
      if (!live_) {
        int err = Start();
        if (err != sys::kErrNone) return err;
      }
      int err = client_->Finish();
      if (err != kIppOk) return Broken(err);
      finished_ = true;
    }
    const int64_t deadline = client_->NowMs() + options_.CloseWatchMs;
    for (;;) {
      CupsJobStatus status;
      // A server that cannot be asked has the job all the same: finished is finished.
      if (client_->Query(jobId_, status) != kIppOk) return sys::kErrNone;
      Verdict v = Judge(status);
      if (v.What == Verdict::Done) return sys::kErrNone;
      if (v.What == Verdict::Error) {
        if (v.Resend) live_ = finished_ = false;
        return v.Number;
      }
      int64_t now = client_->NowMs();
      if (now >= deadline) return sys::kErrNone;  // pending or printing: the server has it
      client_->Pause(static_cast<int>(std::min<int64_t>(deadline - now, options_.PollMs)));
    }
  }

 private:
  // The document broke off: the job is cancelled, and the next write or close starts anew.
  int Broken(int ippStatus) {
    client_->Cancel(jobId_);
    live_ = finished_ = false;
    return CupsErrorNumber(ippStatus);
  }

  std::string queue_, title_, format_;
  CupsClientFactory clients_;
  CupsOptions options_;
  std::unique_ptr<CupsClient> client_;
  int jobId_ = 0;
  bool live_ = false;      // a job with its document open (or finished) on the server
  bool finished_ = false;  // its document is ended
  std::string sent_;       // every byte of the job so far
};

}  // namespace

int CupsErrorNumber(int ippStatus) {
  if (ippStatus >= 0 && ippStatus < 0x0100) return sys::kErrNone;
  switch (ippStatus) {
    case kIppNotFound:
    case kIppGone:
    case kIppServiceUnavailable:
      return sys::kErrDeviceUnavailable;
    case kIppForbidden:
    case kIppNotAuthenticated:
    case kIppNotAuthorized:
      return sys::kErrPermissionDenied;
    case kIppBusy:
    case kIppTemporaryError:
      return sys::kErrDeviceTimeout;
    case kIppInternalError:
      return sys::kErrDeviceIo;
    default:
      return sys::kErrDeviceFault;
  }
}

int CupsReasonsErrorNumber(const CupsJobStatus& status) {
  bool offline = false;
  for (const auto* list : {&status.PrinterReasons, &status.JobReasons}) {
    for (const std::string& r : *list) {
      if (StartsWith(r, "media-empty") || StartsWith(r, "media-needed")) {
        return sys::kErrOutOfPaper;
      }
      if (StartsWith(r, "offline") || StartsWith(r, "timed-out") ||
          StartsWith(r, "connecting-to-device") || StartsWith(r, "shutdown")) {
        offline = true;
      }
    }
  }
  return offline ? sys::kErrDeviceTimeout : sys::kErrDeviceFault;
}

std::unique_ptr<CupsClient> MakeLibCupsClient(const std::string& server) {
  return std::make_unique<LibCups>(server);
}

int OpenCupsJob(const std::string& queue, const std::string& title,
                const CupsClientFactory& clients, const CupsOptions& options,
                std::unique_ptr<PrinterPort>& out, const std::string& format) {
  auto job = std::make_unique<CupsJob>(queue, title, format, clients, options);
  int err = job->Start();
  if (err != sys::kErrNone) return err;
  out = std::move(job);
  return sys::kErrNone;
}

}  // namespace shiplog::printer
