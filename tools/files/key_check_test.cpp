// Tests of the key index walk against a scripted engine that serves each key's walk as given,
// so that every kind of disagreement can be staged.
#include "tools/files/key_check.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>

namespace shiplog::files {
namespace {

using recman::FileSpec;
using recman::KeySpec;

struct Entry {
  uint32_t position;
  std::vector<uint8_t> record;
  std::vector<uint8_t> key;  // empty: the record's own bytes at the key's position
};

class ScriptedEngine : public recman::RecordManager {
 public:
  explicit ScriptedEngine(FileSpec spec) : spec_(std::move(spec)), walks_(spec_.Keys.size()) {
    endStatus_.assign(spec_.Keys.size(), recman::kEndOfFile);
  }

  FileSpec spec_;
  std::vector<std::vector<Entry>> walks_;
  std::vector<int16_t> endStatus_;
  int endlessKey_ = -1;  // this key's walk starts over instead of ending

  int16_t Call(int16_t operation, uint8_t*, void* data, uint16_t& length, void* key, uint8_t keyLength,
               int16_t keyNumber) override {
    switch (operation) {
      case recman::kOpOpen:
      case recman::kOpClose:
        return recman::kOk;
      case recman::kOpStat: {
        std::vector<uint8_t> bytes = recman::EncodeFileSpec(spec_);
        if (bytes.size() > length) return recman::kDataBufferTooShort;
        std::memcpy(data, bytes.data(), bytes.size());
        length = static_cast<uint16_t>(bytes.size());
        return recman::kOk;
      }
      case recman::kOpGetFirst:
        current_ = keyNumber;
        index_ = 0;
        return Deliver(data, length, key, keyLength);
      case recman::kOpGetNext:
        if (keyNumber != current_) return recman::kDifferentKeyNumber;
        ++index_;
        return Deliver(data, length, key, keyLength);
      case recman::kOpGetPosition:
        std::memcpy(data, &walks_[current_][index_].position, 4);
        return recman::kOk;
      default:
        return recman::kInvalidOperation;
    }
  }
  bool Loaded() const override { return true; }

 private:
  int16_t Deliver(void* data, uint16_t& length, void* key, uint8_t keyLength) {
    std::vector<Entry>& walk = walks_[current_];
    if (index_ >= walk.size()) {
      if (current_ != endlessKey_ || walk.empty()) return endStatus_[current_];
      index_ = 0;
    }
    const Entry& e = walk[index_];
    std::memcpy(data, e.record.data(), e.record.size());
    length = static_cast<uint16_t>(e.record.size());
    const KeySpec& ks = spec_.Keys[current_];
    std::vector<uint8_t> k = e.key;
    if (k.empty()) k.assign(e.record.begin() + ks.Position - 1, e.record.begin() + ks.Position - 1 + ks.Length);
    std::memcpy(key, k.data(), std::min<size_t>(k.size(), keyLength));
    return recman::kOk;
  }

  int current_ = 0;
  size_t index_ = 0;
};

// Records of 4 bytes. Key 0: bytes 1-2, string, unique. Key 1: bytes 3-4 as a signed integer,
// duplicates. Key 2: bytes 3-4 as a string, duplicates, null key with the blank as null value.
FileSpec SampleSpec() {
  FileSpec spec;
  spec.RecordLength = 4;
  spec.Keys = {{1, 2, recman::kKeyModifiable, recman::kTypeString, 0},
               {3, 2, recman::kKeyDuplicates | recman::kKeyExtendedType, recman::kTypeInteger, 0},
               {3, 2, recman::kKeyDuplicates | recman::kKeyNull, recman::kTypeString, ' '}};
  spec.RecordCount = 3;
  return spec;
}

const Entry kP1{1, {'A', 'A', 0xFF, 0xFF}, {}};  // key 1: -1
const Entry kP2{2, {'B', 'B', 0x01, 0x00}, {}};  // key 1: 1
const Entry kP3{3, {'C', 'C', ' ', ' '}, {}};    // key 1: 8224; null for key 2

// The sound walks: key 0 by letters, key 1 with -1 first, key 2 without the null record.
ScriptedEngine SoundEngine() {
  ScriptedEngine engine(SampleSpec());
  engine.walks_ = {{kP1, kP2, kP3}, {kP1, kP2, kP3}, {kP2, kP1}};
  return engine;
}

std::vector<std::string> Check(ScriptedEngine& engine, size_t recordsPerRound = kKeyCheckRecordsPerRound) {
  OpenFile file(engine);
  EXPECT_EQ(file.Open("FILE.DAT"), recman::kOk);
  FileSpec spec;
  EXPECT_EQ(file.Stat(spec), recman::kOk);
  std::vector<std::string> problems;
  CheckKeyIndexes(file, spec, problems, recordsPerRound);
  return problems;
}

TEST(FilesKeyCheckTest, SoundIndexesHaveNoProblems) {
  ScriptedEngine engine = SoundEngine();
  EXPECT_EQ(Check(engine), std::vector<std::string>{});
}

TEST(FilesKeyCheckTest, EachDisagreementIsNamed) {
  Entry p2OtherBytes = kP2;
  p2OtherBytes.record[1] = 'X';  // same keys 1 and 2, another record than key 0 read
  Entry p1WrongKey = kP1;
  p1WrongKey.key = {'A', 'Z'};
  struct Case {
    const char* what;
    void (*stage)(ScriptedEngine&);
    std::vector<std::string> problems;
  };
  static Entry sP2OtherBytes, sP1WrongKey;
  sP2OtherBytes = p2OtherBytes;
  sP1WrongKey = p1WrongKey;
  Case cases[] = {
      {"key 0 out of order", [](ScriptedEngine& e) { e.walks_[0] = {kP2, kP1, kP3}; },
       {"key 0: entry 2 is out of key order"}},
      {"integers ordered as unsigned", [](ScriptedEngine& e) { e.walks_[1] = {kP2, kP3, kP1}; },
       {"key 1: entry 3 is out of key order"}},
      {"a unique value twice", [](ScriptedEngine& e) { e.walks_[0] = {kP1, kP1, kP2, kP3}; },
       {"key 0: entry 2 repeats a unique key value",
        "key 0: 4 index entries where 3 records should be indexed",
        "key 1: records of key 0 missing from this index: 1",
        "key 1: 3 index entries where 4 records should be indexed",
        "key 2: records of key 0 missing from this index: 1",
        "key 2: 2 index entries where 3 records should be indexed"}},
      {"a null key indexed", [](ScriptedEngine& e) { e.walks_[2] = {kP2, kP3, kP1}; },
       {"key 2: entry 2 has a null key but is indexed",
        "key 2: entry 2 is a record key 0 does not reach, or one indexed twice",
        "key 2: 3 index entries where 2 records should be indexed"}},
      {"a record missing from key 1", [](ScriptedEngine& e) { e.walks_[1] = {kP1, kP3}; },
       {"key 1: records of key 0 missing from this index: 1",
        "key 1: 2 index entries where 3 records should be indexed"}},
      {"a record twice in key 1", [](ScriptedEngine& e) { e.walks_[1] = {kP1, kP2, kP2, kP3}; },
       {"key 1: entry 3 is a record key 0 does not reach, or one indexed twice",
        "key 1: 4 index entries where 3 records should be indexed"}},
      {"an index value unlike the record", [](ScriptedEngine& e) { e.walks_[0][0] = sP1WrongKey; },
       {"key 0: entry 1 has an index value that differs from its record"}},
      {"another record by key 1", [](ScriptedEngine& e) { e.walks_[1][1] = sP2OtherBytes; },
       {"key 1: entry 2 is a record key 0 does not reach, or one indexed twice",
        "key 1: records of key 0 missing from this index: 1"}},
      {"a walk that fails", [](ScriptedEngine& e) { e.endStatus_[2] = recman::kIoError; },
       {"key 2: reading stopped with I/O error, or the file is damaged"}},
      {"a walk without end", [](ScriptedEngine& e) { e.endlessKey_ = 1; },
       {"key 1: entry 4 is out of key order",  // cut off one entry past the record count
        "key 1: entry 4 is a record key 0 does not reach, or one indexed twice",
        "key 1: has more entries than the file has records"}},
      {"more records than key 0 holds", [](ScriptedEngine& e) { e.spec_.RecordCount = 4; },
       {"key 0: 3 index entries where 4 records should be indexed"}},
  };
  for (const Case& c : cases) {
    // One round holds every record's hash; one record per round makes a round per record, and
    // the records must still be told apart, and named in walk order, exactly as in one round.
    for (size_t perRound : {kKeyCheckRecordsPerRound, size_t{1}}) {
      ScriptedEngine engine = SoundEngine();
      c.stage(engine);
      EXPECT_EQ(Check(engine, perRound), c.problems) << c.what << ", " << perRound << " per round";
    }
  }
}

// An engine of `count` records of 246 bytes made as they are read: record i begins with i
// big-endian; key 0 (unique) and key 1 (duplicates) both cover those four bytes. It notes the
// most heap in use while it serves the walks.
class GeneratedEngine : public recman::RecordManager {
 public:
  explicit GeneratedEngine(uint32_t count) : count_(count) {
    spec_.RecordLength = 246;
    spec_.Keys = {{1, 4, 0, recman::kTypeString, 0}, {1, 4, recman::kKeyDuplicates, recman::kTypeString, 0}};
    spec_.RecordCount = static_cast<int32_t>(count);
  }
  size_t peakHeap = 0;

  int16_t Call(int16_t operation, uint8_t*, void* data, uint16_t& length, void* key, uint8_t keyLength,
               int16_t) override {
    switch (operation) {
      case recman::kOpOpen:
      case recman::kOpClose:
        return recman::kOk;
      case recman::kOpStat: {
        std::vector<uint8_t> bytes = recman::EncodeFileSpec(spec_);
        std::memcpy(data, bytes.data(), bytes.size());
        length = static_cast<uint16_t>(bytes.size());
        return recman::kOk;
      }
      case recman::kOpGetFirst:
        next_ = 0;
        [[fallthrough]];
      case recman::kOpGetNext: {
        if (next_ >= count_) return recman::kEndOfFile;
        if (next_ % 1000 == 0) peakHeap = std::max(peakHeap, mallinfo2().uordblks);
        uint8_t* record = static_cast<uint8_t*>(data);
        std::memset(record, 'x', 246);
        for (int b = 0; b < 4; ++b) record[b] = static_cast<uint8_t>(next_ >> (24 - 8 * b));
        std::memcpy(key, record, std::min<size_t>(4, keyLength));
        length = 246;
        ++next_;
        return recman::kOk;
      }
      default:
        return recman::kInvalidOperation;
    }
  }
  bool Loaded() const override { return true; }

 private:
  FileSpec spec_;
  uint32_t count_;
  uint32_t next_ = 0;
};

// The walk keeps sums of the records' hashes, not the records: 100,000 records of 246 bytes
// (24 MB) leave the heap as it was, within a small margin.
TEST(FilesKeyCheckTest, HoldsNoRecordsWhileItWalks) {
  const size_t before = mallinfo2().uordblks;
  if (before == 0) GTEST_SKIP() << "this allocator does not tell how much of the heap is in use";
  GeneratedEngine engine(100000);
  OpenFile file(engine);
  ASSERT_EQ(file.Open("FILE.DAT"), recman::kOk);
  FileSpec spec;
  ASSERT_EQ(file.Stat(spec), recman::kOk);
  std::vector<std::string> problems;
  CheckKeyIndexes(file, spec, problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_LT(engine.peakHeap, before + 2 * 1024 * 1024);
}

}  // namespace
}  // namespace shiplog::files
