// Routing each port to its back end.
#include "platform/printer/mapped_printer_ports.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <utility>

namespace shiplog::printer {

MappedPrinterPorts::MappedPrinterPorts(sys::FileSystem& dataDir, PortMap map,
                                       PortBackends backends)
    : spool_(dataDir), map_(std::move(map)), backends_(std::move(backends)) {
  if (!backends_.Device) backends_.Device = &PosixDeviceIo();
  if (!backends_.Cups) backends_.Cups = [] { return MakeLibCupsClient(); };
  if (!backends_.PdfFolders) backends_.PdfFolders = OpenPdfFolder;
  if (!backends_.Clock) backends_.Clock = [] { return static_cast<int64_t>(::time(nullptr)); };
}

int MappedPrinterPorts::OpenPort(const std::string& port, const JobFormat& format,
                                 std::unique_ptr<PrinterPort>& out) {
  auto it = map_.Routes.find(port);
  if (it == map_.Routes.end() || it->second.Kind == PortKind::Spool) {
    return spool_.Open(port, out);
  }
  const PortRoute& route = it->second;
  const std::string title = "SHIPLOG " + port;
  if (route.Zpl) {
    // A thermal printer takes labels: a report or a COD tag on report paper has no label of
    // its own to go on, and its lines are wider than the stock, so it is refused whole rather
    // than printed cut off.
    if (!format.Labels) return sys::kErrAdvancedFeature;
    std::unique_ptr<PrinterPort> destination;
    int err = route.Kind == PortKind::Device
                  ? OpenDeviceJob(route.Target, *backends_.Device, backends_.DeviceSettings, destination)
                  : OpenCupsJob(route.Target, title, backends_.Cups, backends_.CupsSettings, destination);
    if (err != sys::kErrNone) return err;
    out = MakeZplJob(format, route.Dpi, std::move(destination));
    return sys::kErrNone;
  }
  if (route.Kind == PortKind::Device) {
    return OpenDeviceJob(route.Target, *backends_.Device, backends_.DeviceSettings, out);
  }
  if (!route.Render) {
    return OpenCupsJob(route.Target, title, backends_.Cups, backends_.CupsSettings, out);
  }
  // The destination is opened now, so that a missing folder or queue shows at the open.
  std::unique_ptr<PrinterPort> destination;
  if (route.Kind == PortKind::Pdf) {
    std::unique_ptr<sys::FileSystem> folder;
    int err = backends_.PdfFolders(route.Target, folder);
    if (err != sys::kErrNone) return err;
    destination = MakePdfFileJob(std::move(folder), port, backends_.Clock(), pdfCounter_);
  } else {
    int err = OpenCupsJob(route.Target, title, backends_.Cups, backends_.CupsSettings,
                          destination, kCupsPdfFormat);
    if (err != sys::kErrNone) return err;
  }
  out = MakeRenderJob(PageFormatOf(format, route.Paper, route.LabelPaper), std::move(destination));
  return sys::kErrNone;
}

std::string MappedPrinterPorts::DestinationOf(const std::string& port) const {
  auto it = map_.Routes.find(port);
  if (it == map_.Routes.end() || it->second.Kind == PortKind::Spool) return "spool file print/" + port + ".prn";
  const PortRoute& route = it->second;
  if (route.Zpl) {
    return (route.Kind == PortKind::Device ? "device " : "CUPS queue ") + route.Target + " (ZPL labels only)";
  }
  switch (route.Kind) {
    case PortKind::Device: return "device " + route.Target;
    case PortKind::Pdf: return "PDF folder " + route.Target;
    default: return "CUPS queue " + route.Target + (route.Render ? " (as PDF)" : "");
  }
}

namespace {

// The line number a problem text starts with ("line 12: ..."); 0 for a problem of the whole file.
int ProblemLine(const std::string& problem) {
  if (problem.rfind("line ", 0) != 0) return 0;
  int n = 0;
  for (size_t i = 5; i < problem.size() && problem[i] >= '0' && problem[i] <= '9'; ++i) n = n * 10 + (problem[i] - '0');
  return n;
}

// A path as a problem text shows it: quoted, its end kept when it is long.
std::string QuotedPath(const std::string& path) {
  constexpr size_t kShown = 20;
  return "\"" + (path.size() > kShown ? "..." + path.substr(path.size() - kShown) : path) + "\"";
}

}  // namespace

std::vector<std::string> RouteTargetProblems(const PortMap& map, const PortBackends& backends) {
  std::vector<std::string> problems;
  auto problem = [&](const PortRoute& route, const std::string& port, const std::string& what) {
    problems.push_back("line " + std::to_string(route.Line) + ": " + port + " " + what);
  };
  for (const auto& [port, route] : map.Routes) {
    if (route.Kind == PortKind::Pdf) {
      std::unique_ptr<sys::FileSystem> folder;
      const int err = backends.PdfFolders ? backends.PdfFolders(route.Target, folder)
                                          : OpenPdfFolder(route.Target, folder);
      if (err == sys::kErrPathNotFound) {
        problem(route, port, "pdf folder " + QuotedPath(route.Target) + " does not exist");
      } else if (err == sys::kErrPathFileAccess) {
        problem(route, port, "pdf folder " + QuotedPath(route.Target) + " is a file");
      } else if (err != sys::kErrNone) {
        problem(route, port, "pdf folder " + QuotedPath(route.Target) + ": " + sys::RuntimeErrorText(err));
      }
    } else if (route.Kind == PortKind::Device && backends.Device == nullptr) {
      // Only the real devices can be looked at; a test's DeviceIo has no files.
      struct stat st {};
      if (::stat(route.Target.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
          problem(route, port, "device " + QuotedPath(route.Target) + " does not exist");
        }
      } else if (S_ISDIR(st.st_mode)) {
        problem(route, port, "device " + QuotedPath(route.Target) + " is a folder");
      } else if (S_ISFIFO(st.st_mode)) {
        problem(route, port, "device " + QuotedPath(route.Target) + " is a FIFO, no printer");
      }
    }
  }
  return problems;
}

PrinterPortsSetup MakePrinterPorts(sys::FileSystem& dataDir, PortBackends backends) {
  PortMap map = LoadPortMap(dataDir);
  PrinterPortsSetup setup;
  setup.Problems = map.Problems;
  for (std::string& p : RouteTargetProblems(map, backends)) setup.Problems.push_back(std::move(p));
  // One list in the order of the map's lines.
  std::stable_sort(setup.Problems.begin(), setup.Problems.end(),
                   [](const std::string& a, const std::string& b) { return ProblemLine(a) < ProblemLine(b); });
  setup.Ports = std::make_unique<MappedPrinterPorts>(dataDir, std::move(map), std::move(backends));
  return setup;
}

}  // namespace shiplog::printer
