// The customer look-up (find a customer by the start of a key value and pick it from a page of
// 17) and the customer index selection. Reads UPSCust.Dat through the record access layer only
// and never writes it; owns the look-up page for the length of one look-up. Leaves the screen
// and the main ScreenConfig's window and colours as it found them.
#pragma once

#include <cstdint>
#include <string>

#include "customers/customer_state.h"
#include "data/customer_record.h"
#include "data/record_access.h"
#include "tui/dialogs.h"

namespace shiplog::customers {

inline constexpr int kCustomerPageSize = 17;

// Results of LookupCustomer.
inline constexpr int kLookupChosen = 1;       // CurrentCustomer is the chosen customer
inline constexpr int kLookupNoChoice = 0;     // left with Esc or the right button: blank customer
inline constexpr int kLookupNoCustomers = -1; // empty file or empty index: the warning was shown

// Scan field of the main ScreenConfig after a look-up with and without a choice: Enter's and
// Esc's scan codes.
inline constexpr int16_t kLookupChosenScan = tui::kKeyEnterScan;
inline constexpr int16_t kLookupNoChoiceScan = tui::kKeyEscScan;

// The look-up on customer index `index` (1 to 5) of the file `fileName` (as the program names
// it, "UPSCust.Dat"; the open file is found under that name):
// - asks for the start of a key value (InputDialog; the phone mask for "Phone Number"), reads
//   "GE" on the index's key, or "LE" when nothing is at or after the value, and the next 16;
// - shows the page full-screen; Up/Down/Home/End move the highlight, PgUp/PgDn page, Enter or
//   a second left click on the highlighted row chooses, Esc or the right button leaves;
// - with a choice CurrentCustomer is the chosen customer and MainConfig.Scan is 28; without
//   one the file position is put back on the account number the call started with, the
//   CurrentCustomer becomes the blank customer and MainConfig.Scan is 1;
// - an empty file shows the "There are NO CUSTOMERS!" warning and leaves CurrentCustomer as it
//   was; an index without any entry shows it too, and CurrentCustomer is then the first
//   customer by account number.
// The file position after a choice is that of the last customer read into the page.
int LookupCustomer(tui::Dialogs& dialogs, data::RecordAccess& access, const std::string& fileName,
                   CustomerState& customers, int index);

// The index selection box over the five customer indexes, with the current index number
// (1 to 5) as the starting choice. Returns the chosen index number minus 1 (the key number);
// Esc returns currentIndex - 1. Sets Param1-4 of the main ScreenConfig for the box.
int SelectCustomerIndex(tui::Dialogs& dialogs, int currentIndex, int numberOfIndexes = 5);

// The 70-character row of one page entry: AccountNo, a blank, Company, a blank, Attention.
std::string CustomerPageRow(const data::CustomerRecord& customer);

}  // namespace shiplog::customers
