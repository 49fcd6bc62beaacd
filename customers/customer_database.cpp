// The customer database screen and the customer form: the browse loop on its own pull-down
// menu (a command table and one switch over its commands), and the form on a field table with
// the rules of the account, city, state, ZIP and zone fields.
#include "customers/customer_database.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "charges/zone_lookup.h"
#include "core/money.h"
#include "core/text.h"
#include "customers/customer_lookup.h"
#include "data/change_journal.h"
#include "data/file_specs.h"
#include "reports/record_manager_error.h"
#include "screens/screen_images.h"
#include "tui/address_fields.h"
#include "tui/command_table.h"
#include "tui/dialogs.h"
#include "tui/fields_rules.h"
#include "tui/form.h"
#include "tui/menu.h"
#include "tui/screen_image.h"

namespace shiplog::customers {

namespace {

using data::CustomerRecord;

// The empty record a stored or deleted customer is compared with, for the journal: every field
// it holds shows, as "-> now" or "was -> ".
const CustomerRecord kNoCustomer = [] {
  CustomerRecord none;
  std::memset(&none, 0, sizeof none);
  return none;
}();

constexpr int kValueColumn = 16;
constexpr int kIndexNameRow = 8;
constexpr int kIndexNameColumn = 57;
constexpr uint8_t kIndexNameAttr = 0x04;
constexpr int kStepKeyLength = 30;

enum CustomerField {
  kFieldAccountNo = 0,
  kFieldCompany,
  kFieldAttention,
  kFieldAddress,
  kFieldCity,
  kFieldState,
  kFieldZip,
  kFieldZone,
  kFieldResidential,
  kFieldForceCod,
  kCustomerFieldCount
};

constexpr int kCityEditWidth = 18;

constexpr tui::FormField TextField(int row, size_t offset, size_t size, std::string_view name,
                                   std::string_view help) {
  tui::FormField f;
  f.Row = row;
  f.Column = kValueColumn;
  f.Width = static_cast<int>(size);
  f.Kind = tui::FieldKind::Text;
  f.Store = tui::TextAt(offset, size);
  f.ExitFlags = tui::kFlagsForm;
  f.CaseWord = tui::kCaseUpper;
  f.ShowColumn = kValueColumn;
  f.HelpName = name;
  f.HelpText = help;
  return f;
}
constexpr tui::FormField FlagField(int row, int16_t bit, std::string_view name,
                                   std::string_view help) {
  tui::FormField f = TextField(row, offsetof(CustomerRecord, CustomerFlags), 2, name, help);
  f.Width = 1;
  f.Kind = tui::FieldKind::YesNo;
  f.Store = tui::BitAt(offsetof(CustomerRecord, CustomerFlags), bit);
  return f;
}

const std::array<tui::FormField, kCustomerFieldCount> kCustomerFields = [] {
  std::array<tui::FormField, kCustomerFieldCount> f{};
  f[kFieldAccountNo] =
      TextField(2, offsetof(CustomerRecord, AccountNo), 15, "Account No  -",
                "Unique number to identify this customer - Suggest phone number.");
  f[kFieldCompany] = TextField(3, offsetof(CustomerRecord, Company), 30, "Company     -",
                               "Company or Person to whom the packages are addressed.");
  f[kFieldAttention] =
      TextField(4, offsetof(CustomerRecord, Attention), 30, "Name/Attn   -",
                "Person to whom packages are to be directed.  May be left blank.");
  f[kFieldAddress] = TextField(5, offsetof(CustomerRecord, Address), 30, "Address     -",
                               "Place where the packages will be delivered.");
  f[kFieldCity] = TextField(6, offsetof(CustomerRecord, City), 20, "City        -",
                            "City where packages will be delivered.");
  f[kFieldCity].Width = kCityEditWidth;
  f[kFieldState] = TextField(7, offsetof(CustomerRecord, State), 30, "State       -",
                             "State where package will be delivered.  F2 for CANADA.");
  f[kFieldState].ExitFlags = tui::kFlagsFormF2;
  f[kFieldZip] = TextField(8, offsetof(CustomerRecord, Zip), 10, "Zip Code    -",
                           "Zip code for customer.");
  f[kFieldZip].Kind = tui::FieldKind::Masked;
  f[kFieldZip].Mask = tui::kMaskZip;
  f[kFieldZip].CaseWord = 0;
  tui::FormField& zone = f[kFieldZone];
  zone = TextField(9, offsetof(CustomerRecord, Zone), 2, "Zone        -",
                   "UPS zone of this customer, looked up from the Zip Code when it is 0.");
  zone.Width = 2;
  zone.Kind = tui::FieldKind::Money;
  zone.Store = tui::Int16At(offsetof(CustomerRecord, Zone));
  zone.Decimals = 0;
  zone.Minimum = MoneyFromDollars(data::kZoneRule.Minimum);
  zone.Maximum = MoneyFromDollars(data::kZoneRule.Maximum);
  zone.Picture = "##";
  f[kFieldResidential] =
      FlagField(10, data::kCustomerResidential, "Residential -",
                "If this customer is a residence, answer Yes otherwise No.");
  f[kFieldForceCod] = FlagField(11, data::kCustomerForceCod, "Force COD   -",
                                "Show reminder if current package is not COD before saving.");
  return f;
}();

constexpr tui::FormStyle kCustomerStyle{};

void Beep(CustomerScreenContext& c) { tui::PlaySound(c.Report.Screen, tui::kBeepSound); }

int KeyOf(const CustomerScreenContext& c) {
  const int index = c.Customers.CurrentCustomerIndex;
  return index >= 1 && index <= 5 ? data::kCustomerIndexes[index - 1].KeyNumber : 0;
}

// One read into `into` (only on success). Returns the status.
int16_t Read(CustomerScreenContext& c, int key, const char* operation, std::string keyValue,
             CustomerRecord& into) {
  CustomerRecord read = data::BlankCustomerRecord();
  const int16_t status = data::GetRecord(c.Report.Access, c.FileName, static_cast<int16_t>(key),
                                         read, keyValue, "", operation);
  if (status == 0) into = read;
  return status;
}
int16_t Step(CustomerScreenContext& c, int key, const char* operation, CustomerRecord& into) {
  return Read(c, key, operation, std::string(kStepKeyLength, ' '), into);
}

bool HasCompany(const CustomerScreenContext& c) {
  return c.Customers.CurrentCustomer.Company[0] != '\0';
}

// The customer with `account` as the current one again (the form's changes dropped); the blank
// customer when the number is empty or the customer is gone.
void ReadBack(CustomerScreenContext& c, const std::string& account) {
  CustomerRecord& current = c.Customers.CurrentCustomer;
  if (account.empty() || account[0] == '\0' ||
      Read(c, 0, "EQ", account, current) != 0) {
    current = data::BlankCustomerRecord();
  }
}

struct CustomerFormState {
  CustomerFormState(CustomerScreenContext& c)
      : Fields(c.Report.Screen, c.Report.Dialogs.EditorConfig, c.Report.Dialogs, kCustomerFields,
               &c.Customers.CurrentCustomer, kCustomerStyle) {}
  tui::Form Fields;
  int Mode = kCustomerModeNew;
  std::string Remembered;  // account number of the customer the form started from or updates
  // The customer an update is for, as the file held it when the form read it (on opening, or
  // on the switch to an existing account number): the save stores nothing over a customer that
  // another station has changed since.
  CustomerRecord Stored = data::BlankCustomerRecord();
};

// The warnings of an update whose customer another station changed or deleted after the form
// read it; `line3` says what the operator can do.
void CustomerNotAsReadWarning(CustomerScreenContext& c, const std::string& account,
                              std::string_view what, std::string_view line3) {
  tui::Dialogs& d = c.Report.Dialogs;
  tui::WarningBox(d, {"Customer " + TrimRight(account) + std::string(what), std::string(line3)});
}

int16_t EditAccountNo(CustomerScreenContext& c, CustomerFormState& form) {
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  for (;;) {
    const int16_t exitCode = form.Fields.EditField(kFieldAccountNo);
    if (exitCode == tui::kExitCodeEsc) return exitCode;
    const std::string account = FieldText(cur.AccountNo);
    if (IsAllBlanks(account)) {
      if (exitCode == tui::kExitCodeEnter || exitCode == tui::kExitCodeDown) {
        Beep(c);
        continue;
      }
      return exitCode;  // the save refuses a blank account number
    }
    CustomerRecord stored = data::BlankCustomerRecord();
    if (Read(c, 0, "EQ", account, stored) == 0) {
      const std::string storedNo = FieldText(stored.AccountNo);
      if (form.Mode == kCustomerModeNew || storedNo != form.Remembered) {
        // The number is taken: the form now changes that customer, shown as stored, so that
        // F10 never replaces a customer the operator was not shown.
        form.Mode = kCustomerModeUpdate;
        form.Remembered = storedNo;
        form.Stored = stored;
        cur = stored;
        Beep(c);
        form.Fields.ShowValues();
        continue;
      }
      // The customer being updated: the read put the file position back on it; what was typed
      // in the other fields stays on the form.
    }
    return exitCode;
  }
}

int16_t EditCity(CustomerScreenContext& c, CustomerFormState& form) {
  const int16_t exitCode = form.Fields.EditField(kFieldCity);
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  for (size_t i = kCityEditWidth; i < sizeof cur.City; ++i) cur.City[i] = ' ';
  return exitCode;
}

// The field's own exit keys (F2 included) in both forms; Up needs a good code as Enter does; a
// two-letter code is stored as typed input is: the rest of the field in blanks.
constexpr tui::StateFieldOptions kCustomerStateOptions{.CheckOnUp = true, .BlankRest = true};

int16_t EditState(CustomerScreenContext&, CustomerFormState& form) {
  return tui::EditStateField(form.Fields, kFieldState, kCustomerStateOptions);
}

int16_t EditZip(CustomerScreenContext& c, CustomerFormState& form) {
  return tui::EditZipField(form.Fields, kFieldZip,
                           charges::IsCanadianAddress(FieldText(c.Customers.CurrentCustomer.State)));
}

int16_t EditZone(CustomerScreenContext& c, CustomerFormState& form) {
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  if (form.Mode == kCustomerModeNew && cur.Zone == 0) {
    // A zone of its own: the entry form's last service zones are not the customer screen's.
    charges::ServiceZones zones;
    const charges::ZoneLookup found =
        charges::LookupZone(c.Report.Charts, zones, FieldText(cur.State), FieldText(cur.Zip));
    if (!found.Warning.empty()) tui::WarningBox(c.Report.Dialogs, found.Warning);
    cur.Zone = found.Zone;
  }
  for (;;) {
    const int16_t exitCode = form.Fields.EditField(kFieldZone);
    if (exitCode != tui::kExitCodeUp && exitCode != tui::kExitCodeEsc &&
        !charges::ValidZone(cur.Zone)) {
      Beep(c);
      continue;
    }
    return exitCode;
  }
}

int16_t EditCustomerField(CustomerScreenContext& c, CustomerFormState& form) {
  switch (form.Fields.Current) {
    case kFieldAccountNo: return EditAccountNo(c, form);
    case kFieldCity: return EditCity(c, form);
    case kFieldState: return EditState(c, form);
    case kFieldZip: return EditZip(c, form);
    case kFieldZone: return EditZone(c, form);
    default: return form.Fields.EditCurrent();
  }
}

// F10. A customer without an account number is not stored: the tone, back to the account
// field. A failed write is shown in the record manager error dialog and the form stays.
tui::FormStep SaveCustomer(CustomerScreenContext& c, CustomerFormState& form, bool& saved) {
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  const std::string account = FieldText(cur.AccountNo);
  if (IsAllBlanks(account) || data::IsNoCustomer(cur)) {
    Beep(c);
    form.Fields.Current = kFieldAccountNo;
    return tui::FormStep::Stay;
  }
  data::RecordAccess& access = c.Report.Access;
  int16_t status = 0;
  if (form.Mode == kCustomerModeNew) {
    const data::JournaledChange insert = [&](std::optional<data::ChangeEvent>& entry) {
      std::string key = account;
      const int16_t inserted = data::InsertRecord(access, c.FileName, 0, cur, key, data::kCustomerRecordLength);
      if (inserted == 0) {
        entry = data::ChangeEvent{data::ChangeKind::CustomerStored, "", account,
                                  data::ChangedFields(data::kCustomerRecordLayout, &kNoCustomer, &cur)};
      }
      return inserted;
    };
    status = reports::WriteWithRetry(c.Report.Screen, access, c.FileName,
                                     [&] { return data::WriteJournaled(access, insert); });
    if (status != 0) return tui::FormStep::Stay;
    form.Remembered = account;
    saved = true;
    return tui::FormStep::Done;
  }
  // The update replaces the customer at the file position: put it on the customer being
  // updated first (a look-up or a read of another number may have moved it), read locked, so
  // that it cannot change between the look at it and the write. Changed or deleted at another
  // station since the form read it, nothing is written over it.
  enum class Found { AsRead, Gone, Changed } found = Found::AsRead;
  CustomerRecord stored = data::BlankCustomerRecord();
  // The update and its journal entry are one unit of work where the engine allows it.
  const data::JournaledChange update = [&](std::optional<data::ChangeEvent>& entry) {
    found = Found::AsRead;
    std::string readKey = form.Remembered;
    const int16_t read =
        data::GetRecord(access, c.FileName, 0, stored, readKey, "NOWAIT", "EQ");
    if (read == recman::kKeyNotFound) {
      found = Found::Gone;
      return int16_t{0};
    }
    if (read != 0) return read;
    if (std::memcmp(&stored, &form.Stored, sizeof stored) != 0) {
      found = Found::Changed;
      Read(c, 0, "EQ", form.Remembered, stored);  // a plain read lets go of the lock
      return int16_t{0};
    }
    std::string key = account;
    const int16_t updated = data::UpdateRecord(access, c.FileName, 0, cur, key, data::kCustomerRecordLength);
    if (updated == 0) {
      entry = data::ChangeEvent{data::ChangeKind::CustomerUpdated, "", account,
                                data::ChangedFields(data::kCustomerRecordLayout, &stored, &cur)};
    }
    return updated;
  };
  status = reports::WriteWithRetry(c.Report.Screen, access, c.FileName,
                                   [&] { return data::WriteJournaled(access, update); });
  if (status != 0) return tui::FormStep::Stay;
  if (found == Found::Gone) {
    CustomerNotAsReadWarning(c, form.Remembered, " is no longer in the customer file.",
                             kCustomerGoneLine3);
    return tui::FormStep::Stay;
  }
  if (found == Found::Changed) {
    // The form shows the customer as stored now, for the operator to type the change again.
    CustomerNotAsReadWarning(c, form.Remembered, " was changed at another station.",
                             kCustomerChangedLine3);
    cur = stored;
    form.Stored = stored;
    form.Fields.ShowValues();
    return tui::FormStep::Stay;
  }
  saved = true;
  return tui::FormStep::Done;
}

// The commands of the customer screen's menu and keys.
enum class CustomerCommand {
  None,
  // Functions
  EnterNew, DeleteCurrent, UpdateCurrent, ChangeIndex, Quit,
  // Print
  PrintList, PrintLabels, LabelSetup,
  // Keys of the browse
  LookUp, Previous, Next,
};

// When a command may run: NeedsCustomer does nothing while the blank customer is current.
struct CustomerConditions {
  bool NeedsCustomer = false;
};

using CustomerColumn = tui::CommandColumn<CustomerCommand, CustomerConditions>;
using CustomerShortcut = tui::CommandShortcut<CustomerCommand>;

constexpr CustomerConditions kNeedsCustomer{.NeedsCustomer = true};

const std::vector<CustomerColumn>& CustomerMenuTable() {
  static const std::vector<CustomerColumn> kMenu = {
      {{"Functions", "ENTER, UPDATE OR DELETE CUSTOMER FROM DATABASE."},
       {{"Enter New Customer", "ENTER A NEW CUSTOMER INTO THE DATABASE.", 1,
         CustomerCommand::EnterNew},
        {"Delete Current Customer", "DELETE THE CURRENT CUSTOMER FROM THE DATABASE.", 1,
         CustomerCommand::DeleteCurrent, kNeedsCustomer},
        {"Update Current Customer", "UPDATE THE CURRENT CUSTOMER FROM THE DATABASE.", 1,
         CustomerCommand::UpdateCurrent, kNeedsCustomer},
        {"Change Customer Index",
         "SWITCH BETWEEN DIFFERENT CUSTOMER INDEXES TO SORT INFORMATION SHOWN ON SCREEN.", 1,
         CustomerCommand::ChangeIndex, kNeedsCustomer},
        {"Quit to Main Menu", "EXIT CUSTOMER DATA BASE AND RETURN TO MAIN MENU.", 1,
         CustomerCommand::Quit}}},
      {{"Print", "PRINT LIST OF CUSTOMERS."},
       {{"Customers List", "PRINT LIST OF CUSTOMER USING CURRENT INDEX.", 1,
         CustomerCommand::PrintList, kNeedsCustomer},
        {"Mailing Labels", "PRINT MAILING LABELS OF CUSTOMER USING CURRENT INDEX.", 1,
         CustomerCommand::PrintLabels},
        {"Label Setup", "SETUP MAILLING LABEL FORM.", 1, CustomerCommand::LabelSetup}}},
  };
  return kMenu;
}

// The main program's exit keys. F8 has no command here: it ends the menu, and a pull-down open
// on an item then runs that item as Enter would.
constexpr CustomerShortcut kCustomerShortcuts[] = {
    {tui::kKeyF1Scan, CustomerCommand::LookUp},
    {tui::kKeyF5Scan, CustomerCommand::Previous},
    {tui::kKeyF6Scan, CustomerCommand::Next},
    {tui::kKeyF8Scan, CustomerCommand::None},
};

void ShowBrowse(CustomerScreenContext& c) {
  tui::ShowScreenImage(c.Report.Screen, screens::CustomerBrowseScreen(), 1, 1);
  ShowCustomer(c, true);
}

void DeleteCurrentCustomer(CustomerScreenContext& c) {
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  if (tui::AskYesNo(c.Report.Dialogs, kDeleteCustomerQuestion) != 1 || !HasCompany(c)) return;
  const std::string account = FieldText(cur.AccountNo);
  data::RecordAccess& access = c.Report.Access;
  CustomerRecord stored = data::BlankCustomerRecord();
  // The delete and its journal entry are one unit of work where the engine allows it.
  const data::JournaledChange erase = [&](std::optional<data::ChangeEvent>& entry) {
    // Delete the customer shown, wherever a look-up left the file position.
    const int16_t found = Read(c, 0, "EQ", account, stored);
    if (found != 0) return found;
    const int16_t deleted = data::DeleteRecord(access, c.FileName, 0);
    if (deleted == 0) {
      entry = data::ChangeEvent{data::ChangeKind::CustomerDeleted, "", account,
                                data::ChangedFields(data::kCustomerRecordLayout, &stored, &kNoCustomer)};
    }
    return deleted;
  };
  const int16_t status = reports::WriteWithRetry(c.Report.Screen, access, c.FileName,
                                                 [&] { return data::WriteJournaled(access, erase); });
  if (status != 0) return;  // the customer was not deleted and stays shown
  if (Step(c, 0, "NX", cur) != 0 && Step(c, 0, "PV", cur) != 0) {
    cur = data::BlankCustomerRecord();
  }
}

void ChangeIndex(CustomerScreenContext& c) {
  const int oldIndex = c.Customers.CurrentCustomerIndex;
  const int key = SelectCustomerIndex(c.Report.Dialogs, oldIndex);
  c.Customers.CurrentCustomerIndex = static_cast<int16_t>(key + 1);
  if (Step(c, KeyOf(c), "LO", c.Customers.CurrentCustomer) == 0) return;
  // An index without any customer (no customer has a name, say) is not taken: it would show
  // nothing and leave no way to step back.
  c.Customers.CurrentCustomerIndex = static_cast<int16_t>(oldIndex);
  Step(c, KeyOf(c), "LO", c.Customers.CurrentCustomer);
}

}  // namespace

void ShowCustomer(CustomerScreenContext& c, bool withIndexName) {
  tui::ShowFormValues(c.Report.Screen, kCustomerFields, &c.Customers.CurrentCustomer,
                      kCustomerStyle);
  if (withIndexName) {
    const int index = c.Customers.CurrentCustomerIndex;
    if (index >= 1 && index <= 5) {
      tui::PrintAt(c.Report.Screen, data::kCustomerIndexes[index - 1].Name, kIndexNameRow,
                   kIndexNameColumn, kIndexNameAttr);
    }
  }
}

void EditCustomer(CustomerScreenContext& c, int mode) {
  CustomerFormState form(c);
  form.Mode = mode == kCustomerModeUpdate ? kCustomerModeUpdate : kCustomerModeNew;
  form.Remembered = FieldText(c.Customers.CurrentCustomer.AccountNo);
  if (form.Mode == kCustomerModeNew) {
    tui::ShowScreenImage(c.Report.Screen, screens::CustomerFormScreen(), 1, 1);
    c.Customers.CurrentCustomer = data::BlankCustomerRecord();
  } else {
    // The customer as the file holds it now, not the copy the browse read a while ago: another
    // station may have changed it. Gone, there is nothing to update.
    const int16_t status = Read(c, 0, "EQ", form.Remembered, form.Stored);
    if (status != 0) {
      if (status == recman::kKeyNotFound) {
        CustomerNotAsReadWarning(c, form.Remembered, " is no longer in the customer file.",
                                 kCustomerGoneAtOpenLine3);
      } else {
        reports::ReportRecordManagerStatus(c.Report.Screen, c.Report.Access, c.FileName);
      }
      // The browse goes on with a stored customer: the first of its index.
      if (Step(c, KeyOf(c), "LO", c.Customers.CurrentCustomer) != 0) {
        c.Customers.CurrentCustomer = data::BlankCustomerRecord();
      }
      return;
    }
    c.Customers.CurrentCustomer = form.Stored;
    ShowCustomer(c, false);
  }
  form.Fields.Current = kFieldAccountNo;
  bool saved = false;

  tui::FormHandlers handlers;
  handlers.EditCurrent = [&](tui::Form&) { return EditCustomerField(c, form); };
  handlers.Save = [&](tui::Form&) { return SaveCustomer(c, form, saved); };
  handlers.Leave = [&](tui::Form&) { return tui::FormStep::Done; };
  tui::RunForm(form.Fields, handlers);
  // After Esc, or the save of a new customer: the customer as stored becomes current. After
  // an update the record keeps the saved values.
  if (!(saved && form.Mode == kCustomerModeUpdate)) ReadBack(c, form.Remembered);
}

namespace {

// Runs one command of the customer screen; false when it is Quit.
bool RunCustomerCommand(CustomerScreenContext& c, CustomerCommand cmd, CustomerConditions when) {
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  if (when.NeedsCustomer && data::IsNoCustomer(cur)) return true;
  const int index = c.Customers.CurrentCustomerIndex;
  const CustomerPrintCommands& p = c.Print;
  switch (cmd) {
    case CustomerCommand::None: break;
    case CustomerCommand::EnterNew: EditCustomer(c, kCustomerModeNew); break;
    case CustomerCommand::DeleteCurrent: DeleteCurrentCustomer(c); break;
    case CustomerCommand::UpdateCurrent:
      tui::ShowScreenImage(c.Report.Screen, screens::CustomerFormScreen(), 1, 1);
      ShowCustomer(c, false);
      EditCustomer(c, kCustomerModeUpdate);
      break;
    case CustomerCommand::ChangeIndex: ChangeIndex(c); break;
    case CustomerCommand::Quit: return false;
    case CustomerCommand::PrintList:
      if (p.PrintCustomerListing) p.PrintCustomerListing(c.Report, index);
      break;
    case CustomerCommand::PrintLabels:
      if (p.PrintMailingLabels) p.PrintMailingLabels(c.Report, index);
      break;
    case CustomerCommand::LabelSetup:
      if (p.EditLabelSetup) p.EditLabelSetup(c.Report);
      break;
    // The look-up and the steps work from a customer with a company.
    case CustomerCommand::LookUp:
      if (HasCompany(c)) {
        LookupCustomer(c.Report.Dialogs, c.Report.Access, c.FileName, c.Customers, index);
      }
      break;
    case CustomerCommand::Previous:
    case CustomerCommand::Next:
      if (HasCompany(c)) Step(c, KeyOf(c), cmd == CustomerCommand::Previous ? "PV" : "NX", cur);
      break;
  }
  return true;
}

}  // namespace

void CustomerDatabase(CustomerScreenContext& c) {
  tui::ScreenConfig& cfg = c.Report.MainConfig;
  CustomerRecord& cur = c.Customers.CurrentCustomer;
  const std::span<const CustomerColumn> table = CustomerMenuTable();
  const std::span<const CustomerShortcut> shortcuts = kCustomerShortcuts;
  const tui::MenuDescription menu = tui::CommandMenu(table, shortcuts);
  c.Customers.CurrentCustomerIndex = 1;
  int16_t menuNumber = 1;
  if (Step(c, 0, "LO", cur) != 0) cur = data::BlankCustomerRecord();
  for (;;) {
    ShowBrowse(c);
    cfg.Top = 1;
    cfg.MenuNumber = menuNumber;
    cfg.ItemNumber = 0;
    tui::Menu(c.Report.Screen, cfg, menu);
    menuNumber = cfg.MenuNumber;
    const CustomerShortcut* key = tui::ShortcutOf(shortcuts, cfg.Scan);
    if (key != nullptr && key->Cmd != CustomerCommand::None) {
      RunCustomerCommand(c, key->Cmd, {});
      continue;
    }
    // An item chosen, or F8 on the menu position (nothing on the bar).
    if (const auto* item = tui::CommandAt(table, menuNumber, cfg.ItemNumber)) {
      if (!RunCustomerCommand(c, item->Cmd, item->When)) return;
    }
  }
}

}  // namespace shiplog::customers
