// The engine's side of the store interface, seen through a store that writes down what it is
// asked: a run of Next calls is ended before any call that does not go on with it (a store that
// reads ahead relies on it to stay exact), and a failed delivery ends it too. The record
// manager rules themselves are the engine suites' (record_manager*_test.cpp on every store).
#include "platform/recman/record_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/recman/recman_test_support.h"

namespace shiplog::recman::engine {
namespace {

using testing::Handle;
using testing::Transaction;

constexpr uint8_t kTag[4] = {'T', 'E', 'S', 'T'};

FileSpec OneKeySpec() {
  FileSpec s;
  s.RecordLength = 8;
  s.Keys = {KeySpec{1, 4, 0, kTypeString, 0}};
  return s;
}

// Records at positions 1 to 9, their key the position as four digits. `damagedAt` gives one
// whose record is too short.
class LoggingFile final : public StoreFile {
 public:
  LoggingFile(std::string name, std::vector<std::string>& log, int64_t damagedAt)
      : name_(std::move(name)), log_(log), damagedAt_(damagedAt) {
    spec = OneKeySpec();
    specBytes.assign(kFileBlockSize + kKeyBlockSize, '\0');
  }
  bool SameFile(const StoreFile& other) const override { return &other == this; }
  int16_t Read(const SeekRequest& r, FoundRow& row) override {
    log_.push_back(name_ + " read");
    int64_t pos = r.seek == Seek::kNext ? r.pos + 1 : r.seek == Seek::kFirst ? 1 : 5;
    if (pos > 9) return kOk;
    row.found = true;
    row.pos = pos;
    row.keyValue = "000" + std::to_string(pos);
    row.record = row.keyValue + "DATA";
    if (pos == damagedAt_) row.record.pop_back();
    row.recordNull = row.keyNull = false;
    return kOk;
  }
  void EndRun() override { log_.push_back(name_ + " end run"); }
  int16_t Insert(const uint8_t*, const KeyColumns&, const WriteContext& w, int64_t& pos) override {
    log_.push_back(name_ + " insert");
    pos = 100;
    return w.join();
  }
  int16_t Update(int64_t, const uint8_t*, const KeyColumns&, const WriteContext& w) override { return w.join(); }
  int16_t Delete(int64_t, const WriteContext& w) override { return w.join(); }
  int16_t Count(int64_t& count) override {
    log_.push_back(name_ + " count");
    count = 0;
    return kOk;
  }
  int16_t Unlock(const std::vector<int64_t>&) override { return kOk; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  int64_t damagedAt_;
};

class LoggingStore final : public RecordStore {
 public:
  LoggingStore(std::vector<std::string>& log, int64_t damagedAt) : log_(log), damagedAt_(damagedAt) {}
  const uint8_t* BlockTag() const override { return kTag; }
  bool ValidName(const std::string& name) const override { return !name.empty(); }
  int16_t Open(const std::string& name, bool, std::unique_ptr<StoreFile>& file) override {
    file = std::make_unique<LoggingFile>(name, log_, damagedAt_);
    return kOk;
  }
  int16_t Create(const std::string&, const FileSpec&, const uint8_t*, bool, const OpenFiles&, bool) override {
    return kOk;
  }
  int16_t Begin() override {
    log_.push_back("begin");
    return kOk;
  }
  int16_t Join(StoreFile&) override { return kOk; }
  int16_t Commit(const std::vector<StoreFile*>& files, size_t& committed) override {
    committed = files.size();
    return kOk;
  }
  void Abort(const std::vector<StoreFile*>&) override {}

 private:
  std::vector<std::string>& log_;
  int64_t damagedAt_;
};

class EngineRuns : public ::testing::Test {
 public:
  void Make(int64_t damagedAt = 0) {
    rm = MakeEngine(std::make_unique<LoggingStore>(log, damagedAt));
    a = std::make_unique<Handle>(*rm);
    b = std::make_unique<Handle>(*rm);
    ASSERT_EQ(a->Open("A"), kOk);
    ASSERT_EQ(b->Open("B"), kOk);
  }
  int16_t Get(Handle& h, int16_t op) {
    std::string key(4, ' '), rec;
    return h.Get(op, 0, key, rec, 8);
  }
  std::vector<std::string> log;
  std::unique_ptr<RecordManager> rm;
  std::unique_ptr<Handle> a, b;
};

TEST_F(EngineRuns, EveryCallThatDoesNotGoOnWithTheRunEndsItFirst) {
  struct Case {
    const char* what;
    std::function<int16_t(EngineRuns&)> call;
    const char* storeSees;  // the store's first entry for the call itself
  } cases[] = {
      {"a read of another file", [](EngineRuns& t) { return t.Get(*t.b, kOpGetFirst); }, "B read"},
      {"Get Equal through the stepping block", [](EngineRuns& t) { return t.Get(*t.a, kOpGetEqual); }, "A read"},
      {"an insert through another block", [](EngineRuns& t) { return t.b->Insert(std::string(8, 'x')); }, "B insert"},
      {"Stat", [](EngineRuns& t) { FileSpec s; return t.a->Stat(s); }, "A count"},
      {"Begin Transaction", [](EngineRuns& t) { return Transaction(*t.rm, kOpBeginTransaction); }, "begin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Make();
    ASSERT_EQ(Get(*a, kOpGetFirst), kOk);
    ASSERT_EQ(Get(*a, kOpGetNext), kOk);
    ASSERT_EQ(Get(*a, kOpGetNext), kOk);
    log.clear();
    ASSERT_EQ(c.call(*this), kOk);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "A end run");
    EXPECT_EQ(log[1], c.storeSees);
  }
}

TEST_F(EngineRuns, NextCallsOfTheRunGoOnWithoutEndingIt) {
  Make();
  ASSERT_EQ(Get(*a, kOpGetFirst), kOk);
  log.clear();
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Get(*a, kOpGetNext), kOk);
  EXPECT_EQ(Get(*a, kOpGetNext), kEndOfFile);
  std::vector<std::string> expected(9, "A read");
  expected.push_back("A end run");  // the end of the file ends the run
  EXPECT_EQ(log, expected);
}

TEST_F(EngineRuns, ADamagedRecordEndsTheRunKeepsTheCursorAndStopsTheWrites) {
  Make(/*damagedAt=*/3);
  ASSERT_EQ(Get(*a, kOpGetFirst), kOk);
  ASSERT_EQ(Get(*a, kOpGetNext), kOk);
  log.clear();
  EXPECT_EQ(Get(*a, kOpGetNext), kIoError);
  EXPECT_EQ(log, (std::vector<std::string>{"A read", "A end run"}));
  uint32_t pos = 0;
  ASSERT_EQ(a->Position(pos), kOk);
  EXPECT_EQ(pos, 2u);  // still on the record before
  EXPECT_EQ(a->Insert(std::string(8, 'x')), kIoError);
  EXPECT_EQ(b->Insert(std::string(8, 'x')), kOk);  // another open of its own
}

}  // namespace
}  // namespace shiplog::recman::engine
