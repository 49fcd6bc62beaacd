// The record manager error dialog on the headless terminal: its lines, box, keys and time-out.
#include "reports/record_manager_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/headless.h"

namespace shiplog::reports {
namespace {

// Records the calls that reach the record manager.
class CallRecorder : public recman::RecordManager {
 public:
  struct Call {
    int16_t Operation;
    int16_t KeyNumber;
    std::string Key;
  };
  int16_t Call(int16_t operation, uint8_t*, void*, uint16_t&, void* keyBuffer, uint8_t keyLength,
               int16_t keyNumber) override {
    Calls.push_back({operation, keyNumber, std::string(static_cast<char*>(keyBuffer), keyLength)});
    return 0;
  }
  bool Loaded() const override { return true; }
  std::vector<struct Call> Calls;
};

class RecordManagerErrorTest : public ::testing::Test {
 protected:
  RecordManagerErrorTest() : screen(term), access(manager) {
    term.SetIdleLimitMs(5 * 60 * 1000);
    term.SetClock(2024, 3, 4, 10, 0, 0);
    for (int row = 1; row <= 25; ++row) tui::PrintAt(screen, std::string(80, '.'), row, 1, 0x1E);
    before = screen.Display();
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  std::string AttrAt(int row, int col) {
    return term::DisplayRowAttrs(screen.Display(), row).substr(static_cast<size_t>(col - 1) * 2, 2);
  }
  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  // Runs the dialog, keys typed while it is up coming after the given pause.
  void Show(int16_t& status, const std::string& name, int waitMs, std::string_view keys) {
    Script("<Wait " + std::to_string(waitMs) + ">");
    Script(keys);
    ShowRecordManagerError(screen, access, status, name);
  }

  term::HeadlessTerminal term;
  tui::Screen screen;
  CallRecorder manager;
  data::RecordAccess access;
  term::DisplayMemory before;
};

TEST(RecordManagerErrorTextTest, Lines) {
  struct Case {
    int status;
    const char* first;
    const char* last;
  } cases[] = {
      {5, "Btrieve Error 5 - Duplicates Error", "Please notify system operator if necessary!"},
      {84, "Btrieve Error 84 - Record In Use at Another Terminal",
       "Press [RETURN] to see if file is now available."},
      {85, "Btrieve Error 85 - File In Use at Another Terminal",
       "Press [RETURN] to see if file is now available."},
      {2, "Btrieve Error 2 - I/O Error", "Please notify system operator if necessary!"},
      {91, "Btrieve Error 91 - Server Error", "Press [RETURN] to connect to the server again."},
      {60, "Btrieve Error 60 - No Error Listing For This Error", "Please notify system operator if necessary!"},
      {43, "Btrieve Error 43 - Invaid Data Record Address", "Please notify system operator if necessary!"},
      {-1, "Btrieve Error -1 - No Error Listing For This Error", "Please notify system operator if necessary!"},
  };
  for (const Case& c : cases) {
    auto lines = RecordManagerErrorLines(c.status, "SHIPLOG.DAT ");
    EXPECT_EQ(lines[0], c.first);
    EXPECT_EQ(lines[1], "While Accessing File SHIPLOG.DAT ");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], c.last);
  }
  EXPECT_EQ(RecordManagerStatusText(48), "Invalid Alternate Sequence Definition");
  EXPECT_EQ(RecordManagerStatusText(92), "Transaction Full");
  EXPECT_EQ(RecordManagerStatusText(54), "No Error Listing For This Error");
  EXPECT_EQ(RecordManagerStatusText(79), "No Error Listing For This Error");
}

TEST_F(RecordManagerErrorTest, BoxOfStatus5OnTheLogFile) {
  int16_t status = 5;
  term.SetIdleLimitMs(1000);
  EXPECT_THROW(ShowRecordManagerError(screen, access, status, "SHIPLOG.DAT "), term::ScriptExhausted);
  // Longest line 43 ("Please notify ..."): w = 49, left = 15.5 -> 16, right = 66, rows 8 to 17.
  auto frame = [](const char* l, const char* fill, const char* r) {
    std::string s = l;
    for (int i = 0; i < 49; ++i) s += fill;
    return s + r;
  };
  const std::string dots15(15, '.'), dots14r(14, '.');
  EXPECT_EQ(Row(8), dots15 + frame("╔", "═", "╗") + dots14r);
  EXPECT_EQ(Row(10), dots15 + "║   Btrieve Error 5 - Duplicates Error" + std::string(12, ' ') + "║" + dots14r);
  EXPECT_EQ(Row(11), dots15 + "║   While Accessing File SHIPLOG.DAT " + std::string(13, ' ') + "║" + dots14r);
  EXPECT_EQ(Row(12), dots15 + "║" + std::string(49, ' ') + "║" + dots14r);
  EXPECT_EQ(Row(13), dots15 + "║   Please notify system operator if necessary!   ║" + dots14r);
  EXPECT_EQ(Row(15), dots15 + "║" + std::string(9, ' ') + "- Press Any Key to Continue -" + std::string(11, ' ') + "║" + dots14r);
  EXPECT_EQ(Row(17), dots15 + frame("╚", "═", "╝") + dots14r);
  EXPECT_EQ(AttrAt(8, 16), "74");
  EXPECT_EQ(AttrAt(10, 19), "74");
  EXPECT_EQ(AttrAt(15, 26), "7C");
  EXPECT_EQ(AttrAt(18, 18), "08");  // shadow from left + 2
  EXPECT_EQ(AttrAt(18, 17), "1E");
}

TEST_F(RecordManagerErrorTest, WidthBounds) {
  // A short file name and status 7: the longest line is 43, so w = 49 (at least 35 always).
  int16_t status = 7;
  term.SetIdleLimitMs(1000);
  EXPECT_THROW(ShowRecordManagerError(screen, access, status, "X"), term::ScriptExhausted);
  EXPECT_EQ(Row(8).substr(0, 15), std::string(15, '.'));
  EXPECT_EQ(screen.Display().Char(8, 16), 201);
  EXPECT_EQ(screen.Display().Char(8, 66), 187);
  // A file name of 40: line 2 is 61 long, w = 67, left = 6.5 -> 6, right = 74.
  screen.Display() = before;
  term.ClearPending();
  EXPECT_THROW(ShowRecordManagerError(screen, access, status, std::string(40, 'F')), term::ScriptExhausted);
  EXPECT_EQ(screen.Display().Char(8, 6), 201);
  EXPECT_EQ(screen.Display().Char(8, 74), 187);
  EXPECT_EQ(screen.Display().Char(8, 5), '.');
}

TEST_F(RecordManagerErrorTest, ClosesByItselfALittleAfterAMinute) {
  int16_t status = 5;
  const int64_t start = term.MonotonicMs();
  ShowRecordManagerError(screen, access, status, "SHIPLOG.DAT ");
  const int64_t waited = term.MonotonicMs() - start;
  EXPECT_GT(waited, 60000);
  EXPECT_LT(waited, 62500);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(screen.Display().Cells(), before.Cells());
  EXPECT_TRUE(manager.Calls.empty());
}

TEST_F(RecordManagerErrorTest, TimeOutAcrossMidnight) {
  term.SetClock(2024, 3, 4, 23, 59, 30);
  int16_t status = 5;
  const int64_t start = term.MonotonicMs();
  ShowRecordManagerError(screen, access, status, "SHIPLOG.DAT ");
  EXPECT_LT(term.MonotonicMs() - start, 62500);
}

TEST_F(RecordManagerErrorTest, KeysTypedBeforeTheBoxDoNotCloseIt) {
  Script("xyz<Enter>");
  int16_t status = 5;
  const int64_t start = term.MonotonicMs();
  ShowRecordManagerError(screen, access, status, "SHIPLOG.DAT ");
  EXPECT_GT(term.MonotonicMs() - start, 60000);
  EXPECT_EQ(status, 5);
}

TEST_F(RecordManagerErrorTest, KeysAndTheMouse) {
  struct Case {
    const char* keys;
    int16_t status;
    bool reset;
  } cases[] = {
      {"i", 0, false}, {"I", 0, false}, {"o", -1, true}, {"<Enter>", 84, false}, {"<Alt-i>", 0, false},
  };
  for (const Case& c : cases) {
    manager.Calls.clear();
    int16_t status = 84;
    const int64_t start = term.MonotonicMs();
    // A click first: the mouse does not end the wait.
    Show(status, "UPSCUST.DAT ", 1000, std::string("<Click 10,30>") + c.keys);
    EXPECT_EQ(status, c.status) << c.keys;
    EXPECT_LT(term.MonotonicMs() - start, 5000) << c.keys;
    EXPECT_EQ(screen.Display().Cells(), before.Cells()) << c.keys;
    if (c.reset) {
      ASSERT_EQ(manager.Calls.size(), 1u);
      EXPECT_EQ(manager.Calls[0].Operation, 28);
      EXPECT_EQ(manager.Calls[0].KeyNumber, -1);
      EXPECT_EQ(manager.Calls[0].Key, std::string("\0\0", 2));
    } else {
      EXPECT_TRUE(manager.Calls.empty()) << c.keys;
    }
  }
}

TEST_F(RecordManagerErrorTest, StatusZeroShowsNothing) {
  int16_t status = 0;
  ShowRecordManagerError(screen, access, status, "SHIPLOG.DAT ");
  EXPECT_EQ(screen.Display(), before);
  EXPECT_EQ(term.MonotonicMs(), 0);
}

TEST_F(RecordManagerErrorTest, WriteWithRetryRunsABusyWriteAgainOnReturnOnly) {
  // The statuses the write gives, one per try (0 after the list), and the keys for its dialogs.
  const struct {
    std::vector<int16_t> Statuses;
    const char* Keys;
    int16_t Result;
    int Tries;
  } cases[] = {
      {{84, 85}, "<Wait 100><Enter><Wait 100><Enter>", 0, 3},  // RETURN twice, then it goes
      {{85}, "<Wait 100><KpEnter>", 0, 2},                    // the keypad's Enter too
      {{84, 84}, "<Wait 100><Enter><Wait 100>x", 84, 2},      // another key gives up
      {{84}, "<Wait 100>i", 84, 1},                           // I closes, but nothing was written
      {{84}, "", 84, 1},                                      // the time-out gives up
      {{91}, "<Wait 100><Enter>", 0, 2},                      // a lost server: RETURN reconnects
      {{5}, "<Wait 100><Enter>", 5, 1},                       // only a busy file is tried again
      {{}, "", 0, 1},                                         // success shows nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    term.ClearPending();
    Script(c.Keys);
    int tries = 0;
    const int16_t result = WriteWithRetry(screen, access, "SHIPLOG.DAT ", [&] {
      const size_t i = static_cast<size_t>(tries++);
      return i < c.Statuses.size() ? c.Statuses[i] : int16_t{0};
    });
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(tries, c.Tries);
    EXPECT_EQ(access.Status, c.Result);
    EXPECT_EQ(screen.Display().Cells(), before.Cells());
  }
}

// With the caller's own rule (a bill that must reach the disk: everything but a duplicate), a
// full disk is tried again on RETURN once the operator has made room; another key still gives up.
TEST_F(RecordManagerErrorTest, WriteWithRetryTriesAgainWhatTheCallerSays) {
  const auto notDuplicate = [](int16_t failed) { return failed != 5; };
  const struct {
    std::vector<int16_t> Statuses;
    const char* Keys;
    int16_t Result;
    int Tries;
  } cases[] = {
      {{18, 18}, "<Wait 100><Enter><Wait 100><Enter>", 0, 3},
      {{18}, "<Wait 100>x", 18, 1},
      {{5}, "<Wait 100><Enter>", 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    term.ClearPending();
    Script(c.Keys);
    int tries = 0;
    const int16_t result = WriteWithRetry(
        screen, access, "UPSBill.Dat",
        [&] {
          const size_t i = static_cast<size_t>(tries++);
          return i < c.Statuses.size() ? c.Statuses[i] : int16_t{0};
        },
        notDuplicate);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(tries, c.Tries);
    EXPECT_EQ(screen.Display().Cells(), before.Cells());
  }
}

}  // namespace
}  // namespace shiplog::reports
