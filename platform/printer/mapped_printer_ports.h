// The program's printer ports: each port goes where the port map (port_map.h) sends it, the
// spool file print/PORT.prn, a device file, a CUPS queue (raw, or rendered to PDF) or a folder
// of PDF files (render_printer_port.h), a device or raw queue of a thermal label printer taking
// ZPL (zpl_label.h); every port the map does not name
// spools. Owns the choice of back end per port and the program's way of making its ports; the
// back ends own their devices. A port name is only looked up here, never made a path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer/cups_printer_port.h"
#include "platform/printer/device_printer_port.h"
#include "platform/printer/port_map.h"
#include "platform/printer/printer_port.h"
#include "platform/printer/render_printer_port.h"
#include "platform/printer/spool_printer_ports.h"
#include "platform/printer/zpl_label.h"
#include "platform/system/file_system.h"

namespace shiplog::printer {

// The back ends' system seams and settings; the defaults are the real ones.
struct PortBackends {
  DeviceIo* Device = nullptr;  // nullptr: PosixDeviceIo()
  DeviceOptions DeviceSettings;
  CupsClientFactory Cups;      // empty: libcups on the server it is set up for
  CupsOptions CupsSettings;
  // The folder of a pdf route; empty: OpenPdfFolder, the real folder of that path.
  std::function<int(const std::string& path, std::unique_ptr<sys::FileSystem>& out)> PdfFolders;
  // Seconds since the epoch for the PDF file names; empty: the system clock.
  std::function<int64_t()> Clock;
};

class MappedPrinterPorts : public PrinterPorts {
 public:
  // `dataDir` (the spool's directory) must outlive the ports and their jobs.
  MappedPrinterPorts(sys::FileSystem& dataDir, PortMap map, PortBackends backends = {});

  const PortMap& Map() const { return map_; }

 protected:
  // A zpl route takes label jobs only (JobFormat::Labels); any other job is refused at the
  // open with 73 (Advanced feature unavailable) before its destination is opened.
  int OpenPort(const std::string& port, const JobFormat& format,
               std::unique_ptr<PrinterPort>& out) override;
  // "spool file print/LPT1.prn", "device /dev/usb/lp0", "CUPS queue Labels", "CUPS queue
  // Office (as PDF)", "PDF folder /srv/shiplog/pdf", "device /dev/usb/lp0 (ZPL labels only)".
  std::string DestinationOf(const std::string& port) const override;

 private:
  SpoolPrinterPorts spool_;
  PortMap map_;
  PortBackends backends_;
  int pdfCounter_ = 1;  // the next counter of a PDF file name, for every pdf port
};

// What the program starts with: its ports, and the port map's problems to show the operator.
struct PrinterPortsSetup {
  std::unique_ptr<MappedPrinterPorts> Ports;
  std::vector<std::string> Problems;  // "line 3: ...", empty when the map was fine or absent
};

// What can be told of the routes' targets before any job, one text per route in the form of the
// map's problems ("line 4: LPT4 pdf folder \"/srv/pdf\" does not exist"): a pdf folder that is
// missing or is a file, and (on the real devices only) a device path that is missing, a folder
// or a FIFO. The routes stay as the map says: a printer plugged in later prints, and a job on a
// target still wrong fails in the run-time error dialog, which names the port.
std::vector<std::string> RouteTargetProblems(const PortMap& map, const PortBackends& backends);

// Reads PORTS.MAP from the data directory and makes the ports on it, its Problems the map's
// and then RouteTargetProblems. main shows Problems once
// the screen is up (app/port_map_warning.h) and hands *Ports to the program's context.
PrinterPortsSetup MakePrinterPorts(sys::FileSystem& dataDir, PortBackends backends = {});

}  // namespace shiplog::printer
