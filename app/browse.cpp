// The log book browse screen and its commands.
#include "app/browse.h"

#include <string>

#include "app/main_menu.h"
#include "core/dates.h"
#include "core/print_mask.h"
#include "data/file_specs.h"

namespace shiplog::app {
namespace {

constexpr int kValueColumn = 16;
constexpr uint8_t kValueAttr = 7;

template <size_t N>
std::string Raw(const char (&field)[N]) {
  return std::string(field, N);
}

std::string YesNo(int16_t flag) { return flag != 0 ? "Y" : "N"; }

// The pickup record number as the browse shows it: its digits in groups of three, three and two.
std::string GroupedPickupRecord(int32_t number) {
  std::string s = (number >= 0 ? " " : "") + std::to_string(number);
  auto part = [&](size_t from, size_t n) { return from < s.size() ? s.substr(from, n) : std::string(); };
  std::string last2 = s.size() >= 2 ? s.substr(s.size() - 2) : s;
  return part(1, 3) + " " + part(4, 3) + " " + last2;
}

void Step(Shiplog& s, const char* operation) {
  if (s.CurrentEntry.ReferenceNo[0] == 0) return;
  std::string key(30, ' ');
  data::GetRecord(s.Access, s.LogFileName, static_cast<int16_t>(s.CurrentIndex - 1),
                  s.CurrentEntry, key, "", operation);
}

}  // namespace

void ShowEntry(Shiplog& s) {
  const data::ShipmentRecord& e = s.CurrentEntry;
  tui::Screen& scr = s.Screen;
  auto text = [&](int row, const std::string& value) {
    tui::PrintAt(scr, value, row, kValueColumn, kValueAttr);
  };
  text(2, Raw(e.ReferenceNo));
  text(3, Raw(e.Company));
  text(4, Raw(e.Attention));
  text(5, Raw(e.Address));
  text(6, Raw(e.City));
  text(7, Raw(e.State));
  text(8, Raw(e.Zip));
  text(9, YesNo(e.Residential));
  text(10, PrintUsingInt("####", e.Zone));
  text(11, e.Weight == 99 ? std::string(" LTR") : PrintUsingInt("####", e.Weight));
  text(12, YesNo(e.Oversize));
  text(13, PrintUsingMoney("####.##", e.DeclaredValue));
  text(14, YesNo(e.GroundTrac));
  text(15, YesNo(e.CallTag));
  text(16, PrintUsingMoney("####.##", e.CodAmount));
  text(17, Raw(e.Instructions));
  text(18, Raw(e.AltControl));
  if (s.HistoryMode == 1) {
    text(19, GroupedPickupRecord(e.PickupRecordNo));
    tui::PrintAt(scr, DaysToDate(e.PickupDate), 19, 37, kValueAttr);
  }
  const bool formOpen = s.MenuColumn == kFunctions && (s.MenuItem == 1 || s.MenuItem == 3);
  if (!formOpen) {
    const int index = std::clamp<int>(s.CurrentIndex, 1, 5);
    tui::PrintAt(scr, data::kLogIndexes[index - 1].Name, 8, 59, 4);
    tui::PrintAt(scr, s.HistoryMode == 1 ? "ON " : "OFF", 9, 59, 4);
  }
}

void PreviousEntry(Shiplog& s) { Step(s, "PV"); }
void NextEntry(Shiplog& s) { Step(s, "NX"); }

}  // namespace shiplog::app
