// The record manager error dialog.
#include "reports/record_manager_error.h"

#include <algorithm>

#include "core/money.h"
#include "reports/runtime_error.h"
#include "tui/key_wait.h"

namespace shiplog::reports {
namespace {

struct StatusText {
  int Status;
  std::string_view Text;
};

// The texts exactly as the operators have always seen them (43 included).
constexpr StatusText kStatusTexts[] = {
    {1, "Invalid Operation"},
    {2, "I/O Error"},
    {3, "No Open"},
    {4, "Key Not Found"},
    {5, "Duplicates Error"},
    {6, "Invalid Key Error"},
    {7, "Different Key Error"},
    {8, "Invalid Positioning"},
    {9, "End of File"},
    {10, "Modifiable Error"},
    {11, "Invalid File Name"},
    {12, "File Not Found"},
    {13, "Extension Error"},
    {14, "Pre-Open Error"},
    {15, "Pre-Image Error"},
    {16, "Expansion Error"},
    {17, "Close Error"},
    {18, "Disk Full"},
    {19, "Unrecoverable Error"},
    {20, "Record Manager Inactive"},
    {21, "Key Buffer Error"},
    {22, "Record Buffer Too Small"},
    {23, "Position Block Too Small"},
    {24, "Page Size Error"},
    {25, "Create I/O Error"},
    {26, "Number of Key Invalid"},
    {27, "Key Position Error"},
    {28, "Record Length Error"},
    {29, "Key Length Error"},
    {30, "Btrieve File Name"},
    {31, "Extended Error"},
    {32, "Extended I/O Error"},
    {33, "Unassigned"},
    {34, "Extend Name"},
    {35, "Directory Error"},
    {36, "Transaction Error"},
    {37, "Begin Transaction"},
    {38, "Transaction Control File"},
    {39, "End/Abort Error"},
    {40, "Transaction Max Files"},
    {41, "Transaction Open/Close"},
    {42, "Incomplete Accelerated Access"},
    {43, "Invaid Data Record Address"},
    {44, "Null Key Path"},
    {45, "Inconsistent Key Flags"},
    {46, "Access Denied"},
    {47, "Maximum Open Files"},
    {48, "Invalid Alternate Sequence Definition"},
    {49, "Key Type Error"},
    {50, "Owner Already Set"},
    {51, "Invalid Owner"},
    {52, "Error Writing Cache"},
    {53, "Invalid Interface"},
    {80, "Conflict"},
    {81, "Lock Full"},
    {82, "Lost Position"},
    {83, "Read Outside Transaction"},
    {84, "Record In Use at Another Terminal"},
    {85, "File In Use at Another Terminal"},
    {86, "File Full"},
    {87, "Handle Full"},
    {88, "Mode Error"},
    {89, "Name Error"},
    {90, "Device Full"},
    {91, "Server Error"},
    {92, "Transaction Full"},
};

}  // namespace

std::string_view RecordManagerStatusText(int status) {
  for (const StatusText& s : kStatusTexts) {
    if (s.Status == status) return s.Text;
  }
  return "No Error Listing For This Error";
}

std::array<std::string, 4> RecordManagerErrorLines(int status, std::string_view fileName) {
  return {"Btrieve Error " + std::to_string(status) + " - " + std::string(RecordManagerStatusText(status)),
          "While Accessing File " + std::string(fileName), "",
          (status == 84 || status == 85) ? "Press [RETURN] to see if file is now available."
          : status == recman::kServerError ? "Press [RETURN] to connect to the server again."
                                           : "Please notify system operator if necessary!"};
}

int ShowRecordManagerError(tui::Screen& screen, data::RecordAccess& access, int16_t& status,
                           const std::string& fileName) {
  if (status == 0) return 0;
  const std::array<std::string, 4> lines = RecordManagerErrorLines(status, fileName);

  tui::ScreenConfig cfg{};
  tui::InitScreenConfig(screen, cfg);
  int longest = 29;
  for (const std::string& line : lines) longest = std::max(longest, static_cast<int>(line.size()));
  const int w = longest + 6;
  const int left = static_cast<int>(DivRoundHalfEven(80 - w, 2));
  const int top = 8;
  cfg.Top = static_cast<int16_t>(top);
  cfg.Left = static_cast<int16_t>(left);
  cfg.Bottom = static_cast<int16_t>(top + 9);
  cfg.Right = static_cast<int16_t>(left + w + 1);
  cfg.FrameStyle = 2;
  cfg.FrameAttr = tui::ColorAttr(4, 7);
  cfg.ShadowAttr = tui::ColorAttr(8, 0);
  cfg.TextAttr = tui::ColorAttr(4, 7);
  tui::MouseHide(screen);
  tui::SaveWindow(screen, cfg);
  tui::DrawBox(screen, cfg);
  for (int i = 1; i <= 4; ++i) {
    tui::PrintAt(screen, lines[static_cast<size_t>(i - 1)], top + i + 1, left + 4, tui::ColorAttr(4, 7));
  }
  tui::PrintAt(screen, "- Press Any Key to Continue -", cfg.Bottom - 2, 26, tui::ColorAttr(12, 7));

  tui::DiscardKeys(screen);
  std::string keyText;
  // The box closes a little after its minute even without a key, and at once when the program
  // is ending (a quit request its handler did not end here, as in the closing steps).
  tui::WaitKeyForSeconds(screen, cfg, kRecordManagerErrorWaitSeconds, keyText);
  tui::DiscardKeys(screen);

  const int closedBy = keyText.empty() ? 0 : cfg.Scan;
  if (closedBy == tui::ScanCodeOfChar('I')) {
    status = 0;
  } else if (closedBy == tui::ScanCodeOfChar('O')) {
    data::ResetStation(access, -1, kResetStationNumber);
    status = -1;
  }
  tui::RestoreWindow(screen, cfg);
  // Journaled once it is closed, so that a journal that cannot be written either does not come
  // between the operator and the box.
  JournalErrorShown(access, std::span<const std::string>(lines));
  return closedBy;
}

void ReportRecordManagerStatus(tui::Screen& screen, data::RecordAccess& access,
                               const std::string& fileName) {
  const int16_t failed = access.Status;
  int16_t shown = failed;
  ShowRecordManagerError(screen, access, shown, fileName);
  access.Status = failed;
}

bool IsBusyStatus(int status) {
  return status == recman::kRecordInUse || status == recman::kFileInUse;
}

int16_t WriteWithRetry(tui::Screen& screen, data::RecordAccess& access, const std::string& fileName,
                       const std::function<int16_t()>& call) {
  // A busy file may be free by now; a lost server connection is made again by the next call.
  return WriteWithRetry(screen, access, fileName, call,
                        [](int16_t failed) { return IsBusyStatus(failed) || failed == recman::kServerError; });
}

int16_t WriteWithRetry(tui::Screen& screen, data::RecordAccess& access, const std::string& fileName,
                       const std::function<int16_t()>& call,
                       const std::function<bool(int16_t)>& retryOnReturn) {
  for (;;) {
    const int16_t result = call();
    if (result == 0) {
      access.Status = 0;
      return 0;
    }
    int16_t shown = result;
    const int closedBy = ShowRecordManagerError(screen, access, shown, fileName);
    const bool returnKey = closedBy == tui::kKeyEnterScan || closedBy == tui::kKeyKeypadEnterScan;
    if (!retryOnReturn(result) || !returnKey) {
      access.Status = result;
      return result;
    }
  }
}

}  // namespace shiplog::reports
