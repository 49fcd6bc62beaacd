// Routing each port to its back end.
#include "platform/printer/mapped_printer_ports.h"

#include <utility>

namespace shiplog::printer {

MappedPrinterPorts::MappedPrinterPorts(sys::FileSystem& dataDir, PortMap map,
                                       PortBackends backends)
    : spool_(dataDir), map_(std::move(map)), backends_(std::move(backends)) {
  if (!backends_.Device) backends_.Device = &PosixDeviceIo();
  if (!backends_.Cups) backends_.Cups = [] { return MakeLibCupsClient(); };
}

int MappedPrinterPorts::OpenPort(const std::string& port, std::unique_ptr<PrinterPort>& out) {
  auto it = map_.Routes.find(port);
  if (it == map_.Routes.end() || it->second.Kind == PortKind::Spool) {
    return spool_.Open(port, out);
  }
  const PortRoute& route = it->second;
  if (route.Kind == PortKind::Device) {
    return OpenDeviceJob(route.Target, *backends_.Device, backends_.DeviceSettings, out);
  }
  return OpenCupsJob(route.Target, "SHIPLOG " + port, backends_.Cups, backends_.CupsSettings,
                     out);
}

PrinterPortsSetup MakePrinterPorts(sys::FileSystem& dataDir, PortBackends backends) {
  PortMap map = LoadPortMap(dataDir);
  PrinterPortsSetup setup;
  setup.Problems = map.Problems;
  setup.Ports = std::make_unique<MappedPrinterPorts>(dataDir, std::move(map), std::move(backends));
  return setup;
}

}  // namespace shiplog::printer
