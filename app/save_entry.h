// Saving an entry of the shipment entry form and leaving the form: the COD reminder, the check,
// the insert or update in the file named by LogFileName, the default reference number written
// back, the offer to store a new customer, the COD tag offer after a COD package, and the way
// back to the log book. Writes the log file, the customer file and upsshipr.dat; every record
// manager failure goes to the error dialog, never silently away.
#pragma once

#include <string_view>

#include "app/entry_form.h"
#include "core/money.h"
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
inline constexpr std::string_view kPrintCodTagQuestion = "Print COD Tag now";
inline constexpr std::string_view kEntryGoneLine3 = "It has not been updated.  Press ESCape to leave it.";
inline constexpr std::string_view kEntryGoneAtOpenLine3 = "It may have been deleted at another station.";
inline constexpr std::string_view kEntryChangedLine3 =
    "The stored entry is shown.  Please type your change again.";
// The largest declared value and COD amount a record holds: 9999.99.
inline constexpr Money kMaximumEntryAmount = data::kShipmentAmountRule.Maximum;

// The save check: the first field (in the form's order of the checks: reference number, zone,
// weight, declared value, COD amount) whose value may not be stored, or -1 when the entry
// passes. A blank reference number, a zone ValidZone refuses, a weight other than 1 to 70 or 99,
// and amounts outside 0.00 to 9999.99 fail.
int FirstInvalidEntryField(const data::ShipmentRecord& entry);

// F10 on any field. Returns false when the form goes on, with form.FieldNumber set: the COD
// reminder was answered N (field 14), the check failed (its first failing field), or the entry
// could not be stored (the same field; form.SaveFailed set). A failed insert or update is shown
// in the record manager error dialog, where RETURN tries a busy file again; the typed entry stays
// on the form, DefaultRefNo is given back and no customer is offered. A new entry carrying the
// default reference number the form offered takes the number from upsshipr.dat before the
// insert, in one locked step (data::TakeDefaultReference); when another station took the offered
// number meanwhile, the entry gets the number the file holds now (past numbers an entry already
// carries). An update first reads the stored entry again, locked, by the number the form opened
// on (or switched to) and stores nothing when it is gone (a warning) or differs from what the
// form read (form.StoredEntry): then "Entry NNNN was changed at another station." and the form
// shows the stored entry, which becomes what the next F10 compares with. A new entry's read-back lock is let go once it is stored (a plain
// read of it), so that other stations can change it or close the day with it. Returns true
// when the entry was stored and the form has been left (LeaveEntryForm).
bool SaveEntry(Shiplog& s, EntryFormState& form);

// The warning for an entry the form was to update that is gone from the log book (deleted at
// another station, say): "Entry NNNN is no longer in the log book." and `line3`.
void EntryGoneWarning(Shiplog& s, const std::string& reference, std::string_view line3);

// Leaves the form. Abandoned (saved false): CurrentEntry is read back by the last reference; when
// there is none or it is gone, the first entry of the log, else the blank record. Saved: a COD
// package (COD amount above 0) is offered its COD tag (OfferCodTag). Both show the log book
// screen image again; the main loop fills in the values.
void LeaveEntryForm(Shiplog& s, EntryFormState& form, bool saved);

// The offer of a COD tag right after a COD package was saved: "Print COD Tag now"; yes asks for
// the ship date and prints CurrentEntry's tag on the COD tag printer, exactly as the Print menu's
// "One COD Tag" does (reports::OneCodTag).
void OfferCodTag(Shiplog& s);

// The customer record whose address the entry carries, copied from the entry for the customer
// file: Company, Attention, Address, City (padded to 20), State, Zip (padded to 10), the
// residential flag bit from Residential, Zone and the typed account number; every other field
// of `customer` stays as it is.
void TakeEntryIntoCustomer(const data::ShipmentRecord& entry, std::string_view accountNo,
                           data::CustomerRecord& customer);

}  // namespace shiplog::app
