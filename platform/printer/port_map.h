// The port map: the operator's file PORTS.MAP in the data directory that says where each logical
// port (LPT1 ...) prints: the spool file, a device file, a folder of PDF files, or a CUPS queue
// (raw, or in render mode as PDF). Owns the file's format,
// its reading and the checks of every line; opens no device and no queue (the ports of
// mapped_printer_ports.h do), and never turns a port name into a path.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/page_layout.h"
#include "platform/printer/zpl_label.h"
#include "platform/system/file_system.h"

namespace shiplog::printer {

// The file's name in the data directory (any case, by the DOS name rules).
inline constexpr const char* kPortMapFileName = "PORTS.MAP";
// A longer file is no port map (a few lines are): it is refused whole.
inline constexpr size_t kMaxPortMapBytes = 64 * 1024;
// The longest CUPS queue name the print server takes.
inline constexpr size_t kMaxCupsQueueLength = 127;

// The format, one port per line:
//
//     # comment                       everything from # to the end of the line is a comment
//     LPT1 = spool                    print/LPT1.prn in the data directory (the default)
//     LPT2 = device /dev/usb/lp0      a device file, by its absolute path
//     LPT3 = cups RawLabelPrinter     a CUPS queue that takes raw jobs
//     LPT4 = pdf /srv/shiplog/pdf     each job one PDF file in that folder (absolute path)
//     LPT5 = pdf /srv/pdf page a4     the same on A4 pages (page letter, the default, or a4)
//     LPT8 = pdf "/srv/my pdfs"       a path with blanks in double quotes
//     LPT6 = cups Office render       a CUPS queue that gets each job as a PDF
//     LPT7 = cups Office render page a4
//     LPT9 = device /dev/usb/lp0 zpl  a thermal label printer: each label job sent as ZPL
//     LPT3 = cups ThermalQueue zpl dpi 300   the same on a raw queue, a 300 dpi printhead
//     LPT9 = cups Zebra render page label4x6   the label printer's jobs on 4 x 6 inch pages
//
// Blanks and tabs around the parts do not matter, nor the case of the port name and of the kind
// word; blank lines and lines of only a comment are skipped; a line may end in CR LF. The port
// name follows the printer setup's rules (CheckPortName). The device path is absolute and one
// word; a path with blanks inside goes in double quotes ("/srv/my printers/lp"); it cannot hold
// a # or a double quote. Words after it are refused. A queue name is 1 to 127 of the characters
// A-Z a-z 0-9 _ . - . A port not named in the map spools. The pdf folder is absolute and
// written like a device path; after it only "page letter", "page a4" or "page label4x6" may
// come. After a queue name come "render" and then, in render mode only, one of the same. The
// words render and page and the paper name are in any case. letter and a4 choose the report
// paper; label4x6 puts the label printer's jobs on 4 x 6 inch pages instead of the 5-inch label
// pages (the other jobs stay on letter). The printer type and whether a job is for labels come
// from the printer setup with each job (printer_port.h JobFormat), not from the map: label
// printer jobs get label pages whatever the page word says. After a device path
// or a queue name (not in render mode) "zpl" says the printer takes ZPL (zpl_label.h), and then
// "dpi 203" (the default) or "dpi 300" its printhead's resolution; zpl, dpi and the kind words
// are in any case.
enum class PortKind { Spool, Device, Cups, Pdf };

struct PortRoute {
  PortKind Kind = PortKind::Spool;
  std::string Target;  // the device path, the queue name or the pdf folder; empty for the spool
  int Line = 0;        // where the map says so
  bool Render = false;                  // pdf, and cups in render mode: the job as a PDF
  PaperSize Paper = PaperSize::Letter;  // the report paper of a rendering route
  bool Zpl = false;                     // device, and cups raw: label jobs sent as ZPL
  int Dpi = kZplDefaultDpi;             // the ZPL printer's resolution: 203 or 300
  PaperSize LabelPaper = PaperSize::Label;  // the label printer's paper of a rendering route
};

struct PortMap {
  std::map<std::string, PortRoute> Routes;  // by checked port name ("LPT1")
  // One text per line that could not be used ("line 3: unknown kind \"pdf\""), or one for a
  // file that could not be read at all. Such a line routes nothing: its port spools.
  std::vector<std::string> Problems;
};

// The routes of a map file's text.
PortMap ParsePortMap(std::string_view text);

// Reads kPortMapFileName from the data directory. No file: an empty map and no problems (every
// port spools). A file that cannot be read or is too large: an empty map and one problem.
PortMap LoadPortMap(sys::FileSystem& dataDir);

}  // namespace shiplog::printer
