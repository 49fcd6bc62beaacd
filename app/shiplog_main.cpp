// shiplog: the program. Runs in its data directory (-d DIR, SHIPLOG_DATA, else the working
// directory; app/command_line.h) on the real terminal, the directory's
// files and record manager engine (or, when its RECMAN.CFG names one, the site's PostgreSQL
// database for both: platform/recman/engine_setting.h), and the printer ports of the directory's port map PORTS.MAP
// (spool files print/LPT1.prn ... for every port it does not name), and ends through the
// program's orderly end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/port_map_warning.h"
#include "app/shiplog.h"
#include "platform/printer/mapped_printer_ports.h"
#include "platform/recman/engine_setting.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/working_directory.h"
#include "platform/terminal/ncurses_terminal.h"

int main(int argc, char** argv) {
  using namespace shiplog;
  const app::CommandLine options = app::ParseCommandLine({argv + 1, argv + argc}, std::getenv("SHIPLOG_DATA"));
  switch (options.Standard) {
    case StandardOption::kHelp:
      std::fputs(app::UsageText().c_str(), stdout);
      return 0;
    case StandardOption::kVersion:
      std::fputs(VersionText("shiplog").c_str(), stdout);
      return 0;
    case StandardOption::kNone:
      break;
  }
  if (!options.Error.empty()) {
    std::fprintf(stderr, "shiplog: %s\n%s", options.Error.c_str(), app::UsageText().c_str());
    return 2;
  }
  // Everything the program keeps is in its data directory, which it works in.
  if (std::string reason; !options.DataDir.empty() && !sys::EnterWorkingDirectory(options.DataDir, reason)) {
    std::fprintf(stderr, "shiplog: data directory %s: %s\n", options.DataDir.c_str(), reason.c_str());
    return 2;
  }
  const std::vector<std::string>& commandLine = options.Switches;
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
    shiplog.TellEmptyCharts = true;
    try {
      app::ShowPortMapProblems(shiplog, printers.Problems);
      exitCode = app::RunShiplog(shiplog);
    } catch (const app::ProgramEnd& end) {
      exitCode = end.ExitCode;  // asked to end during the start-up warning
    }
  }
  terminal->Close();
  if (!terminal->LocaleNote().empty()) std::fprintf(stderr, "%s\n", terminal->LocaleNote().c_str());
  if (!site.Problem.empty()) std::fprintf(stderr, "shiplog: record manager not loaded: %s\n", site.Problem.c_str());
  return exitCode;
}
