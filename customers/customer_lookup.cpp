// The customer look-up page and the customer index selection.
#include "customers/customer_lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/file_specs.h"
#include "data/record_pager.h"
#include "tui/dialogs_input.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"
#include "tui/list_cursor.h"

namespace shiplog::customers {
namespace {

using data::CustomerRecord;

// Lets the user pick a customer from a 17-row page read along one index, and separately pick which
// index to use. LookupCustomer first checks that a record can be read, then asks for a start
// value, has the pager load a page from it and runs an event loop until a choice or an exit. The
// pager holds the records and the cursor holds the highlighted number, so the two must agree on
// the entry count after a page change. The main screen configuration is recoloured during the
// look-up and put back from a copy at the end. SelectCustomerIndex returns a zero-based number,
// while LookupCustomer takes a one-based index.
constexpr int kListTop = 6;        // list box frame rows 6 and 24
constexpr int kFirstEntryRow = 7;  // page entries on rows 7 to 23
constexpr int kEntryColumn = 5;
// Entries fill columns 5 to 74, inside the list frame at columns 3 and 76.
constexpr int kEntryWidth = 70;

constexpr const char* kNoCustomers[3] = {"There are NO CUSTOMERS!  Please select the",
                                         "customer database option and enter customers",
                                         "if you would like to use this option."};

// The look-up's page: 17 customers of the file along the index searched on. The steps read
// the keys into a buffer that holds the longest customer key.
constexpr size_t kStepKeyLength = 30;
using CustomerPager = data::RecordPagerOf<CustomerRecord>;

void ShowNoCustomers(tui::Dialogs& d) {
  tui::WarningBox(d, {std::string(kNoCustomers[0]), std::string(kNoCustomers[1]),
                     std::string(kNoCustomers[2])});
}

// Copies the colours and other settings of the given configuration and changes only the edges.
// SaveBuffer is zeroed so that the new window does not carry over the source's value.
tui::ScreenConfig Rect(const tui::ScreenConfig& from, int top, int left, int bottom, int right) {
  tui::ScreenConfig c = from;
  c.Top = static_cast<int16_t>(top);
  c.Left = static_cast<int16_t>(left);
  c.Bottom = static_cast<int16_t>(bottom);
  c.Right = static_cast<int16_t>(right);
  c.SaveBuffer = 0;
  return c;
}

uint8_t EntryAttr(const tui::ScreenConfig& main, const tui::ListCursor& cursor, int n) {
  return static_cast<uint8_t>(n == cursor.Current() ? main.HighlightAttr : main.TextAttr);
}

// The 17 rows of the page; the rows below a short page blank.
void DrawPage(tui::Screen& screen, const tui::ScreenConfig& main, const CustomerPager& pager,
              const tui::ListCursor& cursor) {
  for (int n = 1; n <= kCustomerPageSize; ++n) {
    // Entry is called only for numbers up to Count. On a page of 4, rows 5 to 17 get 70 blanks,
    // which wipe the text of a fuller page shown before.
    const std::string text = n <= pager.Count() ? CustomerPageRow(pager.Entry(n)) : std::string(kEntryWidth, ' ');
    tui::PrintAt(screen, text, kFirstEntryRow + n - 1, kEntryColumn, EntryAttr(main, cursor, n));
  }
}

// Repaints one entry row in the attribute it has now.
void PaintEntry(tui::Screen& screen, const tui::ScreenConfig& main, const tui::ListCursor& cursor, int n) {
  if (n < 1 || n > kCustomerPageSize) return;
  const int row = kFirstEntryRow + n - 1;
  // The right edge is inclusive: 5 + 70 - 1 = 74. Entry 3 is painted on screen row 7 + 3 - 1 = 9.
  tui::ScreenConfig paint = Rect(main, row, kEntryColumn, row, kEntryColumn + kEntryWidth - 1);
  paint.Param1 = EntryAttr(main, cursor, n);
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
  // Cuts or pads to exactly 70 characters, so a row drawn over an older one covers all of it.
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

  CustomerPager pager(access, fileName, info.KeyNumber, kCustomerPageSize, kStepKeyLength);
  // Esc puts the file back on the customer the look-up started from.
  pager.KeepReturnPoint(0, keptAccount);

  // An empty file (any failed read: nothing could be shown from it) ends here.
  std::string name = fileName;
  std::string key0(data::kAccountNoLength, ' ');
  if (data::GetRecord(access, name, 0, customers.CurrentCustomer, key0, "", "LO") != 0) {
    ShowNoCustomers(dialogs);
    return kLookupNoCustomers;
  }

  main.TextAttr = main.FurtherAttr2 = tui::ColorAttr(0, 7);
  std::string value = index == 5 ? std::string(tui::kMaskPhone) : std::string();
  tui::InputDialog(dialogs, {
      "CUSTOMER DATABASE SEARCH",
      "Enter the " + ToUpper(TrimRight(info.Name)) + " where you",
      "would like to start your search.",
  }, value, info.SearchWidth);

  if (pager.StartAt(value) != 0) {
    // Status 9: the index holds no customer at all. Any other failure leaves nothing to show
    // either, and a page of stale buffers must never be offered as a choice.
    ShowNoCustomers(dialogs);
    main = kept;
    return kLookupNoCustomers;
  }
  // Up, Down, Home and End stay on the page; a new page keeps the highlighted number.
  tui::ListCursor cursor(pager.Count(), kCustomerPageSize);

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
  DrawPage(screen, main, pager, cursor);

  tui::ScreenConfig ev = main;
  tui::EventPump pump;
  std::string keyText;
  bool chosen = false, done = false;
  tui::MouseShow(screen);
  while (!done) {
    pump.Poll(screen, ev, keyText);
    const int old = cursor.Current();
    bool paged = false;
    if (!keyText.empty()) {
      if (IsEnter(ev)) {
        chosen = done = true;
      } else if (IsEsc(ev)) {
        done = true;
      } else if (ev.Ascii == 0 || ev.Ascii == tui::kKeyCursorBlockAscii) {
        switch (ev.Scan) {
          case tui::kKeyUpScan: cursor.Previous(); break;
          case tui::kKeyDownScan: cursor.Next(); break;
          case tui::kKeyHomeScan: cursor.Home(); break;
          case tui::kKeyEndScan: cursor.End(); break;
          case tui::kKeyPgUpScan:
            pager.PageUp();
            cursor.SetCount(pager.Count());
            paged = true;
            break;
          case tui::kKeyPgDnScan:
            pager.PageDown();
            cursor.SetCount(pager.Count());
            paged = true;
            break;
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
      const int n = cursor.EntryAt(row - kFirstEntryRow);
      if (col > list.Left && col < list.Right && n != 0) {
        if (n == cursor.Current()) {
          tui::WaitMouseRelease(screen);
          chosen = done = true;
        } else {
          cursor.Select(n);
        }
      }
    }
    if (done) break;
    tui::MouseHide(screen);
    if (paged) {
      DrawPage(screen, main, pager, cursor);
    } else if (old != cursor.Current()) {
      PaintEntry(screen, main, cursor, old);
      PaintEntry(screen, main, cursor, cursor.Current());
    }
    tui::MouseShow(screen);
  }
  tui::MouseHide(screen);

  if (chosen) {
    customers.CurrentCustomer = pager.Entry(cursor.Current());
  } else {
    pager.PutBack();
    customers.CurrentCustomer = data::BlankCustomerRecord();
  }
  tui::RestoreWindow(screen, whole);
  main = kept;
  main.Scan = chosen ? kLookupChosenScan : kLookupNoChoiceScan;
  return chosen ? kLookupChosen : kLookupNoChoice;
}

int SelectCustomerIndex(tui::Dialogs& dialogs, int currentIndex, int numberOfIndexes) {
  numberOfIndexes = std::clamp(numberOfIndexes, 1, 5);
  std::vector<std::string> items;
  for (int i = 0; i < numberOfIndexes; ++i) items.emplace_back(data::kCustomerIndexes[i].Name);
  tui::ScreenConfig& main = dialogs.MainConfig;
  main.Param1 = tui::ColorAttr(4, 7);
  main.Param2 = tui::ColorAttr(4, 7);
  main.Param3 = 2;
  main.Param4 = tui::ColorAttr(0, 7);
  int choice = currentIndex;
  tui::SelectBox(dialogs, main, {
      "SELECT CURRENT INDEX",
      "Select the INDEX that you would",
      "like to use while looking through",
      "the customer database.",
  }, items, choice);
  return choice - 1;
}

}  // namespace shiplog::customers
