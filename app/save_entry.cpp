// Saving an entry (F10 on the entry form) and leaving the form, saved or abandoned.
#include "app/save_entry.h"

#include <cstring>

#include "charges/zone_lookup.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/record_manager_error.h"
#include "reports/runtime_error.h"
#include "screens/screen_images.h"
#include "tui/dialogs.h"
#include "tui/screen_image.h"

namespace shiplog::app {

namespace {

bool IsBlankText(std::string_view text) {
  return TrimRight(text).find_first_not_of(' ') == std::string::npos;
}

// Shows a failed write to the operator; the save goes on with its next step.
void ReportFailure(Shiplog& s, const std::string& fileName) {
  int16_t status = s.Access.Status;
  if (status == 0) return;
  data::ShowRecordManagerError(s.Screen, s.Access, status, fileName);
}

// Step 1: the customer this entry is shipped to, for the COD reminder. A new entry uses the
// customer record in memory (found by account number or chosen); an update looks for the
// customer of the same company with the same address, read into a buffer of its own so that
// the customer in memory stays as it is.
data::CustomerRecord CustomerOfEntry(Shiplog& s, const EntryFormState& form) {
  const data::ShipmentRecord& e = s.CurrentEntry;
  if (form.Mode != kEntryModeUpdate) return s.Customers.CurrentCustomer;
  data::CustomerRecord customer = data::BlankCustomerRecord();
  std::string key = FieldText(e.Company);
  data::GetRecord(s.Access, s.CustomerFileName, 2, customer, key, "", "EQ");
  while (s.Access.Status == 0) {
    if (std::memcmp(customer.Company, e.Company, sizeof e.Company) != 0) break;
    if (std::memcmp(customer.Address, e.Address, sizeof e.Address) == 0) return customer;
    data::GetRecord(s.Access, s.CustomerFileName, 2, customer, key, "", "NX");
  }
  return data::BlankCustomerRecord();
}

bool EntryPassesCheck(const data::ShipmentRecord& e) {
  const int weight = e.Weight;
  return !IsBlankText(FieldText(e.ReferenceNo)) && charges::ValidZone(e.Zone) &&
         ((weight >= 1 && weight <= 70) || weight == data::kLetterWeight);
}

void OfferNewCustomer(Shiplog& s) {
  const data::ShipmentRecord& e = s.CurrentEntry;
  tui::Dialogs& d = s.Dialogs;
  if (tui::AskYesNo(d, kNewCustomerQuestion) != 1) return;
  d.ClearMessageLines();
  d.MessageLines[1] = kNewCustomerTitle;
  d.MessageLines[2] = kNewCustomerLine2;
  d.MessageLines[3] = FieldText(e.Company);
  d.MessageLines[4] = kNewCustomerLine4;
  d.MessageLines[5] = kNewCustomerLine5;
  d.MessageLines[6] = kNewCustomerLine6;
  data::CustomerRecord& customer = s.Customers.CurrentCustomer;
  std::string account = FieldText(customer.AccountNo);
  tui::InputDialog(d, account, kNewAccountWidth);
  TakeEntryIntoCustomer(e, account, customer);
  if (IsBlankText(account)) return;  // a blank account number adds nothing
  std::string key = FieldText(customer.AccountNo);
  data::InsertRecord(s.Access, s.CustomerFileName, 0, customer, key,
                     static_cast<int16_t>(data::kCustomerRecordLength));
  ReportFailure(s, s.CustomerFileName);
}

}  // namespace

void TakeEntryIntoCustomer(const data::ShipmentRecord& entry, std::string_view accountNo,
                           data::CustomerRecord& customer) {
  SetField(customer.AccountNo, accountNo);
  std::memcpy(customer.Company, entry.Company, sizeof customer.Company);
  std::memcpy(customer.Attention, entry.Attention, sizeof customer.Attention);
  std::memcpy(customer.Address, entry.Address, sizeof customer.Address);
  SetField(customer.City, FieldText(entry.City));
  std::memcpy(customer.State, entry.State, sizeof customer.State);
  SetField(customer.Zip, FieldText(entry.Zip));
  int16_t flags = customer.CustomerFlags;
  if (entry.Residential != 0) {
    flags = static_cast<int16_t>(flags | data::kCustomerResidential);
  } else {
    flags = static_cast<int16_t>(flags & ~data::kCustomerResidential);
  }
  customer.CustomerFlags = flags;
  customer.Zone = entry.Zone;
}

bool SaveEntry(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  tui::Dialogs& d = s.Dialogs;

  // 1. The customer file may say that this customer is shipped COD only.
  const data::CustomerRecord customer = CustomerOfEntry(s, form);
  const int16_t customerFlags = customer.CustomerFlags;
  const Money codAmount = e.CodAmount;
  if (codAmount == 0 && (customerFlags & data::kCustomerForceCod) != 0) {
    d.ClearMessageLines();
    d.MessageLines[2] = kCodReminderLine2;
    d.MessageLines[3] = kCodReminderLine3;
    if (tui::WarningQuestion(d, 3) == 0) {
      form.FieldNumber = kFieldCodAmount;
      return false;
    }
  }

  // 2. The check; the same field is edited again.
  if (!EntryPassesCheck(e)) {
    d.ClearMessageLines();
    d.MessageLines[2] = kInvalidDataLine2;
    d.MessageLines[3] = kInvalidDataLine3;
    tui::WarningBox(d, 3);
    return false;
  }

  std::string key = FieldText(e.ReferenceNo);
  if (form.Mode == kEntryModeUpdate) {
    // 3. The record last read by reference number: the entry the form opened on, or the one
    // whose number was typed. A failure is shown like a failed insert: the operator must not
    // leave believing the change was stored.
    data::UpdateRecord(s.Access, s.LogFileName, 0, e, key,
                       static_cast<int16_t>(data::kShipmentRecordLength));
    ReportFailure(s, s.LogFileName);
  } else {
    // 4. A new entry, read back locked as it is inserted.
    const std::string instructions = ReplaceChar(FieldText(e.Instructions), '\0', ' ');
    std::memcpy(e.Instructions, instructions.data(), sizeof e.Instructions);
    data::InsertAndLock(s.Access, s.LogFileName, 0, e, key,
                        static_cast<int16_t>(data::kShipmentRecordLength), "NOWAIT");
    ReportFailure(s, s.LogFileName);

    const Money defaultRefNo = s.Charts.ShipperSetup.DefaultRefNo;
    if (defaultRefNo != 0 && ReferenceNumberValue(FieldText(e.ReferenceNo)) == defaultRefNo) {
      s.Charts.ShipperSetup.DefaultRefNo = defaultRefNo + kMoneyScale;
      reports::RetryUntilDone(s.RuntimeErrors,
                              [&] { return data::WriteShipperSetup(s.Charts); });
    }
    form.LastReference = FieldText(e.ReferenceNo);

    if (!form.CustomerFound &&
        (s.Charts.ShipperSetup.OptionFlags & data::kOptionNewCustomers) != 0) {
      OfferNewCustomer(s);
    }
  }

  LeaveEntryForm(s, form, true);
  return true;
}

void LeaveEntryForm(Shiplog& s, EntryFormState& form, bool saved) {
  if (!saved) {
    if (!form.LastReference.empty() && form.LastReference[0] != '\0') {
      std::string key = form.LastReference;
      data::GetRecord(s.Access, s.LogFileName, 0, s.CurrentEntry, key, "", "EQ");
    } else {
      s.CurrentEntry = data::BlankShipmentRecord();
    }
  } else {
    const Money codAmount = s.CurrentEntry.CodAmount;
    if (codAmount > 0 && s.OfferCodTag) s.OfferCodTag(s);
  }
  tui::ShowScreenImage(s.Screen, screens::LogBrowseScreen(), 1, 1);
}

}  // namespace shiplog::app
