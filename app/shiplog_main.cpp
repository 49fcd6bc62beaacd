// shiplog: the program. Runs in the working directory on the real terminal, the directory's
// files and record manager engine (or, when its RECMAN.CFG names one, the site's PostgreSQL
// database for both: platform/recman/engine_setting.h), and the printer ports of the directory's port map PORTS.MAP
// (spool files print/LPT1.prn ... for every port it does not name), and ends through the
// program's orderly end.
#include <cstdio>
#include <string>
#include <vector>

#include "app/port_map_warning.h"
#include "app/shiplog.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/recman/engine_setting.h"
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
  // An unreadable setting or a server out of reach leaves the engine unloaded: the program's
  // start-up warning says the record manager is not active, and the reason follows on stderr.
  recman::Site site = recman::OpenSite(".");
  std::unique_ptr<sys::FileSystem>& files = site.Files;
  std::unique_ptr<recman::RecordManager>& manager = site.Manager;
  // The printer port map and the spool folder belong to this station, whatever the engine.
  std::unique_ptr<sys::FileSystem> local = sys::MakePosixFileSystem(".");
  printer::PrinterPortsSetup printers = printer::MakePrinterPorts(*local);
  int exitCode = 0;
  {
    app::Shiplog shiplog(*terminal, *files, *manager, *printers.Ports, commandLine);
    app::ShowPortMapProblems(shiplog, printers.Problems);
    exitCode = app::RunShiplog(shiplog);
  }
  terminal->Close();
  if (!terminal->LocaleNote().empty()) std::fprintf(stderr, "%s\n", terminal->LocaleNote().c_str());
  if (!site.Problem.empty()) std::fprintf(stderr, "shiplog: record manager not loaded: %s\n", site.Problem.c_str());
  return exitCode;
}
