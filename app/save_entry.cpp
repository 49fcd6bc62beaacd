// Saving an entry (F10 on the entry form) and leaving the form, saved or abandoned.
#include "app/save_entry.h"

#include <cstring>
#include <optional>

#include "app/browse.h"
#include "charges/charge.h"
#include "charges/zone_lookup.h"
#include "core/dates.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "data/chart_files.h"
#include "reports/record_manager_error.h"
#include "reports/cod_tags.h"
#include "reports/runtime_error.h"
#include "screens/screen_images.h"
#include "tui/dialogs.h"
#include "tui/screen_image.h"

namespace shiplog::app {

namespace {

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

bool InAmountRange(Money amount) { return data::ValueAllowed(data::kShipmentAmountRule, amount); }

void OfferNewCustomer(Shiplog& s) {
  const data::ShipmentRecord& e = s.CurrentEntry;
  tui::Dialogs& d = s.Dialogs;
  if (tui::AskYesNo(d, kNewCustomerQuestion) != 1) return;
  data::CustomerRecord& customer = s.Customers.CurrentCustomer;
  std::string account = FieldText(customer.AccountNo);
  tui::InputDialog(d, {
      std::string(kNewCustomerTitle),
      std::string(kNewCustomerLine2),
      FieldText(e.Company),
      std::string(kNewCustomerLine4),
      std::string(kNewCustomerLine5),
      std::string(kNewCustomerLine6),
  }, account, kNewAccountWidth);
  TakeEntryIntoCustomer(e, account, customer);
  if (IsAllBlanks(account)) return;  // a blank account number adds nothing
  data::WriteJournaled(s.Access, [&](std::optional<data::ChangeEvent>& entry) {
    std::string key = FieldText(customer.AccountNo);
    const int16_t status = data::InsertRecord(s.Access, s.CustomerFileName, 0, customer, key,
                                              static_cast<int16_t>(data::kCustomerRecordLength));
    if (status == 0) {
      data::CustomerRecord none;
      std::memset(&none, 0, sizeof none);
      entry = data::ChangeEvent{data::ChangeKind::CustomerStored, "", FieldText(customer.AccountNo),
                                data::ChangedFields(data::kCustomerRecordLayout, &none, &customer)};
    }
    return status;
  });
  reports::ReportRecordManagerStatus(s.Screen, s.Access, s.CustomerFileName);
}

// The warning for an update whose entry another station changed after the form read it.
void EntryChangedWarning(Shiplog& s, const std::string& reference) {
  tui::Dialogs& d = s.Dialogs;
  tui::WarningBox(d, {
      "Entry " + TrimRight(reference) + " was changed at another station.",
      std::string(kEntryChangedLine3),
  });
}

// What the journal keeps of a new entry: enough to know the package without the log book.
std::string EntrySummary(const data::ShipmentRecord& e) {
  std::string out;
  for (const data::FieldDescriptor& f : data::kShipmentRecordLayout.Fields) {
    const std::string_view name = f.Name;
    if (name != "Company" && name != "Attention" && name != "Zip" && name != "Zone" &&
        name != "Weight" && name != "CodAmount" && name != "DeclaredValue" && name != "TotalCharge") {
      continue;
    }
    if (!out.empty()) out += "; ";
    out += std::string(f.Name) + ": " + data::JournalFieldText(f, &e);
  }
  return out;
}

// What the update of an entry found at F10.
enum class UpdateOutcome { Stored, Gone, Changed };

}  // namespace

void EntryGoneWarning(Shiplog& s, const std::string& reference, std::string_view line3) {
  tui::Dialogs& d = s.Dialogs;
  tui::WarningBox(d, {
      "Entry " + TrimRight(reference) + " is no longer in the log book.",
      std::string(line3),
  });
}

int FirstInvalidEntryField(const data::ShipmentRecord& e) {
  const int weight = e.Weight;
  if (IsAllBlanks(FieldText(e.ReferenceNo))) return kFieldReferenceNo;
  if (!charges::ValidZone(e.Zone)) return kFieldZone;
  if (!data::IsPackageWeight(weight)) return kFieldWeight;
  // The amount fields let a value outside their range leave with an arrow key; the record holds
  // 0.00 to 9999.99, and a negative COD amount would still be charged the COD fee.
  if (!InAmountRange(e.DeclaredValue)) return kFieldDeclaredValue;
  if (!InAmountRange(e.CodAmount)) return kFieldCodAmount;
  return -1;
}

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
    if (tui::WarningQuestion(d, {std::string(kCodReminderLine2),
                                 std::string(kCodReminderLine3)}) == 0) {
      form.Fields.Current = kFieldCodAmount;
      return false;
    }
  }

  // 2. The check; the cursor goes to the first field that fails it.
  const int invalidField = FirstInvalidEntryField(e);
  if (invalidField >= 0) {
    tui::WarningBox(d, {std::string(kInvalidDataLine2), std::string(kInvalidDataLine3)});
    form.Fields.Current = invalidField;
    return false;
  }

  const int16_t recordLength = static_cast<int16_t>(data::kShipmentRecordLength);
  if (form.Mode == kEntryModeUpdate) {
    // 3. The stored entry, read again locked by the number the form opened on (or switched to)
    // right before the update: the update replaces that entry and no other, whatever the log
    // file was positioned on, and only as the form read it. Changed or gone at another station
    // since, nothing is written over it; the lock keeps it from changing between the look and
    // the write.
    UpdateOutcome outcome = UpdateOutcome::Stored;
    data::ShipmentRecord stored = data::BlankShipmentRecord();
    // The update and its journal entry are one unit of work where the engine allows it.
    const data::JournaledChange update = [&](std::optional<data::ChangeEvent>& entry) {
      outcome = UpdateOutcome::Stored;
      std::string readKey = form.LastReference;
      const int16_t read =
          data::GetRecord(s.Access, s.LogFileName, 0, stored, readKey, "NOWAIT", "EQ");
      if (read == recman::kKeyNotFound) {
        outcome = UpdateOutcome::Gone;
        return int16_t{0};
      }
      if (read != 0) return read;
      if (std::memcmp(&stored, &form.StoredEntry, sizeof stored) != 0) {
        outcome = UpdateOutcome::Changed;
        // A plain read of it lets go of the lock.
        readKey = form.LastReference;
        data::GetRecord(s.Access, s.LogFileName, 0, stored, readKey, "", "EQ");
        return int16_t{0};
      }
      std::string key = FieldText(e.ReferenceNo);
      const int16_t updated = data::UpdateRecord(s.Access, s.LogFileName, 0, e, key, recordLength);
      if (updated == 0) {
        entry = data::ChangeEvent{data::ChangeKind::PackageUpdated, FieldText(e.ReferenceNo), "",
                                  data::ChangedFields(data::kShipmentRecordLayout, &stored, &e)};
      }
      return updated;
    };
    const int16_t status = reports::WriteWithRetry(s.Screen, s.Access, s.LogFileName,
                                                   [&] { return data::WriteJournaled(s.Access, update); });
    if (status != 0) {
      // Not stored: the form stays open with the typed values.
      form.SaveFailed = true;
      return false;
    }
    if (outcome == UpdateOutcome::Gone) {
      EntryGoneWarning(s, form.LastReference, kEntryGoneLine3);
      form.SaveFailed = true;
      return false;
    }
    if (outcome == UpdateOutcome::Changed) {
      // The form shows the entry as stored now, for the operator to type the change again.
      EntryChangedWarning(s, form.LastReference);
      e = stored;
      form.StoredEntry = stored;
      ShowEntry(s);
      form.SummaryShown = true;
      return false;
    }
    form.LastReference = FieldText(e.ReferenceNo);
  } else {
    // 4. A new entry, read back locked as it is inserted. An entry numbered with the default
    // reference number the form offered takes the number first, under the lock of upsshipr.dat:
    // the number the file holds now, which is a later one when another station took the offered
    // number meanwhile, so that no two stations store one number.
    const std::string instructions = ReplaceChar(FieldText(e.Instructions), '\0', ' ');
    std::memcpy(e.Instructions, instructions.data(), sizeof e.Instructions);
    const Money offered = form.OfferedRefNo;
    Money taken = 0;
    if (offered != 0 && ReferenceNumberValue(FieldText(e.ReferenceNo)) == offered) {
      // A number the file holds that is stored already (typed at some station ahead of the
      // default) is passed over: it was used, and the entry takes the next one.
      for (int tries = 0;; ++tries) {
        reports::RetryUntilDone(s.RuntimeErrors,
                                [&] { return data::TakeDefaultReference(s.Charts, taken); });
        if (taken == 0 || tries + 1 >= kFreeReferenceTries || !ReferenceIsStored(s, taken)) break;
      }
      if (taken != 0 && taken != offered) SetField(e.ReferenceNo, DefaultReferenceText(taken));
      if (taken != 0) form.OfferedRefNo = taken;
    }
    bool inserted = false;
    reports::WriteWithRetry(s.Screen, s.Access, s.LogFileName, [&] {
      return data::WriteJournaled(s.Access, [&](std::optional<data::ChangeEvent>& entry) {
        std::string key = FieldText(e.ReferenceNo);
        data::InsertAndLock(s.Access, s.LogFileName, 0, e, key, recordLength, "NOWAIT", &inserted);
        if (!inserted) return s.Access.Status;
        // Stored is stored: a read-back that failed after the insert only missed its lock.
        entry = data::ChangeEvent{data::ChangeKind::PackageStored, FieldText(e.ReferenceNo), "",
                                  EntrySummary(e)};
        return int16_t{0};
      });
    });
    if (!inserted) {
      // Not stored: the form stays open with the typed entry, the default number is given back
      // (unless another station has taken the next one) and no customer is offered yet; F10
      // tries again, Esc asks before it goes.
      if (taken != 0) {
        reports::RetryUntilDone(s.RuntimeErrors,
                                [&] { return data::GiveBackDefaultReference(s.Charts, taken); });
        // Given back, the next F10 takes it again; taken after it at another station, the
        // number stays this entry's own.
        const Money now = s.Charts.ShipperSetup.DefaultRefNo;
        form.OfferedRefNo = now == taken ? taken : 0;
      }
      form.SaveFailed = true;
      return false;
    }
    form.LastReference = FieldText(e.ReferenceNo);
    // The lock of the read-back guards the entry while it is saved, not after: read once more
    // without one, so that an idle station does not keep other stations (and their finalize)
    // from the entry it just stored. The log file stays positioned on it.
    {
      data::ShipmentRecord scratch = data::BlankShipmentRecord();
      std::string key = FieldText(e.ReferenceNo);
      data::GetRecord(s.Access, s.LogFileName, 0, scratch, key, "", "EQ");
      s.Access.Status = 0;
    }

    if (!form.CustomerFound &&
        (s.Charts.ShipperSetup.OptionFlags & data::kOptionNewCustomers) != 0) {
      OfferNewCustomer(s);
    }
  }

  form.SaveFailed = false;
  LeaveEntryForm(s, form, true);
  return true;
}

void OfferCodTag(Shiplog& s) {
  if (tui::AskYesNo(s.Dialogs, kPrintCodTagQuestion) != 1) return;
  reports::ReportContext r = ReportContextOf(s);
  reports::OneCodTag(r);
}

void LeaveEntryForm(Shiplog& s, EntryFormState& form, bool saved) {
  if (!saved) {
    // The browse shows only what is stored: the entry that was current before the form, read
    // again; when it is gone (or there was none), the first entry of the log, else the blank
    // record. Either read also positions the log file on the entry shown.
    int16_t status = recman::kKeyNotFound;
    if (!form.LastReference.empty() && form.LastReference[0] != '\0') {
      std::string key = form.LastReference;
      status = data::GetRecord(s.Access, s.LogFileName, 0, s.CurrentEntry, key, "", "EQ");
    }
    if (status != 0) {
      std::string key(data::kReferenceNoLength, ' ');
      if (data::GetRecord(s.Access, s.LogFileName, 0, s.CurrentEntry, key, "", "LO") != 0) {
        s.CurrentEntry = data::BlankShipmentRecord();
      }
    }
  } else {
    const Money codAmount = s.CurrentEntry.CodAmount;
    if (codAmount > 0) OfferCodTag(s);
  }
  tui::ShowScreenImage(s.Screen, screens::LogBrowseScreen(), 1, 1);
}

}  // namespace shiplog::app
