// The customer database screen and form on the headless terminal over a customer file on the
// real engine: an existing account number turning a new customer into its update, the blank
// account number, the zone from the ZIP, the state and ZIP forms, the flags, F5/F6 at both ends,
// delete at either end, failed writes shown in the record manager error dialog, and an update
// of a customer another station (a forked process) changes or deletes while the form is open.
#include "customers/customer_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/change_journal.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/recman/station_test_support.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::customers {
namespace {

// A record manager that refuses one operation with a status, passing everything else on; and
// that runs a cue of the test's right after the next call of another operation.
class RefusingManager : public recman::RecordManager {
 public:
  explicit RefusingManager(recman::RecordManager& inner) : inner_(inner) {}
  void Refuse(int16_t operation, int16_t status) {
    operation_ = operation;
    status_ = status;
  }
  void After(int16_t operation, std::function<void()> cue) {
    cueOperation_ = operation;
    cue_ = std::move(cue);
  }
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    if (operation == operation_) {
      ++refused_;
      return status_;
    }
    const int16_t status = inner_.Call(operation, positionBlock, dataBuffer, dataLength,
                                       keyBuffer, keyLength, keyNumber);
    if (operation == cueOperation_ && cue_) {
      auto cue = std::move(cue_);
      cue_ = nullptr;
      cue();
    }
    return status;
  }
  bool Loaded() const override { return inner_.Loaded(); }
  int Refused() const { return refused_; }

 private:
  recman::RecordManager& inner_;
  int16_t operation_ = -1;
  int16_t status_ = 0;
  int refused_ = 0;
  int16_t cueOperation_ = -1;
  std::function<void()> cue_;
};

struct Customer {
  std::string Account, Company, State, Zip;
};

data::CustomerRecord MakeCustomer(const Customer& c) {
  data::CustomerRecord r = data::BlankCustomerRecord();
  SetField(r.AccountNo, c.Account);
  SetField(r.Company, c.Company);
  SetField(r.Attention, "JANE DOE");
  SetField(r.Address, "5 ELM ST");
  SetField(r.City, "DENVER");
  SetField(r.State, c.State);
  SetField(r.Zip, c.Zip);
  r.Zone = 4;
  return r;
}

class CustomerScreenTest : public ::testing::Test {
 protected:
  CustomerScreenTest() {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, main);
    std::string name = fileName;
    EXPECT_EQ(data::CreateCustomerFile(access, name), 0);
    EXPECT_EQ(data::OpenRecordFile(access, fileName, 0, 445, 445), 0);
    // ZIP codes 100-149 are in ground zone 2.
    charts.ZoneChart[0] = {100, 149, 2, 12, 22, 32};
  }
  ~CustomerScreenTest() override { data::CloseAllRecordFiles(access); }

  void Seed(const std::vector<Customer>& customers) {
    for (const Customer& c : customers) {
      data::CustomerRecord r = MakeCustomer(c);
      std::string key = c.Account;
      ASSERT_EQ(data::InsertRecord(access, fileName, 0, r, key, 445), 0);
    }
  }
  void SeedThree() {
    Seed({{"C001", "ACME", "NY", "10001"}, {"C002", "BAKER", "CO", "80202"},
          {"C003", "CARTER", "CA", "90210"}});
  }

  // Runs the screen on `keys`, which must end it ("fq").
  void Run(const std::string& keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
    CustomerDatabase(screenContext);
  }
  // Runs the screen on `keys` and stops where they run out: the screen as the operator sees it.
  void LookAt(const std::string& keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
    EXPECT_THROW(CustomerDatabase(screenContext), term::ScriptExhausted);
  }

  std::vector<data::CustomerRecord> Stored() {
    std::vector<data::CustomerRecord> out;
    data::CustomerRecord r{};
    std::string key(30, ' ');
    for (const char* op = "LO"; data::GetRecord(access, fileName, 0, r, key, "", op) == 0;
         op = "NX") {
      out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> StoredAccounts() {
    std::vector<std::string> out;
    for (const auto& r : Stored()) out.push_back(TrimRight(FieldText(r.AccountNo)));
    return out;
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  // Columns of a row as code page 437 bytes (the frames are one byte each).
  std::string Cols(int row, int col, int n) {
    return term::DisplayRowBytes(screen.Display(), row).substr(static_cast<size_t>(col - 1),
                                                               static_cast<size_t>(n));
  }
  std::string HelpName() { return Row(25).substr(0, 13); }
  std::string Current() { return TrimRight(FieldText(state.CurrentCustomer.AccountNo)); }
  int Beeps() const {
    const auto& s = term.SoundsPlayed();
    return static_cast<int>(std::count(s.begin(), s.end(), tui::kBeepSound));
  }

  // Between the cases of a table: the screen starts again from no customer shown.
  void TearDownState() {
    state = CustomerState{};
    beepsBefore = Beeps();
  }

  int beepsBefore = 0;
  sys::TempDir dir;
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(dir.path());
  std::unique_ptr<recman::RecordManager> engine = recman::MakeSqliteRecordManager(dir.path());
  RefusingManager manager{*engine};
  data::RecordAccess access{manager};
  data::ChartFiles charts{*files};
  term::HeadlessTerminal term;
  tui::Screen screen{term};
  tui::ScreenConfig main{};
  tui::Dialogs dialogs{screen, main};
  reports::RuntimeErrorHandler errors{dialogs, [] {}};
  printer::TestPrinterPorts ports;
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord current = data::BlankShipmentRecord();
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
  reports::ReportContext context{screen,      dialogs, main,        access,       charts,
                                 *files,      ports,   errors,      logFileName,  current,
                                 currentIndex, historyMode, [] {}};
  CustomerState state;
  std::string fileName = data::kCustomerFileName;
  CustomerScreenContext screenContext{context, state, fileName};
};

TEST_F(CustomerScreenTest, BrowseShowsTheFirstCustomerAndTheIndex) {
  SeedThree();
  LookAt("");
  EXPECT_EQ(Cols(2, 16, 15), PadRight("C001", 15));
  EXPECT_EQ(Cols(3, 16, 30), PadRight("ACME", 30));
  EXPECT_EQ(Cols(7, 16, 2), "NY");
  EXPECT_EQ(Cols(8, 16, 5), "10001");
  EXPECT_EQ(Cols(9, 16, 2), " 4");
  EXPECT_EQ(Cols(10, 16, 1), "N");
  EXPECT_EQ(Cols(8, 57, 16), "Account No      ");
  EXPECT_EQ(Cols(1, 1, 40).find("Functions"), 2u) << Row(1);
}

TEST_F(CustomerScreenTest, NewCustomerWithAnExistingAccountNumberBecomesItsUpdate) {
  SeedThree();
  // Enter New Customer, C002: the form shows BAKER and stays on the account field.
  LookAt("fe" "C002<Enter>");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(HelpName(), "Account No  -");
  EXPECT_EQ(Cols(3, 16, 30), PadRight("BAKER", 30));
  EXPECT_EQ(Cols(6, 16, 6), "DENVER");
}

TEST_F(CustomerScreenTest, TheSwitchedFormSavesAnUpdateOfThatCustomer) {
  SeedThree();
  Run("fe" "C002<Enter><Enter>" "BAKERY<F10>" "fq");
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C001", "C002", "C003"}));
  const data::CustomerRecord r = Stored()[1];
  EXPECT_EQ(FieldText(r.Company), PadRight("BAKERY", 30));
  // What the operator did not retype is kept as stored.
  EXPECT_EQ(FieldText(r.Address), PadRight("5 ELM ST", 30));
  EXPECT_EQ(int{r.Zone}, 4);
  EXPECT_EQ(Current(), "C002");
}

TEST_F(CustomerScreenTest, ABlankAccountNumberIsRefusedWithTheTone) {
  SeedThree();
  LookAt("fe" "<Enter><Down>");
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(HelpName(), "Account No  -");
}

TEST_F(CustomerScreenTest, F10WithABlankAccountNumberStoresNothing) {
  SeedThree();
  Run("fe" "<Up>" "Y<F10><Esc>" "fq");
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C001", "C002", "C003"}));
  EXPECT_GE(Beeps(), 1);
  // Esc went back to the customer shown before.
  EXPECT_EQ(Current(), "C001");
}

// Up to the state field of a new customer C009.
const std::string kToState = "fe" "C009<Enter>" "DELTA<Enter>" "<Enter>" "9 OAK<Enter>" "TOWN<Enter>";

TEST_F(CustomerScreenTest, TheStateField) {
  struct Case {
    std::string keys;
    int beeps;
    std::string help;
    std::string state;
  } cases[] = {
      {"XX<Enter>", 1, "State       -", "XX"},
      {"NY<Enter>", 0, "Zip Code    -", PadRight("NY", 30)},
      {"<F2>ONTARIO<Enter>", 0, "Zip Code    -", PadRight("ONTARIO", 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TearDownState();
    LookAt(kToState + c.keys);
    EXPECT_EQ(Beeps() - beepsBefore, c.beeps);
    EXPECT_EQ(HelpName(), c.help);
    EXPECT_EQ(FieldText(state.CurrentCustomer.State).substr(0, c.state.size()), c.state);
  }
}

TEST_F(CustomerScreenTest, TheZipMaskFollowsTheState) {
  struct Case {
    std::string state, zipKeys, zip;
  } cases[] = {
      {"CA<Enter>", "90210<Enter>", PadRight("90210", 10)},
      {"<F2>ONTARIO<Enter>", "K1A0B1<Enter>", PadRight("K1A 0B1", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDownState();
    // The zone look-up then finds nothing and warns: the script runs out there.
    LookAt(kToState + c.state + c.zipKeys);
    EXPECT_EQ(FieldText(state.CurrentCustomer.Zip), c.zip);
  }
}

TEST_F(CustomerScreenTest, ANewCustomerGetsItsZoneFromTheZipAndItsFlags) {
  SeedThree();
  Run(kToState + "NY<Enter>" "10001<Enter>" "<Enter>" "X<Enter>N<Enter>" "Y<F10>" "fq");
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C001", "C002", "C003", "C009"}));
  const data::CustomerRecord r = Stored()[3];
  EXPECT_EQ(int{r.Zone}, 2);
  EXPECT_EQ(FieldText(r.Company), PadRight("DELTA", 30));
  EXPECT_EQ(FieldText(r.City), PadRight("TOWN", 20));
  EXPECT_EQ(FieldText(r.State), PadRight("NY", 30));
  EXPECT_EQ(FieldText(r.Zip), PadRight("10001", 10));
  EXPECT_EQ(int{r.CustomerFlags}, data::kCustomerForceCod);
  // The new customer is the current one, shown on the browse screen.
  EXPECT_EQ(Current(), "C009");
}

TEST_F(CustomerScreenTest, ZoneElevenIsRefusedWithEnterAndAcceptedWithUp) {
  SeedThree();
  LookAt(kToState + "NY<Enter>" "10001<Enter>" "<Bksp>11<Enter>");
  EXPECT_EQ(HelpName(), "Zone        -");
  EXPECT_EQ(Beeps(), 1);
  TearDownState();
  LookAt(kToState + "NY<Enter>" "10001<Enter>" "<Bksp>11<Up>");
  EXPECT_EQ(HelpName(), "Zip Code    -");
  EXPECT_EQ(int{state.CurrentCustomer.Zone}, 11);
}

TEST_F(CustomerScreenTest, TheZipHelpLineNamesNoKeyThatDoesNothing) {
  SeedThree();
  LookAt(kToState + "NY<Enter>");
  EXPECT_EQ(HelpName(), "Zip Code    -");
  EXPECT_EQ(TrimRight(Row(25).substr(13)), "Zip code for customer.");
}

TEST_F(CustomerScreenTest, F5AndF6StopAtBothEnds) {
  SeedThree();
  struct Case {
    std::string keys, shown;
  } cases[] = {
      {"<F5>", "C001"},
      {"<F6>", "C002"},
      {"<F6><F6><F6><F6>", "C003"},
      {"<F6><F6><F6><F5>", "C002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    LookAt(c.keys);
    EXPECT_EQ(Cols(2, 16, 4), c.shown);
  }
}

TEST_F(CustomerScreenTest, DeleteReadsTheNextCustomerOrThePreviousOneAtTheEnd) {
  struct Case {
    std::string keys, shown;
    std::vector<std::string> left;
  } cases[] = {
      {"fdy", "C002", {"C002", "C003"}},
      {"<F6><F6>fdy", "C002", {"C001", "C002"}},
      {"<F6>fdn", "C002", {"C001", "C002", "C003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    for (const std::string& a : StoredAccounts()) {
      data::CustomerRecord r{};
      std::string key = a;
      ASSERT_EQ(data::GetRecord(access, fileName, 0, r, key, "", "EQ"), 0);
      ASSERT_EQ(data::DeleteRecord(access, fileName, 0), 0);
    }
    SeedThree();
    Run(c.keys + "fq");
    EXPECT_EQ(Current(), c.shown);
    EXPECT_EQ(StoredAccounts(), c.left);
  }
}

TEST_F(CustomerScreenTest, DeletingTheOnlyCustomerLeavesTheBlankCustomer) {
  Seed({{"C001", "ACME", "NY", "10001"}});
  Run("fdy" "<F6>" "fq");
  EXPECT_TRUE(data::IsNoCustomer(state.CurrentCustomer));
  EXPECT_TRUE(StoredAccounts().empty());
}

TEST_F(CustomerScreenTest, AFailedUpdateIsShownAndNothingIsReportedSaved) {
  SeedThree();
  manager.Refuse(recman::kOpUpdate, 80);
  LookAt("fu" "<Enter>" "ACME TOOLS<F10>");
  const std::string all = term.ScreenText();
  EXPECT_NE(all.find("Btrieve Error 80"), std::string::npos) << all;
  EXPECT_NE(all.find("While Accessing File UPSCUST.DAT"), std::string::npos) << all;
  EXPECT_EQ(manager.Refused(), 1);
  EXPECT_EQ(FieldText(Stored()[0].Company), PadRight("ACME", 30));
}

TEST_F(CustomerScreenTest, AfterAFailedUpdateTheFormStaysAndEscDropsTheChange) {
  SeedThree();
  manager.Refuse(recman::kOpUpdate, 80);
  Run("fu" "<Enter>" "ACME TOOLS<F10>" "<Wait 100>x<Wait 100>" "<Esc>" "fq");
  EXPECT_EQ(manager.Refused(), 1);
  EXPECT_EQ(FieldText(Stored()[0].Company), PadRight("ACME", 30));
  EXPECT_EQ(FieldText(state.CurrentCustomer.Company), PadRight("ACME", 30));
}

TEST_F(CustomerScreenTest, AFailedInsertIsShownAndTheFormStays) {
  SeedThree();
  manager.Refuse(recman::kOpInsert, 18);
  LookAt(kToState + "NY<Enter>" "10001<Enter>" "<F10>" "<Wait 100>x");
  EXPECT_EQ(HelpName(), "Zone        -");
  EXPECT_EQ(manager.Refused(), 1);
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C001", "C002", "C003"}));
}

TEST_F(CustomerScreenTest, AFailedDeleteKeepsTheCustomer) {
  SeedThree();
  manager.Refuse(recman::kOpDelete, 80);
  Run("fdy" "<Wait 100>x<Wait 100>" "fq");
  EXPECT_EQ(Current(), "C001");
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C001", "C002", "C003"}));
}

// After a look-up the file position is on the last customer of its page, not on the one
// chosen: the delete and the update still act on the customer shown.
TEST_F(CustomerScreenTest, DeleteAfterALookUpDeletesTheCustomerShown) {
  SeedThree();
  Run("<F1>C001<Enter><Enter>" "fdy" "fq");
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C002", "C003"}));
  EXPECT_EQ(Current(), "C002");
}

TEST_F(CustomerScreenTest, UpdateAfterALookUpUpdatesTheCustomerShown) {
  SeedThree();
  Run("<F1>C001<Enter><Enter>" "fu" "<Enter>" "ACME TOOLS<F10>" "fq");
  const std::vector<data::CustomerRecord> r = Stored();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(FieldText(r[0].Company), PadRight("ACME TOOLS", 30));
  EXPECT_EQ(FieldText(r[2].Company), PadRight("CARTER", 30));
}

// Each change of a customer leaves its journal entry under its account number: an update
// with the fields that changed, a delete with what the customer held.
TEST_F(CustomerScreenTest, AnUpdateAndADeleteAreJournaledUnderTheAccount) {
  SeedThree();
  sys::FixedStationIdentity identity;
  identity.Stamp = {2027, 1, 3, 0, "desk1", "/dev/pts/1", "maria"};
  data::ChangeJournal journal(access, identity);
  access.Journal = &journal;
  Run("<F1>C001<Enter><Enter>" "fu" "<Enter>" "ACME TOOLS<F10>" "fdy" "fq");
  access.Journal = nullptr;
  std::string name = data::kChangeJournalFileName;
  data::ChangeJournalRecord r;
  std::string key(4, '\0');
  std::vector<std::string> lines;
  for (data::GetRecord(access, name, 0, r, key, "", "LO"); access.Status == 0;
       data::GetRecord(access, name, 0, r, key, "", "NX")) {
    lines.push_back(TrimRight(FieldText(r.JournalEvent)) + " " + TrimRight(FieldText(r.AccountNo)) +
                    ": " + TrimRight(FieldText(r.Details)));
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "customer updated C001: Company: ACME -> ACME TOOLS");
  EXPECT_EQ(lines[1].rfind("customer deleted C001: AccountNo: C001 -> ; ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("Company: ACME TOOLS -> "), std::string::npos) << lines[1];
}

TEST_F(CustomerScreenTest, ChangeIndexShowsTheFirstCustomerOfTheChosenIndex) {
  Seed({{"C001", "ZETA", "NY", "10001"}, {"C002", "ALPHA", "CO", "80202"},
        {"C003", "MIDDLE", "CA", "90210"}});
  // Receiver Company: ALPHA first, then F6 steps by company.
  LookAt("fc<Down><Down><Enter>" "<F6>");
  EXPECT_EQ(Cols(8, 57, 16), "Receiver Company");
  EXPECT_EQ(Cols(2, 16, 4), "C003");
  EXPECT_EQ(state.CurrentCustomerIndex, 3);
}

TEST_F(CustomerScreenTest, TheScreenStartsOnTheAccountIndex) {
  SeedThree();
  state.CurrentCustomerIndex = 3;
  LookAt("<F6>");
  EXPECT_EQ(Cols(8, 57, 16), "Account No      ");
  EXPECT_EQ(Cols(2, 16, 4), "C002");
}

TEST_F(CustomerScreenTest, AfterALookUpWithoutAChoiceF5AndF6DoNothing) {
  SeedThree();
  LookAt("<F1>C002<Enter><Esc>" "<F6><F6>");
  EXPECT_TRUE(data::IsNoCustomer(state.CurrentCustomer));
  EXPECT_EQ(Cols(2, 16, 4), std::string(4, '\0'));
}

// "Receiver Name" leaves out customers whose name is blank: with none named, the index is not
// taken and the screen stays on the account index.
TEST_F(CustomerScreenTest, AnIndexWithoutCustomersIsNotTaken) {
  for (const char* account : {"C001", "C002"}) {
    data::CustomerRecord r = MakeCustomer({account, "ACME", "NY", "10001"});
    SetField(r.Attention, "");
    std::string key = account;
    ASSERT_EQ(data::InsertRecord(access, fileName, 0, r, key, 445), 0);
  }
  LookAt("<F6>" "fc<Down><Enter>" "<F6>");
  EXPECT_EQ(state.CurrentCustomerIndex, 1);
  EXPECT_EQ(Cols(8, 57, 16), "Account No      ");
  EXPECT_EQ(Cols(2, 16, 4), "C002");
}

// The Print menu calls the caller's functions with the current index.
std::vector<std::string> printCalls;
void Listing(reports::ReportContext&, int index) { printCalls.push_back("list " + std::to_string(index)); }
void Labels(reports::ReportContext&, int index) { printCalls.push_back("labels " + std::to_string(index)); }
void LabelSetup(reports::ReportContext&) { printCalls.push_back("setup"); }

TEST_F(CustomerScreenTest, ThePrintMenuRunsTheCallersCommands) {
  screenContext.Print = {Listing, Labels, LabelSetup};
  printCalls.clear();
  // No customer: the list is not printed; labels and their setup run.
  Run("pc" "pm" "pl" "fq");
  EXPECT_EQ(printCalls, (std::vector<std::string>{"labels 1", "setup"}));
  SeedThree();
  printCalls.clear();
  Run("fc<Down><Down><Enter>" "pc" "fq");
  EXPECT_EQ(printCalls, (std::vector<std::string>{"list 3"}));
}

// F8 is one of the menu's exit keys without a command of its own here: with a pull-down open it
// runs the highlighted item as Enter does; on the bar it does nothing.
TEST_F(CustomerScreenTest, F8RunsTheHighlightedItemAsEnterDoes) {
  screenContext.Print = {Listing, Labels, LabelSetup};
  SeedThree();
  const struct {
    const char* Keys;
    std::vector<std::string> Calls;
  } cases[] = {
      {"<F8>" "fq", {}},
      {"<Right><Down><Down><Down><Enter>" "fq", {"setup"}},
      {"<Right><Down><Down><Down><F8>" "fq", {"setup"}},
      {"<Right><Down><Down><F8>" "fq", {"labels 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    printCalls.clear();
    Run(c.Keys);
    EXPECT_EQ(printCalls, c.Calls);
    TearDownState();
  }
}

TEST_F(CustomerScreenTest, PrintItemsWithoutCommandsDoNothing) {
  SeedThree();
  Run("pc" "pm" "pl" "fq");
  EXPECT_EQ(Current(), "C001");
}

// The other station: a process of its own, with an engine of its own on the same directory,
// that changes customer `account` (company and attention, read locked and written as the form
// saves), or deletes it when `company` is empty, and is done before the screen goes on.
void AtTheOtherStation(const std::string& dir, const std::string& account,
                       const std::string& company) {
  recman::testing::OtherStation other([&](recman::testing::StationChannel&) {
    auto manager = recman::MakeSqliteRecordManager(dir);
    data::RecordAccess a(*manager);
    std::string name = data::kCustomerFileName;
    if (data::OpenRecordFile(a, name, 0, 445, 445) != 0) return 10;
    data::CustomerRecord r = data::BlankCustomerRecord();
    std::string key = account;
    if (data::GetRecord(a, name, 0, r, key, "NOWAIT", "EQ") != 0) return 11;
    int16_t status = 0;
    if (company.empty()) {
      status = data::DeleteRecord(a, name, 0);
    } else {
      SetField(r.Company, company);
      SetField(r.Attention, "JOHN ROE");
      key = account;
      status = data::UpdateRecord(a, name, 0, r, key, 445);
    }
    data::CloseAllRecordFiles(a);
    return status == 0 ? 0 : 12;
  });
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(other.Wait(), 0);
}

// Both stations update C001; the other saves first, right after this form read it. F10 here
// stores nothing, says why and shows the customer as stored; the change typed again is stored,
// over the values the operator was shown.
TEST_F(CustomerScreenTest, AnUpdateOfACustomerChangedAtAnotherStationStoresNothingUntilTypedAgain) {
  SeedThree();
  manager.After(recman::kOpGetEqual, [&] { AtTheOtherStation(dir.path(), "C001", "ACME WEST"); });
  LookAt("fu" "<Enter>" "ACME TOOLS<F10>" "<Wait 100>x");
  EXPECT_EQ(dialogs.MessageLines[2], "Customer C001 was changed at another station.");
  EXPECT_EQ(dialogs.MessageLines[3], kCustomerChangedLine3);
  EXPECT_EQ(FieldText(Stored()[0].Company), PadRight("ACME WEST", 30));
  EXPECT_EQ(Cols(3, 16, 30), PadRight("ACME WEST", 30));
  EXPECT_EQ(Cols(4, 16, 8), "JOHN ROE");
  EXPECT_EQ(HelpName(), "Company     -");

  TearDownState();
  manager.After(recman::kOpGetEqual, [&] { AtTheOtherStation(dir.path(), "C002", "BAKER WEST"); });
  Run("<F6>fu" "<Enter>" "BAKERY<F10>" "<Wait 100>x" "BAKERY SUPPLY<F10>" "fq");
  const data::CustomerRecord r = Stored()[1];
  EXPECT_EQ(FieldText(r.Company), PadRight("BAKERY SUPPLY", 30));
  EXPECT_EQ(FieldText(r.Attention), PadRight("JOHN ROE", 30));
}

// The form opens on the customer as stored, not the browse's copy; a customer deleted at the
// other station while the form is open is not written back.
TEST_F(CustomerScreenTest, AnUpdateOpensOnTheStoredCustomerAndStoresNothingOnceItIsDeleted) {
  SeedThree();
  // Right after the browse read C001.
  manager.After(recman::kOpGetFirst, [&] { AtTheOtherStation(dir.path(), "C001", "ACME WEST"); });
  LookAt("fu");
  EXPECT_EQ(Cols(3, 16, 30), PadRight("ACME WEST", 30));

  TearDownState();
  manager.After(recman::kOpGetEqual, [&] { AtTheOtherStation(dir.path(), "C001", ""); });
  LookAt("fu" "<Enter>" "ACME TOOLS<F10>" "<Wait 100>x");
  EXPECT_EQ(dialogs.MessageLines[2], "Customer C001 is no longer in the customer file.");
  EXPECT_EQ(dialogs.MessageLines[3], kCustomerGoneLine3);
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C002", "C003"}));

  // Deleted after the browse read it: the form does not open, and the browse shows the first
  // customer there is.
  TearDownState();
  manager.After(recman::kOpGetFirst, [&] { AtTheOtherStation(dir.path(), "C002", ""); });
  LookAt("fu" "<Wait 100>x");
  EXPECT_EQ(dialogs.MessageLines[2], "Customer C002 is no longer in the customer file.");
  EXPECT_EQ(dialogs.MessageLines[3], kCustomerGoneAtOpenLine3);
  EXPECT_EQ(Current(), "C003");
  EXPECT_EQ(Cols(2, 16, 4), "C003");
  EXPECT_EQ(StoredAccounts(), (std::vector<std::string>{"C003"}));
}

}  // namespace
}  // namespace shiplog::customers
