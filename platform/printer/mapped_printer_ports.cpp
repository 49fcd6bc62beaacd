// Routing each port to its back end.
#include "platform/printer/mapped_printer_ports.h"

#include <time.h>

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
  if (route.Kind == PortKind::Device) {
    return OpenDeviceJob(route.Target, *backends_.Device, backends_.DeviceSettings, out);
  }
  const std::string title = "SHIPLOG " + port;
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
  out = MakeRenderJob(PageFormatOf(format, route.Paper), std::move(destination));
  return sys::kErrNone;
}

PrinterPortsSetup MakePrinterPorts(sys::FileSystem& dataDir, PortBackends backends) {
  PortMap map = LoadPortMap(dataDir);
  PrinterPortsSetup setup;
  setup.Problems = map.Problems;
  setup.Ports = std::make_unique<MappedPrinterPorts>(dataDir, std::move(map), std::move(backends));
  return setup;
}

}  // namespace shiplog::printer
