// The shipment entry form: one loop over seventeen fields, each edited by a field editor whose
// exit code moves the cursor, with the rules each field applies before the exit code acts.
#include "app/entry_form.h"

#include <array>
#include <cstring>

#include "app/browse.h"
#include "app/save_entry.h"
#include "charges/charge_summary.h"
#include "charges/cod_calculator.h"
#include "charges/zone_lookup.h"
#include "core/print_mask.h"
#include "core/text.h"
#include "customers/customer_lookup.h"
#include "screens/screen_images.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"
#include "tui/screen_image.h"

namespace shiplog::app {

namespace {

constexpr int kValueColumn = 16;
constexpr uint8_t kValueAttr = 7;
// While a field is edited it is black on light grey; afterwards light grey on black.
constexpr int kEditFg = 0, kEditBg = 7, kFinalFg = 7, kFinalBg = 0;
constexpr int kCustomerCompanyIndex = 3;  // "Receiver Company"
constexpr int kHelpRow = 25;
constexpr uint8_t kHelpNameAttr = 12;
constexpr uint8_t kHelpTextAttr = 7;
constexpr Money kMaxAmount = 99999900;  // 9999.99

constexpr std::array<EntryHelp, kEntryFieldCount> kHelp = {{
    {"Reference # -", "Unique number to identify package."},
    {"Company     -", "To whom the package is addressed or account number. F1-Customer."},
    {"Attention   -", "To whom package is directed. F9 goto Weight."},
    {"Address     -", "Place where the package is to be delivered."},
    {"City        -", "City where package is to be delivered."},
    {"State       -", "State where package is to be delivered.  F2 for CANADA toggle."},
    {"Zip Code    -", "Zip code for address where package is to be delivered. F2 for HELP."},
    {"Residential -", "If this package is a residence, please answer Yes otherwise No."},
    {"Zone        -", "Ground zones are looked up automatically. F1 for help on Zones."},
    {"Weight      -", "Shipping weight of the package. If Next Day Letter enter 99 Lbs."},
    {"Oversize    -", "If the package is deemed oversize by UPS answer Yes otherwise No."},
    {"Declared Val-", "If package has a value greater than $100, enter amount."},
    {"Ground Track-", "If using UPS Ground Track, Please answer Yes otherwise No."},
    {"Call Tag    -", "If a call tag is being issued, please answer Yes otherwise No."},
    {"COD Amount  -", "If package is COD, enter the amount to be collected. F3-Calculator"},
    {"Instructions-", "If there are special instructions for COD TAG, please enter them."},
    {"Instructions-", "If there are special instructions for COD TAG, please enter them."},
}};

void Beep(Shiplog& s) { tui::PlaySound(s.Screen, tui::kBeepSound); }

// The entry's values on the form, the charge summary with them.
void ShowFormValues(Shiplog& s, EntryFormState& form) {
  ShowEntry(s);
  form.SummaryShown = true;
}

bool IsBlankText(std::string_view text) { return TrimRight(text).find_first_not_of(' ') == std::string::npos; }

// A text field of the form at (row, column 16), upper case.
template <size_t N>
int16_t EditText(Shiplog& s, int flags, char (&field)[N], int row, int width = static_cast<int>(N)) {
  std::string value = FieldText(field).substr(0, static_cast<size_t>(width));
  int16_t exitCode = 0;
  tui::TextField(s.Screen, s.Dialogs.EditorConfig, flags, width, value, kValueColumn, row,
                 tui::kCaseUpper, exitCode, kEditFg, kEditBg, kFinalFg, kFinalBg);
  std::memcpy(field, value.data(), static_cast<size_t>(width));
  return exitCode;
}

// A money field of the form; whole numbers are held as money with no decimals.
int16_t EditMoney(Shiplog& s, int flags, int width, int decimals, Money maximum, Money minimum,
                  Money& value, int row, int column) {
  int16_t exitCode = 0;
  tui::MoneyField(s.Screen, s.Dialogs.EditorConfig, flags, width, decimals, maximum, minimum,
                  value, row, column, exitCode, kEditFg, kEditBg, kFinalFg, kFinalBg);
  return exitCode;
}

// ---- the field rules; each returns the exit code that is to act ----

int16_t EditReferenceNo(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  const Money defaultRefNo = s.Charts.ShipperSetup.DefaultRefNo;
  if (form.Mode == kEntryModeNew && ReferenceNumberValue(FieldText(e.ReferenceNo)) == 0 &&
      defaultRefNo != 0) {
    SetField(e.ReferenceNo, DefaultReferenceText(defaultRefNo));
  }
  for (;;) {
    const int16_t exitCode = EditText(s, tui::kFlagsForm, e.ReferenceNo, 2);
    if (exitCode == tui::kExitCodeEsc) return exitCode;
    std::string key = FieldText(e.ReferenceNo);
    if (IsBlankText(key)) {
      // F10 goes on to the save, whose check names the blank number in its warning.
      if (exitCode == tui::ExitCodeF(10)) return exitCode;
      Beep(s);
      continue;
    }
    data::ShipmentRecord stored = data::BlankShipmentRecord();
    data::GetRecord(s.Access, s.LogFileName, 0, stored, key, "", "EQ");
    if (s.Access.Status == 0) {
      const std::string storedNo = FieldText(stored.ReferenceNo);
      if (storedNo != form.LastReference || form.Mode != kEntryModeUpdate) {
        // The number is in the log already: the form now changes that entry, and shows it, so
        // that the operator sees what F10 will replace. Whatever was typed for another entry
        // goes: it must never be saved over a stored entry the operator was not shown.
        form.Mode = kEntryModeUpdate;
        form.LastReference = storedNo;
        form.CustomerFound = false;
        e = stored;
        Beep(s);
        ShowFormValues(s, form);
        continue;
      }
    } else if ((s.Charts.ShipperSetup.OptionFlags & data::kOptionPkgIdIsAlt) != 0) {
      std::memcpy(e.AltControl, e.ReferenceNo, sizeof e.AltControl);
      tui::PrintAt(s.Screen, FieldText(e.AltControl), 18, kValueColumn, kValueAttr);
    }
    return exitCode;
  }
}

int16_t EditCompany(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  const int16_t exitCode =
      EditText(s, tui::kFlagsFormF9 | tui::ExitFlagF(1), e.Company, 3);
  if (exitCode != tui::ExitCodeF(1) && form.Mode == kEntryModeNew) {
    // The first 15 characters double as a customer account number.
    std::string key = FieldText(e.Company).substr(0, data::kAccountNoLength);
    data::GetRecord(s.Access, s.CustomerFileName, 0, s.Customers.CurrentCustomer, key, "", "EQ");
    if (s.Access.Status == 0) {
      TakeCustomerIntoEntry(s.Customers.CurrentCustomer, e);
      form.CustomerFound = true;
      ShowFormValues(s, form);
    } else {
      s.Customers.CurrentCustomer = data::BlankCustomerRecord();
    }
  }
  return exitCode;
}

int16_t EditState(Shiplog& s) {
  data::ShipmentRecord& e = s.CurrentEntry;
  bool longForm = e.State[2] != ' ' && e.State[2] != '\0';
  for (;;) {
    if (longForm) return EditText(s, tui::kFlagsForm, e.State, 7);
    const int16_t exitCode = EditText(s, tui::kFlagsFormF2, e.State, 7, 2);
    if (exitCode == tui::ExitCodeF(2)) {
      longForm = true;
      continue;
    }
    if (exitCode != tui::kExitCodeEsc && exitCode != tui::kExitCodeUp &&
        tui::StateCodeCheck(Trim(FieldText(e.State).substr(0, 2))) == 0) {
      Beep(s);
      continue;
    }
    return exitCode;
  }
}

int16_t EditZip(Shiplog& s) {
  data::ShipmentRecord& e = s.CurrentEntry;
  const bool canadian = charges::IsCanadianAddress(FieldText(e.State));
  std::string value = FieldText(e.Zip);
  // The US mask is shorter than a postal code: clear the whole stored width first, so that no
  // character of an earlier, longer code stays on screen beside the new one.
  tui::PrintAt(s.Screen, std::string(sizeof e.Zip, ' '), 8, kValueColumn, kValueAttr);
  int16_t exitCode = 0;
  tui::MaskedField(s.Screen, s.Dialogs.EditorConfig, tui::kFlagsForm, value, kValueColumn, 8,
                   canadian ? tui::kCaseUpper : tui::kCaseAsTyped, exitCode,
                   canadian ? tui::kMaskPostalCode : tui::kMaskZip, kEditFg, kEditBg, kFinalFg,
                   kFinalBg);
  SetField(e.Zip, value);
  return exitCode;
}

// A yes/no field: "Y" for a set flag, else "N". Up leaves without a change; any other exit sets
// the flag from the answer, and an answer other than Y or N is asked again. `refuseYes` refuses
// a "Y" (with the error tone), whichever key left the field.
int16_t EditYesNo(Shiplog& s, int16_t& flag, int row, bool refuseYes = false) {
  for (;;) {
    std::string value = flag != 0 ? "Y" : "N";
    int16_t exitCode = 0;
    tui::TextField(s.Screen, s.Dialogs.EditorConfig, tui::kFlagsForm, 1, value, kValueColumn,
                   row, tui::kCaseUpper, exitCode, kEditFg, kEditBg, kFinalFg, kFinalBg);
    if (refuseYes && value == "Y") {
      Beep(s);
      continue;
    }
    if (exitCode == tui::kExitCodeUp) return exitCode;
    flag = value == "Y" ? 1 : 0;
    if (value != "Y" && value != "N") continue;
    return exitCode;
  }
}

template <class Get, class Set>
int16_t EditFlagField(Shiplog& s, Get get, Set set, int row, bool refuseYes = false) {
  int16_t flag = get();
  const int16_t exitCode = EditYesNo(s, flag, row, refuseYes);
  set(flag);
  return exitCode;
}

int16_t EditZone(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  if (form.Mode == kEntryModeNew && e.Zone == 0) {
    e.Zone = charges::LookupZone(s.Charts, s.Dialogs, s.LastServiceZones, e);
  }
  for (;;) {
    Money value = static_cast<Money>(e.Zone) * kMoneyScale;
    const int16_t exitCode = EditMoney(s, tui::kFlagsForm | tui::ExitFlagF(1), 2, 0,
                                       MoneyFromDollars(89), MoneyFromDollars(2), value, 10, 18);
    e.Zone = static_cast<int16_t>(value / kMoneyScale);
    if (exitCode == tui::ExitCodeF(1)) {
      // A Canadian address gets its zone from the Canadian chart, without the US services.
      e.Zone = charges::SelectServiceZone(s.Charts, s.Dialogs, s.LastServiceZones, e);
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
    Money value = static_cast<Money>(e.Weight) * kMoneyScale;
    const int16_t exitCode = EditMoney(s, tui::kFlagsForm, 3, 0, MoneyFromDollars(99),
                                       MoneyFromDollars(1), value, 11, 17);
    const int weight = static_cast<int>(value / kMoneyScale);
    e.Weight = static_cast<int16_t>(weight);
    if (weight > charges::kMaximumPackageWeight && weight != data::kLetterWeight) continue;
    if (weight == data::kLetterWeight) {
      if (!charges::IsLetterZone(e.Zone)) {
        tui::Dialogs& d = s.Dialogs;
        d.ClearMessageLines();
        d.MessageLines[2] = kLetterZoneLine2;
        d.MessageLines[3] = kLetterZoneLine3;
        d.MessageLines[4] = kLetterZoneLine4;
        d.MessageLines[5] = kLetterZoneLine5;
        d.MessageLines[6] = kLetterZoneLine6;
        tui::WarningBox(d, 6);
        // Back by two, so that Enter or Down lands on the zone.
        form.FieldNumber -= 2;
      } else {
        tui::PrintAt(s.Screen, " LTR", 11, kValueColumn, kValueAttr);
      }
    }
    return exitCode;
  }
}

int16_t EditCodAmount(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  for (;;) {
    charges::ShowChargeSummary(s.Screen, s.Charts, e);
    form.SummaryShown = true;
    Money value = e.CodAmount;
    const int16_t exitCode =
        EditMoney(s, tui::kFlagsForm | tui::ExitFlagF(3), 7, 2, kMaxAmount, 0, value, 16, 16);
    e.CodAmount = value;
    if (exitCode != tui::ExitCodeF(3)) return exitCode;
    bool accepted = false;
    const Money amount = charges::ComputeCodTagAmount(s.Dialogs, s.Charts, e, &accepted);
    e.CodAmount = amount;
    tui::PrintAt(s.Screen, PrintUsingMoney(charges::kChargePicture, amount), 16, kValueColumn,
                 kValueAttr);
    // Esc in the calculator kept the amount: the operator goes on with the COD field.
    if (accepted) return tui::kExitCodeDown;  // on to the next field
  }
}

int16_t EditField(Shiplog& s, EntryFormState& form) {
  data::ShipmentRecord& e = s.CurrentEntry;
  switch (form.FieldNumber) {
    case kFieldReferenceNo: return EditReferenceNo(s, form);
    case kFieldCompany: return EditCompany(s, form);
    case kFieldAttention: return EditText(s, tui::kFlagsFormF9, e.Attention, 4);
    case kFieldAddress: return EditText(s, tui::kFlagsFormF9, e.Address, 5);
    case kFieldCity: return EditText(s, tui::kFlagsFormF9, e.City, 6);
    case kFieldState: return EditState(s);
    case kFieldZip: return EditZip(s);
    case kFieldResidential:
      return EditFlagField(s, [&] { return e.Residential; }, [&](int16_t f) { e.Residential = f; }, 9);
    case kFieldZone: return EditZone(s, form);
    case kFieldWeight: return EditWeight(s, form);
    case kFieldOversize:
      return EditFlagField(s, [&] { return e.Oversize; }, [&](int16_t f) { e.Oversize = f; }, 12);
    case kFieldDeclaredValue: {
      Money value = e.DeclaredValue;
      const int16_t exitCode = EditMoney(s, tui::kFlagsForm, 7, 2, kMaxAmount, 0, value, 13, 16);
      e.DeclaredValue = value;
      return exitCode;
    }
    case kFieldGroundTrac: {
      // Ground Track is a ground service: refused above zone 8.
      const bool refuse = e.Zone > 8;
      return EditFlagField(s, [&] { return e.GroundTrac; }, [&](int16_t f) { e.GroundTrac = f; },
                           14, refuse);
    }
    case kFieldCallTag:
      return EditFlagField(s, [&] { return e.CallTag; }, [&](int16_t f) { e.CallTag = f; }, 15);
    case kFieldCodAmount: return EditCodAmount(s, form);
    case kFieldInstructions: return EditText(s, tui::kFlagsForm, e.Instructions, 17);
    default: return EditText(s, tui::kFlagsForm, e.AltControl, 18);
  }
}

}  // namespace

EntryHelp EntryFieldHelp(int field) {
  if (field < 0 || field >= kEntryFieldCount) return {};
  return kHelp[static_cast<size_t>(field)];
}

void ShowEntryHelp(Shiplog& s, int field) {
  const EntryHelp help = EntryFieldHelp(field);
  tui::PrintAt(s.Screen, PadRight(help.Name, 80), kHelpRow, 1, kHelpNameAttr);
  tui::PrintAt(s.Screen, help.Text, kHelpRow, 14, kHelpTextAttr);
}

Money ReferenceNumberValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  __int128 units = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    units = units * 10 + (text[i] - '0');
    digits = true;
    if (units > INT64_MAX / kMoneyScale) return 0;
  }
  units *= kMoneyScale;
  if (i < text.size() && text[i] == '.') {
    Money place = kMoneyScale / 10;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      units += (text[i] - '0') * place;
      place /= 10;
      digits = true;
    }
  }
  if (!digits) return 0;
  return static_cast<Money>(negative ? -units : units);
}

std::string DefaultReferenceText(Money defaultRefNo) {
  std::string text = FormatMoney(defaultRefNo, kMoneyDecimals);
  // Drop the decimals it does not have.
  while (!text.empty() && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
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
  EntryFormState form;
  form.Mode = mode == kEntryModeUpdate ? kEntryModeUpdate : kEntryModeNew;
  tui::ShowScreenImage(s.Screen, screens::EntryFormScreen(), 1, 1);
  if (form.Mode == kEntryModeUpdate) ShowFormValues(s, form);
  form.CustomerFound = false;
  form.LastReference = FieldText(s.CurrentEntry.ReferenceNo);
  if (form.Mode == kEntryModeNew) s.CurrentEntry = data::BlankShipmentRecord();
  form.FieldNumber = kFieldReferenceNo;

  for (;;) {
    ShowEntryHelp(s, form.FieldNumber);
    form.ExitCode = EditField(s, form);
    if (form.SummaryShown) charges::ShowChargeSummary(s.Screen, s.Charts, s.CurrentEntry);
    switch (form.ExitCode) {
      case tui::kExitCodeUp:
        form.FieldNumber = form.FieldNumber <= 0 ? kEntryFieldCount - 1 : form.FieldNumber - 1;
        break;
      case tui::kExitCodeDown:
      case tui::kExitCodeEnter:
        form.FieldNumber = form.FieldNumber >= kEntryFieldCount - 1 ? 0 : form.FieldNumber + 1;
        break;
      case tui::kExitCodeEsc:
        // After a save that did not store the entry, the typed entry is only thrown away when
        // the operator says so.
        if (form.SaveFailed && tui::AskYesNo(s.Dialogs, kUnsavedEntryQuestion) != 1) break;
        LeaveEntryForm(s, form, false);
        return;
      case tui::ExitCodeF(1): {
        // Only the company field lets F1 through: the customer look-up by company.
        const int result = customers::LookupCustomer(s.Dialogs, s.Access, s.CustomerFileName,
                                                     s.Customers, kCustomerCompanyIndex);
        if (result == customers::kLookupChosen) {
          TakeCustomerIntoEntry(s.Customers.CurrentCustomer, s.CurrentEntry);
          form.CustomerFound = true;
          ShowFormValues(s, form);
          ++form.FieldNumber;
        } else {
          // Left without a choice, or there was no customer to choose: the entry keeps what
          // was typed.
          ShowFormValues(s, form);
          form.CustomerFound = false;
        }
        break;
      }
      case tui::ExitCodeF(9):
        form.FieldNumber = kFieldWeight;
        break;
      case tui::ExitCodeF(10):
        if (SaveEntry(s, form)) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace shiplog::app
