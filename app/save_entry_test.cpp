// Saving an entry: the new-customer offer, the COD reminder, updates through the menu and a
// failed update reported to the operator, in whole-program sessions.
#include "app/save_entry.h"

#include <gtest/gtest.h>

#include "app/entry_test_support.h"
#include "app/session_test_support.h"
#include "core/text.h"
#include "data/change_journal.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/system/file_system.h"
#include "platform/terminal/headless.h"

namespace shiplog::app {
namespace {

using testing::MakeCustomer;
using testing::MakeEntry;
using testing::ReadRecords;
using testing::Session;

std::string AddressKeys(const std::string& company) {
  return company + "<Enter>BOB<Enter>1 MAIN ST<Enter>CHICAGO<Enter>IL<Enter>60601<Enter><Enter>";
}
// A new US package A1 of 10 pounds in zone 4, saved with F10 on the weight.
std::string NewPackage(const std::string& company) {
  return "<F8>A1<Enter>" + AddressKeys(company) + "<Enter>10<F10>";
}

TEST(SaveEntryCopy, TheEntryIntoACustomerKeepsTheCustomersOtherFields) {
  data::CustomerRecord c = MakeCustomer("OLD", "OLDCO", data::kCustomerResidential | data::kCustomerForceCod | 1, 9);
  SetField(c.Phone, "5551234567");
  data::ShipmentRecord e = MakeEntry("A1", "NEWCO", 4);
  e.Residential = 0;
  TakeEntryIntoCustomer(e, "NEW1", c);
  EXPECT_EQ(FieldText(c.AccountNo), PadRight("NEW1", 15));
  EXPECT_EQ(FieldText(c.Company), PadRight("NEWCO", 30));
  EXPECT_EQ(FieldText(c.City), PadRight("CHICAGO", 20));
  EXPECT_EQ(FieldText(c.Zip), PadRight("60601", 10));
  EXPECT_EQ(FieldText(c.Phone), "5551234567");
  EXPECT_EQ(int{c.CustomerFlags}, data::kCustomerForceCod | 1);  // only the residence bit moves
  EXPECT_EQ(int{c.Zone}, 4);
  e.Residential = 1;
  TakeEntryIntoCustomer(e, "NEW1", c);
  EXPECT_EQ(int{c.CustomerFlags}, data::kCustomerResidential | data::kCustomerForceCod | 1);
}

class SaveSession : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteZoneCharts(s.Dir()); }
  std::vector<data::CustomerRecord> Customers() {
    return ReadRecords<data::CustomerRecord>(s.Dir(), data::kCustomerFileName);
  }
  std::vector<data::ShipmentRecord> Log() {
    return ReadRecords<data::ShipmentRecord>(s.Dir(), data::kLogFileName);
  }
  Session s;
};

TEST_F(SaveSession, TheNewCustomerOfferStoresTheConsignee) {
  testing::WriteSettings(s.Dir(), 0, data::kOptionNewCustomers);
  s.Run(NewPackage("NEWCO"));
  EXPECT_NE(s.Row(25).find("This Customer was not found in CUSTOMER DATABASE!  Save customer (Y/N)?"),
            std::string::npos)
      << s.Row(25);
  ASSERT_EQ(Log().size(), 1u);  // the entry is stored before the question

  Session t;  // a fresh directory: the keys of the first run saved A1 already
  testing::WriteZoneCharts(t.Dir());
  testing::WriteSettings(t.Dir(), 0, data::kOptionNewCustomers);
  t.Run(NewPackage("NEWCO") + "y");
  std::string all = t.Screen();
  EXPECT_NE(all.find("ADD NEW CUSTOMER ACCOUNT"), std::string::npos) << all;
  EXPECT_NE(all.find("Please enter a customer number for customer:"), std::string::npos);
  EXPECT_NE(all.find("It may not be left blank!"), std::string::npos);
}

TEST_F(SaveSession, AnAccountNumberTypedForTheNewCustomerAddsIt) {
  testing::WriteSettings(s.Dir(), 0, data::kOptionNewCustomers);
  s.Run(NewPackage("NEWCO") + "ynew1<Enter>");
  std::vector<data::CustomerRecord> customers = Customers();
  ASSERT_EQ(customers.size(), 1u);
  const data::CustomerRecord& c = customers[0];
  EXPECT_EQ(FieldText(c.AccountNo), PadRight("NEW1", 15));
  EXPECT_EQ(FieldText(c.Company), PadRight("NEWCO", 30));
  EXPECT_EQ(FieldText(c.Attention), PadRight("BOB", 30));
  EXPECT_EQ(FieldText(c.City), PadRight("CHICAGO", 20));
  EXPECT_EQ(FieldText(c.Zip), PadRight("60601", 10));
  EXPECT_EQ(int{c.Zone}, 4);
  EXPECT_EQ(int{c.CustomerFlags}, 0);
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");  // back on the log book
}

TEST_F(SaveSession, NoCustomerIsAddedForABlankAccountNumberOrANo) {
  for (const char* answer : {"y<Enter>", "n"}) {
    Session t;
    testing::WriteZoneCharts(t.Dir());
    testing::WriteSettings(t.Dir(), 0, data::kOptionNewCustomers);
    t.Run(NewPackage("NEWCO") + answer);
    EXPECT_TRUE(ReadRecords<data::CustomerRecord>(t.Dir(), data::kCustomerFileName).empty()) << answer;
    EXPECT_EQ(ReadRecords<data::ShipmentRecord>(t.Dir(), data::kLogFileName).size(), 1u);
    EXPECT_EQ(testing::Cols(t.Row(1), 3, 9), "Functions") << answer;
  }
}

TEST_F(SaveSession, WithoutTheNewCustomersOptionNothingIsAsked) {
  testing::WriteSettings(s.Dir(), 0, 0);
  s.Run(NewPackage("NEWCO"));
  EXPECT_EQ(s.Row(25).find("Save customer"), std::string::npos);
  EXPECT_EQ(testing::Cols(s.Row(1), 3, 9), "Functions");
}

TEST_F(SaveSession, AForceCodCustomerWithoutCodAmountGetsTheReminder) {
  testing::WriteSettings(s.Dir(), 0, 0);
  testing::SeedCustomers(s.Dir(), {MakeCustomer("ACC1", "BIGCO", data::kCustomerForceCod, 4)});
  const std::string keys = "<F8>A1<Enter>ACC1<Enter><F9>10<F10>";
  s.Run(keys);
  std::string all = s.Screen();
  EXPECT_NE(all.find("The Customer Data base indicates that this"), std::string::npos) << all;
  EXPECT_NE(all.find("customer should be shipped on a COD basis."), std::string::npos);
  EXPECT_NE(all.find("Do you wish to continue?"), std::string::npos);

  s.Run(keys + "n");
  EXPECT_EQ(s.Row(25).substr(0, 13), "COD Amount  -");
  EXPECT_TRUE(Log().empty());

  // With a COD amount the reminder stays away.
  s.Run(keys + "n5000<F10>");
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Money{Log()[0].CodAmount}, MoneyFromDollars(50));
}

TEST_F(SaveSession, AnUpdateLooksForTheCustomerByCompanyAndAddress) {
  testing::WriteSettings(s.Dir(), 0, 0);
  data::CustomerRecord other = MakeCustomer("ACC1", "BIGCO", 0, 4);
  data::CustomerRecord same = MakeCustomer("ACC2", "BIGCO", data::kCustomerForceCod, 4);
  SetField(same.Address, "1 MAIN ST");
  testing::SeedCustomers(s.Dir(), {other, same});
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "BIGCO")});
  // Functions, Update Current Entry, F10 at once.
  s.Run("<Down>u<F10>");
  EXPECT_NE(s.Screen().find("customer should be shipped on a COD basis."), std::string::npos)
      << s.Screen();
}

TEST_F(SaveSession, UpdateCurrentEntryStoresTheChangedValues) {
  testing::WriteSettings(s.Dir(), 0, 0);
  testing::SeedLog(s.Dir(), {MakeEntry("A1", "ACME"), MakeEntry("B2", "OTHER")});
  s.Run("<Down>u<Enter>NEWCO<F9><Bksp><Bksp>25<F10>");
  std::vector<data::ShipmentRecord> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("NEWCO", 30));
  EXPECT_EQ(int{log[0].Weight}, 25);
  EXPECT_EQ(FieldText(log[1].Company), PadRight("OTHER", 30));
  EXPECT_EQ(testing::Cols(s.Row(3), 16, 5), "NEWCO");
}

// The real engine, with one operation answered by a status of the test's choosing: every time,
// or only the first `times` times. The change journal's writes (its records of 1024 bytes) go
// through: these tests are about the log book's.
class RefusingManager : public recman::RecordManager {
 public:
  RefusingManager(recman::RecordManager& inner, int16_t operation, int16_t status, int times = -1)
      : inner_(inner), operation_(operation), status_(status), times_(times) {}
  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    const bool journal = dataLength == data::kChangeJournalRecordLength;
    if (operation == operation_ && times_ != 0 && !journal) {
      if (times_ > 0) --times_;
      ++refused_;
      return status_;
    }
    return inner_.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                       keyNumber);
  }
  bool Loaded() const override { return inner_.Loaded(); }
  int Refused() const { return refused_; }

 private:
  recman::RecordManager& inner_;
  int16_t operation_;
  int16_t status_;
  int times_;
  int refused_ = 0;
};

// One program on a directory of the test's, with a record manager of its choosing, run until
// the script is used up.
struct ProgramRun {
  explicit ProgramRun(const testing::WorkDir& dir)
      : files(sys::MakePosixFileSystem(dir.path())), engine(recman::MakeSqliteRecordManager(dir.path())) {
    terminal.SetClock(2026, 12, 20, 9, 0, 0);
  }
  void Run(recman::RecordManager& manager, const std::string& script) {
    ASSERT_TRUE(terminal.PushScript(script));
    program = std::make_unique<Shiplog>(terminal, *files, manager, printers,
                                        std::vector<std::string>{});
    try {
      RunShiplog(*program);
    } catch (const term::ScriptExhausted&) {
    }
  }
  std::string HelpName() const { return terminal.RowText(25).substr(0, 13); }

  std::unique_ptr<sys::FileSystem> files;
  std::unique_ptr<recman::RecordManager> engine;
  term::HeadlessTerminal terminal;
  printer::TestPrinterPorts printers;
  std::unique_ptr<Shiplog> program;
};

TEST(SaveEntryFaults, AFailedUpdateIsReportedWithTheLogFileName) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, 0, 0);
  testing::SeedLog(dir, {MakeEntry("A1", "ACME")});
  ProgramRun run(dir);
  RefusingManager manager(*run.engine, recman::kOpUpdate, recman::kRecordInUse);
  // Stop while the error dialog still waits for its key (it closes by itself after a minute).
  run.terminal.SetIdleLimitMs(5000);
  run.Run(manager, "<Down>u<Enter>NEWCO<F10>");
  const std::string all = run.terminal.ScreenText();
  EXPECT_NE(all.find("Btrieve Error 84"), std::string::npos) << all;
  EXPECT_NE(all.find("While Accessing File SHIPLOG.DAT"), std::string::npos) << all;
  // Nothing was changed on file.
  auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].Company), PadRight("ACME", 30));
}

// A new package 1001 (the default number) for ACME, saved with F10 on the weight. Keys for the
// error dialog come after a pause: it throws away what was typed before it appeared, and what
// was typed together with the key that closed it.
std::string DefaultNumberPackage() { return "<F8><Enter>" + AddressKeys("ACME") + "<Enter>10<F10>"; }

TEST(SaveEntryFaults, ReturnInTheBusyDialogTriesTheInsertAgain) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  ProgramRun run(dir);
  // The log book is held at another station for the first two tries.
  RefusingManager manager(*run.engine, recman::kOpInsert, recman::kFileInUse, 2);
  run.Run(manager, DefaultNumberPackage() + "<Wait 100><Enter><Wait 100><Enter>");
  EXPECT_EQ(manager.Refused(), 2);
  auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("1001", 11));
  EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1002));
  EXPECT_EQ(testing::Cols(run.terminal.RowText(1), 3, 9), "Functions");
  EXPECT_EQ(testing::Cols(run.terminal.RowText(2), 16, 4), "1001");
}

TEST(SaveEntryFaults, AnInsertThatFailsKeepsTheTypedEntryOnTheForm) {
  // However the error dialog is closed (a key, I for "ignore", RETURN on a status that is not a
  // busy file, or its own time-out), the entry is not stored: the form stays open with it, and
  // the default number is not used up.
  const struct {
    int16_t Status;
    const char* Close;
  } cases[] = {{recman::kRecordInUse, "<Wait 100>x"},
               {recman::kRecordInUse, "<Wait 100>i"},
               {recman::kDuplicateKey, "<Wait 100><Enter>"},
               {recman::kFileInUse, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Status) + " " + c.Close);
    testing::WorkDir dir;
    testing::WriteZoneCharts(dir);
    testing::WriteSettings(dir, MoneyFromDollars(1001), data::kOptionNewCustomers);
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, recman::kOpInsert, c.Status);
    run.Run(manager, DefaultNumberPackage() + c.Close);
    EXPECT_EQ(manager.Refused(), 1);
    EXPECT_EQ(run.HelpName(), "Weight      -");
    EXPECT_EQ(testing::Cols(run.terminal.RowText(3), 16, 4), "ACME");
    EXPECT_EQ(run.terminal.RowText(25).find("Save customer"), std::string::npos);
    EXPECT_EQ(Money{run.program->Charts.ShipperSetup.DefaultRefNo}, MoneyFromDollars(1001));
    EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1001));
    EXPECT_TRUE(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName).empty());
  }
}

TEST(SaveEntryFaults, EscAfterAFailedSaveAsksBeforeTheEntryGoes) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  testing::SeedLog(dir, {MakeEntry("A1", "OLDCO")});
  const std::string failed = DefaultNumberPackage() + "<Wait 100>x<Wait 100><Esc>";
  {
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, recman::kOpInsert, recman::kRecordInUse);
    run.Run(manager, failed);
    EXPECT_NE(run.terminal.RowText(25).find(std::string(kUnsavedEntryQuestion) + " (Y/N)?"),
              std::string::npos)
        << run.terminal.ScreenText();
  }
  {
    // N: the form goes on with the typed entry, and F10 then stores it once the file is free.
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, recman::kOpInsert, recman::kRecordInUse, 1);
    run.Run(manager, failed + "n<F10>");
    auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("1001", 11));
    EXPECT_EQ(FieldText(log[0].Company), PadRight("ACME", 30));
    EXPECT_EQ(testing::StoredDefaultRefNo(dir), MoneyFromDollars(1002));
  }
  {
    // Y: back on the log book, which shows the stored entry it showed before, positioned on it.
    testing::WriteSettings(dir, MoneyFromDollars(1002), 0);
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, recman::kOpInsert, recman::kRecordInUse);
    run.Run(manager, DefaultNumberPackage() + "<Wait 100>x<Wait 100><Esc>y");
    EXPECT_EQ(testing::Cols(run.terminal.RowText(1), 3, 9), "Functions");
    EXPECT_EQ(TrimRight(FieldText(run.program->CurrentEntry.ReferenceNo)), "1001");
    EXPECT_EQ(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName).size(), 2u);
  }
}

TEST(SaveEntryFaults, AnUpdateActsOnlyOnTheStoredEntryShown) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, 0, 0);
  testing::SeedLog(dir, {MakeEntry("A1", "ACME"), MakeEntry("B2", "OTHER")});
  ProgramRun run(dir);
  run.Run(*run.engine, "");
  Shiplog& program = *run.program;
  // The browse shows an entry that is not stored (say a save elsewhere failed), while the log
  // file is positioned on A1: an update must not land on A1. The form reads the entry as it
  // opens, and the warning says why there is nothing to update.
  program.CurrentEntry = MakeEntry("Z9", "GHOST");
  ASSERT_TRUE(run.terminal.PushScript("<Wait 100>x"));
  EditEntry(program, kEntryModeUpdate);
  EXPECT_EQ(program.Dialogs.MessageLines[2], "Entry Z9 is no longer in the log book.");
  EXPECT_EQ(program.Dialogs.MessageLines[3], kEntryGoneAtOpenLine3);
  // Back on the log book, which shows a stored entry.
  EXPECT_EQ(FieldText(program.CurrentEntry.ReferenceNo), PadRight("A1", 11));
  auto log = ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(FieldText(log[0].ReferenceNo), PadRight("A1", 11));
  EXPECT_EQ(FieldText(log[0].Company), PadRight("ACME", 30));
  EXPECT_EQ(FieldText(log[1].Company), PadRight("OTHER", 30));
}

TEST(SaveEntryCheck, TheFirstFieldThatMayNotBeStored) {
  const struct {
    const char* Name;
    void (*Spoil)(data::ShipmentRecord&);
    int Field;
  } cases[] = {
      {"sound entry", [](data::ShipmentRecord&) {}, -1},
      {"blank number", [](data::ShipmentRecord& e) { SetField(e.ReferenceNo, ""); }, kFieldReferenceNo},
      {"blank number before a bad zone",
       [](data::ShipmentRecord& e) { SetField(e.ReferenceNo, ""); e.Zone = 0; }, kFieldReferenceNo},
      {"zone 9", [](data::ShipmentRecord& e) { e.Zone = 9; }, kFieldZone},
      {"weight 71", [](data::ShipmentRecord& e) { e.Weight = 71; }, kFieldWeight},
      {"weight 0", [](data::ShipmentRecord& e) { e.Weight = 0; }, kFieldWeight},
      {"letter", [](data::ShipmentRecord& e) { e.Weight = 99; }, -1},
      {"declared value -5.00", [](data::ShipmentRecord& e) { e.DeclaredValue = -MoneyFromDollars(5); }, kFieldDeclaredValue},
      {"declared value 10000.00", [](data::ShipmentRecord& e) { e.DeclaredValue = MoneyFromDollars(10000); }, kFieldDeclaredValue},
      {"declared value 9999.99", [](data::ShipmentRecord& e) { e.DeclaredValue = MoneyFromCents(999999); }, -1},
      {"COD -50.00", [](data::ShipmentRecord& e) { e.CodAmount = -MoneyFromDollars(50); }, kFieldCodAmount},
      {"COD -0.01 after a bad declared value",
       [](data::ShipmentRecord& e) { e.CodAmount = -MoneyFromCents(1); e.DeclaredValue = -1; }, kFieldDeclaredValue},
  };
  for (const auto& c : cases) {
    data::ShipmentRecord e = MakeEntry("A1", "ACME");
    c.Spoil(e);
    EXPECT_EQ(FirstInvalidEntryField(e), c.Field) << c.Name;
  }
}

TEST_F(SaveSession, NegativeAmountsAreRefusedWithTheCursorOnTheirField) {
  testing::WriteSettings(s.Dir(), 0, 0);
  const std::string toDeclared = "<F8>A1<Enter>" + AddressKeys("ACME") + "<Enter>10<Enter><Enter>";
  // F7, then 500- in Declared Val, left with Down; F10 on the next field.
  s.Run(toDeclared + "<F7>500-<Down><F10>");
  EXPECT_NE(s.Screen().find("Invalid data has been entered for this record."), std::string::npos)
      << s.Screen();
  s.Run(toDeclared + "<F7>500-<Down><F10><Enter>");
  EXPECT_EQ(s.Row(25).substr(0, 13), "Declared Val-");
  EXPECT_TRUE(Log().empty());
  // 5000- in the COD amount, left with Down.
  s.Run(toDeclared + "<Enter><Enter><Enter><F7>5000-<Down><F10><Enter>");
  EXPECT_EQ(s.Row(25).substr(0, 13), "COD Amount  -");
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace shiplog::app

namespace shiplog::app {
namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Each change of a package leaves its journal entry: what it was, with the fields that changed
// before and after, at which station and by whom.
TEST(ChangeJournalSession, APackageStoredUpdatedAndDeletedIsJournaledWithItsFields) {
  testing::WorkDir dir;
  testing::WriteZoneCharts(dir);
  testing::WriteSettings(dir, MoneyFromDollars(1001), 0);
  testing::SeedLog(dir, {MakeEntry("A1", "ACME")});
  {
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, -1, 0);
    run.Run(manager, DefaultNumberPackage() + "<Wait 100>");
  }
  {
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, -1, 0);
    run.Run(manager, "<Down>u<Enter>NEWCO<F10><Wait 100>");
  }
  {
    ProgramRun run(dir);
    RefusingManager manager(*run.engine, -1, 0);
    // The browse shows 1001 first (it sorts before A1): Functions, Delete, and yes.
    run.Run(manager, "<Down><Down><Enter>y<Wait 100>");
  }
  const auto journal = ReadRecords<data::ChangeJournalRecord>(dir, data::kChangeJournalFileName);
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(Trimmed(FieldText(journal[0].JournalEvent)), "package stored");
  EXPECT_EQ(Trimmed(FieldText(journal[0].ReferenceNo)), "1001");
  EXPECT_NE(Trimmed(FieldText(journal[0].Details)).find("Company: ACME"), std::string::npos);
  EXPECT_EQ(Trimmed(FieldText(journal[1].JournalEvent)), "package updated");
  EXPECT_EQ(Trimmed(FieldText(journal[1].ReferenceNo)), "1001");
  EXPECT_EQ(Trimmed(FieldText(journal[1].Details)), "Company: ACME -> NEWCO");
  EXPECT_EQ(Trimmed(FieldText(journal[2].JournalEvent)), "package deleted");
  EXPECT_EQ(Trimmed(FieldText(journal[2].ReferenceNo)), "1001");
  EXPECT_NE(Trimmed(FieldText(journal[2].Details)).find("Company: NEWCO -> "), std::string::npos);
  // The station's own names, from the system.
  for (const auto& entry : journal) {
    EXPECT_FALSE(Trimmed(FieldText(entry.Host)).empty());
    EXPECT_NE(entry.JournalDate, 0);
  }
  EXPECT_EQ(ReadRecords<data::ShipmentRecord>(dir, data::kLogFileName).size(), 1u);
}

}  // namespace
}  // namespace shiplog::app
