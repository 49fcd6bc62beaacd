// Start-up, the main loop over the log book screen and its menu, the opening and reopening of
// the data files, and the orderly end of the program.
#include <algorithm>
#include <cstring>

#include "app/browse.h"
#include "app/entry_form.h"
#include "app/main_menu.h"
#include "core/text.h"
#include "app/shiplog.h"
#include "data/file_specs.h"
#include "data/record_manager_error.h"
#include "platform/system/file_services.h"
#include "screens/screen_images.h"
#include "tui/menu.h"
#include "tui/screen_image.h"

namespace shiplog::app {

namespace {

// Shows a failed record manager call to the operator; the caller goes on with its next step.
void ReportStatus(Shiplog& s, std::string& fileName) {
  int16_t status = s.Access.Status;
  data::ShowRecordManagerError(s.Screen, s.Access, status, fileName);
  s.Access.Status = status;
}

[[noreturn]] void RecordManagerNotLoaded(Shiplog& s) {
  s.Dialogs.ClearMessageLines();
  s.Dialogs.MessageLines[2] = "The BTRIEVE FILE MANAGER is NOT active!";
  s.Dialogs.MessageLines[3] = "";
  s.Dialogs.MessageLines[4] = "This program should be started using the";
  s.Dialogs.MessageLines[5] = "TALLY.BAT file which will start BTRIEVE";
  s.Dialogs.MessageLines[6] = "for use with this program.";
  tui::WarningBox(s.Dialogs, 6);
  // Nothing is open and the record manager is not there to be stopped: end at once.
  throw ProgramEnd{1};
}

std::string KeyText(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The menu colours of the main program, set before every run of the menu.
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

tui::MenuDescription BuildMainMenu() {
  tui::MenuDescription menu;
  for (const MenuColumn& column : MainMenu()) {
    tui::MenuTitle title{column.Title.Text, column.Title.Help,
                         static_cast<int16_t>(column.Title.HotLetter), {}};
    for (const MenuEntry& item : column.Items) {
      title.Items.push_back({item.Text, item.Help, static_cast<int16_t>(item.HotLetter), false});
    }
    menu.Menus.push_back(std::move(title));
  }
  menu.ExitKeys = {"\r", KeyText(tui::kKeyF1Scan), KeyText(tui::kKeyF5Scan),
                   KeyText(tui::kKeyF6Scan), KeyText(tui::kKeyF8Scan)};
  return menu;
}

// True while the browse shows no entry: the first 11 bytes of CurrentEntry are all zero.
bool NoCurrentEntry(const Shiplog& s) {
  static const char kBlank[11] = {};
  return std::memcmp(s.CurrentEntry.ReferenceNo, kBlank, sizeof kBlank) == 0;
}

// New entries and updates need the log book open: with a file that cannot be opened every save
// would fail and the typed entry would be lost.
bool LogBookUsable(Shiplog& s) {
  if (s.LogBookStatus == 0) return true;
  s.Dialogs.ClearMessageLines();
  s.Dialogs.MessageLines[2] = "The log book " + TrimRight(s.LogFileName) + " cannot be opened";
  s.Dialogs.MessageLines[3] = "(" + data::RecordManagerErrorLines(s.LogBookStatus, "")[0] + ").";
  s.Dialogs.MessageLines[4] = "No entry can be saved until it is repaired.";
  s.Dialogs.MessageLines[5] = "Please notify system operator!";
  tui::WarningBox(s.Dialogs, 5);
  return false;
}

// A chart or settings file shorter than its records, told once at start-up: the program reads
// what is there, takes the rest as zeros and leaves the file as it is.
void WarnShortChartFiles(Shiplog& s) {
  for (const data::ShortChartFile& f : s.Charts.ShortFiles) {
    s.Dialogs.ClearMessageLines();
    s.Dialogs.MessageLines[2] = "The file " + f.Name + " is too short:";
    s.Dialogs.MessageLines[3] =
        "it holds " + std::to_string(f.Size) + " of its " + std::to_string(f.Expected) + " bytes.";
    s.Dialogs.MessageLines[4] = "What is missing reads as zeros; the file";
    s.Dialogs.MessageLines[5] = "is left as it is.  Please check it.";
    tui::WarningBox(s.Dialogs, 5);
  }
}

void ShowProgramInformation(Shiplog& s) {
  s.Dialogs.ClearMessageLines();
  s.Dialogs.MessageLines[1] = kProgramTitle;
  s.Dialogs.MessageLines[2] = kProgramVersion;
  s.Dialogs.MessageLines[3] = "";
  s.Dialogs.MessageLines[4] = "Shipping log, labels, COD tags, manifest,";
  s.Dialogs.MessageLines[5] = "shipping history and customer address book.";
  tui::MessageBox(s.Dialogs, 5);
}

// One chosen item, under the table's conditions (not in history, needs an entry). Items whose
// commands the program does not have yet do nothing, as an item that does not apply does.
void Dispatch(Shiplog& s, int column, int item) {
  const bool inHistory = s.HistoryMode == 1;
  const bool noEntry = NoCurrentEntry(s);
  switch (column) {
    case kFunctions:
      if (item >= 5) QuitProgram(s);
      if (item == 1 && !inHistory && LogBookUsable(s)) EditEntry(s, kEntryModeNew);
      if (item == 3 && !inHistory && !noEntry && LogBookUsable(s)) EditEntry(s, kEntryModeUpdate);
      if (item == 2 && !inHistory && !noEntry) DeleteEntry(s);
      if (item == 4 && !noEntry) ChangeIndex(s);
      return;
    case kHistory:
      // The option is checked by the toggle itself: leaving the history needs none.
      if (item == 1) ToggleHistory(s);
      return;
    case kDataBases:
      if (item == 3) ShowProgramInformation(s);
      return;
    default:
      return;
  }
}

void MainLoop(Shiplog& s) {
  const tui::MenuDescription menu = BuildMainMenu();
  for (;;) {
    tui::ShowScreenImage(s.Screen, screens::LogBrowseScreen(), 1, 1);
    ShowEntry(s);
    PrepareMenuColours(s);
    s.MainConfig.MenuNumber = s.MenuColumn;
    s.MainConfig.ItemNumber = 0;
    tui::Menu(s.Screen, s.MainConfig, menu);
    s.MenuColumn = s.MainConfig.MenuNumber;
    s.MenuItem = s.MainConfig.ItemNumber;
    int scan = s.MainConfig.Scan;
    if (scan == tui::kKeyF8Scan) {
      s.MenuColumn = kFunctions;
      s.MenuItem = 1;
      scan = tui::kKeyEnterScan;
    }
    if (scan == tui::kKeyF1Scan) {
      SearchEntry(s);
    } else if (scan == tui::kKeyF5Scan) {
      PreviousEntry(s);
    } else if (scan == tui::kKeyF6Scan) {
      NextEntry(s);
    } else if (scan == tui::kKeyEnterScan && s.MenuItem > 0) {
      Dispatch(s, s.MenuColumn, s.MenuItem);
    }
  }
}

}  // namespace

void OpenDataFiles(Shiplog& s) {
  bool createFailed = false;
  if (!sys::FileExists(s.Files, s.LogFileName)) {
    data::CreateLogFile(s.Access, s.LogFileName);
    createFailed = s.Access.Status != 0;
    if (createFailed) ReportStatus(s, s.LogFileName);
  }
  data::OpenRecordFile(s.Access, s.LogFileName, 0, sizeof(data::ShipmentRecord),
                       sizeof(data::ShipmentRecord));
  if (s.Access.Status == recman::kRecordManagerInactive) RecordManagerNotLoaded(s);
  // A log book that is there but cannot be opened (damaged, another program's file) is named
  // with its status; it is never created over, and entries are refused while it stays so.
  s.LogBookStatus = s.Access.Status;
  if (s.LogBookStatus != 0 && !createFailed) ReportStatus(s, s.LogFileName);
  std::string key(11, ' ');
  data::GetRecord(s.Access, s.LogFileName, 0, s.CurrentEntry, key, "", "LO");
  if (s.Access.Status != 0) s.CurrentEntry = data::ShipmentRecord{};
  PositionOnCurrentIndex(s);

  createFailed = false;
  if (!sys::FileExists(s.Files, s.CustomerFileName)) {
    data::CreateCustomerFile(s.Access, s.CustomerFileName);
    createFailed = s.Access.Status != 0;
    if (createFailed) ReportStatus(s, s.CustomerFileName);
  }
  data::OpenRecordFile(s.Access, s.CustomerFileName, 0, sizeof(data::CustomerRecord),
                       sizeof(data::CustomerRecord));
  if (s.Access.Status != 0 && !createFailed) ReportStatus(s, s.CustomerFileName);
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
    reports::RetryUntilDone(s.RuntimeErrors, [&] { return data::LoadChartFiles(s.Charts); });
    s.Dialogs.ColorMonitor = (s.Charts.ShipperSetup.OptionFlags & data::kOptionColorMonitor) != 0;
    WarnShortChartFiles(s);
    MainLoop(s);
  } catch (const ProgramEnd& end) {
    return end.ExitCode;
  }
  return 0;  // the main loop only ends through QuitProgram
}

}  // namespace shiplog::app
