// Start-up, the main loop over the log book screen and its menu, the opening and reopening of
// the data files, and the orderly end of the program.
#include <algorithm>
#include <cstring>

#include "app/browse.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "app/shiplog.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "reports/record_manager_error.h"
#include "platform/system/file_services.h"
#include "reports/finalize.h"
#include "screens/screen_images.h"
#include "tui/menu.h"
#include "tui/screen_image.h"

namespace shiplog::app {

namespace {

[[noreturn]] void RecordManagerNotLoaded(Shiplog& s) {
  tui::WarningBox(s.Dialogs, {
      "The BTRIEVE FILE MANAGER is NOT active!",
      "",
      "This program should be started using the",
      "TALLY.BAT file which will start BTRIEVE",
      "for use with this program.",
  });
  // Nothing is open and the record manager is not there to be stopped: end at once.
  throw ProgramEnd{1};
}

tui::MenuDescription BuildMainMenu() {
  return tui::CommandMenu(std::span<const MenuColumn>(MainMenu()), MainMenuShortcuts());
}

// A chart or settings file shorter than its records, told once at start-up: the program reads
// what is there, takes the rest as zeros and leaves the file as it is.
void WarnShortChartFiles(Shiplog& s) {
  for (const data::ShortChartFile& f : s.Charts.ShortFiles) {
    tui::WarningBox(s.Dialogs, {
        "The file " + f.Name + " is too short:",
        "it holds " + std::to_string(f.Size) + " of its " + std::to_string(f.Expected) + " bytes.",
        "What is missing reads as zeros; the file",
        "is left as it is.  Please check it.",
    });
  }
}

// A new site prices every package at 0.00 until its charts are filled: said once at start-up,
// with the two ways to fill them.
void WarnEmptyCharts(Shiplog& s) {
  if (!s.TellEmptyCharts) return;
  bool ratesEmpty = false;
  if (data::RateChartEmpty(s.Charts, ratesEmpty) != 0) return;  // an unreadable file tells itself
  const bool zonesEmpty = data::ZoneChartEmpty(s.Charts);
  if (!ratesEmpty && !zonesEmpty) return;
  tui::Dialogs& d = s.Dialogs;
  const bool both = ratesEmpty && zonesEmpty;
  tui::WarningBox(d, {both         ? "The rate chart and the zone chart are empty:"
                      : ratesEmpty ? "The rate chart is empty:"
                                   : "The zone chart is empty:",
                      both ? "every package is charged 0.00 until they are filled."
                           : "every package is charged 0.00 until it is filled.",
                      both ? "Fill them from the Charts menu, or import the"
                           : "Fill it from the Charts menu, or import the",
                      "carrier's CSV with shiplog-files import-rates",
                      "and import-zones (README, \"First day\")."});
}

// The mark that keeps chart imports out while this station runs. A directory where it cannot
// be made (one this station may not write to) has no mark, as it has no record locks: nothing
// can be imported into it either.
void HoldStationMark(Shiplog& s) {
  reports::RetryUntilDone(s.RuntimeErrors, [&] {
    const int err = data::HoldStationMark(s.Files, s.StationMark);
    return err == sys::kErrPermissionDenied || err == sys::kErrPathFileAccess ? int{sys::kErrNone}
                                                                              : err;
  });
}

void MainLoop(Shiplog& s) {
  const tui::MenuDescription menu = BuildMainMenu();
  for (;;) {
    tui::ShowScreenImage(s.Screen, screens::LogBrowseScreen(), 1, 1);
    ShowEntry(s);
    TellJournalFailure(s);
    PrepareMenuColours(s);
    s.MainConfig.MenuNumber = s.MenuColumn;
    s.MainConfig.ItemNumber = 0;
    tui::Menu(s.Screen, s.MainConfig, menu);
    s.MenuColumn = s.MainConfig.MenuNumber;
    s.MenuItem = s.MainConfig.ItemNumber;
    const int scan = s.MainConfig.Scan;
    if (scan == tui::kKeyEnterScan) {
      if (const MenuEntry* item = MenuItemAt(s.MenuColumn, s.MenuItem)) {
        RunCommand(s, item->Cmd, item->When);
      }
      continue;
    }
    for (const Shortcut& key : MainMenuShortcuts()) {
      if (key.Scan != scan) continue;
      // A shortcut of a menu item counts as that item's choice (F8 is "Enter New Entry").
      int column = 0, item = 0;
      if (FindMenuItem(key.Cmd, column, item)) {
        s.MenuColumn = static_cast<int16_t>(column);
        s.MenuItem = static_cast<int16_t>(item);
        RunCommand(s, key.Cmd, MenuItemAt(column, item)->When);
      } else {
        RunCommand(s, key.Cmd, {});
      }
      break;
    }
  }
}

}  // namespace

void PrepareMenuColours(Shiplog& s) {
  tui::ScreenConfig& c = s.MainConfig;
  c.MenuAction = 0;
  c.Top = 1;
  c.ErrorSound = 0;
  c.HelpRow = 25;
  c.ItemNumber = 0;
  c.MenuBarAttr = c.TextAttr = c.HelpAttr = tui::ColorAttr(0, 7);
  c.FrameAttr = c.HotLetterAttr = tui::ColorAttr(4, 7);
  c.MarkAttr = tui::ColorAttr(1, 7);
  if ((s.Charts.ShipperSetup.OptionFlags & data::kOptionColorMonitor) == 0) {
    c.HotLetterAttr = c.MarkAttr = c.HighlightAttr = c.TitleHighlightAttr = tui::ColorAttr(7, 0);
    c.FrameAttr = tui::ColorAttr(0, 7);
  }
}

void OpenDataFiles(Shiplog& s) {
  bool createFailed = false;
  if (!sys::FileExists(s.Files, s.LogFileName)) {
    data::CreateLogFile(s.Access, s.LogFileName);
    createFailed = s.Access.Status != 0;
    if (createFailed) reports::ReportRecordManagerStatus(s.Screen, s.Access, s.LogFileName);
  }
  // Both files are opened checked: a file damaged inside (a page the open itself never reads)
  // is then refused like a file that cannot be opened, before anything is written to it.
  data::OpenRecordFile(s.Access, s.LogFileName, recman::kOpenChecked, sizeof(data::ShipmentRecord),
                       sizeof(data::ShipmentRecord));
  if (s.Access.Status == recman::kRecordManagerInactive) RecordManagerNotLoaded(s);
  // A log book that is there but cannot be opened (damaged, another program's file) is named
  // with its status; it is never created over, and entries are refused while it stays so.
  s.LogBookStatus = s.Access.Status;
  if (s.LogBookStatus != 0 && !createFailed) reports::ReportRecordManagerStatus(s.Screen, s.Access, s.LogFileName);
  std::string key(11, ' ');
  data::GetRecord(s.Access, s.LogFileName, 0, s.CurrentEntry, key, "", "LO");
  if (s.Access.Status != 0) s.CurrentEntry = data::ShipmentRecord{};
  PositionOnCurrentIndex(s);

  createFailed = false;
  if (!sys::FileExists(s.Files, s.CustomerFileName)) {
    data::CreateCustomerFile(s.Access, s.CustomerFileName);
    createFailed = s.Access.Status != 0;
    if (createFailed) reports::ReportRecordManagerStatus(s.Screen, s.Access, s.CustomerFileName);
  }
  data::OpenRecordFile(s.Access, s.CustomerFileName, recman::kOpenChecked, sizeof(data::CustomerRecord),
                       sizeof(data::CustomerRecord));
  if (s.Access.Status != 0 && !createFailed) reports::ReportRecordManagerStatus(s.Screen, s.Access, s.CustomerFileName);
}

void ReopenDataFiles(Shiplog& s) {
  data::CloseAllRecordFiles(s.Access);
  data::CloseChartFiles(s.Charts);
  s.LogFileName = data::kLogFileName;
  // The log book lacks the history's pickup record and date indexes.
  if (s.CurrentIndex > kLogBookIndexCount) s.CurrentIndex = 1;
  OpenDataFiles(s);
  s.HistoryMode = 0;
  // The charts stay in memory as they are; only their files are opened again.
  reports::RetryUntilDone(s.RuntimeErrors, [&] { return data::OpenChartFiles(s.Charts); });
}

void QuitProgram(Shiplog& s, int exitCode) {
  data::CloseAllRecordFiles(s.Access);
  data::CloseChartFiles(s.Charts);
  if (!KeepRecordManagerLoaded(s.CommandLine)) data::StopRecordManager(s.Access);
  throw ProgramEnd{exitCode};
}

int RunShiplog(Shiplog& s) {
  try {
    tui::InitScreenConfig(s.Screen, s.MainConfig);
    s.Screen.SetQuitHandler([&s] { QuitProgram(s); });
    s.CurrentIndex = 1;
    s.MenuColumn = 1;
    s.LogFileName = data::kLogFileName;
    OpenDataFiles(s);
    HoldStationMark(s);
    reports::RetryUntilDone(s.RuntimeErrors, [&] { return data::LoadChartFiles(s.Charts); });
    s.Dialogs.ColorMonitor = (s.Charts.ShipperSetup.OptionFlags & data::kOptionColorMonitor) != 0;
    WarnShortChartFiles(s);
    WarnEmptyCharts(s);
    // A finalize that a crash or a kill cut short is completed before anything is typed into
    // the log book: the entries of that day must not be mixed with the next day's.
    reports::ReportContext reports = ReportContextOf(s);
    if (reports::FinalizePending(reports)) {
      reports::ResumeFinalize(reports);
      ReopenDataFiles(s);
    }
    MainLoop(s);
  } catch (const ProgramEnd& end) {
    return end.ExitCode;
  }
  return 0;  // the main loop only ends through QuitProgram
}

}  // namespace shiplog::app
