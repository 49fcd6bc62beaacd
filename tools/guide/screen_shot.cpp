// One run of the program for a picture, and the screen it leaves.
#include "tools/guide/screen_shot.h"

#include <filesystem>
#include <memory>

#include "app/shiplog.h"
#include "core/text.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/station_identity.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "platform/terminal/ncurses_look.h"
#include "tools/guide/guide_site.h"

namespace shiplog::guide {
namespace {

// Simulated time the program may wait for a key once the script is used up before the picture
// is taken: short, so that nothing that closes by itself (the record manager's error box after
// its minute) has closed yet.
constexpr int64_t kIdleBeforePictureMs = 5000;

// Gives 0xRRGGBB: red 170, green 85, blue 0 become 0xAA5500. Red and green are widened before the
// shift.
uint32_t Packed(term::Rgb c) { return (uint32_t{c.R} << 16) | (uint32_t{c.G} << 8) | c.B; }

}  // namespace

// Makes the site, queues the script in a headless terminal, runs the program on it and copies the
// screen it leaves. The screen is handed over even when the run itself then counts as failed;
// after an earlier failure, such as a bad key or a site that cannot be made, it is untouched.
bool TakeScreenShot(const GuideScript& script, const std::string& siteDir, term::DisplayMemory& shown,
                    std::string& error) {
  // Declared first and so destroyed last, after the file system and the record manager that work
  // in it.
  sys::TempDir dir(false, "shiplog-guide");
  if (dir.path().empty()) {
    error = "no scratch directory could be made";
    return false;
  }
  if (!script.EmptySite && !MakeGuideSite(siteDir, dir.path(), error)) return false;
  // Damage comes after the site is made, since it needs an existing file: @damage together with
  // @site empty ends in an error.
  for (const std::string& name : script.Damaged) {
    if (!DamageRecordFile(dir.path(), name, error)) return false;
  }

  term::HeadlessTerminal terminal;
  // The clock is set to the same fixed moment as the station's stamp below, so dates and times on
  // the screen do not change from run to run.
  terminal.SetClock(kGuideYear, kGuideMonth, kGuideDay, kGuideHour, kGuideMinute, kGuideSecond);
  terminal.SetIdleLimitMs(kIdleBeforePictureMs);
  for (const ScriptStep& step : script.Steps) {
    if (step.Type == ScriptStep::Kind::kAwait) {
      // Waits and keys go into one queue in script order before the program starts; the program
      // takes them from there as it runs.
      terminal.PushAwait(step.Text);
    } else if (std::string why; !terminal.PushScript(step.Text, &why)) {
      error = "line " + std::to_string(step.Line) + ": " + why;
      return false;
    }
  }
  printer::TestPrinterPorts printers;
  for (const char* port : {"LPT1", "LPT2", "LPT3", "LPT4"}) {
    printers.SetDestination(port, std::string("spool file print/") + port + ".prn");
  }
  for (const PrinterFault& fault : script.Faults) {
    if (fault.Write) {
      printers.FailWrite(fault.Nth, fault.Error);
    } else {
      printers.FailOpen(fault.Nth, fault.Error);
    }
  }
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(dir.path());
  std::unique_ptr<recman::RecordManager> manager = recman::MakeSqliteRecordManager(dir.path());
  sys::FixedStationIdentity station;
  // The time of day is given in seconds: 9:05:07 would be (9 * 60 + 5) * 60 + 7 = 32707.
  station.Stamp = {kGuideYear, kGuideMonth, kGuideDay, (kGuideHour * 60 + kGuideMinute) * 60 + kGuideSecond,
                   kGuideHost, kGuideTerminal, kGuideLogin};
  bool waiting = false;
  std::string why;
  {
    app::Shiplog shiplog(terminal, *files, *manager, printers, {});
    shiplog.TellEmptyCharts = true;  // as the program itself starts
    shiplog.Journal.Identity = &station;
    try {
      // Running out of script is the wanted end and arrives as an exception. A normal return or
      // ProgramEnd leaves waiting false, which is reported as an error below.
      app::RunShiplog(shiplog);
    } catch (const term::ScriptExhausted& e) {
      waiting = true;
      why = e.what();
    } catch (const app::ProgramEnd&) {
    }
  }
  shown = terminal.Shown();
  if (!waiting) {
    error = "the program ended: a picture is of the program waiting for keys";
    return false;
  }
  // Events left in the queue mean the run stopped before the script was used up, as when an
  // awaited text never appears. The terminal's own message is then the reason.
  if (terminal.PendingEvents() != 0) {
    error = why;
    return false;
  }
  return true;
}

// One line for each screen row, blank rows included, then a line for the cursor such as "cursor
// 12,5 block". Trailing blanks are cut, so a change in them does not show in the text.
std::string ScreenShotText(const term::DisplayMemory& shown) {
  std::string text;
  for (int row = 1; row <= term::kRows; ++row) {
    text += TrimRight(term::DisplayRowText(shown, row)) + "\n";
  }
  if (shown.CursorVisible) {
    text += "cursor " + std::to_string(shown.CursorRow) + "," + std::to_string(shown.CursorCol) +
            (term::BlockCursor(shown.CursorStart, shown.CursorEnd) ? " block" : " underline") + "\n";
  } else {
    text += "cursor hidden\n";
  }
  return text;
}

// Cells are appended row by row from the top left, so the cell of a row and column counted from 1
// is at (row - 1) * Columns + col - 1.
printer::ScreenPicture ScreenShotPicture(const term::DisplayMemory& shown) {
  printer::ScreenPicture picture;
  picture.Rows = term::kRows;
  picture.Columns = term::kColumns;
  for (int row = 1; row <= term::kRows; ++row) {
    for (int col = 1; col <= term::kColumns; ++col) {
      const term::Cell cell = shown.CellAt(row, col);
      // A terminal of 16 colours and a pair for each: xterm's, as the program is run in.
      const term::CellLook look = term::LookOfAttr(cell.Attr, 16, 256);
      printer::ScreenPictureCell out;
      out.Code = cell.Char;
      out.Fg = Packed(term::XtermRgb(look.Fg));
      out.Bg = Packed(term::XtermRgb(look.Bg));
      // Hidden text keeps its background but is drawn as a blank, so the picture does not give it
      // away.
      if (look.Hidden) out.Code = ' ';
      picture.Cells.push_back(out);
    }
  }
  // Visibility is tested first, since the shape matters only for a cursor that is shown. The
  // position is copied in either case.
  picture.Cursor = !shown.CursorVisible                                 ? printer::PictureCursor::kHidden
                   : term::BlockCursor(shown.CursorStart, shown.CursorEnd) ? printer::PictureCursor::kBlock
                                                                           : printer::PictureCursor::kUnderline;
  picture.CursorRow = shown.CursorRow;
  picture.CursorCol = shown.CursorCol;
  return picture;
}

}  // namespace shiplog::guide
