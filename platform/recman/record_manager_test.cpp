// Behaviour of the record manager engine: statuses, key types, duplicates, null keys, cursors,
// the create spec, names, locks, damaged and foreign files, full disk, busy files.
#include "platform/recman/record_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/recman/recman_test_support.h"

namespace shiplog::recman {
namespace {

using testing::Pad;
using testing::BillSpec;
using testing::CreateShiplog;
using testing::CustomerSpec;
using testing::Handle;
using testing::HistorySpec;
using testing::Key;
using testing::NearlyFullEngine;
using testing::Engine;
using testing::EngineName;
using testing::ShiplogSpec;
using testing::TempDir;
using testing::TestSite;

// A 246-byte shipment with its three text keys.
std::string Shipment(const std::string& ref, const std::string& attention = "", const std::string& company = "") {
  std::string r(246, '\0');
  r.replace(0, 11, Pad(ref, 11));
  r.replace(11, 30, Pad(attention, 30));
  r.replace(41, 30, Pad(company, 30));
  return r;
}

std::string Ref(const std::string& record) { return record.substr(0, 11); }

// The engine suite: every test with the parameter runs on both engines.
class RecmanEngine : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.ready()) << site.why();
  }
  bool OnSqlite() const { return GetParam() == Engine::kSqlite; }
  TestSite site{GetParam()};
};

std::string EngineParamName(const ::testing::TestParamInfo<Engine>& info) { return EngineName(info.param); }

class RecmanTest : public RecmanEngine {
 protected:
  void SetUp() override {
    RecmanEngine::SetUp();
    if (HasFatalFailure()) return;
    rm = site.Make();
    file = std::make_unique<Handle>(*rm);
    ASSERT_EQ(file->Create("shiplog.dat ", ShiplogSpec()), kOk);
    ASSERT_EQ(file->Open("SHIPLOG.DAT "), kOk);
  }

  // Reads along `keyNo` from first to last, returning the reference numbers.
  std::vector<std::string> Sweep(int16_t keyNo, bool backwards = false) {
    std::vector<std::string> refs;
    std::string key(30, ' '), rec;
    int16_t s = file->Get(backwards ? kOpGetLast : kOpGetFirst, keyNo, key, rec, 246);
    while (s == kOk) {
      refs.push_back(TrimRef(rec));
      s = file->Get(backwards ? kOpGetPrevious : kOpGetNext, keyNo, key, rec, 246);
    }
    EXPECT_EQ(s, kEndOfFile);
    return refs;
  }
  static std::string TrimRef(const std::string& rec) {
    std::string r = Ref(rec);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }

  std::unique_ptr<RecordManager> rm;
  std::unique_ptr<Handle> file;
};

class RecmanKeyTypes : public RecmanEngine {};
class RecmanNullKeys : public RecmanEngine {};
class RecmanModifiable : public RecmanEngine {};
class RecmanSpec : public RecmanEngine {};

TEST_P(RecmanTest, ReadsByEveryOperationWithDuplicatesInInsertionOrder) {
  ASSERT_EQ(file->Insert(Shipment("R3", "SMITH", "ACME")), kOk);
  ASSERT_EQ(file->Insert(Shipment("R1", "JONES", "ACME")), kOk);
  ASSERT_EQ(file->Insert(Shipment("R2", "SMITH", "BETA")), kOk);
  ASSERT_EQ(file->Insert(Shipment("R0", "ADAMS", "ACME")), kOk);
  EXPECT_EQ(Sweep(0), (std::vector<std::string>{"R0", "R1", "R2", "R3"}));
  EXPECT_EQ(Sweep(0, true), (std::vector<std::string>{"R3", "R2", "R1", "R0"}));
  EXPECT_EQ(Sweep(1), (std::vector<std::string>{"R0", "R1", "R3", "R2"}));
  EXPECT_EQ(Sweep(2), (std::vector<std::string>{"R3", "R1", "R0", "R2"}));
  EXPECT_EQ(Sweep(2, true), (std::vector<std::string>{"R2", "R0", "R1", "R3"}));

  struct Case {
    int16_t op;
    int16_t keyNo;
    std::string search;
    int16_t status;
    std::string ref;  // expected record
  } cases[] = {
      {kOpGetEqual, 0, Pad("R2", 11), kOk, "R2"},
      {kOpGetEqual, 0, Pad("R9", 11), kKeyNotFound, ""},
      {kOpGetEqual, 1, Pad("SMITH", 30), kOk, "R3"},  // first of the duplicates
      {kOpGetGreaterOrEqual, 0, Pad("R15", 11), kOk, "R2"},
      {kOpGetGreaterOrEqual, 0, Pad("R2", 11), kOk, "R2"},
      {kOpGetGreater, 0, Pad("R2", 11), kOk, "R3"},
      {kOpGetGreater, 0, Pad("R3", 11), kEndOfFile, ""},
      {kOpGetLess, 0, Pad("R2", 11), kOk, "R1"},
      {kOpGetLess, 0, Pad("R0", 11), kEndOfFile, ""},
      {kOpGetLess, 1, Pad("T", 30), kOk, "R2"},  // the last of the duplicates below
      {kOpGetLessOrEqual, 0, Pad("R25", 11), kOk, "R2"},
      {kOpGetLessOrEqual, 1, Pad("SMITH", 30), kOk, "R3"},  // equal: the first duplicate
      {kOpGetFirst, 1, "", kOk, "R0"},
      {kOpGetLast, 2, "", kOk, "R2"},
      // A search typed into a narrower field is compared as if padded with blanks.
      {kOpGetEqual, 0, "R1", kOk, "R1"},
      {kOpGetEqual, 1, "JONES", kOk, "R1"},
      {kOpGetGreaterOrEqual, 2, "B", kOk, "R2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " key " + std::to_string(c.keyNo) + " '" + c.search + "'");
    std::string key = c.search, rec;
    std::string keyBefore = key;
    EXPECT_EQ(file->Get(c.op, c.keyNo, key, rec, 246), c.status);
    if (c.status == kOk) {
      EXPECT_EQ(TrimRef(rec), c.ref);
      EXPECT_EQ(file->lastLength, 246);
      // The key of the record read lands in the key buffer, as far as the buffer goes.
      size_t offset = c.keyNo == 0 ? 0 : c.keyNo == 1 ? 11 : 41;
      EXPECT_EQ(key, rec.substr(offset, key.size()));
    } else {
      EXPECT_EQ(key, keyBefore);
      EXPECT_EQ(rec, std::string(246, '\x7f'));
    }
  }
}

TEST_P(RecmanTest, StepsAlongTheKeyOfTheLastReadAndKeepsPositionOnFailure) {
  for (const char* ref : {"A", "B", "C"}) ASSERT_EQ(file->Insert(Shipment(ref, "X", "Y")), kOk);
  std::string key = Pad("B", 11), rec;
  Handle fresh(*rm);
  ASSERT_EQ(fresh.Open("shiplog.dat"), kOk);
  EXPECT_EQ(fresh.Get(kOpGetNext, 0, key, rec, 246), kInvalidPositioning);  // no read yet
  EXPECT_EQ(fresh.Update(Shipment("A", "X", "Y")), kInvalidPositioning);
  EXPECT_EQ(fresh.Delete(), kInvalidPositioning);

  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  EXPECT_EQ(file->Get(kOpGetNext, 1, key, rec, 246), kDifferentKeyNumber);
  std::string missing = Pad("Q", 11);
  EXPECT_EQ(file->Get(kOpGetEqual, 0, missing, rec, 246), kKeyNotFound);  // position stays on B
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "C");
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 246), kEndOfFile);
  EXPECT_EQ(file->Get(kOpGetPrevious, 0, key, rec, 246), kOk);  // still on C after the failure
  EXPECT_EQ(TrimRef(rec), "B");
  // A data buffer shorter than the record: 22, nothing moves.
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 245), kDataBufferTooShort);
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "C");
  EXPECT_EQ(file->Get(kOpGetNext, 7, key, rec, 246), kInvalidKeyNumber);
}

TEST_P(RecmanTest, UpdateAndDeleteActOnTheRecordOfTheLastRead) {
  ASSERT_EQ(file->Insert(Shipment("A", "ONE")), kOk);
  ASSERT_EQ(file->Insert(Shipment("B", "TWO")), kOk);
  ASSERT_EQ(file->Insert(Shipment("C", "THREE")), kOk);
  std::string key = Pad("B", 11), rec;
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  // Key 0 is modifiable in the log book: the reference number may change.
  EXPECT_EQ(file->Update(Shipment("BB", "TWO")), kOk);
  EXPECT_EQ(file->Update(Shipment("A", "TWO")), kDuplicateKey);
  EXPECT_EQ(file->Update(Shipment("B", "TWO"), 0), kOk);
  EXPECT_EQ(file->Update(Shipment("B", "TWO")), kOk);  // act again on the same record
  EXPECT_EQ(file->Insert(std::string(245, 'x')), kDataBufferTooShort);
  EXPECT_EQ(file->Insert(std::string(247, 'x')), kRecordLengthError);
  EXPECT_EQ(file->Insert(Shipment("C")), kDuplicateKey);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  EXPECT_EQ(file->Delete(), kOk);
  EXPECT_EQ(file->Delete(), kInvalidPositioning);
  EXPECT_EQ(file->Update(Shipment("B")), kInvalidPositioning);
  // After a delete Next and Previous go on from the deleted record's place.
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "C");
  EXPECT_EQ(Sweep(0), (std::vector<std::string>{"A", "C"}));
}

TEST_P(RecmanTest, InsertPositionsTheCursorAndWritesTheKeyBack) {
  ASSERT_EQ(file->Insert(Shipment("A", "NAME1")), kOk);
  ASSERT_EQ(file->Insert(Shipment("C", "NAME3")), kOk);
  std::string data = Shipment("B", "NAME2"), key(30, '\0');
  ASSERT_EQ(file->Call(kOpInsert, data, key, 1), kOk);
  EXPECT_EQ(key, Pad("NAME2", 30));
  std::string rec;
  EXPECT_EQ(file->Get(kOpGetNext, 1, key, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "C");
  EXPECT_EQ(file->Get(kOpGetNext, 0, key, rec, 246), kDifferentKeyNumber);
}

TEST_P(RecmanTest, GetPositionAndDirectPositionsAreNeverReused) {
  ASSERT_EQ(file->Insert(Shipment("A", "SAME")), kOk);
  ASSERT_EQ(file->Insert(Shipment("B", "SAME")), kOk);
  ASSERT_EQ(file->Insert(Shipment("C", "SAME")), kOk);
  std::string key = Pad("B", 11), rec;
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  uint32_t posB = 0, posC = 0;
  ASSERT_EQ(file->Position(posB), kOk);
  key = Pad("C", 11);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, key, rec, 246), kOk);
  ASSERT_EQ(file->Position(posC), kOk);
  EXPECT_NE(posB, posC);

  // Get Direct by B's position along key 1 continues along key 1 from B.
  std::string key1(30, ' ');
  ASSERT_EQ(file->Direct(posB, 1, rec, 246, key1), kOk);
  EXPECT_EQ(TrimRef(rec), "B");
  EXPECT_EQ(key1, Pad("SAME", 30));
  ASSERT_EQ(file->Get(kOpGetNext, 1, key1, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "C");
  ASSERT_EQ(file->Get(kOpGetPrevious, 1, key1, rec, 246), kOk);
  ASSERT_EQ(file->Get(kOpGetPrevious, 1, key1, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "A");

  // Delete the newest record and insert again: the new record gets a new position.
  ASSERT_EQ(file->Direct(posC, 0, rec, 246, key), kOk);
  ASSERT_EQ(file->Delete(), kOk);
  EXPECT_EQ(file->Position(posB), kInvalidPositioning);
  ASSERT_EQ(file->Insert(Shipment("D", "SAME")), kOk);
  uint32_t posD = 0;
  ASSERT_EQ(file->Position(posD), kOk);
  EXPECT_GT(posD, posC);
  EXPECT_EQ(file->Direct(posC, 0, rec, 246, key), kInvalidRecordAddress);
  // Reopened, the rule still holds: it lives in the file.
  ASSERT_EQ(file->Delete(), kOk);
  ASSERT_EQ(file->Close(), kOk);
  ASSERT_EQ(file->Open("shiplog.dat"), kOk);
  ASSERT_EQ(file->Insert(Shipment("E")), kOk);
  uint32_t posE = 0;
  ASSERT_EQ(file->Position(posE), kOk);
  EXPECT_GT(posE, posD);
}

TEST_P(RecmanKeyTypes, IntegerAndUnsignedKeysOrderAsNumbers) {
  auto rm = site.Make();
  Handle f(*rm);
  FileSpec spec;
  spec.RecordLength = 8;
  spec.Keys = {Key(1, 4, kKeyExtendedType | kKeyDuplicates, kTypeInteger),
               Key(5, 2, kKeyExtendedType | kKeyDuplicates, kTypeUnsignedBinary)};
  ASSERT_EQ(f.Create("NUMS.DAT", spec), kOk);
  ASSERT_EQ(f.Open("nums.dat"), kOk);
  const int32_t ints[] = {5, -1, 0, INT32_MIN, 256, -256, INT32_MAX, 1};
  const uint16_t uns[] = {1, 65535, 0, 256, 255, 32768, 2, 32767};
  for (int i = 0; i < 8; ++i) {
    std::string r(8, '\0');
    std::memcpy(r.data(), &ints[i], 4);
    std::memcpy(r.data() + 4, &uns[i], 2);
    ASSERT_EQ(f.Insert(r), kOk);
  }
  auto sweep = [&](int16_t keyNo) {
    std::vector<int64_t> out;
    std::string key(4, '\0'), rec;
    for (int16_t s = f.Get(kOpGetFirst, keyNo, key, rec, 8); s == kOk; s = f.Get(kOpGetNext, keyNo, key, rec, 8)) {
      int32_t i;
      uint16_t u;
      std::memcpy(&i, rec.data(), 4);
      std::memcpy(&u, rec.data() + 4, 2);
      out.push_back(keyNo == 0 ? i : u);
    }
    return out;
  };
  EXPECT_EQ(sweep(0), (std::vector<int64_t>{INT32_MIN, -256, -1, 0, 1, 5, 256, INT32_MAX}));
  EXPECT_EQ(sweep(1), (std::vector<int64_t>{0, 1, 2, 255, 256, 32767, 32768, 65535}));
  // A short key buffer on a number key is padded with zero bytes: {0x00, 0x01} is 256.
  std::string key("\x00\x01", 2), rec;
  ASSERT_EQ(f.Get(kOpGetGreaterOrEqual, 0, key, rec, 8), kOk);
  int32_t found;
  std::memcpy(&found, rec.data(), 4);
  EXPECT_EQ(found, 256);
  int32_t minusTwo = -2;
  std::string exact(reinterpret_cast<const char*>(&minusTwo), 4);
  ASSERT_EQ(f.Get(kOpGetGreater, 0, exact, rec, 8), kOk);
  std::memcpy(&found, rec.data(), 4);
  EXPECT_EQ(found, -1);
}

TEST_P(RecmanNullKeys, ARecordWhoseKeyIsAllNullValueIsLeftOutOfThatIndex) {
  auto rm = site.Make();
  Handle f(*rm);
  ASSERT_EQ(f.Create("UPSCust.Dat", CustomerSpec()), kOk);
  ASSERT_EQ(f.Open("UPSCUST.DAT "), kOk);
  auto customer = [](const std::string& account, const std::string& name, bool zeroName = false) {
    std::string r(445, '\0');
    r.replace(0, 15, Pad(account, 15));
    if (!zeroName) r.replace(15, 30, Pad(name, 30));
    return r;
  };
  ASSERT_EQ(f.Insert(customer("C1", "ZED")), kOk);
  ASSERT_EQ(f.Insert(customer("C2", "")), kOk);  // blank name: not in key 1
  ASSERT_EQ(f.Insert(customer("C3", "", true)), kOk);  // zero bytes are not the null value
  ASSERT_EQ(f.Insert(customer("C4", "ABLE")), kOk);
  std::vector<std::string> byName;
  std::string key(30, ' '), rec;
  for (int16_t s = f.Get(kOpGetFirst, 1, key, rec, 445); s == kOk; s = f.Get(kOpGetNext, 1, key, rec, 445)) {
    byName.push_back(rec.substr(0, 2));
  }
  EXPECT_EQ(byName, (std::vector<std::string>{"C3", "C4", "C1"}));
  key = std::string(30, ' ');
  EXPECT_EQ(f.Get(kOpGetEqual, 1, key, rec, 445), kKeyNotFound);
  // Read by account, C2 is there; stepping along key 1 from it has no place to start from.
  key = Pad("C2", 15);
  ASSERT_EQ(f.Get(kOpGetEqual, 0, key, rec, 445), kOk);
  uint32_t pos;
  ASSERT_EQ(f.Position(pos), kOk);
  std::string key1(30, ' ');
  ASSERT_EQ(f.Direct(pos, 1, rec, 445, key1), kOk);
  EXPECT_EQ(f.Get(kOpGetNext, 1, key1, rec, 445), kLostPosition);
  // Giving C2 a name puts it into the index.
  ASSERT_EQ(f.Direct(pos, 0, rec, 445, key), kOk);
  ASSERT_EQ(f.Update(customer("C2", "BAKER")), kOk);
  key = Pad("BAKER", 30);
  EXPECT_EQ(f.Get(kOpGetEqual, 1, key, rec, 445), kOk);
  EXPECT_EQ(rec.substr(0, 2), "C2");
}

TEST_P(RecmanModifiable, ChangingAKeyThatIsNotModifiableGives10) {
  auto rm = site.Make();
  Handle f(*rm);
  FileSpec spec;
  spec.RecordLength = 10;
  spec.Keys = {Key(1, 4, 0), Key(5, 4, kKeyModifiable | kKeyDuplicates)};
  ASSERT_EQ(f.Create("fixed.dat", spec), kOk);
  ASSERT_EQ(f.Open("fixed.dat"), kOk);
  ASSERT_EQ(f.Insert("AAAAbbbbcc"), kOk);
  EXPECT_EQ(f.Update("AAAAzzzzcc"), kOk);
  EXPECT_EQ(f.Update("AAAByyyycc"), kModifiableKeyChanged);
  std::string key = "AAAA", rec;
  ASSERT_EQ(f.Get(kOpGetEqual, 0, key, rec, 10), kOk);
  EXPECT_EQ(rec, "AAAAzzzzcc");
}

TEST_P(RecmanSpec, StatGivesBackTheSpecificationOfEveryRealFileExactly) {
  auto rm = site.Make();
  struct Case {
    const char* name;
    FileSpec spec;
  } cases[] = {{"shiplog.dat ", ShiplogSpec()},     {"UPSHIST.DAT ", HistorySpec()},
               {"UPSTEMP.DAT ", HistorySpec(kTypeInteger)}, {"UPSBILL.DAT ", BillSpec()},
               {"UPSCUST.DAT ", CustomerSpec()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle f(*rm);
    ASSERT_EQ(f.Create(c.name, c.spec), kOk);
    ASSERT_EQ(f.Open(c.name), kOk);
    ASSERT_EQ(f.Insert(std::string(c.spec.RecordLength, '\x01')), kOk);
    FileSpec got;
    ASSERT_EQ(f.Stat(got), kOk);
    std::vector<uint8_t> expected = EncodeFileSpec(c.spec);
    expected[6] = 1;  // the record count
    EXPECT_EQ(f.statBytes, std::string(expected.begin(), expected.end()));
    EXPECT_EQ(got.RecordCount, 1);
    std::string tiny(16, '\0'), key;
    EXPECT_EQ(f.Call(kOpStat, tiny, key, 0), kDataBufferTooShort);
    FileSpec viaUtility;
    ASSERT_EQ(site.ReadSpec(c.name, viaUtility), kOk);
    EXPECT_EQ(EncodeFileSpec(viaUtility), std::vector<uint8_t>(expected.begin(), expected.end()));
    std::vector<std::string> problems;
    ASSERT_EQ(site.Check(c.name, problems), kOk);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

TEST_P(RecmanSpec, CreateRefusesWhatItCannotServe) {
  auto rm = site.Make();
  auto with = [](auto change) {
    FileSpec s = ShiplogSpec();
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    FileSpec spec;
    int16_t status;
  } cases[] = {
      {"record length 0", with([](FileSpec& s) { s.RecordLength = 0; }), kRecordLengthError},
      {"page size 1000", with([](FileSpec& s) { s.PageSize = 1000; }), kPageSizeError},
      {"no keys", with([](FileSpec& s) { s.Keys.clear(); }), kNumberOfKeysInvalid},
      {"key past the record", with([](FileSpec& s) { s.Keys[2].Position = 240; }), kKeyPositionError},
      {"key length 0", with([](FileSpec& s) { s.Keys[1].Length = 0; }), kKeyLengthError},
      {"segmented key", with([](FileSpec& s) { s.Keys[0].Flags |= 0x10; }), kInconsistentKeyFlags},
      {"float key", with([](FileSpec& s) { s.Keys[0] = Key(1, 4, 0x100, 2); }), kKeyTypeError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle f(*rm);
    EXPECT_EQ(f.Create("bad.dat", c.spec), c.status);
    EXPECT_EQ(f.Open("bad.dat"), kFileNotFound);
  }
  Handle f(*rm);
  std::string shortSpec(20, '\0'), key = "bad.dat";
  shortSpec[4] = 2;  // announces two keys, has room for none
  EXPECT_EQ(f.Call(kOpCreate, shortSpec, key, 0), kDataBufferTooShort);
  EXPECT_EQ(f.Create("sub/x.dat", ShiplogSpec()), kInvalidFileName);
  EXPECT_EQ(f.Create("   ", ShiplogSpec()), kInvalidFileName);
  EXPECT_EQ(f.Open("../shiplog.dat"), kInvalidFileName);
  EXPECT_EQ(f.Open("missing.dat"), kFileNotFound);
  // Nothing was left behind by the refused creates.
  if (OnSqlite()) {
    EXPECT_TRUE(std::filesystem::is_empty(site.path()));
  } else {
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ListPostgresRecordFiles(site.conninfo(), names, error)) << error;
    EXPECT_TRUE(names.empty());
  }
}

TEST_P(RecmanTest, CreateReplacesOrRefusesAnExistingFileAndKeepsNamesAsGiven) {
  ASSERT_EQ(file->Insert(Shipment("A")), kOk);
  Handle other(*rm);
  EXPECT_EQ(other.Create("SHIPLOG.DAT ", ShiplogSpec(), -1), kFileExists);
  EXPECT_EQ(other.Create("SHIPLOG.DAT ", ShiplogSpec(), 0), kFileInUse);  // open here
  ASSERT_EQ(file->Close(), kOk);
  // Stale companions of the old file must not be read as part of the new one.
  if (OnSqlite()) std::ofstream(site.path() + "/shiplog.dat-journal") << "junk";
  ASSERT_EQ(other.Create("SHIPLOG.DAT ", ShiplogSpec(), 0), kOk);
  ASSERT_EQ(other.Open("Shiplog.Dat"), kOk);
  std::string key(11, ' '), rec;
  EXPECT_EQ(other.Get(kOpGetFirst, 0, key, rec, 246), kEndOfFile);
  // A new file is created under the name as given, trimmed.
  ASSERT_EQ(other.Create("  UPSBill.Dat ", BillSpec(), -1), kOk);
  std::vector<std::string> names;
  if (OnSqlite()) {
    EXPECT_FALSE(std::filesystem::exists(site.path() + "/shiplog.dat-journal"));
    for (const auto& e : std::filesystem::directory_iterator(site.path())) names.push_back(e.path().filename());
    for (const std::string& n : names) EXPECT_EQ(n.find(".new-"), std::string::npos) << n;
  } else if (GetParam() == Engine::kMemory) {
    names = MemoryRecordFiles(*site.memory());
  } else {
    std::string error;
    ASSERT_TRUE(ListPostgresRecordFiles(site.conninfo(), names, error)) << error;
  }
  // The existing name is kept; the new one is as given.
  EXPECT_NE(std::find(names.begin(), names.end(), "shiplog.dat"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "SHIPLOG.DAT"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "UPSBill.Dat"), names.end());
}

TEST_P(RecmanTest, PositionBlocksAreCheckedAndStopUnloads) {
  uint8_t blank[kPositionBlockSize];
  std::memset(blank, ' ', sizeof blank);
  std::string rec(246, '\0'), key(11, ' ');
  uint16_t len = 246;
  EXPECT_EQ(rm->Call(kOpGetFirst, blank, rec.data(), len, key.data(), 11, 0), kFileNotOpen);
  uint8_t copy[kPositionBlockSize];
  std::memcpy(copy, file->block(), sizeof copy);
  ASSERT_EQ(file->Close(), kOk);
  EXPECT_EQ(rm->Call(kOpGetFirst, copy, rec.data(), len, key.data(), 11, 0), kFileNotOpen);
  EXPECT_EQ(file->Close(), kFileNotOpen);
  ASSERT_EQ(file->Open("shiplog.dat"), kOk);
  EXPECT_EQ(rm->Call(1023, file->block(), rec.data(), len, key.data(), 11, 0), kInvalidOperation);
  EXPECT_EQ(rm->Call(kOpInsert + kLockSingleNoWait, file->block(), rec.data(), len, key.data(), 11, 0),
            kInvalidOperation);
  std::string none;
  EXPECT_EQ(file->Call(kOpReset, none, none, -1), kOk);
  EXPECT_EQ(file->Get(kOpGetFirst, 0, key, rec, 246), kEndOfFile);  // -1: files stay open
  EXPECT_EQ(file->Call(kOpStop, none, none, 0), kOk);
  EXPECT_FALSE(rm->Loaded());
  EXPECT_EQ(file->Get(kOpGetFirst, 0, key, rec, 246), kRecordManagerInactive);
  EXPECT_EQ(file->Open("shiplog.dat"), kRecordManagerInactive);
  EXPECT_EQ(file->Call(kOpStop, none, none, 0), kRecordManagerInactive);

  auto unloaded = MakeUnloadedRecordManager();
  Handle u(*unloaded);
  EXPECT_FALSE(unloaded->Loaded());
  EXPECT_EQ(u.Open("shiplog.dat"), kRecordManagerInactive);
  EXPECT_EQ(u.Create("x.dat", ShiplogSpec()), kRecordManagerInactive);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(".") / "x.dat"));
}

TEST_P(RecmanTest, ARecordLockHoldsUntilTheNextOperationOfItsHolder) {
  ASSERT_EQ(file->Insert(Shipment("A")), kOk);
  ASSERT_EQ(file->Insert(Shipment("B")), kOk);
  uint32_t pos;
  ASSERT_EQ(file->Position(pos), kOk);
  std::string rec, key(11, ' ');
  ASSERT_EQ(file->Direct(pos, 0, rec, 246, key, kLockSingleNoWait), kOk);  // as after an insert
  Handle other(*rm);
  ASSERT_EQ(other.Open("shiplog.dat"), kOk);
  std::string k2 = Pad("B", 11);
  EXPECT_EQ(other.Get(kOpGetEqual, 0, k2, rec, 246), kOk);  // a plain read is allowed
  EXPECT_EQ(other.Update(Shipment("B", "CHANGED")), kRecordInUse);
  EXPECT_EQ(other.Delete(), kRecordInUse);
  EXPECT_EQ(other.Get(kOpGetEqual + kLockSingleWait, 0, k2, rec, 246), kRecordInUse);
  // The holder's next operation, whatever it is, releases the lock.
  std::string k1 = Pad("A", 11);
  ASSERT_EQ(file->Get(kOpGetEqual, 0, k1, rec, 246), kOk);
  EXPECT_EQ(other.Update(Shipment("B", "CHANGED")), kOk);
}

TEST_P(RecmanTest, KeyOnlyReadsFillTheKeyAndLeaveTheDataBuffer) {
  ASSERT_EQ(file->Insert(Shipment("A", "NAME")), kOk);
  ASSERT_EQ(file->Insert(Shipment("B", "NAME")), kOk);
  std::string key(30, ' '), rec;
  ASSERT_EQ(file->Get(kOpGetFirst + kKeyOnly, 1, key, rec, 10), kOk);  // short buffer is fine
  EXPECT_EQ(key, Pad("NAME", 30));
  EXPECT_EQ(rec, std::string(10, '\x7f'));
  EXPECT_EQ(file->Delete(), kInvalidPositioning);
  ASSERT_EQ(file->Get(kOpGetNext, 1, key, rec, 246), kOk);
  EXPECT_EQ(TrimRef(rec), "B");
}

TEST(RecmanDamage, ForeignAndDamagedFilesGiveAStatusAndAreNotWritten) {
  TempDir dir;
  {
    auto rm = MakeSqliteRecordManager(dir.path());
    Handle f(*rm);
    ASSERT_EQ(f.Create("good.dat", ShiplogSpec()), kOk);
    ASSERT_EQ(f.Open("good.dat"), kOk);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(f.Insert(Shipment("R" + std::to_string(i), "N", "C")), kOk);
  }
  auto readAll = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto writeAll = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  std::string good = readAll(dir.File("good.dat"));
  ASSERT_GT(good.size(), 8192u);
  writeAll(dir.File("text.dat"), "This is a plain text file.\nNot a record file.\n");
  writeAll(dir.File("empty.dat"), "");
  writeAll(dir.File("truncated.dat"), good.substr(0, good.size() / 3));
  std::string garbled = good;
  for (size_t i = 4096; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
  writeAll(dir.File("garbled.dat"), garbled);
  std::string header = good;
  for (size_t i = 0; i < 100 && i < header.size(); ++i) header[i] = static_cast<char>(i * 37);
  writeAll(dir.File("header.dat"), header);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("foreign.dat").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  auto rm = MakeSqliteRecordManager(dir.path());
  for (const char* name : {"text.dat", "empty.dat", "truncated.dat", "garbled.dat", "header.dat", "foreign.dat"}) {
    SCOPED_TRACE(name);
    std::string before = readAll(dir.File(name));
    Handle f(*rm);
    int16_t s = f.Open(name);
    if (s == kOk) {
      // A file damaged past its first pages may open; its reads must still give a status.
      std::string key(11, ' '), rec;
      for (int16_t r = f.Get(kOpGetFirst, 0, key, rec, 246); r == kOk; r = f.Get(kOpGetNext, 0, key, rec, 246)) {
      }
      f.Close();
    } else {
      EXPECT_TRUE(s == kNotARecordFile || s == kIoError) << s;
    }
    std::vector<std::string> problems;
    int16_t c = CheckRecordFile(dir.path(), name, problems);
    EXPECT_TRUE(c == kNotARecordFile || (c == kOk && !problems.empty())) << c;
    EXPECT_EQ(readAll(dir.File(name)), before);
  }
  // An explicit create may replace a damaged file.
  Handle f(*rm);
  EXPECT_EQ(f.Create("text.dat", ShiplogSpec(), -1), kFileExists);
  EXPECT_EQ(f.Create("text.dat", ShiplogSpec(), 0), kOk);
  EXPECT_EQ(f.Open("text.dat"), kOk);
}

// A file whose page 3 was written over opens (the open reads only its first pages) and took
// writes; the checked open refuses it with 30 and leaves it as it was, also when an earlier
// checked open had found the file sound.
TEST(RecmanDamage, ACheckedOpenRefusesAFileDamagedInside) {
  TempDir dir(true);
  auto rm = MakeSqliteRecordManager(dir.path());
  {
    Handle f(*rm);
    ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
    ASSERT_EQ(f.Open("shiplog.dat"), kOk);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(f.Insert(Shipment("R" + std::to_string(i), "N", "C")), kOk);
    ASSERT_EQ(f.Close(), kOk);
  }
  {
    Handle f(*rm);
    ASSERT_EQ(f.Open("shiplog.dat", kOpenChecked), kOk);  // sound: the mark is left
    ASSERT_EQ(f.Close(), kOk);
  }
  ASSERT_TRUE(std::filesystem::exists(dir.File("shiplog.dat-chk")));
  {
    std::fstream out(dir.File("shiplog.dat"), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(8192);
    out << std::string(2000, '\xa5');
  }
  auto readAll = [&] {
    std::ifstream in(dir.File("shiplog.dat"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string damaged = readAll();
  Handle checked(*rm);
  EXPECT_EQ(checked.Open("SHIPLOG.DAT ", kOpenChecked), kNotARecordFile);
  EXPECT_EQ(checked.Insert(Shipment("NEW")), kFileNotOpen);
  EXPECT_EQ(readAll(), damaged);
  // Page 3 holds the key table, which the engine reads no more once the file is open: the plain
  // open lets such a file through. A page its reads do meet, written over too: once a read
  // met it, the file takes no writes through that open.
  const std::uintmax_t size = std::filesystem::file_size(dir.File("shiplog.dat"));
  {
    std::fstream out(dir.File("shiplog.dat"), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
    out << std::string(4096, '\xa5');
  }
  const std::string damagedTwice = readAll();
  Handle plain(*rm);
  ASSERT_EQ(plain.Open("shiplog.dat"), kOk);
  std::vector<int16_t> ends;
  for (int16_t k = 0; k < 3; ++k) {
    std::string key(30, ' '), rec;
    int16_t read = plain.Get(kOpGetFirst, k, key, rec, 246);
    while (read == kOk) read = plain.Get(kOpGetNext, k, key, rec, 246);
    ends.push_back(read);
  }
  EXPECT_NE(std::find(ends.begin(), ends.end(), kIoError), ends.end());  // one walk met the damage
  EXPECT_EQ(plain.Insert(Shipment("NEW")), kIoError);
  EXPECT_EQ(plain.Update(Shipment("R0", "CHANGED")), kIoError);
  EXPECT_EQ(plain.Delete(), kIoError);
  EXPECT_EQ(readAll(), damagedTwice);
}

// The checked open of sound files of every key type: on PostgreSQL the server re-derives each
// key column from the record's bytes (integers, unsigned numbers, null keys), so a slip in that
// encoding would refuse good files.
TEST_P(RecmanSpec, ACheckedOpenTakesSoundFilesOfEveryKeyType) {
  auto rm = site.Make();
  Handle f(*rm);
  ASSERT_EQ(f.Create("UPSCust.Dat", CustomerSpec()), kOk);
  ASSERT_EQ(f.Create("UPSHist.Dat", HistorySpec()), kOk);
  ASSERT_EQ(f.Open("UPSCust.Dat"), kOk);
  for (int i = 0; i < 4; ++i) {
    std::string c(445, ' ');
    c.replace(0, 15, Pad("ACCT" + std::to_string(i), 15));
    if (i % 2 == 0) c.replace(15, 30, Pad("NAME", 30));  // odd ones: a null key
    const int32_t zone = i == 1 ? -7 : 300 * i;
    std::memcpy(&c[95], &zone, 4);
    ASSERT_EQ(f.Insert(c), kOk);
  }
  ASSERT_EQ(f.Close(), kOk);
  ASSERT_EQ(f.Open("UPSHist.Dat"), kOk);
  for (uint32_t i = 0; i < 4; ++i) {
    std::string h = Shipment("H" + std::to_string(i), "N");
    const uint32_t number = 0x01020304u * (i + 1), day = 2460000 + i;
    std::memcpy(&h[226], &number, 4);
    std::memcpy(&h[230], &day, 4);
    ASSERT_EQ(f.Insert(h), kOk);
  }
  ASSERT_EQ(f.Close(), kOk);
  for (const char* name : {"UPSCust.Dat", "UPSHist.Dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(f.Open(name, kOpenChecked), kOk);
    EXPECT_EQ(f.Close(), kOk);
  }
}

// shiplog.dat in `dir` with two records, at positions 1 and 2.
void MakeTwoRecordLog(const TempDir& dir) {
  auto rm = MakeSqliteRecordManager(dir.path());
  Handle f(*rm);
  ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  ASSERT_EQ(f.Insert(Shipment("A", "X")), kOk);
  ASSERT_EQ(f.Insert(Shipment("B", "Y")), kOk);
}

TEST(RecmanCheck, FindsAKeyColumnThatDisagreesWithItsRecord) {
  TempDir dir(true);
  ASSERT_NO_FATAL_FAILURE(MakeTwoRecordLog(dir));
  std::vector<std::string> problems;
  ASSERT_EQ(CheckRecordFile(dir.path(), "SHIPLOG.DAT ", problems), kOk);
  EXPECT_TRUE(problems.empty());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("shiplog.dat").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE records SET k1 = x'00' WHERE pos = 2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
  ASSERT_EQ(problems.size(), 1u);
  // The key's bytes as the record gives them, in hex.
  EXPECT_TRUE(std::regex_match(
      problems[0],
      std::regex("record at position 2: key 1 column does not match the record \\([0-9a-f]+\\)")))
      << problems[0];
  EXPECT_EQ(CheckRecordFile(dir.path(), "nothere.dat", problems), kFileNotFound);
}

// Each kind of damage a stored record can have is named with the record's position.
TEST(RecmanCheck, NamesEachKindOfDamagedRecord) {
  const struct {
    const char* damage;
    const char* problem;  // a regular expression for the one problem found
  } cases[] = {
      {"UPDATE records SET data = x'010203' WHERE pos = 1",
       "record at position 1: 3 bytes, the record length is 246"},
      {"UPDATE records SET data = CAST(zeroblob(246) AS TEXT) WHERE pos = 1",
       "record at position 1: [0-9]+ bytes, the record length is 246"},
      {"UPDATE records SET k0 = NULL WHERE pos = 2",
       "record at position 2: key 0 column does not match the record \\([0-9a-f]+\\)"},
      {"UPDATE records SET k0 = 7 WHERE pos = 2",
       "record at position 2: key 0 column does not match the record \\([0-9a-f]+\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    TempDir dir(true);
    ASSERT_NO_FATAL_FAILURE(MakeTwoRecordLog(dir));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("shiplog.dat").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    std::vector<std::string> problems;
    ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(std::regex_match(problems[0], std::regex(c.problem))) << problems[0];
  }
}

TEST(RecmanFull, AFullDiskGives18AndLosesNothingAcknowledged) {
  TempDir dir(true);
  ASSERT_EQ(CreateShiplog(dir.path()), kOk);
  auto rm = NearlyFullEngine(dir.path());
  Handle f(*rm);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  int acknowledged = 0;
  int16_t s = kOk;
  for (; acknowledged < 100000; ++acknowledged) {
    s = f.Insert(Shipment("R" + std::to_string(acknowledged), "NAME " + std::to_string(acknowledged % 7), "CO"));
    if (s != kOk) break;
  }
  EXPECT_EQ(s, kDiskFull);
  ASSERT_GT(acknowledged, 10);
  FileSpec spec;
  ASSERT_EQ(f.Stat(spec), kOk);
  EXPECT_EQ(spec.RecordCount, acknowledged);
  std::string key = Pad("R0", 11), rec;
  EXPECT_EQ(f.Get(kOpGetEqual, 0, key, rec, 246), kOk);
  EXPECT_EQ(f.Delete(), kOk);  // the file stays usable
  EXPECT_EQ(f.Get(kOpGetEqual, 0, key, rec, 246), kKeyNotFound);
  f.Close();
  std::vector<std::string> problems;
  ASSERT_EQ(CheckRecordFile(dir.path(), "shiplog.dat", problems), kOk);
  EXPECT_TRUE(problems.empty());
}

TEST(RecmanBusy, AFileWrittenByAnotherProcessGives85AfterAShortWait) {
  TempDir dir(true);
  auto rm = MakeSqliteRecordManager(dir.path());
  Handle f(*rm);
  ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
  ASSERT_EQ(f.Open("shiplog.dat"), kOk);
  ASSERT_EQ(f.Insert(Shipment("A")), kOk);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("shiplog.dat").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.Insert(Shipment("B")), kFileInUse);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(2));
  std::string key = Pad("A", 11), rec;
  EXPECT_EQ(f.Get(kOpGetEqual, 0, key, rec, 246), kOk);  // readers go on
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(f.Insert(Shipment("B")), kOk);
}

#define SHIPLOG_ON_BOTH_ENGINES(suite) \
  INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(Engine::kSqlite, Engine::kPostgres), EngineParamName)
SHIPLOG_ON_BOTH_ENGINES(RecmanTest);
SHIPLOG_ON_BOTH_ENGINES(RecmanKeyTypes);
SHIPLOG_ON_BOTH_ENGINES(RecmanNullKeys);
SHIPLOG_ON_BOTH_ENGINES(RecmanModifiable);
SHIPLOG_ON_BOTH_ENGINES(RecmanSpec);
// The one engine's rules once more over the memory store, the smallest store there is.
#define SHIPLOG_ON_MEMORY(suite) INSTANTIATE_TEST_SUITE_P(Memory, suite, ::testing::Values(Engine::kMemory), EngineParamName)
SHIPLOG_ON_MEMORY(RecmanTest);
SHIPLOG_ON_MEMORY(RecmanKeyTypes);
SHIPLOG_ON_MEMORY(RecmanNullKeys);
SHIPLOG_ON_MEMORY(RecmanModifiable);

}  // namespace
}  // namespace shiplog::recman
