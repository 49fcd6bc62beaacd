// The log book browse screen and its commands.
#include "app/browse.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/charge_summary.h"
#include "app/entry_form.h"
#include "app/main_menu.h"
#include "core/dates.h"
#include "core/number_text.h"
#include "core/print_mask.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "reports/record_manager_error.h"
#include "platform/system/file_services.h"
#include "setup/option_notice.h"

namespace shiplog::app {
namespace {

constexpr int kValueColumn = 16;
constexpr uint8_t kValueAttr = 7;
constexpr uint8_t kIndexAttr = 4;
constexpr int kHistoryIndexCount = 5;

int ClampedIndex(const Shiplog& s) { return std::clamp<int>(s.CurrentIndex, 1, kHistoryIndexCount); }

int16_t KeyNumber(const Shiplog& s) { return static_cast<int16_t>(ClampedIndex(s) - 1); }

bool FirstReferenceByteZero(const Shiplog& s) { return s.CurrentEntry.ReferenceNo[0] == 0; }

void Step(Shiplog& s, const char* operation) {
  if (FirstReferenceByteZero(s)) return;
  std::string key(30, ' ');
  // The status is not reported: at either end, or after a read by another key, the entry stays.
  data::GetRecord(s.Access, s.LogFileName, KeyNumber(s), s.CurrentEntry, key, "", operation);
}

std::string Int32Bytes(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return bytes;
}

// The number value of a typed text: blanks skipped anywhere, an optional sign, digits and
// decimals; rounded to the nearest integer, a half to even, and held within int32.
int32_t NumberValue(const std::string& text) {
  const int64_t value = ReadLeadingNumber(text, {.BlanksAnywhere = true}).RoundedHalfEven();
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// True when the open file named by LogFileName holds records of a log book entry's length.
bool HoldsLogBookRecords(Shiplog& s) {
  // The file block and up to 63 key blocks of the file's own spec.
  std::vector<uint8_t> spec(recman::kFileBlockSize + 63 * recman::kKeyBlockSize, 0);
  std::string key(64, ' ');
  if (data::StatRecordFile(s.Access, s.LogFileName, {spec.data(), spec.size()}, key) != 0) {
    return false;
  }
  const int recordLength = spec[0] | (spec[1] << 8);
  return recordLength == data::kShipmentRecordLength;
}

// True when an entry's key on the current index is exactly `key`.
bool HasExactKey(Shiplog& s, std::string key) {
  data::ShipmentRecord scratch = s.CurrentEntry;
  return data::GetRecord(s.Access, s.LogFileName, KeyNumber(s), scratch, key, "", "EQ") == 0;
}

// Shows the entry whose reference number is exactly `typed` (blank-padded, as the entry form
// stores it) and positions the file on the current index at it; false, with CurrentEntry as it
// was, when there is none or the text is longer than a reference number.
bool ShowEntryOfReference(Shiplog& s, const std::string& typed) {
  const std::string text = TrimRight(typed);
  if (text.empty() || text.size() > data::kReferenceNoLength) return false;
  std::string key = PadRight(text, data::kReferenceNoLength);
  data::ShipmentRecord found = s.CurrentEntry;
  if (data::GetRecord(s.Access, s.LogFileName, 0, found, key, "", "EQ") != 0) return false;
  s.CurrentEntry = found;
  PositionOnCurrentIndex(s);
  return true;
}

}  // namespace

void PositionOnCurrentIndex(Shiplog& s) {
  if (KeyNumber(s) == 0 || !HasCurrentEntry(s)) return;  // read by key 0 already, or nothing to find
  // Get Position and Get Direct on the current index: the file's place moves to that index at
  // the same record, so the next step follows the index from the entry shown.
  data::ShipmentRecord scratch = s.CurrentEntry;
  if (data::GetPosition(s.Access, s.LogFileName, scratch) != 0) return;
  std::string key(30, ' ');
  data::GetDirect(s.Access, s.LogFileName, KeyNumber(s), scratch, key, "");
}

std::string GroupedPickupRecord(int32_t number) {
  const std::string s = (number >= 0 ? " " : "") + std::to_string(number);
  auto part = [&](size_t from, size_t n) { return from < s.size() ? s.substr(from, n) : std::string(); };
  const std::string last2 = s.size() >= 2 ? s.substr(s.size() - 2) : s;
  return part(1, 3) + " " + part(4, 3) + " " + last2;
}

std::string SearchKey(int index, const std::string& typed) {
  if (index == 4) return Int32Bytes(NumberValue(typed));
  if (index == 5) return Int32Bytes(DateToDays(typed));
  return typed;
}

void ShowEntry(Shiplog& s) {
  const data::ShipmentRecord& e = s.CurrentEntry;
  tui::Screen& scr = s.Screen;
  // Rows 2 to 18: the entry form's own field table says where and how each value is shown.
  tui::ShowFormValues(scr, EntryFormFields(), &e, EntryFormStyle());
  if (s.HistoryMode == 1) {
    tui::PrintAt(scr, GroupedPickupRecord(e.PickupRecordNo), 19, kValueColumn, kValueAttr);
    tui::PrintAt(scr, DaysToDate(e.PickupDate), 19, 37, kValueAttr);
  }
  ShowChargeSummary(scr, s.Charts, e);
  const bool formOpen = s.MenuColumn == kFunctions && (s.MenuItem == 1 || s.MenuItem == 3);
  if (!formOpen) {
    tui::PrintAt(scr, data::kLogIndexes[ClampedIndex(s) - 1].Name, 8, 59, kIndexAttr);
    tui::PrintAt(scr, s.HistoryMode == 1 ? "ON " : "OFF", 9, 59, kIndexAttr);
  }
}

void PreviousEntry(Shiplog& s) { Step(s, "PV"); }
void NextEntry(Shiplog& s) { Step(s, "NX"); }

void SearchEntry(Shiplog& s) {
  if (FirstReferenceByteZero(s)) return;
  const int index = ClampedIndex(s);
  const data::IndexInfo& info = data::kLogIndexes[index - 1];
  tui::Dialogs& d = s.Dialogs;
  tui::DialogLines lines = {"SEARCH SHIPLOG",
                            "Enter the " + ToUpper(TrimRight(info.Name)) + " where you",
                            "would like to start your search."};
  if (index == 5) {
    lines.push_back("Use the format of MM-DD-YYYY");
    lines.push_back("to search for date of shipment.");
  }
  std::string value = index == 5 ? "  -  -    " : "";
  // A text that did not fit the field (a scanned code longer than any key of this index) is
  // searched for nothing: what fitted would start the search at an entry nobody asked for.
  if (!tui::InputDialog(d, lines, value, info.SearchWidth)) {
    tui::PlaySound(s.Screen, tui::kErrorTone);
    return;
  }
  std::string key = SearchKey(index, value);
  // An impossible date is day 0, before every entry: it finds nothing rather than the first.
  if (index == 5 && DateToDays(value) == 0) {
    tui::PlaySound(s.Screen, tui::kErrorTone);
    return;
  }
  // A scanned label gives the package's reference number whichever index is current: on the
  // name, company and pickup record indexes a text that is no key of the index but exactly a
  // stored reference number shows that entry, and the current index stays, positioned on it.
  if (index >= 2 && index <= 4 && !HasExactKey(s, key) && ShowEntryOfReference(s, value)) return;
  // The search starts where the operator asked: the first entry at or after the typed key on
  // the current index (a start of a number or a name finds the first one it begins), as the
  // customer look-up does. Only past the last entry is there nothing to find: the tone, and a
  // failed read leaves CurrentEntry as it was.
  if (data::GetRecord(s.Access, s.LogFileName, KeyNumber(s), s.CurrentEntry, key, "", "GE") != 0) {
    tui::PlaySound(s.Screen, tui::kErrorTone);
  }
}

void ChangeIndex(Shiplog& s) {
  if (!HasCurrentEntry(s)) return;
  tui::Dialogs& d = s.Dialogs;
  const int count = s.HistoryMode == 1 ? kHistoryIndexCount : kLogBookIndexCount;
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.emplace_back(data::kLogIndexes[i].Name);
  s.MainConfig.Param1 = tui::ColorAttr(4, 7);
  s.MainConfig.Param2 = tui::ColorAttr(4, 7);
  s.MainConfig.Param3 = 2;
  s.MainConfig.Param4 = tui::ColorAttr(0, 7);
  // The box changes the choice only on Enter: Esc keeps CurrentIndex as it was.
  int choice = s.CurrentIndex;
  tui::SelectBox(d, s.MainConfig, {
      "CHANGE CURRENT INDEX",
      "Select the INDEX that you would",
      "like to use while looking through",
      "the shiplog database.",
  }, items, choice);
  s.CurrentIndex = static_cast<int16_t>(choice);
  std::string key(30, ' ');
  data::GetRecord(s.Access, s.LogFileName, KeyNumber(s), s.CurrentEntry, key, "", "LO");
}

namespace {
// The empty record a deleted entry is compared with: every field it had shows as "was -> ".
const data::ShipmentRecord kNoEntry = [] {
  data::ShipmentRecord none;
  std::memset(&none, 0, sizeof none);
  return none;
}();
}  // namespace

void DeleteEntry(Shiplog& s) {
  if (s.HistoryMode != 0 || !HasCurrentEntry(s)) return;
  if (tui::AskYesNo(s.Dialogs, "Delete this record") == 0) return;
  if (FirstReferenceByteZero(s)) return;
  // The delete takes the record last read: read the entry on screen again by its number first,
  // so that it is that entry and no other that goes.
  data::ShipmentRecord stored = data::BlankShipmentRecord();
  std::string key = FieldText(s.CurrentEntry.ReferenceNo);
  if (data::GetRecord(s.Access, s.LogFileName, 0, stored, key, "", "EQ") == recman::kKeyNotFound) {
    tui::WarningBox(s.Dialogs, {
        "Entry " + TrimRight(FieldText(s.CurrentEntry.ReferenceNo)) + " is not in the log book.",
        "Nothing has been deleted.",
    });
    ReopenDataFiles(s);
    return;
  }
  // The delete and its journal entry are one unit of work where the engine allows it (the
  // entry read again each time, for a delete done again alone).
  const int16_t status = data::WriteJournaled(s.Access, [&](std::optional<data::ChangeEvent>& entry) {
    std::string again = FieldText(s.CurrentEntry.ReferenceNo);
    if (const int16_t read = data::GetRecord(s.Access, s.LogFileName, 0, stored, again, "", "EQ"); read != 0) {
      return read;
    }
    const int16_t deleted = data::DeleteRecord(s.Access, s.LogFileName, 0);
    if (deleted == 0) {
      // What went, field by field, so that the journal alone tells what the package was.
      entry = data::ChangeEvent{data::ChangeKind::PackageDeleted, FieldText(stored.ReferenceNo), "",
                                data::ChangedFields(data::kShipmentRecordLayout, &stored, &kNoEntry)};
    }
    return deleted;
  });
  if (status != 0) reports::ReportRecordManagerStatus(s.Screen, s.Access, s.LogFileName);
  ReopenDataFiles(s);
}

void ToggleHistory(Shiplog& s) {
  if (s.HistoryMode == 1) {
    ReopenDataFiles(s);
    return;
  }
  if (s.Charts.ShipperSetup.RecordHistory == 0) {
    setup::ShowOptionOffNotice(s.Dialogs);
    return;
  }
  if (sys::FileExists(s.Files, data::kHistoryFileName) == 0) return;
  data::CloseRecordFile(s.Access, s.LogFileName);
  s.LogFileName = data::kHistoryFileName;
  data::OpenRecordFile(s.Access, s.LogFileName, 0, data::kShipmentRecordLength,
                       data::kShipmentRecordLength);
  std::string key(11, ' ');
  // A file of other records (another program's, or damaged) would show its bytes as entries.
  if (s.Access.Status == 0 && HoldsLogBookRecords(s) &&
      data::GetRecord(s.Access, s.LogFileName, 0, s.CurrentEntry, key, "", "LO") == 0) {
    s.HistoryMode = 1;
    PositionOnCurrentIndex(s);
    return;
  }
  tui::WarningBox(s.Dialogs, {"History entries are not available."});
  ReopenDataFiles(s);
}

}  // namespace shiplog::app
