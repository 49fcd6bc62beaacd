// The customer database screen: one customer at a time on the browse screen, its own pull-down
// menu (enter, delete, update, change index, quit; print list, labels, label setup), F1 look-up,
// F5/F6 stepping, and the customer form. Reads and writes UPSCust.Dat through the record access
// layer only; the printouts of the Print menu belong to the caller (a table of functions).
#pragma once

#include <string>
#include <string_view>

#include "customers/customer_state.h"
#include "reports/report_context.h"

namespace shiplog::customers {

// Modes of the customer form.
inline constexpr int kCustomerModeNew = 1;
inline constexpr int kCustomerModeUpdate = 3;

inline constexpr std::string_view kDeleteCustomerQuestion = "Delete this Customer";
// The second lines of the warnings of an update whose customer another station changed or
// deleted ("Customer NNNN was changed at another station." / "... is no longer in the customer
// file.").
inline constexpr std::string_view kCustomerChangedLine3 =
    "The stored customer is shown.  Please type your change again.";
inline constexpr std::string_view kCustomerGoneLine3 =
    "It has not been updated.  Press ESCape to leave it.";
inline constexpr std::string_view kCustomerGoneAtOpenLine3 =
    "It may have been deleted at another station.";

// The Print menu's commands; an unset one makes its item do nothing.
struct CustomerPrintCommands {
  void (*PrintCustomerListing)(reports::ReportContext&, int index) = nullptr;
  void (*PrintMailingLabels)(reports::ReportContext&, int index) = nullptr;
  void (*EditLabelSetup)(reports::ReportContext&) = nullptr;
};

// What the customer screen works on: the program's context, the customer state and the name
// of the open customer file ("UPSCust.Dat").
struct CustomerScreenContext {
  reports::ReportContext& Report;
  CustomerState& Customers;
  std::string& FileName;
  CustomerPrintCommands Print{};
};

// The screen, until "Quit to Main Menu". Starts on index 1 with the first customer by account
// number. Uses the main ScreenConfig's menu colours as the caller left them.
void CustomerDatabase(CustomerScreenContext& c);

// Writes CurrentCustomer's values from column 16; with withIndexName the current index's name
// on row 8 from column 57 too (the browse screen).
void ShowCustomer(CustomerScreenContext& c, bool withIndexName);

// The customer form in mode 1 (new) or 3 (update of CurrentCustomer). A new customer whose
// account number exists turns into the update of that customer. An update reads the customer
// as stored when it opens (gone: a warning, and the first customer of the current index
// becomes current); at F10 a customer changed or deleted at another station since is not written over:
// a warning, and the form shows the stored customer (or stays, when it is gone). F10 saves (a
// failed insert or update is shown in the record manager error dialog and the form stays), Esc
// leaves without saving; afterwards CurrentCustomer is the customer saved or the one shown
// before.
void EditCustomer(CustomerScreenContext& c, int mode);

}  // namespace shiplog::customers
