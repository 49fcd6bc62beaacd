// The shipment entry form: the field table of the seventeen fields over CurrentEntry, run by the
// form loop, with the rules each field applies before its exit code moves the cursor.
#include "app/entry_form.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "app/browse.h"
#include "app/save_entry.h"
#include "app/charge_summary.h"
#include "app/cod_calculator.h"
#include "app/zone_selection.h"
#include "charges/zone_lookup.h"
#include "core/dates.h"
#include "core/number_text.h"
#include "core/print_mask.h"
#include "core/text.h"
#include "customers/customer_lookup.h"
#include "data/chart_files.h"
#include "reports/record_manager_error.h"
#include "reports/runtime_error.h"
#include "screens/screen_images.h"
#include "tui/address_fields.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"
#include "tui/form.h"
#include "tui/screen_image.h"

namespace shiplog::app {

namespace {

using data::ShipmentRecord;

constexpr int kValueColumn = 16;
constexpr uint8_t kValueAttr = 7;
constexpr int kCustomerCompanyIndex = 3;  // "Receiver Company"
// The ranges of the number fields are the rules of their record fields.
constexpr Money kMaxAmount = data::kShipmentAmountRule.Maximum;  // 9999.99

std::string WeightShown(const void* record) {
  int16_t weight = 0;
  std::memcpy(&weight, static_cast<const char*>(record) + offsetof(ShipmentRecord, Weight),
              sizeof weight);
  return weight == data::kLetterWeight ? std::string(" LTR") : PrintUsingInt("####", weight);
}

// A text field edited and shown at column 16 of its row.
constexpr tui::FormField TextField(int row, size_t offset, size_t size, int flags,
                                   std::string_view name, std::string_view help) {
  tui::FormField f;
  f.Row = row;
  f.Column = kValueColumn;
  f.Width = static_cast<int>(size);
  f.Kind = tui::FieldKind::Text;
  f.Store = tui::TextAt(offset, size);
  f.ExitFlags = flags;
  f.ShowColumn = kValueColumn;
  f.HelpName = name;
  f.HelpText = help;
  return f;
}
constexpr tui::FormField YesNoField(int row, size_t offset, std::string_view name,
                                    std::string_view help) {
  tui::FormField f = TextField(row, offset, 2, tui::kFlagsForm, name, help);
  f.Width = 1;
  f.Kind = tui::FieldKind::YesNo;
  f.Store = tui::Int16At(offset);
  return f;
}
// A money field: whole numbers (a zone, a weight) are int16 in the record, amounts money.
constexpr tui::FormField MoneyField(int row, int column, int width, int decimals, Money minimum,
                                    Money maximum, tui::FieldStore store, int flags,
                                    std::string_view picture, std::string_view name,
                                    std::string_view help) {
  tui::FormField f = TextField(row, store.Offset, store.Size, flags, name, help);
  f.Column = column;
  f.Width = width;
  f.Kind = tui::FieldKind::Money;
  f.Store = store;
  f.Decimals = decimals;
  f.Minimum = minimum;
  f.Maximum = maximum;
  f.Picture = picture;
  return f;
}

// The weight's limit as the help row says it when a weight is refused, by the field's range
// (above 99) or by the rate chart's last weight (71 to 98).
constexpr std::string_view kWeightLimit =
    "Weight      - Enter 1 to 70 lbs, or 99 for a UPS LETTER.";
static_assert(charges::kMaximumPackageWeight == 70, "the weight limit text names 70 lbs");

constexpr std::string_view kInstructionsHelp =
    "If there are special instructions for COD TAG, please enter them.";

const std::array<tui::FormField, kEntryFieldCount> kEntryFields = [] {
  using tui::ExitFlagF;
  std::array<tui::FormField, kEntryFieldCount> f{};
  f[kFieldReferenceNo] = TextField(2, offsetof(ShipmentRecord, ReferenceNo), 11, tui::kFlagsForm,
                                   "Reference # -", "Unique number to identify package.");
  f[kFieldCompany] = TextField(3, offsetof(ShipmentRecord, Company), 30,
                               tui::kFlagsFormF9 | ExitFlagF(1), "Company     -",
                               "To whom the package is addressed or account number. F1-Customer.");
  f[kFieldAttention] = TextField(4, offsetof(ShipmentRecord, Attention), 30, tui::kFlagsFormF9,
                                 "Attention   -", "To whom package is directed. F9 goto Weight.");
  f[kFieldAddress] = TextField(5, offsetof(ShipmentRecord, Address), 30, tui::kFlagsFormF9,
                               "Address     -", "Place where the package is to be delivered.");
  f[kFieldCity] = TextField(6, offsetof(ShipmentRecord, City), 18, tui::kFlagsFormF9,
                            "City        -", "City where package is to be delivered.");
  f[kFieldState] = TextField(7, offsetof(ShipmentRecord, State), 30, tui::kFlagsForm,
                             "State       -",
                             "State where package is to be delivered.  F2 for CANADA toggle.");
  f[kFieldZip] = TextField(8, offsetof(ShipmentRecord, Zip), 7, tui::kFlagsForm, "Zip Code    -",
                           "Zip code for address where package is to be delivered.");
  f[kFieldZip].Kind = tui::FieldKind::Masked;
  f[kFieldZip].Mask = tui::kMaskZip;
  f[kFieldZip].CaseWord = tui::kCaseAsTyped;
  f[kFieldResidential] =
      YesNoField(9, offsetof(ShipmentRecord, Residential), "Residential -",
                 "If this package is a residence, please answer Yes otherwise No.");
  f[kFieldZone] = MoneyField(10, 18, 2, 0, MoneyFromDollars(data::kZoneRule.Minimum),
                             MoneyFromDollars(data::kZoneRule.Maximum),
                             tui::Int16At(offsetof(ShipmentRecord, Zone)),
                             tui::kFlagsForm | ExitFlagF(1), "####", "Zone        -",
                             "Ground zones are looked up automatically. F1 for help on Zones.");
  f[kFieldWeight] = MoneyField(11, 17, 3, 0, MoneyFromDollars(data::kShipmentWeightRule.Minimum),
                               MoneyFromDollars(data::kShipmentWeightRule.Maximum),
                               tui::Int16At(offsetof(ShipmentRecord, Weight)), tui::kFlagsForm,
                               "####", "Weight      -",
                               "Shipping weight of the package. If Next Day Letter enter 99 Lbs.");
  f[kFieldWeight].ShowSpecial = WeightShown;
  f[kFieldWeight].RangeText = kWeightLimit;
  f[kFieldOversize] =
      YesNoField(12, offsetof(ShipmentRecord, Oversize), "Oversize    -",
                 "If the package is deemed oversize by UPS answer Yes otherwise No.");
  f[kFieldDeclaredValue] =
      MoneyField(13, kValueColumn, 7, 2, 0, kMaxAmount,
                 tui::MoneyAt(offsetof(ShipmentRecord, DeclaredValue)), tui::kFlagsForm,
                 "####.##", "Declared Val-",
                 "If package has a value greater than $100, enter amount.");
  f[kFieldGroundTrac] = YesNoField(14, offsetof(ShipmentRecord, GroundTrac), "Ground Track-",
                                   "If using UPS Ground Track, Please answer Yes otherwise No.");
  f[kFieldCallTag] = YesNoField(15, offsetof(ShipmentRecord, CallTag), "Call Tag    -",
                                "If a call tag is being issued, please answer Yes otherwise No.");
  f[kFieldCodAmount] =
      MoneyField(16, kValueColumn, 7, 2, 0, kMaxAmount,
                 tui::MoneyAt(offsetof(ShipmentRecord, CodAmount)), tui::kFlagsForm | ExitFlagF(3),
                 "####.##", "COD Amount  -",
                 "If package is COD, enter the amount to be collected. F3-Calculator");
  f[kFieldInstructions] = TextField(17, offsetof(ShipmentRecord, Instructions), 20,
                                    tui::kFlagsForm, "Instructions-", kInstructionsHelp);
  f[kFieldAltControl] = TextField(18, offsetof(ShipmentRecord, AltControl), 10, tui::kFlagsForm,
                                  "Instructions-", kInstructionsHelp);
  // The key box promises "F9 - Go To Weight" on the whole form: every field lets F9 end it.
  for (tui::FormField& field : f) field.ExitFlags |= ExitFlagF(9);
  return f;
}();

// While a field is edited it is black on light grey; afterwards light grey on black. Values are
// shown in attribute 7; the help line is its name in attribute 12 and its text from column 14.
constexpr tui::FormStyle kEntryStyle{};

void Beep(Shiplog& s) { tui::PlaySound(s.Screen, tui::kBeepSound); }

// The entry's values on the form, the charge summary with them.
void ShowEntryOnForm(Shiplog& s, EntryFormState& form) {
  ShowEntry(s);
  form.SummaryShown = true;
}

// ---- the field rules; each returns the exit code that is to act ----

int16_t EditReferenceNo(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  if (form.Mode == kEntryModeNew && ReferenceNumberValue(FieldText(e.ReferenceNo)) == 0) {
    // The number upsshipr.dat holds now, not this station's copy: other stations take numbers.
    const Money defaultRefNo = StoredDefaultReference(s);
    if (defaultRefNo != 0) {
      SetField(e.ReferenceNo, DefaultReferenceText(defaultRefNo));
      form.OfferedRefNo = defaultRefNo;
    }
  }
  for (;;) {
    const std::string before = FieldText(e.ReferenceNo);
    const int16_t exitCode = form.Fields.EditField(kFieldReferenceNo);
    if (exitCode == tui::kExitCodeEsc) return exitCode;
    std::string key = FieldText(e.ReferenceNo);
    if (IsAllBlanks(key)) {
      // F10 goes on to the save, whose check names the blank number in its warning.
      if (exitCode == tui::ExitCodeF(10)) return exitCode;
      Beep(s);
      continue;
    }
    data::ShipmentRecord stored = data::BlankShipmentRecord();
    data::GetRecord(s.Access, s.LogFileName, 0, stored, key, "", "EQ");
    bool found = s.Access.Status == 0;
    if (found && form.Mode == kEntryModeNew && form.OfferedRefNo != 0 &&
        ReferenceNumberValue(key) == form.OfferedRefNo) {
      // The number offered was stored meanwhile at another station. A number the operator did
      // not type is never the update of another package: the entry moves on to the next free
      // number (with none, the operator types one).
      form.OfferedRefNo = NextFreeDefaultReference(s);
      SetField(e.ReferenceNo, form.OfferedRefNo != 0 ? DefaultReferenceText(form.OfferedRefNo)
                                                     : std::string());
      form.Fields.ShowValue(kFieldReferenceNo);
      if (form.OfferedRefNo == 0) {
        Beep(s);
        continue;
      }
      found = false;
    }
    if (found) {
      const std::string storedNo = FieldText(stored.ReferenceNo);
      if (storedNo != form.LastReference || form.Mode != kEntryModeUpdate) {
        // The number is in the log already: the form now changes that entry, and shows it, so
        // that the operator sees what F10 will replace. Whatever was typed for another entry
        // goes: it must never be saved over a stored entry the operator was not shown.
        form.Mode = kEntryModeUpdate;
        form.LastReference = storedNo;
        form.CustomerFound = false;
        e = stored;
        form.StoredEntry = stored;
        Beep(s);
        ShowEntryOnForm(s, form);
        continue;
      }
    } else {
      // An update given a number the log does not hold would store the stored entry under that
      // number: asked once, when the number is changed to it.
      if (form.Mode == kEntryModeUpdate && key != before && key != form.LastReference &&
          tui::AskYesNo(s.Dialogs, RenumberQuestion(form.LastReference, key)) != 1) {
        SetField(e.ReferenceNo, form.LastReference);
        form.Fields.ShowHelp(kFieldReferenceNo);
        continue;
      }
      if ((s.Charts.ShipperSetup.OptionFlags & data::kOptionPkgIdIsAlt) != 0) {
        std::memcpy(e.AltControl, e.ReferenceNo, sizeof e.AltControl);
        form.Fields.ShowValue(kFieldAltControl);
      }
    }
    return exitCode;
  }
}

int16_t EditCompany(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  const int16_t exitCode = form.Fields.EditField(kFieldCompany);
  if (exitCode != tui::ExitCodeF(1) && form.Mode == kEntryModeNew) {
    // The first 15 characters double as a customer account number.
    std::string key = FieldText(e.Company).substr(0, data::kAccountNoLength);
    data::GetRecord(s.Access, s.CustomerFileName, 0, s.Customers.CurrentCustomer, key, "", "EQ");
    if (s.Access.Status == 0) {
      TakeCustomerIntoEntry(s.Customers.CurrentCustomer, e);
      form.CustomerFound = true;
      ShowEntryOnForm(s, form);
    } else {
      s.Customers.CurrentCustomer = data::BlankCustomerRecord();
    }
  }
  return exitCode;
}

// The two-letter form also ends with F9; Up goes back to the field above with whatever was
// typed, and the code stays as typed beside what the record held.
constexpr tui::StateFieldOptions kEntryStateOptions{
    .ShortExitFlags = tui::kFlagsFormF2 | tui::ExitFlagF(9), .CheckOnUp = false};

int16_t EditState(Shiplog&, EntryFormState& form) {
  return tui::EditStateField(form.Fields, kFieldState, kEntryStateOptions);
}

int16_t EditZip(Shiplog& s, EntryFormState& form) {
  return tui::EditZipField(form.Fields, kFieldZip,
                           charges::IsCanadianAddress(FieldText(s.CurrentEntry.State)));
}

int16_t EditZone(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  if (form.Mode == kEntryModeNew && e.Zone == 0) {
    e.Zone = LookupZone(s.Charts, s.Dialogs, s.LastServiceZones, e);
  }
  for (;;) {
    const int16_t exitCode = form.Fields.EditField(kFieldZone);
    if (exitCode == tui::ExitCodeF(1)) {
      // A Canadian address gets its zone from the Canadian chart, without the US services.
      e.Zone = SelectServiceZone(s.Charts, s.Dialogs, s.LastServiceZones, e);
      continue;
    }
    if (exitCode != tui::kExitCodeUp && exitCode != tui::kExitCodeEsc &&
        !charges::ValidZone(e.Zone)) {
      Beep(s);
      continue;
    }
    return exitCode;
  }
}

int16_t EditWeight(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  for (;;) {
    const int16_t exitCode = form.Fields.EditField(kFieldWeight);
    const int weight = e.Weight;
    if (weight > charges::kMaximumPackageWeight && weight != data::kLetterWeight) {
      form.Fields.ShowRefusal(kWeightLimit);
      continue;
    }
    if (weight == data::kLetterWeight) {
      if (!charges::IsLetterZone(e.Zone)) {
        tui::Dialogs& d = s.Dialogs;
        tui::WarningBox(d, {
            std::string(kLetterZoneLine2),
            std::string(kLetterZoneLine3),
            std::string(kLetterZoneLine4),
            std::string(kLetterZoneLine5),
            std::string(kLetterZoneLine6),
        });
        // Back by two, so that Enter or Down lands on the zone.
        form.Fields.Current -= 2;
      } else {
        form.Fields.ShowValue(kFieldWeight);  // " LTR"
      }
    }
    return exitCode;
  }
}

int16_t EditCodAmount(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  for (;;) {
    ShowChargeSummary(s.Screen, s.Charts, e);
    form.SummaryShown = true;
    const int16_t exitCode = form.Fields.EditField(kFieldCodAmount);
    if (exitCode != tui::ExitCodeF(3)) return exitCode;
    bool accepted = false;
    e.CodAmount = ComputeCodTagAmount(s.Dialogs, s.Charts, e, &accepted);
    form.Fields.ShowValue(kFieldCodAmount);
    // Esc in the calculator kept the amount: the operator goes on with the COD field.
    if (accepted) return tui::kExitCodeDown;  // on to the next field
  }
}

int16_t EditEntryField(Shiplog& s, EntryFormState& form) {
  const data::ShipmentRecord& e = s.CurrentEntry;
  switch (form.Fields.Current) {
    case kFieldReferenceNo: return EditReferenceNo(s, form);
    case kFieldCompany: return EditCompany(s, form);
    case kFieldState: return EditState(s, form);
    case kFieldZip: return EditZip(s, form);
    case kFieldZone: return EditZone(s, form);
    case kFieldWeight: return EditWeight(s, form);
    case kFieldGroundTrac: {
      // Ground Track is a ground service: refused above zone 8.
      tui::EditOverrides refuse;
      refuse.RefuseYes = e.Zone > 8;
      return form.Fields.EditField(kFieldGroundTrac, refuse);
    }
    case kFieldCodAmount: return EditCodAmount(s, form);
    default: return form.Fields.EditCurrent();
  }
}

// F1 (only the company field lets it through): the customer look-up by company.
void LookUpCustomerByCompany(Shiplog& s, EntryFormState& form) {
  const int result = customers::LookupCustomer(s.Dialogs, s.Access, s.CustomerFileName,
                                               s.Customers, kCustomerCompanyIndex);
  if (result == customers::kLookupChosen) {
    TakeCustomerIntoEntry(s.Customers.CurrentCustomer, s.CurrentEntry);
    form.CustomerFound = true;
    ShowEntryOnForm(s, form);
    ++form.Fields.Current;
  } else {
    // Left without a choice, or there was no customer to choose: the entry keeps what was
    // typed.
    ShowEntryOnForm(s, form);
    form.CustomerFound = false;
  }
}

}  // namespace

EntryFormState::EntryFormState(Shiplog& s)
    : Fields(s.Screen, s.Dialogs.EditorConfig, s.Dialogs, kEntryFields, &s.CurrentEntry,
             kEntryStyle) {}

std::span<const tui::FormField> EntryFormFields() { return kEntryFields; }

const tui::FormStyle& EntryFormStyle() { return kEntryStyle; }

std::string RenumberQuestion(std::string_view storedNo, std::string_view newNo) {
  return "Store entry " + Trim(ReplaceChar(storedNo, '\0', ' ')) + " under the new number " +
         Trim(ReplaceChar(newNo, '\0', ' '));
}

Money ReferenceNumberValue(std::string_view text) {
  Money value = 0;
  return ReadLeadingNumber(text).ToMoney(value) ? value : 0;
}

std::string DefaultReferenceText(Money defaultRefNo) {
  std::string text = FormatMoney(defaultRefNo, kMoneyDecimals);
  // Drop the decimals it does not have.
  while (!text.empty() && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

Money StoredDefaultReference(Shiplog& s) {
  int64_t number = 0;
  reports::RetryUntilDone(s.RuntimeErrors,
                          [&] { return data::ReadDefaultReference(s.Charts, number); });
  return number;
}

bool ReferenceIsStored(Shiplog& s, Money number) {
  data::ShipmentRecord stored = data::BlankShipmentRecord();
  std::string key = DefaultReferenceText(number);
  key.resize(data::kReferenceNoLength, ' ');
  const bool found = data::GetRecord(s.Access, s.LogFileName, 0, stored, key, "", "EQ") == 0;
  s.Access.Status = 0;
  return found;
}

Money NextFreeDefaultReference(Shiplog& s) {
  Money number = StoredDefaultReference(s);
  // Numbers typed ahead of the default at some station are stored already; a bound keeps a log
  // book full of them from holding the form here.
  for (int tries = 0; number != 0 && tries < kFreeReferenceTries; ++tries) {
    if (!ReferenceIsStored(s, number)) break;
    number += kMoneyScale;
  }
  return number;
}

void TakeCustomerIntoEntry(const data::CustomerRecord& customer, data::ShipmentRecord& entry) {
  std::memcpy(entry.Company, customer.Company, sizeof entry.Company);
  std::memcpy(entry.Attention, customer.Attention, sizeof entry.Attention);
  std::memcpy(entry.Address, customer.Address, sizeof entry.Address);
  std::memcpy(entry.City, customer.City, sizeof entry.City);
  std::memcpy(entry.State, customer.State, sizeof entry.State);
  std::memcpy(entry.Zip, customer.Zip, sizeof entry.Zip);
  const int16_t flags = customer.CustomerFlags;
  entry.Residential = (flags & data::kCustomerResidential) != 0 ? 1 : 0;
  entry.Zone = customer.Zone;
}

void EditEntry(Shiplog& s, int mode) {
  EntryFormState form(s);
  form.Mode = mode == kEntryModeUpdate ? kEntryModeUpdate : kEntryModeNew;
  form.CustomerFound = false;
  form.LastReference = FieldText(s.CurrentEntry.ReferenceNo);
  if (form.Mode == kEntryModeUpdate) {
    // The entry as the log book holds it now, not this station's copy: another station may
    // have changed it since the browse read it. Gone, there is nothing to update.
    std::string key = form.LastReference;
    data::GetRecord(s.Access, s.LogFileName, 0, form.StoredEntry, key, "", "EQ");
    if (s.Access.Status != 0) {
      if (s.Access.Status == recman::kKeyNotFound) {
        EntryGoneWarning(s, form.LastReference, kEntryGoneAtOpenLine3);
      } else {
        reports::ReportRecordManagerStatus(s.Screen, s.Access, s.LogFileName);
      }
      LeaveEntryForm(s, form, false);
      return;
    }
    s.CurrentEntry = form.StoredEntry;
  }
  tui::ShowScreenImage(s.Screen, screens::EntryFormScreen(), 1, 1);
  if (form.Mode == kEntryModeUpdate) ShowEntryOnForm(s, form);
  if (form.Mode == kEntryModeNew) s.CurrentEntry = data::BlankShipmentRecord();
  form.Fields.Current = kFieldReferenceNo;

  tui::FormHandlers handlers;
  handlers.EditCurrent = [&](tui::Form&) { return EditEntryField(s, form); };
  handlers.AfterField = [&](tui::Form&) {
    if (form.SummaryShown) ShowChargeSummary(s.Screen, s.Charts, s.CurrentEntry);
  };
  handlers.Leave = [&](tui::Form&) {
    // After a save that did not store the entry, the typed entry is only thrown away when the
    // operator says so.
    if (form.SaveFailed && tui::AskYesNo(s.Dialogs, kUnsavedEntryQuestion) != 1) {
      return tui::FormStep::Stay;
    }
    LeaveEntryForm(s, form, false);
    return tui::FormStep::Done;
  };
  handlers.Save = [&](tui::Form&) {
    return SaveEntry(s, form) ? tui::FormStep::Done : tui::FormStep::Stay;
  };
  handlers.OtherExit = [&](tui::Form&, int16_t exitCode) {
    if (exitCode == tui::ExitCodeF(1)) LookUpCustomerByCompany(s, form);
    if (exitCode == tui::ExitCodeF(9)) form.Fields.Current = kFieldWeight;
    return tui::FormStep::Stay;
  };
  tui::RunForm(form.Fields, handlers);
}

}  // namespace shiplog::app
