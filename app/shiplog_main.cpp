// shiplog: the program. Runs in the working directory on the real terminal, the directory's
// files, the record manager engine and the printer ports of the directory's port map PORTS.MAP
// (spool files print/LPT1.prn ... for every port it does not name), and ends through the
// program's orderly end.
#include <cstdio>
#include <string>
#include <vector>

#include "app/port_map_warning.h"
#include "app/shiplog.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/terminal/ncurses_terminal.h"

int main(int argc, char** argv) {
  using namespace shiplog;
  std::vector<std::string> commandLine(argv + 1, argv + argc);
  std::string error;
  // The terminal first: one the program cannot run on is refused before any file is made here.
  std::unique_ptr<term::NcursesTerminal> terminal = term::NcursesTerminal::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "shiplog: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(".");
  std::unique_ptr<recman::RecordManager> manager = recman::MakeSqliteRecordManager(".");
  printer::PrinterPortsSetup printers = printer::MakePrinterPorts(*files);
  int exitCode = 0;
  {
    app::Shiplog shiplog(*terminal, *files, *manager, *printers.Ports, commandLine);
    app::ShowPortMapProblems(shiplog, printers.Problems);
    exitCode = app::RunShiplog(shiplog);
  }
  terminal->Close();
  return exitCode;
}
