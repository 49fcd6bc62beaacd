// Long seeded random sequences of writes and reads on every key, each step checked against a
// plain in-memory model of the file: sorted vectors, positions, and a cursor; a second run mixes
// in transactions that commit or abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "platform/recman/record_manager.h"
#include "platform/recman/recman_test_support.h"

namespace shiplog::recman {
namespace {

using testing::Engine;
using testing::Handle;
using testing::Key;
using testing::TestSite;
using testing::Transaction;

// Record: 0-3 key 0 unique string, not modifiable; 4-5 key 1 int16, duplicates; 6-8 key 2
// string with duplicates and the blank as null value; 9-10 key 3 unsigned 16-bit, duplicates;
// 11-15 payload.
constexpr uint16_t kLen = 16;
const uint16_t kOffset[4] = {0, 4, 6, 9};
const uint16_t kWidth[4] = {4, 2, 3, 2};

FileSpec ModelSpec() {
  FileSpec s;
  s.RecordLength = kLen;
  s.Keys = {Key(1, 4, 0), Key(5, 2, 0x103, kTypeInteger), Key(7, 3, kKeyDuplicates | kKeyModifiable | kKeyNull, 0, ' '),
            Key(10, 2, 0x103, kTypeUnsignedBinary)};
  return s;
}

// The model's idea of a key's order: numbers as numbers, strings byte by byte.
struct ModelKey {
  int64_t number = 0;
  std::string text;
  auto operator<=>(const ModelKey&) const = default;
};

ModelKey KeyOf(int k, const std::string& bytes) {  // bytes: kWidth[k] of them
  ModelKey m;
  if (k == 1) {
    int16_t v;
    std::memcpy(&v, bytes.data(), 2);
    m.number = v;
  } else if (k == 3) {
    uint16_t v;
    std::memcpy(&v, bytes.data(), 2);
    m.number = v;
  } else {
    m.text = bytes;
  }
  return m;
}

struct Model {
  std::map<int64_t, std::string> records;  // position -> bytes
  bool positioned = false, hasRecord = false, keyNull = false;
  int key = -1;
  ModelKey value;
  int64_t pos = 0;

  static bool IsNull(int k, const std::string& r) { return k == 2 && r.substr(6, 3) == "   "; }
  // Entries of key k in order: (key, position).
  std::vector<std::pair<ModelKey, int64_t>> Index(int k) const {
    std::vector<std::pair<ModelKey, int64_t>> out;
    for (const auto& [p, r] : records) {
      if (!IsNull(k, r)) out.push_back({KeyOf(k, r.substr(kOffset[k], kWidth[k])), p});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  void Place(int k, int64_t p) {
    positioned = hasRecord = true;
    key = k;
    pos = p;
    keyNull = IsNull(k, records[p]);
    value = KeyOf(k, records[p].substr(kOffset[k], kWidth[k]));
  }
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::string KeyBytes(int k) {
    static const char* texts2[] = {"   ", "A  ", "B  ", " A ", "AB ", "B A"};
    static const int16_t ints[] = {-3, -2, -1, 0, 1, 2, 3, INT16_MIN, INT16_MAX, 256, -256};
    static const uint16_t uns[] = {0, 1, 2, 255, 256, 32767, 32768, 65535};
    std::string out(kWidth[k], '\0');
    if (k == 0) {
      for (int i = 0; i < 3; ++i) out[i] = static_cast<char>('A' + Pick(4));
      out[3] = Pick(4) == 0 ? 'Z' : ' ';
    } else if (k == 1) {
      std::memcpy(out.data(), &ints[Pick(11)], 2);
    } else if (k == 2) {
      out = texts2[Pick(6)];
    } else {
      std::memcpy(out.data(), &uns[Pick(8)], 2);
    }
    return out;
  }
  std::string Record() {
    std::string r(kLen, '\0');
    for (int k = 0; k < 4; ++k) r.replace(kOffset[k], kWidth[k], KeyBytes(k));
    for (int i = 11; i < kLen; ++i) r[i] = static_cast<char>(Pick(256));
    return r;
  }

 private:
  std::mt19937 rng_;
};


// With `transactions`, the sequence also begins, ends and aborts transactions now and then; the
// model keeps what was committed at the begin and goes back to it on an abort.
void RunModel(Engine engine, uint32_t seed, int steps, bool transactions = false) {
  TestSite site(engine);
  ASSERT_TRUE(site.ready()) << site.why();
  auto rm = site.Make();
  Handle f(*rm);
  ASSERT_EQ(f.Create("model.dat", ModelSpec()), kOk);
  ASSERT_EQ(f.Open("MODEL.DAT "), kOk);
  Model m;
  Generator g(seed);
  int64_t highestPos = 0;
  const int16_t reads[] = {kOpGetEqual, kOpGetGreaterOrEqual, kOpGetGreater, kOpGetLessOrEqual, kOpGetLess,
                           kOpGetFirst, kOpGetLast, kOpGetNext, kOpGetPrevious};
  bool inTransaction = false, wroteInTransaction = false;
  std::map<int64_t, std::string> committed;
  int64_t committedHighestPos = 0;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    if (transactions && g.Pick(40) == 0) {
      if (!inTransaction) {
        ASSERT_EQ(Transaction(*rm, kOpBeginTransaction), kOk);
        inTransaction = true;
        wroteInTransaction = false;
        committed = m.records;
        committedHighestPos = highestPos;
      } else if (g.Pick(2) == 0) {
        ASSERT_EQ(Transaction(*rm, kOpEndTransaction), kOk);
        inTransaction = false;
      } else {
        ASSERT_EQ(Transaction(*rm, kOpAbortTransaction), kOk);
        inTransaction = false;
        m.records = committed;
        // Positions handed out inside an aborted transaction may come again.
        highestPos = committedHighestPos;
        // A position block that wrote has no current record after the abort.
        if (wroteInTransaction) m.positioned = m.hasRecord = false;
      }
      continue;
    }
    int choice = g.Pick(100);
    if (inTransaction && choice < 42) wroteInTransaction = true;
    if (choice < 22) {  // insert
      std::string r = g.Record();
      int k = g.Pick(4);
      bool duplicate = false;
      for (const auto& [p, other] : m.records) duplicate |= other.substr(0, 4) == r.substr(0, 4);
      ASSERT_EQ(f.Insert(r, static_cast<int16_t>(k)), duplicate ? kDuplicateKey : kOk);
      if (!duplicate) {
        uint32_t pos = 0;
        ASSERT_EQ(f.Position(pos), kOk);
        ASSERT_GT(pos, highestPos);  // never reused
        highestPos = pos;
        m.records[pos] = r;
        m.Place(k, pos);
      }
    } else if (choice < 34) {  // update the current record
      if (!m.hasRecord) {
        ASSERT_EQ(f.Update(g.Record()), kInvalidPositioning);
        continue;
      }
      std::string r = m.records[m.pos];
      for (int k = 1; k < 4; ++k) {
        if (g.Pick(2) == 0) r.replace(kOffset[k], kWidth[k], g.KeyBytes(k));
      }
      r[12] = static_cast<char>(g.Pick(256));
      bool changeKey0 = g.Pick(10) == 0;
      if (changeKey0) r[0] = static_cast<char>(r[0] == 'A' ? 'B' : 'A');
      ASSERT_EQ(f.Update(r), changeKey0 ? kModifiableKeyChanged : kOk);
      if (!changeKey0) {
        m.records[m.pos] = r;
        m.Place(m.key, m.pos);
      }
    } else if (choice < 42) {  // delete the current record
      if (!m.hasRecord) {
        ASSERT_EQ(f.Delete(), kInvalidPositioning);
        continue;
      }
      ASSERT_EQ(f.Delete(), kOk);
      m.records.erase(m.pos);
      m.hasRecord = false;
    } else if (choice < 46) {  // direct by a position seen so far, deleted or not
      uint32_t pos = static_cast<uint32_t>(1 + g.Pick(static_cast<int>(highestPos) + 1));
      int k = g.Pick(4);
      std::string rec, key(kWidth[k], '\0');
      int16_t expected = m.records.count(pos) ? kOk : kInvalidRecordAddress;
      ASSERT_EQ(f.Direct(pos, static_cast<int16_t>(k), rec, kLen, key), expected);
      if (expected == kOk) {
        ASSERT_EQ(rec, m.records[pos]);
        m.Place(k, pos);
      }
    } else {  // a read
      int16_t op = reads[g.Pick(9)];
      bool step = op == kOpGetNext || op == kOpGetPrevious;
      int k = step && m.positioned && g.Pick(5) != 0 ? m.key : g.Pick(4);
      // The search value: an existing record's key or a random one, sometimes typed short.
      std::string search = g.KeyBytes(k);
      if (!m.records.empty() && g.Pick(2) == 0) {
        auto it = m.records.begin();
        std::advance(it, g.Pick(static_cast<int>(m.records.size())));
        search = it->second.substr(kOffset[k], kWidth[k]);
      }
      std::string typed = search;
      if ((k == 0 || k == 2) && g.Pick(4) == 0) {
        typed = search.substr(0, 1 + g.Pick(kWidth[k] - 1));
        search = typed + std::string(kWidth[k] - typed.size(), ' ');
      }
      ModelKey s = KeyOf(k, search);
      auto index = m.Index(k);
      int64_t found = -1;
      int16_t expected = kOk;
      auto firstWhere = [&](auto pred) {
        for (const auto& e : index) if (pred(e)) return e.second;
        return int64_t{-1};
      };
      auto lastWhere = [&](auto pred) {
        for (auto it = index.rbegin(); it != index.rend(); ++it) if (pred(*it)) return it->second;
        return int64_t{-1};
      };
      using Entry = std::pair<ModelKey, int64_t>;
      switch (op) {
        case kOpGetEqual: found = firstWhere([&](const Entry& e) { return e.first == s; }); break;
        case kOpGetGreaterOrEqual: found = firstWhere([&](const Entry& e) { return e.first >= s; }); break;
        case kOpGetGreater: found = firstWhere([&](const Entry& e) { return e.first > s; }); break;
        case kOpGetLess: found = lastWhere([&](const Entry& e) { return e.first < s; }); break;
        case kOpGetLessOrEqual:
          found = firstWhere([&](const Entry& e) { return e.first == s; });
          if (found < 0) found = lastWhere([&](const Entry& e) { return e.first < s; });
          break;
        case kOpGetFirst: found = index.empty() ? -1 : index.front().second; break;
        case kOpGetLast: found = index.empty() ? -1 : index.back().second; break;
        default: {
          Entry cur{m.value, m.pos};
          if (!m.positioned) expected = kInvalidPositioning;
          else if (m.key != k) expected = kDifferentKeyNumber;
          else if (m.keyNull) expected = kLostPosition;
          else if (op == kOpGetNext) found = firstWhere([&](const Entry& e) { return e > cur; });
          else found = lastWhere([&](const Entry& e) { return e < cur; });
        }
      }
      if (expected == kOk && found < 0) expected = op == kOpGetEqual ? kKeyNotFound : kEndOfFile;
      std::string key = typed, rec;
      ASSERT_EQ(f.Get(op, static_cast<int16_t>(k), key, rec, kLen), expected) << "op " << op << " key " << k;
      if (expected == kOk) {
        ASSERT_EQ(rec, m.records[found]);
        ASSERT_EQ(key, m.records[found].substr(kOffset[k], typed.size()));
        m.Place(k, found);
      } else {
        ASSERT_EQ(rec, std::string(kLen, '\x7f'));
        ASSERT_EQ(key, typed);
      }
    }
  }
  if (inTransaction) {
    ASSERT_EQ(Transaction(*rm, kOpEndTransaction), kOk);
  }
  FileSpec spec;
  ASSERT_EQ(f.Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, static_cast<int32_t>(m.records.size()));
  f.Close();
  std::vector<std::string> problems;
  ASSERT_EQ(site.Check("model.dat", problems), kOk);
  EXPECT_TRUE(problems.empty());
}

class RecmanModel : public ::testing::TestWithParam<Engine> {};

TEST_P(RecmanModel, RandomOperationsAgreeWithTheModel) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    RunModel(GetParam(), seed, 3000);
    if (HasFatalFailure()) return;
  }
}

TEST_P(RecmanModel, RandomOperationsInsideTransactionsAgreeWithTheModel) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    RunModel(GetParam(), seed, 3000, /*transactions=*/true);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecmanModel, ::testing::Values(Engine::kSqlite, Engine::kPostgres, Engine::kMemory),
                         [](const ::testing::TestParamInfo<Engine>& info) { return testing::EngineName(info.param); });

}  // namespace
}  // namespace shiplog::recman
