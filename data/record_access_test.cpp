#include "data/record_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "core/text.h"
#include "data/bill_record.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/shipment_record.h"

namespace shiplog::data {
namespace {

// A record manager that records every call and answers from a script.
class FakeRecordManager : public recman::RecordManager {
 public:
  struct CallRecord {
    int16_t Operation;
    std::vector<uint8_t> PositionBlock;  // as passed in
    std::vector<uint8_t> Data;           // data buffer bytes up to the data length, as passed in
    uint16_t DataLength;
    std::string Key;
    int16_t KeyNumber;
  };
  struct Answer {
    Answer() = default;
    Answer(int16_t status) : Status(status) {}  // NOLINT: scripts list bare statuses
    int16_t Status = 0;
    std::string Data;  // written into the data buffer (at most the data length)
    std::string Key;   // written into the key buffer (at most its length)
    int16_t DataLengthOut = -1;
  };

  int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer, uint16_t& dataLength,
               void* keyBuffer, uint8_t keyLength, int16_t keyNumber) override {
    CallRecord c{operation,
                 std::vector<uint8_t>(positionBlock, positionBlock + recman::kPositionBlockSize),
                 std::vector<uint8_t>(static_cast<uint8_t*>(dataBuffer),
                                      static_cast<uint8_t*>(dataBuffer) + dataLength),
                 dataLength,
                 std::string(static_cast<char*>(keyBuffer), keyLength),
                 keyNumber};
    Calls.push_back(c);
    Answer a;
    if (!Script.empty()) {
      a = Script.front();
      Script.pop_front();
    }
    // A real engine marks the block of an open file; the fake leaves the operation code there.
    if (operation == recman::kOpOpen && a.Status == 0) positionBlock[0] = 'O';
    std::memcpy(dataBuffer, a.Data.data(), std::min<size_t>(a.Data.size(), dataLength));
    std::memcpy(keyBuffer, a.Key.data(), std::min<size_t>(a.Key.size(), keyLength));
    if (a.DataLengthOut >= 0) dataLength = static_cast<uint16_t>(a.DataLengthOut);
    return a.Status;
  }
  bool Loaded() const override { return true; }

  std::vector<CallRecord> Calls;
  std::deque<Answer> Script;
};

class RecordAccessTest : public ::testing::Test {
 protected:
  FakeRecordManager fake;
  RecordAccess access{fake};

  void Open(std::string name, int16_t length = kShipmentRecordLength) {
    ASSERT_EQ(OpenRecordFile(access, name, 0, length, length), 0);
  }
};

TEST(RecordAccessWords, OperationAndLockWords) {
  struct {
    const char* word;
    int16_t code;
  } ops[] = {
      {"EQ", 5},    {"=", 5},     {"gt", 8},     {">", 8},     {"Ge", 9},     {">=", 9},
      {"lt", 10},   {"<", 10},    {"LE", 11},    {"<=", 11},   {"lo", 12},    {"Low", 12},
      {"HI", 13},   {"high", 13}, {"nx", 6},     {"Next", 6},  {"NXT", 6},    {"nxx", 36},
      {"NEXTX", 36}, {"nxtx", 36}, {"PV", 7},    {"prev", 7},  {"PRV", 7},    {"pvx", 37},
      {"PrevX", 37}, {"PRVX", 37}, {"xyz", 5},   {"", 5},      {"NX ", 5},
  };
  for (const auto& o : ops) EXPECT_EQ(OperationCode(o.word), o.code) << o.word;

  struct {
    const char* word;
    int16_t code;
  } locks[] = {
      {"", 6},         {"wait", 106},       {"NOWAIT", 206}, {"nowait", 206},
      {"MultWait", 306}, {"MULTNOWAIT", 406}, {"key", 56},     {"LOCK", 1023},
      {" ", 1023},
  };
  for (const auto& l : locks) EXPECT_EQ(ApplyLockWord(6, l.word), l.code) << l.word;
}

TEST_F(RecordAccessTest, OneSlotForEverySpellingOfAName) {
  std::string a = " shiplog.dat", b = "SHIPLOG.DAT";
  EXPECT_EQ(OpenRecordFile(access, a, 0, 246, 246), 0);
  EXPECT_EQ(a, "SHIPLOG.DAT ");  // the caller's variable keeps the normalised form
  EXPECT_EQ(OpenRecordFile(access, b, 0, 246, 246), 0);
  ASSERT_EQ(fake.Calls.size(), 1u);  // the second open did nothing
  EXPECT_EQ(FindFileSlot(access, b), 1);

  const auto& open = fake.Calls[0];
  EXPECT_EQ(open.Operation, recman::kOpOpen);
  EXPECT_EQ(open.Key, "SHIPLOG.DAT ");
  EXPECT_EQ(open.KeyNumber, 0);
  EXPECT_EQ(open.DataLength, 246);
  EXPECT_EQ(open.PositionBlock, std::vector<uint8_t>(128, ' '));
  EXPECT_EQ(std::string(open.Data.begin(), open.Data.begin() + 12), std::string(12, ' '));
}

TEST_F(RecordAccessTest, OwnerNameGetsAClosingZero) {
  std::string name = "UPSCust.Dat";
  ASSERT_EQ(OpenRecordFile(access, name, -1, 445, 20, "  secret "), 0);
  const auto& open = fake.Calls[0];
  EXPECT_EQ(open.KeyNumber, -1);
  EXPECT_EQ(std::string(open.Data.begin(), open.Data.end()),
            std::string("secret\0", 7) + std::string(13, ' '));
}

TEST_F(RecordAccessTest, FailedOpenLeavesTheSlotFree) {
  fake.Script.push_back({recman::kRecordManagerInactive});
  std::string name = "shiplog.dat";
  EXPECT_EQ(OpenRecordFile(access, name, 0, 246, 246), recman::kRecordManagerInactive);
  ShipmentRecord r = BlankShipmentRecord();
  std::string key(11, ' ');
  EXPECT_EQ(GetRecord(access, name, 0, r, key, "", "LO"), kStatusNameNotOpen);
  EXPECT_EQ(fake.Calls.size(), 1u);
}

TEST_F(RecordAccessTest, GetOnAFileNeverOpenedIsStatus3AndTouchesNothing) {
  ShipmentRecord r;
  std::memset(&r, 'Q', sizeof r);
  std::string key = "12345678901", name = "nothere.dat";
  EXPECT_EQ(GetRecord(access, name, 0, r, key, "", "EQ"), 3);
  EXPECT_EQ(access.Status, 3);
  EXPECT_TRUE(fake.Calls.empty());
  for (size_t i = 0; i < sizeof r; ++i) ASSERT_EQ(reinterpret_cast<char*>(&r)[i], 'Q');
  EXPECT_EQ(key, "12345678901");
  for (auto op : {&DeleteRecord}) EXPECT_EQ(op(access, name, 0), 3);
  EXPECT_EQ(CloseRecordFile(access, name), 3);
  EXPECT_TRUE(fake.Calls.empty());
}

TEST_F(RecordAccessTest, GetPassesSlotLengthKeyAndPositionBlockAndTakesTheAnswer) {
  Open("shiplog.dat");
  FakeRecordManager::Answer a;
  a.Data = "REF-0000001";
  a.Key = "REF-0000001";
  a.DataLengthOut = 246;
  fake.Script.push_back(a);
  ShipmentRecord r = BlankShipmentRecord();
  std::string key(11, ' '), name = "shiplog.dat";
  EXPECT_EQ(GetRecord(access, name, 1, r, key, "nowait", "Next"), 0);
  const auto& get = fake.Calls.back();
  EXPECT_EQ(get.Operation, 206);
  EXPECT_EQ(get.DataLength, 246);
  EXPECT_EQ(get.KeyNumber, 1);
  EXPECT_EQ(get.Key, std::string(11, ' '));
  EXPECT_EQ(get.PositionBlock[0], 'O');  // the block the open left, not a fresh one
  EXPECT_EQ(std::string(r.ReferenceNo, 11), "REF-0000001");
  EXPECT_EQ(key, "REF-0000001");
  EXPECT_EQ(access.LastDataLength, 246);

  EXPECT_EQ(GetRecord(access, name, 0, r, key, "bogus", "NX"), 0);
  EXPECT_EQ(fake.Calls.back().Operation, kUnknownLockCode);
}

TEST_F(RecordAccessTest, DataLengthNeverExceedsTheCallersBuffer) {
  Open("UPSBill.Dat", 246);  // opened with a longer record length than the buffer below
  BillRecord bill{};
  std::string key(4, '\0'), name = "UPSBill.Dat";
  GetRecord(access, name, 0, bill, key, "", "LO");
  EXPECT_EQ(fake.Calls.back().DataLength, sizeof(BillRecord));
  InsertRecord(access, name, 0, bill, key, 500);
  EXPECT_EQ(fake.Calls.back().DataLength, sizeof(BillRecord));
  std::string longKey(300, 'k');
  GetRecord(access, name, 0, bill, longKey, "", "EQ");
  EXPECT_EQ(fake.Calls.back().Key.size(), 255u);
}

TEST_F(RecordAccessTest, WritesUseTheCallersDataLength) {
  Open("UPSCust.Dat", kCustomerRecordLength);
  CustomerRecord c = BlankCustomerRecord();
  std::string key(15, ' '), name = "upscust.dat";
  EXPECT_EQ(InsertRecord(access, name, 0, c, key, 445), 0);
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpInsert);
  EXPECT_EQ(fake.Calls.back().DataLength, 445);
  EXPECT_EQ(UpdateRecord(access, name, 0, c, key, 100), 0);
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpUpdate);
  EXPECT_EQ(fake.Calls.back().DataLength, 100);
  EXPECT_EQ(DeleteRecord(access, name, 2), 0);
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpDelete);
  EXPECT_EQ(fake.Calls.back().DataLength, 445);
  EXPECT_EQ(fake.Calls.back().KeyNumber, 2);
}

TEST_F(RecordAccessTest, InsertAndLockRereadsByPositionWithTheLock) {
  Open("shiplog.dat");
  FakeRecordManager::Answer ok, position, direct;
  position.Data = std::string("\x2A\x00\x00\x00", 4);
  direct.Data = "REREAD";
  fake.Script = {ok, position, direct};
  ShipmentRecord r = BlankShipmentRecord();
  std::string key(11, ' '), name = "shiplog.dat";
  EXPECT_EQ(InsertAndLock(access, name, 0, r, key, 246, "NOWAIT"), 0);
  ASSERT_EQ(fake.Calls.size(), 4u);
  EXPECT_EQ(fake.Calls[1].Operation, recman::kOpInsert);
  EXPECT_EQ(fake.Calls[2].Operation, recman::kOpGetPosition);
  EXPECT_EQ(fake.Calls[3].Operation, recman::kOpGetDirect + 200);
  EXPECT_EQ(fake.Calls[3].Data[0], 0x2A);  // the position went in as the buffer's first bytes
  EXPECT_EQ(std::string(r.ReferenceNo, 6), "REREAD");

  fake.Calls.clear();
  fake.Script = {{recman::kDuplicateKey}};
  EXPECT_EQ(InsertAndLock(access, name, 0, r, key, 246, "NOWAIT"), recman::kDuplicateKey);
  EXPECT_EQ(fake.Calls.size(), 1u);  // no reread after a failed insert

  // A failed read-back leaves the record as it was inserted, not with the position in front.
  fake.Calls.clear();
  position.Data = std::string("\x2A\x00\x00\x00", 4);
  fake.Script = {ok, position, {recman::kRecordInUse}};
  SetField(r.ReferenceNo, "A100");
  EXPECT_EQ(InsertAndLock(access, name, 0, r, key, 246, "NOWAIT"), recman::kRecordInUse);
  EXPECT_EQ(std::string(r.ReferenceNo, 4), "A100");
}

TEST_F(RecordAccessTest, UpdateAndRereadReadsEqualWithTheLock) {
  Open("shiplog.dat");
  ShipmentRecord r = BlankShipmentRecord();
  std::string key = "REF", name = "shiplog.dat";
  EXPECT_EQ(UpdateAndReread(access, name, 0, r, key, 246, "wait"), 0);
  ASSERT_EQ(fake.Calls.size(), 3u);
  EXPECT_EQ(fake.Calls[1].Operation, recman::kOpUpdate);
  EXPECT_EQ(fake.Calls[2].Operation, recman::kOpGetEqual + 100);
  EXPECT_EQ(fake.Calls[2].Key, "REF");
  fake.Script = {{recman::kIoError}};
  EXPECT_EQ(UpdateAndReread(access, name, 0, r, key, 246, "wait"), recman::kIoError);
  EXPECT_EQ(fake.Calls.size(), 4u);
}

TEST_F(RecordAccessTest, CloseFreesTheSlotOnlyOnSuccess) {
  Open("shiplog.dat");
  std::string name = "shiplog.dat";
  fake.Script = {{recman::kIoError}};
  EXPECT_EQ(CloseRecordFile(access, name), recman::kIoError);
  EXPECT_EQ(access.RecordFileTable[1].FileName, "SHIPLOG.DAT ");
  EXPECT_EQ(CloseRecordFile(access, name), 0);
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpClose);
  EXPECT_EQ(fake.Calls.back().PositionBlock[0], 'O');
  EXPECT_TRUE(access.RecordFileTable[1].FileName.empty());
  EXPECT_EQ(CloseRecordFile(access, name), 3);
}

TEST_F(RecordAccessTest, CloseAllCountsFailures) {
  EXPECT_EQ(CloseAllRecordFiles(access), 0);  // none open
  EXPECT_TRUE(fake.Calls.empty());
  Open("a.dat");
  Open("b.dat");
  Open("c.dat");
  fake.Script = {{0}, {recman::kIoError}, {0}};
  EXPECT_EQ(CloseAllRecordFiles(access), 1);
  EXPECT_EQ(access.Status, 1);
  EXPECT_TRUE(access.RecordFileTable[1].FileName.empty());
  EXPECT_EQ(access.RecordFileTable[2].FileName, "B.DAT ");
  EXPECT_TRUE(access.RecordFileTable[3].FileName.empty());
}

TEST_F(RecordAccessTest, FullTableUsesTheSpareSlotThatNoNameReaches) {
  for (int i = 1; i <= kRecordFileSlots; ++i) Open("f" + std::to_string(i) + ".dat");
  std::string extra = "extra.dat";
  EXPECT_EQ(FindFileSlot(access, extra), 0);
  EXPECT_EQ(OpenRecordFile(access, extra, 0, 246, 246), 0);  // opened in the record manager
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpOpen);
  ShipmentRecord r;
  std::string key(11, ' ');
  size_t calls = fake.Calls.size();
  EXPECT_EQ(GetRecord(access, extra, 0, r, key, "", "LO"), 3);
  EXPECT_EQ(fake.Calls.size(), calls);
  // Closing everything reaches the spare slot too, so no file stays open behind the table.
  EXPECT_EQ(CloseAllRecordFiles(access), 0);
  EXPECT_EQ(fake.Calls.size(), calls + kRecordFileSlots + 1);
  // Freed slots are used again from the first.
  std::string again = "again.dat";
  EXPECT_EQ(FindFileSlot(access, again), 1);
}

TEST_F(RecordAccessTest, CreateSpecificationBytes) {
  std::string name = "shiplog.dat";
  EXPECT_EQ(CreateLogFile(access, name), 0);
  ASSERT_EQ(fake.Calls.size(), 1u);
  const auto& c = fake.Calls[0];
  EXPECT_EQ(c.Operation, recman::kOpCreate);
  EXPECT_EQ(c.KeyNumber, 0);
  // The file is created under the program's spelling; the caller's name is normalised.
  EXPECT_EQ(c.Key, "shiplog.dat ");
  EXPECT_EQ(name, "SHIPLOG.DAT ");
  EXPECT_EQ(c.PositionBlock, std::vector<uint8_t>(128, ' '));
  const uint8_t expected[64] = {
      246, 0, 0, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // file: 246, 1024, 3 keys
      1, 0, 11, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // key 0
      12, 0, 30, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // key 1
      42, 0, 30, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // key 2
  };
  ASSERT_EQ(c.DataLength, 64);
  EXPECT_EQ(c.Data, std::vector<uint8_t>(expected, expected + 64));
  EXPECT_TRUE(access.CreateSpec.empty());  // consumed

  std::string temp = "UPSTemp.Dat";
  CreateTempFile(access, temp);
  std::string hist = "UPSHist.Dat";
  CreateHistoryFile(access, hist);
  const auto& t = fake.Calls[1].Data;
  const auto& h = fake.Calls[2].Data;
  ASSERT_EQ(t.size(), 96u);
  ASSERT_EQ(h.size(), 96u);
  EXPECT_EQ(h[4], 5);
  for (size_t key : {4u, 5u}) {
    size_t at = 16 * key;
    EXPECT_EQ(h[at + 4] | (h[at + 5] << 8), 259);
    EXPECT_EQ(h[at + 10], recman::kTypeUnsignedBinary);
    EXPECT_EQ(t[at + 10], recman::kTypeInteger);
    EXPECT_EQ(h[at + 11], 0);
  }
  EXPECT_EQ(h[64], 227);
  EXPECT_EQ(h[80], 231);
  // Apart from the key type of keys 3 and 4 the two specs are the same bytes.
  std::vector<uint8_t> t2 = t;
  t2[64 + 10] = t2[80 + 10] = recman::kTypeUnsignedBinary;
  EXPECT_EQ(t2, h);

  std::string cust = "UPSCust.Dat";
  CreateCustomerFile(access, cust);
  const auto& u = fake.Calls[3].Data;
  ASSERT_EQ(u.size(), 16u + 8 * 16);
  struct {
    int pos, len, flags, type, null;
  } keys[8] = {{1, 15, 2, 0, 0},    {16, 30, 11, 0, 32},  {46, 30, 11, 0, 32}, {76, 10, 3, 0, 0},
               {86, 10, 11, 0, 32}, {96, 4, 259, 1, 0},   {100, 3, 3, 0, 0},   {103, 5, 259, 0, 32}};
  for (int k = 0; k < 8; ++k) {
    size_t at = 16 + 16 * static_cast<size_t>(k);
    EXPECT_EQ(u[at] | (u[at + 1] << 8), keys[k].pos) << k;
    EXPECT_EQ(u[at + 2], keys[k].len) << k;
    EXPECT_EQ(u[at + 4] | (u[at + 5] << 8), keys[k].flags) << k;
    EXPECT_EQ(u[at + 10], keys[k].type) << k;
    EXPECT_EQ(u[at + 11], keys[k].null) << k;
  }

  std::string bill = "UPSBill.Dat";
  CreateNewRecordFile(access, bill);  // nothing built: an empty spec
  EXPECT_EQ(fake.Calls.back().KeyNumber, -1);
  EXPECT_EQ(fake.Calls.back().DataLength, 0);
  CreateBillFile(access, bill);
  const uint8_t billSpec[48] = {
      16, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      1, 0, 4, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
      5, 0, 4, 0, 3, 1, 0, 0, 0, 0, 14, 0, 0, 0, 0, 0,
  };
  EXPECT_EQ(fake.Calls.back().Data, std::vector<uint8_t>(billSpec, billSpec + 48));
}

TEST_F(RecordAccessTest, OpenEmptiesAPendingSpecificationAndKeyTypeHighByteIsTheNullValue) {
  StartFileSpec(access, {.RecordLength = 10,
                         .PageSize = 1024,
                         .NumberOfKeys = 1,
                         .KeyPosition = 1,
                         .KeyLength = 4,
                         .KeyType = 0x2001});
  EXPECT_EQ(static_cast<uint8_t>(access.CreateSpec[16 + 10]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(access.CreateSpec[16 + 11]), 0x20);
  Open("x.dat");
  EXPECT_TRUE(access.CreateSpec.empty());
}

// Every field of the start of a create spec lands in its own two bytes, low byte first; the
// key type's high byte is the null value.
TEST_F(RecordAccessTest, EachFieldOfTheFileSpecStartHasItsBytes) {
  StartFileSpec(access, {.RecordLength = 0x0102,
                         .PageSize = 0x0304,
                         .NumberOfKeys = 0x0506,
                         .FileFlags = 0x0708,
                         .PreallocatedPages = 0x090A,
                         .KeyPosition = 0x0B0C,
                         .KeyLength = 0x0D0E,
                         .KeyFlags = 0x0F10,
                         .KeyType = 0x1112});
  const uint8_t expected[32] = {
      0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0, 0, 0, 0, 0x08, 0x07, 0, 0, 0x0A, 0x09,
      0x0C, 0x0B, 0x0E, 0x0D, 0x10, 0x0F, 0, 0, 0, 0, 0x12, 0x11, 0, 0, 0, 0,
  };
  EXPECT_EQ(std::vector<uint8_t>(access.CreateSpec.begin(), access.CreateSpec.end()),
            std::vector<uint8_t>(expected, expected + 32));
  // Fields left out are zero bytes.
  StartFileSpec(access, {.RecordLength = 16, .KeyPosition = 1});
  const uint8_t sparse[32] = {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              1,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(access.CreateSpec.begin(), access.CreateSpec.end()),
            std::vector<uint8_t>(sparse, sparse + 32));
}

TEST_F(RecordAccessTest, StopResetAndPosition) {
  EXPECT_EQ(StopRecordManager(access), 0);
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpStop);
  EXPECT_EQ(ResetStation(access, -1, 0x0102), 0);
  EXPECT_EQ(fake.Calls.back().Operation, recman::kOpReset);
  EXPECT_EQ(fake.Calls.back().KeyNumber, -1);
  EXPECT_EQ(fake.Calls.back().Key, std::string("\x02\x01", 2));
  fake.Script = {{recman::kRecordManagerInactive}};
  EXPECT_EQ(StopRecordManager(access), recman::kRecordManagerInactive);
  EXPECT_EQ(access.Status, recman::kRecordManagerInactive);
}

TEST_F(RecordAccessTest, TransactionsPassTheirCodeABlankBlockAndNothingElse) {
  Open("shiplog.dat");  // an open file's block must not be the one passed
  const struct {
    int16_t (*Call)(RecordAccess&);
    int16_t Code;
  } cases[] = {
      {[](RecordAccess& a) { return BeginTransaction(a); }, 19},
      {[](RecordAccess& a) { return BeginTransaction(a, recman::kConcurrentTransaction); }, 1019},
      {[](RecordAccess& a) { return BeginTransaction(a, recman::kLockMultiNoWait); }, 419},
      {EndTransaction, 20},
      {AbortTransaction, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    fake.Calls.clear();
    fake.Script = {{recman::kEndAbortError}};
    EXPECT_EQ(c.Call(access), recman::kEndAbortError);
    EXPECT_EQ(access.Status, recman::kEndAbortError);
    ASSERT_EQ(fake.Calls.size(), 1u);
    EXPECT_EQ(fake.Calls[0].Operation, c.Code);
    EXPECT_EQ(fake.Calls[0].PositionBlock, std::vector<uint8_t>(recman::kPositionBlockSize, ' '));
    EXPECT_EQ(fake.Calls[0].DataLength, 0);
    EXPECT_EQ(fake.Calls[0].Key, "");
    EXPECT_EQ(fake.Calls[0].KeyNumber, 0);
  }
  fake.Script = {{0}};
  EXPECT_EQ(EndTransaction(access), 0);
  EXPECT_EQ(access.Status, 0);
}

}  // namespace
}  // namespace shiplog::data
