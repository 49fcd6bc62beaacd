// The CUPS back end: a job on a print queue named by the port map, its one document raw (the
// printer's bytes) or a PDF (render mode, render_printer_port.h). Owns
// one job from the port's open to its close (create the job and start its one document,
// send the bytes, finish the document, watch the job a moment) and the table from the print
// server's answers to the run-time error numbers. The server calls sit behind CupsClient
// (libcups in the real one); nothing here includes the libcups headers or knows a port name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/printer_port.h"

namespace shiplog::printer {

// IPP status codes the table names (0 is successful-ok).
inline constexpr int kIppOk = 0x0000;
inline constexpr int kIppForbidden = 0x0401;
inline constexpr int kIppNotAuthenticated = 0x0402;
inline constexpr int kIppNotAuthorized = 0x0403;
inline constexpr int kIppNotFound = 0x0406;
inline constexpr int kIppGone = 0x0407;
inline constexpr int kIppInternalError = 0x0500;  // also: the connection broke off
inline constexpr int kIppServiceUnavailable = 0x0502;  // also: no server to connect to
inline constexpr int kIppTemporaryError = 0x0505;
inline constexpr int kIppNotAcceptingJobs = 0x0506;
inline constexpr int kIppBusy = 0x0507;

// IPP job and printer states.
inline constexpr int kJobPending = 3, kJobHeld = 4, kJobProcessing = 5, kJobStopped = 6,
                     kJobCanceled = 7, kJobAborted = 8, kJobCompleted = 9;
inline constexpr int kPrinterIdle = 3, kPrinterProcessing = 4, kPrinterStopped = 5;

// The run-time error number of a refused request:
//
//   IPP status                                        run-time error
//   successful-ok (below 0x0100)                      0
//   client-error-not-found, client-error-gone         68 device unavailable (no such queue)
//   server-error-service-unavailable                  68 device unavailable (no server)
//   client-error-forbidden, -not-authenticated,
//     -not-authorized                                 70 permission denied
//   server-error-busy, server-error-temporary-error   24 device timeout
//   server-error-internal-error (connection lost)     57 device I/O error
//   server-error-not-accepting-jobs, any other        25 device fault (the job is refused)
int CupsErrorNumber(int ippStatus);

// The document formats of a job: the printer's own bytes, or a PDF the server's filters turn
// into what its printer takes.
inline constexpr const char* kCupsRawFormat = "application/vnd.cups-raw";
inline constexpr const char* kCupsPdfFormat = "application/pdf";

// What the server says of a job and its queue.
struct CupsJobStatus {
  int JobState = 0;
  std::vector<std::string> JobReasons;  // job-state-reasons
  int PrinterState = 0;
  std::vector<std::string> PrinterReasons;  // printer-state-reasons
};

// The printer condition the state reasons name: media-empty/media-needed 27 out of paper,
// offline/timed-out/connecting-to-device/shutdown 24 device timeout, anything else 25.
int CupsReasonsErrorNumber(const CupsJobStatus& status);

// The print server calls of one job, on one connection. Every call gives 0 or an IPP status.
class CupsClient {
 public:
  virtual ~CupsClient() = default;
  // Connects, creates a job on `queue` and starts its one document in `format` (a MIME type:
  // kCupsRawFormat, kCupsPdfFormat) (Create-Job, Send-Document as the last document).
  virtual int StartJob(const std::string& queue, const std::string& title,
                       const std::string& format, int& jobId) = 0;
  // Sends bytes of the document.
  virtual int Send(std::string_view bytes) = 0;
  // Ends the document: the job is released for printing.
  virtual int Finish() = 0;
  // The states of the job and its queue.
  virtual int Query(int jobId, CupsJobStatus& status) = 0;
  // Cancels the job as well as it can (on a fresh connection) and drops the connection.
  virtual void Cancel(int jobId) = 0;
  virtual void Pause(int ms) = 0;
  virtual int64_t NowMs() = 0;
};

// Makes a client for each job.
using CupsClientFactory = std::function<std::unique_ptr<CupsClient>()>;

// A libcups client talking to `server` (a host name or the path of a domain socket); empty: the
// server libcups is set up for (CUPS_SERVER, client.conf, the local scheduler).
std::unique_ptr<CupsClient> MakeLibCupsClient(const std::string& server = "");

struct CupsOptions {
  // After the document is finished, how long Close watches the job: a job that completes, or is
  // still pending or printing on a queue that is not stopped, by then is done; one that the
  // server stops, aborts or cancels, or that waits on a stopped queue, is a run-time error.
  int CloseWatchMs = 3000;
  int PollMs = 100;
};

// Opens a job on the queue `queue` (checked by the port map): 0 and the job, or the run-time
// error number of the refusal. Retries: the server keeps nothing of a job whose document broke
// off (it is cancelled), so a piece sent again after a failed write goes out in a new job with
// everything the job had before it; nothing of it was printed. After a failed Close, trying
// again looks at the job once more (stopped, or waiting on a stopped queue: it prints when the
// queue is started again) or, for a job the server aborted or cancelled, sends it again.
// The document is raw unless `format` names another.
int OpenCupsJob(const std::string& queue, const std::string& title,
                const CupsClientFactory& clients, const CupsOptions& options,
                std::unique_ptr<PrinterPort>& out, const std::string& format = kCupsRawFormat);

}  // namespace shiplog::printer
