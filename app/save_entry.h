// Saving an entry of the shipment entry form and leaving the form: the COD reminder, the check,
// the insert or update in the file named by LogFileName, the default reference number written
// back, the offer to store a new customer, and the way back to the log book. Writes the log
// file, the customer file and upsshipr.dat; every record manager failure goes to the error
// dialog, never silently away.
#pragma once

#include <string_view>

#include "app/entry_form.h"
#include "app/shiplog.h"

namespace shiplog::app {

inline constexpr std::string_view kCodReminderLine2 = "The Customer Data base indicates that this";
inline constexpr std::string_view kCodReminderLine3 = "customer should be shipped on a COD basis.";
inline constexpr std::string_view kInvalidDataLine2 = "Invalid data has been entered for this record.";
inline constexpr std::string_view kInvalidDataLine3 = "Please correct or press ESCape to exit.";
inline constexpr std::string_view kNewCustomerQuestion =
    "This Customer was not found in CUSTOMER DATABASE!  Save customer";
inline constexpr std::string_view kNewCustomerTitle = "ADD NEW CUSTOMER ACCOUNT";
inline constexpr std::string_view kNewCustomerLine2 = "Please enter a customer number for customer:";
inline constexpr std::string_view kNewCustomerLine4 =
    "The number that you enter now will be used to lookup this customer.";
inline constexpr std::string_view kNewCustomerLine5 =
    "You may use any combination of up to 14 alpha or numeric characters.";
inline constexpr std::string_view kNewCustomerLine6 = "It may not be left blank!";
inline constexpr int kNewAccountWidth = 14;

// F10 on any field. Returns false when the form goes on (the COD reminder was answered N: field
// 14; the check failed: the same field), with form.FieldNumber set; true when the entry was
// stored (or its store failed and was reported) and the form has been left (LeaveEntryForm).
// In update mode a failed update is reported with the log file's name like a failed insert.
bool SaveEntry(Shiplog& s, EntryFormState& form);

// Leaves the form. Abandoned (saved false): CurrentEntry is read back by the last reference, or
// becomes the blank record when there is none. Saved: a COD package is offered its COD tag
// through s.OfferCodTag when the program has one. Both show the log book screen image again;
// the main loop fills in the values.
void LeaveEntryForm(Shiplog& s, EntryFormState& form, bool saved);

// The customer record whose address the entry carries, copied from the entry for the customer
// file: Company, Attention, Address, City (padded to 20), State, Zip (padded to 10), the
// residential flag bit from Residential, Zone and the typed account number; every other field
// of `customer` stays as it is.
void TakeEntryIntoCustomer(const data::ShipmentRecord& entry, std::string_view accountNo,
                           data::CustomerRecord& customer);

}  // namespace shiplog::app
