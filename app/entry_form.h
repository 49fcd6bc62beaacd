// The shipment entry form: a new log book entry (Enter New Entry, F8) or a change of the current
// one (Update Current Entry), edited field by field on the entry form image, with the customer
// look-up, the zone look-up and selection, the charge summary and the COD tag calculator.
// Edits CurrentEntry and the customer record in memory of the program's context; writes no file
// itself (the save and the leaving of the form are app/save_entry.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/shiplog.h"
#include "core/money.h"
#include "data/customer_record.h"
#include "data/shipment_record.h"
#include "tui/form.h"

namespace shiplog::app {

// Form modes: a new entry becomes an update when an existing reference number is typed.
inline constexpr int kEntryModeNew = 1;
inline constexpr int kEntryModeUpdate = 3;

// The fields, in the order the cursor visits them.
enum EntryField : int {
  kFieldReferenceNo = 0,
  kFieldCompany,
  kFieldAttention,
  kFieldAddress,
  kFieldCity,
  kFieldState,
  kFieldZip,
  kFieldResidential,
  kFieldZone,
  kFieldWeight,
  kFieldOversize,
  kFieldDeclaredValue,
  kFieldGroundTrac,
  kFieldCallTag,
  kFieldCodAmount,
  kFieldInstructions,
  kFieldAltControl,
};
inline constexpr int kEntryFieldCount = 17;

// State of one open form.
struct EntryFormState {
  explicit EntryFormState(Shiplog& s);

  // The field table over CurrentEntry; Fields.Current is the field being edited.
  tui::Form Fields;
  int Mode = kEntryModeNew;
  // The reference number (11 bytes as stored) of the entry that was current when the form
  // opened; later the last number saved or switched to. Esc brings that entry back.
  std::string LastReference = std::string(11, '\0');
  // The customer record in memory belongs to this entry (found by account number or chosen).
  bool CustomerFound = false;
  // The charge summary is on the form (drawn with the entry's values, or on arrival at the COD
  // amount): from then on it is drawn again after every field, so that the total shown is the
  // one the saved entry will be charged.
  bool SummaryShown = false;
  // The last F10 did not store the entry: Esc then asks before the typed entry is thrown away.
  bool SaveFailed = false;
  // The default reference number the form put into the reference field (0: none). An entry
  // carrying it takes its number at the save; found stored, it moves on to the next free one
  // instead of turning the form into an update.
  Money OfferedRefNo = 0;
  // The entry of an update as the log book held it when the form read it (on opening, or on
  // the switch to an existing number): the save stores nothing over an entry that another
  // station has changed since.
  data::ShipmentRecord StoredEntry = data::BlankShipmentRecord();
};

// The question asked when the reference number of an update is changed to one the log does not
// hold: yes, F10 stores the entry under the new number; no, the number goes back.
std::string RenumberQuestion(std::string_view storedNo, std::string_view newNo);

// The question Esc asks after a save that did not store the entry.
inline constexpr std::string_view kUnsavedEntryQuestion =
    "This entry has NOT been saved!  Leave it unsaved";

// The entry's seventeen fields (in kFieldReferenceNo .. kFieldAltControl order): where the form
// edits each, and where the browse and the form show each value (column 16 of rows 2 to 18).
std::span<const tui::FormField> EntryFormFields();
// The entry form's colours and help line; the browse shows values in the same attribute (7).
const tui::FormStyle& EntryFormStyle();

// Texts of the form.
inline constexpr std::string_view kLetterZoneLine2 = "ZONE is not correct for a UPS LETTER";
inline constexpr std::string_view kLetterZoneLine3 =
    "The ZONE must be either 22, 24, 25 or 26 for US RED";
inline constexpr std::string_view kLetterZoneLine4 =
    "The ZONE must be either 12, 14, 15 or 16 for US BLUE";
inline constexpr std::string_view kLetterZoneLine5 = "or 87, 88 or 89 for CANADA";
inline constexpr std::string_view kLetterZoneLine6 =
    "Please correct by selecting one of these zones.";

// Runs the form in mode 1 (new entry) or 3 (update of CurrentEntry, read again from the log
// book first: when it is gone, a warning and the form is not opened). On return CurrentEntry
// holds the saved entry, or the entry that was current before the form when it was abandoned
// (the blank record when there was none), and the log book screen image is shown again.
void EditEntry(Shiplog& s, int mode);

// The value of a text as a number the way the form reads a reference number: leading blanks
// skipped, an optional sign, digits and an optional decimal part; anything after ends the
// number, a text without leading digits is 0. The value is money (ten-thousandths); digits
// beyond what money holds read as 0.
Money ReferenceNumberValue(std::string_view text);

// DefaultRefNo as the reference field is given it: the amount as a decimal number without a
// leading blank, decimals only where it has any ("1001", "1001.5").
std::string DefaultReferenceText(Money defaultRefNo);

// The default reference number upsshipr.dat holds now, read under the file's lock (a failure
// goes to the run-time error dialog: retry or leave the program); 0 when there is none.
Money StoredDefaultReference(Shiplog& s);
// True when the log book holds an entry numbered `number`, written as the default number is
// written into the reference field.
bool ReferenceIsStored(Shiplog& s, Money number);
// The first number that no entry of the log book carries, from the one upsshipr.dat holds now
// on (at most kFreeReferenceTries looked at); 0 when the file holds none. Takes nothing.
inline constexpr int kFreeReferenceTries = 1000;
Money NextFreeDefaultReference(Shiplog& s);

// Copies a customer's address into the entry: Company, Attention, Address, City (first 18 of
// 20), State, Zip (first 7 of 10), Residential from the customer's residential flag, and Zone.
void TakeCustomerIntoEntry(const data::CustomerRecord& customer, data::ShipmentRecord& entry);

}  // namespace shiplog::app
