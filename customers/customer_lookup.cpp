// The customer look-up page and the customer index selection.
#include "customers/customer_lookup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/file_specs.h"
#include "tui/dialogs_input.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"

namespace shiplog::customers {
namespace {

using data::CustomerRecord;

constexpr int kStatusEndOfFile = 9;
constexpr int kListTop = 6;        // list box frame rows 6 and 24
constexpr int kFirstEntryRow = 7;  // page entries on rows 7 to 23
constexpr int kEntryColumn = 5;
constexpr int kEntryWidth = 70;

constexpr const char* kNoCustomers[3] = {"There are NO CUSTOMERS!  Please select the",
                                         "customer database option and enter customers",
                                         "if you would like to use this option."};

// Everything one look-up works with, so that the paging steps read as the operator sees them.
struct Lookup {
  Lookup(data::RecordAccess& access, const std::string& fileName, int16_t key)
      : Access(access), FileName(fileName), Key(key) {}

  data::RecordAccess& Access;
  std::string FileName;
  int16_t Key = 0;
  CustomerPage Page;
  std::string StepKey = std::string(30, ' ');

  int16_t Read(CustomerRecord& into, const char* operation) {
    return data::GetRecord(Access, FileName, Key, into, StepKey, "", operation);
  }
  uint32_t Position() {
    uint32_t position = 0;
    data::GetPosition(Access, FileName, position);
    return position;
  }
  // The cursor back on a remembered page entry, along the look-up's key.
  bool PositionOn(uint32_t position) {
    CustomerRecord scratch = data::BlankCustomerRecord();
    std::memcpy(&scratch, &position, sizeof position);
    return data::GetDirect(Access, FileName, Key, scratch, StepKey, "") == 0;
  }

  // Page entry 1 onwards from the cursor: `first` already read into entry 1, then "NX".
  void FillForward(uint32_t firstPosition) {
    Page.Count = 1;
    Page.FirstPosition = Page.LastPosition = firstPosition;
    while (Page.Count < kCustomerPageSize && Read(Page.Entries[static_cast<size_t>(Page.Count)], "NX") == 0) {
      ++Page.Count;
      Page.LastPosition = Position();
    }
  }

  // The first customers of the index ("LO" and up to 16 "NX").
  void FirstPage() {
    if (Read(Page.Entries[0], "LO") != 0) {
      Page.Count = 0;
      return;
    }
    FillForward(Position());
  }

  // Up to 17 customers read backwards into entries 17, 16 ... (`first` already in entry 17);
  // a shorter run is moved up so that the page starts at entry 1.
  void FillBackward(const char* firstOperation) {
    std::array<CustomerRecord, kCustomerPageSize>& e = Page.Entries;
    int slot = kCustomerPageSize - 1;
    if (Read(e[static_cast<size_t>(slot)], firstOperation) != 0) return;
    Page.LastPosition = Position();
    Page.FirstPosition = Page.LastPosition;
    while (slot > 0 && Read(e[static_cast<size_t>(slot - 1)], "PV") == 0) {
      --slot;
      Page.FirstPosition = Position();
    }
    Page.Count = kCustomerPageSize - slot;
    if (slot > 0) std::move(e.begin() + slot, e.end(), e.begin());
  }

  void PageUp() {
    if (Page.Count == 0 || !PositionOn(Page.FirstPosition)) return;
    CustomerPage before = Page;
    std::array<CustomerRecord, kCustomerPageSize>& e = Page.Entries;
    // Seventeen customers before the first one shown, filled from entry 17 down.
    int filled = 0;
    uint32_t last = 0, first = 0;
    for (int slot = kCustomerPageSize - 1; slot >= 0; --slot) {
      if (Read(e[static_cast<size_t>(slot)], "PV") != 0) break;
      first = Position();
      if (filled == 0) last = first;
      ++filled;
    }
    if (filled == kCustomerPageSize) {
      Page.Count = kCustomerPageSize;
      Page.FirstPosition = first;
      Page.LastPosition = last;
    } else {
      // The start of the file came first: the first customers instead.
      FirstPage();
      if (Page.Count == 0) Page = before;
    }
    Page.Highlighted = std::clamp(before.Highlighted, 1, std::max(1, Page.Count));
  }

  void PageDown() {
    if (Page.Count != kCustomerPageSize || !PositionOn(Page.LastPosition)) return;
    CustomerPage before = Page;
    std::array<CustomerRecord, kCustomerPageSize>& e = Page.Entries;
    int filled = 0;
    for (int slot = 0; slot < kCustomerPageSize; ++slot) {
      if (Read(e[static_cast<size_t>(slot)], "NX") != 0) break;
      const uint32_t position = Position();
      if (filled == 0) Page.FirstPosition = position;
      Page.LastPosition = position;
      ++filled;
    }
    if (filled < kCustomerPageSize) {
      // The end of the file came first: the last customers instead.
      Page.Count = 0;
      FillBackward("HI");
      if (Page.Count == 0) Page = before;
    }
    Page.Highlighted = std::clamp(before.Highlighted, 1, std::max(1, Page.Count));
  }
};

void ShowNoCustomers(tui::Dialogs& d) {
  d.ClearMessageLines();
  for (int i = 0; i < 3; ++i) d.MessageLines[static_cast<size_t>(i + 2)] = kNoCustomers[i];
  tui::WarningBox(d, 4);
}

tui::ScreenConfig Rect(const tui::ScreenConfig& from, int top, int left, int bottom, int right) {
  tui::ScreenConfig c = from;
  c.Top = static_cast<int16_t>(top);
  c.Left = static_cast<int16_t>(left);
  c.Bottom = static_cast<int16_t>(bottom);
  c.Right = static_cast<int16_t>(right);
  c.SaveBuffer = 0;
  return c;
}

void DrawEntry(tui::Screen& screen, const tui::ScreenConfig& main, const CustomerPage& page, int n) {
  const int row = kFirstEntryRow + n - 1;
  const uint8_t attr = static_cast<uint8_t>(n == page.Highlighted ? main.HighlightAttr : main.TextAttr);
  const std::string text = n <= page.Count ? CustomerPageRow(page.Entries[static_cast<size_t>(n - 1)])
                                           : std::string(kEntryWidth, ' ');
  tui::PrintAt(screen, text, row, kEntryColumn, attr);
}

void DrawPage(tui::Screen& screen, const tui::ScreenConfig& main, const CustomerPage& page) {
  for (int n = 1; n <= kCustomerPageSize; ++n) DrawEntry(screen, main, page, n);
}

// Repaints one entry row in the attribute it has now.
void PaintEntry(tui::Screen& screen, const tui::ScreenConfig& main, const CustomerPage& page, int n) {
  if (n < 1 || n > kCustomerPageSize) return;
  const int row = kFirstEntryRow + n - 1;
  tui::ScreenConfig paint = Rect(main, row, kEntryColumn, row, kEntryColumn + kEntryWidth - 1);
  paint.Param1 = static_cast<int16_t>(n == page.Highlighted ? main.HighlightAttr : main.TextAttr);
  tui::PaintWindow(screen, paint);
}

bool IsEnter(const tui::ScreenConfig& ev) {
  return ev.Scan == tui::kKeyEnterScan || ev.Scan == tui::kKeyKeypadEnterScan ||
         ev.Ascii == tui::kKeyEnterAscii;
}

bool IsEsc(const tui::ScreenConfig& ev) {
  return ev.Scan == tui::kKeyEscScan || ev.Ascii == tui::kKeyEscAscii;
}

}  // namespace

std::string CustomerPageRow(const CustomerRecord& c) {
  std::string row = FieldText(c.AccountNo) + " " + FieldText(c.Company) + " " + FieldText(c.Attention);
  row.resize(kEntryWidth, ' ');
  return row;
}

int LookupCustomer(tui::Dialogs& dialogs, data::RecordAccess& access, const std::string& fileName,
                   CustomerState& customers, int index) {
  tui::Screen& screen = dialogs.Scr;
  tui::ScreenConfig& main = dialogs.MainConfig;
  const tui::ScreenConfig kept = main;
  const std::string keptAccount = FieldText(customers.CurrentCustomer.AccountNo);
  index = std::clamp(index, 1, 5);
  const data::IndexInfo& info = data::kCustomerIndexes[index - 1];

  Lookup look(access, fileName, info.KeyNumber);

  // An empty file (any failed read: nothing could be shown from it) ends here.
  std::string key0(data::kAccountNoLength, ' ');
  if (data::GetRecord(access, look.FileName, 0, customers.CurrentCustomer, key0, "", "LO") != 0) {
    ShowNoCustomers(dialogs);
    return kLookupNoCustomers;
  }

  main.TextAttr = main.FurtherAttr2 = tui::ColorAttr(0, 7);
  dialogs.ClearMessageLines();
  dialogs.MessageLines[1] = "CUSTOMER DATABASE SEARCH";
  dialogs.MessageLines[2] = "Enter the " + ToUpper(TrimRight(info.Name)) + " where you";
  dialogs.MessageLines[3] = "would like to start your search.";
  std::string value = index == 5 ? std::string(tui::kMaskPhone) : std::string();
  tui::InputDialog(dialogs, value, info.SearchWidth);

  std::string key = value;
  CustomerPage& page = look.Page;
  int16_t status = data::GetRecord(access, look.FileName, look.Key, page.Entries[0], key, "", "GE");
  if (status != 0) {
    key = value;
    status = data::GetRecord(access, look.FileName, look.Key, page.Entries[0], key, "", "LE");
  }
  if (status != 0) {
    // Status 9: the index holds no customer at all. Any other failure leaves nothing to show
    // either, and a page of stale buffers must never be offered as a choice.
    ShowNoCustomers(dialogs);
    main = kept;
    return kLookupNoCustomers;
  }
  look.FillForward(look.Position());
  page.Highlighted = 1;

  // The page screen.
  tui::ScreenConfig whole = Rect(main, 1, 1, term::kRows, term::kColumns);
  whole.ShadowAttr = 0;
  whole.Param1 = 0;
  tui::MouseHide(screen);
  tui::SaveWindow(screen, whole);
  tui::ScreenConfig outer = Rect(main, 1, 1, 24, 78);
  outer.FrameAttr = dialogs.ColorMonitor ? tui::ColorAttr(6, 7) : tui::ColorAttr(0, 7);
  tui::DrawBox(screen, outer);
  const std::string title = "Customer Selection";
  tui::PrintAt(screen, title, 2, (72 - static_cast<int>(title.size())) / 2 + 3, tui::ColorAttr(4, 7));
  tui::PrintAt(screen,
               "Use the UP and DOWN ARROWS to make your selection from the current list or", 3, 3,
               tui::ColorAttr(0, 7));
  tui::PrintAt(screen,
               "PAGE UP or PAGE DOWN for more selections.  ESCAPE will exit with no choice.", 4, 3,
               tui::ColorAttr(0, 7));
  tui::ScreenConfig list = Rect(main, kListTop, 3, 24, 76);
  list.ShadowAttr = 0;
  list.FrameAttr = dialogs.ColorMonitor ? tui::ColorAttr(4, 7) : tui::ColorAttr(0, 7);
  tui::DrawBox(screen, list);
  DrawPage(screen, main, page);

  tui::ScreenConfig ev = main;
  tui::EventPump pump;
  std::string keyText;
  bool chosen = false, done = false;
  tui::MouseShow(screen);
  while (!done) {
    pump.Poll(screen, ev, keyText);
    const int old = page.Highlighted;
    bool paged = false;
    if (!keyText.empty()) {
      if (IsEnter(ev)) {
        chosen = done = true;
      } else if (IsEsc(ev)) {
        done = true;
      } else if (ev.Ascii == 0 || ev.Ascii == tui::kKeyCursorBlockAscii) {
        switch (ev.Scan) {
          case tui::kKeyUpScan: page.Highlighted = std::max(1, page.Highlighted - 1); break;
          case tui::kKeyDownScan: page.Highlighted = std::min(page.Count, page.Highlighted + 1); break;
          case tui::kKeyHomeScan: page.Highlighted = 1; break;
          case tui::kKeyEndScan: page.Highlighted = page.Count; break;
          case tui::kKeyPgUpScan: look.PageUp(); paged = true; break;
          case tui::kKeyPgDnScan: look.PageDown(); paged = true; break;
          default: tui::PlaySound(screen, tui::kBeepSound); break;
        }
      } else {
        tui::PlaySound(screen, tui::kBeepSound);
      }
    } else if (pump.RightPressed) {
      tui::WaitMouseRelease(screen);
      done = true;
    } else if (pump.LeftPressed) {
      const int row = ev.Ascii, col = ev.Scan;
      const int n = row - kFirstEntryRow + 1;
      if (col > list.Left && col < list.Right && n >= 1 && n <= page.Count) {
        if (n == page.Highlighted) {
          tui::WaitMouseRelease(screen);
          chosen = done = true;
        } else {
          page.Highlighted = n;
        }
      }
    }
    if (done) break;
    tui::MouseHide(screen);
    if (paged) {
      DrawPage(screen, main, page);
    } else if (old != page.Highlighted) {
      PaintEntry(screen, main, page, old);
      PaintEntry(screen, main, page, page.Highlighted);
    }
    tui::MouseShow(screen);
  }
  tui::MouseHide(screen);

  if (chosen) {
    customers.CurrentCustomer = page.Entries[static_cast<size_t>(page.Highlighted - 1)];
  } else {
    // The file position back on the customer the look-up started from.
    std::string back = keptAccount;
    CustomerRecord scratch = customers.CurrentCustomer;
    data::GetRecord(access, look.FileName, 0, scratch, back, "", "GE");
    customers.CurrentCustomer = data::BlankCustomerRecord();
  }
  tui::RestoreWindow(screen, whole);
  main = kept;
  main.Scan = chosen ? kLookupChosenScan : kLookupNoChoiceScan;
  return chosen ? kLookupChosen : kLookupNoChoice;
}

int SelectCustomerIndex(tui::Dialogs& dialogs, int currentIndex, int numberOfIndexes) {
  dialogs.ClearMessageLines();
  dialogs.MessageLines[1] = "SELECT CURRENT INDEX";
  dialogs.MessageLines[2] = "Select the INDEX that you would";
  dialogs.MessageLines[3] = "like to use while looking through";
  dialogs.MessageLines[4] = "the customer database.";
  numberOfIndexes = std::clamp(numberOfIndexes, 1, 5);
  std::vector<std::string> items;
  for (int i = 0; i < numberOfIndexes; ++i) items.emplace_back(data::kCustomerIndexes[i].Name);
  tui::ScreenConfig& main = dialogs.MainConfig;
  main.Param1 = tui::ColorAttr(4, 7);
  main.Param2 = tui::ColorAttr(4, 7);
  main.Param3 = 2;
  main.Param4 = tui::ColorAttr(0, 7);
  int choice = currentIndex;
  tui::SelectBox(dialogs, main, items, choice);
  return choice - 1;
}

}  // namespace shiplog::customers
