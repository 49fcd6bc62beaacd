// The main menu's texts, exactly as the operators know them, with the command of every item.
#include "app/main_menu.h"

#include <array>

#include "tui/screen.h"

namespace shiplog::app {
namespace {

// The conditions of the items that work on the log book.
constexpr CommandConditions kLogBookEntry{.NotInHistory = true, .NeedsLogBook = true};
// Designated initializers must follow the order in which CommandConditions declares its members,
// so a new condition has to be placed here as it is placed there. Members left out stay false.
constexpr CommandConditions kWritableEntry{.NotInHistory = true, .NeedsEntry = true,
                                           .NeedsLogBook = true};
// Unlike kWritableEntry, this leaves NeedsLogBook false: items using it are held back in the
// history or without a current entry, but not by a log book that cannot be opened.
constexpr CommandConditions kLogBookWithEntry{.NotInHistory = true, .NeedsEntry = true};
// NotInHistory stays false, so an item with this condition also runs on an entry shown from the
// history.
constexpr CommandConditions kAnyEntry{.NeedsEntry = true};

// The order is a contract with the menu's exit keys, so a new shortcut shifts the position of
// those after it. EnterNewEntry is also a menu item; the other three commands are reachable from
// the menu by key only.
constexpr std::array<Shortcut, 4> kShortcuts = {{
    {tui::kKeyF1Scan, Command::SearchEntry},
    {tui::kKeyF5Scan, Command::PreviousEntry},
    {tui::kKeyF6Scan, Command::NextEntry},
    {tui::kKeyF8Scan, Command::EnterNewEntry},
}};

}  // namespace

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid. Column order must match MainMenuColumn, and moving an item changes the keystrokes that
// reach it. The number after each help line is the position of the hot letter, counted from 1:
// "cUrrent Entry Shipping Label" has 2 for its U, because COD Tags already takes C in that column.
// Items that give no conditions run without any.
const std::vector<MenuColumn>& MainMenu() {
  static const std::vector<MenuColumn> kMenu = {
      {{"Functions", "ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES."},
       {{"Enter New Entry", "ENTER A NEW ENTRY INTO THE CURRENT SHIPLOG LOG.", 1, Command::EnterNewEntry, kLogBookEntry},
        {"Delete Current Entry", "DELETE THE CURRENT ENTRY FROM THE SHIPLOG LOG.", 1, Command::DeleteEntry, kLogBookWithEntry},
        {"Update Current Entry", "UPDATE THE CURRENT ENTRY IN THE SHIPLOG LOG.", 1, Command::UpdateEntry, kWritableEntry},
        {"Change Index", "SWITCH BETWEEN DIFFERENT INDEXES TO SORT INFORMATION SHOWN ON SCREEN.", 1,
         Command::ChangeIndex, kAnyEntry},
        {"Quit to DOS", "EXIT PROGRAM AND RETURN TO DOS.", 1, Command::QuitToDos}}},
      {{"Print", "PRINT PICKUP RECORD, SHIPPING LABELS AND COD TAGS."},
       {{"Shipping Labels", "PRINT ALL SHIPPING LABELS OR ONLY ONE FOR THE CURRENT ENTRY.", 1,
         Command::ShippingLabels, kLogBookWithEntry},
        {"COD Tags", "PRINT ALL COD TAGS.", 1, Command::CodTags, kLogBookWithEntry},
        {"Manifest - Current Pickup Record", "PRINT SHIPPING MANIFEST AND STORE SHIPPING HISTORY.", 1,
         Command::Manifest, kLogBookWithEntry},
        {"Reprint Prior Manifest",
         "REPRINT A PRIOR MANIFEST FROM INFORMATION CONTAINED IN HISTORY FILE.", 1,
         Command::ReprintManifest},
        {"One COD Tag", "PRINT COD TAG FOR ONLY THIS SINGLE ENTRY.", 1, Command::OneCodTag,
         kLogBookWithEntry},
        {"cUrrent Entry Shipping Label", "PRINT SHIPPING LABEL FOR ONLY THIS SINGLE ENTRY.", 2,
         Command::CurrentEntryLabel}}},
      {{"Charts", "UPDATE RATE AND ZONE CHARTS AND DEFAULT SHIPPER INFORMATION."},
       {{"Rate Chart", "UPDATE UPS RATE CHART.", 1, Command::RateChart},
        {"US Zone Chart", "UPDATE US UPS ZONE CHART.", 1, Command::UsZoneChart},
        {"Canadian Zone Ground Chart", "UPDATE CANADIAN GROUND UPS ZONE CHART.", 1,
         Command::CanadianZoneChart},
        {"Additional Rate Chart/Setup", "UPDATE NEXT DAY AIR RATES AND SHIPPER SETUP INFORMATION.", 1,
         Command::AdditionalCharges},
        {"Printer Setup", "SETUP PRINTERS FOR DIFFERENT PRINTER TYPES AND PORTS.", 1,
         Command::PrinterSetup}}},
      {{"History",
        "SWITCH BETWEEN CURRENT SHIPLOG AND ALL PRIOR SHIPPING HISTORY OR CHANGE INDEX."},
       {{"History Toggle ON/OFF", "SWITCH BETWEEN CURRENT SHIPLOG AND PRIOR SHIPPING HISTORY.", 1,
         Command::HistoryToggle},
        {"Delete Old History", "DELETE HISTORY PRIOR TO A GIVEN DATE.", 1, Command::DeleteOldHistory},
        {"Billing History", "WORK WITH BILLING HISTORY FOR PRIOR PICKUP RECORDS.", 1,
         Command::BillingHistory}}},
      {{"DataBases", "CUSTOMER DATABASE, SHIPPER INFORMATION AND SHIPPER NUMBER."},
       {{"Customer Database", "ADD, DELETE AND CHANGE CUSTOMERS FROM DATABASE", 1,
         Command::CustomerDatabase},
        {"Shipper Information", "UPDATE SHIPPER DEFAULT INFORMATION.", 1, Command::ShipperInformation},
        {"Program Information", "PROGRAM INFORMATION AND COPYRIGHT NOTICE", 1,
         Command::ProgramInformation},
        {"Enter Shipper Number", "CHANGE SHIPPER NUMBER", 1, Command::ShipperNumber}}},
  };
  return kMenu;
}

std::span<const Shortcut> MainMenuShortcuts() { return kShortcuts; }

// Searches column by column and stops at the first match. Manifest is found at indexes 1 and 2,
// which gives column 2, item 3.
bool FindMenuItem(Command cmd, int& column, int& item) {
  const std::vector<MenuColumn>& menu = MainMenu();
  for (size_t c = 0; c < menu.size(); ++c) {
    for (size_t i = 0; i < menu[c].Items.size(); ++i) {
      if (menu[c].Items[i].Cmd != cmd) continue;
      column = static_cast<int>(c) + 1;
      item = static_cast<int>(i) + 1;
      return true;
    }
  }
  // The caller's column and item are left unchanged here, so they mean nothing unless the result
  // is true.
  return false;
}

// Takes the numbers FindMenuItem gives. The entry belongs to the static table, so the caller must
// not free it.
const MenuEntry* MenuItemAt(int column, int item) {
  // The span is spelled out because template argument deduction does not convert a vector to a
  // span.
  return tui::CommandAt(std::span<const MenuColumn>(MainMenu()), column, item);
}

}  // namespace shiplog::app
