// The record manager: indexed record files behind one call, RecordManagerCall, and the contract
// below that every engine keeps. One engine (record_engine.h) serves it over a store per back
// end: SQLite files (this header's makers), a PostgreSQL server (postgres_record_manager.h,
// which lists where it differs) and memory for tests; engine_setting.h chooses for a data directory.
// It knows nothing of the program's record layouts; the record access layer in data/ is its
// only caller besides the error dialog's reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shiplog::recman {

constexpr int kPositionBlockSize = 128;

// Operation codes the engine serves. A lock bias may be added to the get operations.
enum Operation : int16_t {
  kOpOpen = 0,
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,
  kOpStat = 15,
  kOpBeginTransaction = 19,
  kOpEndTransaction = 20,
  kOpAbortTransaction = 21,
  kOpGetPosition = 22,
  kOpGetDirect = 23,
  kOpStop = 25,
  kOpReset = 28,
};

// Lock biases added to an operation code.
constexpr int16_t kLockSingleWait = 100;
constexpr int16_t kLockSingleNoWait = 200;
constexpr int16_t kLockMultiWait = 300;
constexpr int16_t kLockMultiNoWait = 400;
constexpr int16_t kKeyOnly = 50;
// Begin Transaction with this bias asks for a concurrent transaction (served as a plain one).
constexpr int16_t kConcurrentTransaction = 1000;

// Open modes (the key number of Open). 0 normal, -1 accelerated, -2 read-only, -3 verify and
// -4 exclusive all open as normal. kOpenChecked first checks the file's structure as a whole and
// gives 30, leaving the file as it was, when it is damaged anywhere (a damaged page the plain
// open never reads would otherwise show only when a read or a write reaches it). It reads the
// whole file: for the files a program starts on and before a file takes a day's records.
constexpr int16_t kOpenChecked = -5;

// Statuses callers test (the error dialog has words for the rest).
enum Status : int16_t {
  kOk = 0,
  kInvalidOperation = 1,
  kIoError = 2,
  kFileNotOpen = 3,
  kKeyNotFound = 4,
  kDuplicateKey = 5,
  kInvalidKeyNumber = 6,
  kDifferentKeyNumber = 7,
  kInvalidPositioning = 8,
  kEndOfFile = 9,
  kModifiableKeyChanged = 10,
  kInvalidFileName = 11,
  kFileNotFound = 12,
  kDiskFull = 18,
  kRecordManagerInactive = 20,
  kKeyBufferTooShort = 21,
  kDataBufferTooShort = 22,
  kPageSizeError = 24,
  kNumberOfKeysInvalid = 26,
  kKeyPositionError = 27,
  kRecordLengthError = 28,
  kKeyLengthError = 29,
  kNotARecordFile = 30,
  kInvalidRecordAddress = 43,
  kInconsistentKeyFlags = 45,
  kAccessDenied = 46,
  kTransactionActive = 37,  // Begin while a transaction is open
  kEndAbortError = 39,      // End or Abort without an open transaction
  kKeyTypeError = 49,
  kFileExists = 59,
  kConflict = 80,  // a removal met a record it was not told it may remove
  kLostPosition = 82,
  kRecordInUse = 84,
  kFileInUse = 85,
  kServerError = 91,  // the database server's connection was lost (PostgreSQL engine only)
};

// Key flags and extended key types of a create spec.
constexpr int16_t kKeyDuplicates = 1;
constexpr int16_t kKeyModifiable = 2;
constexpr int16_t kKeyNull = 8;
constexpr int16_t kKeyExtendedType = 0x100;
constexpr uint8_t kTypeString = 0;
constexpr uint8_t kTypeInteger = 1;
constexpr uint8_t kTypeUnsignedBinary = 14;

// A file's spec as the Create operation takes it and Stat gives it back. The bytes
// (all integers little-endian; the record manager's Create data buffer):
//
//   file block, 16 bytes        key block, 16 bytes per key, in key order
//   off width content           off width content
//    0   2   record length        0   2   key position (1 = first byte of the record)
//    2   2   page size            2   2   key length
//    4   2   number of keys       4   2   key flags (kKeyDuplicates, kKeyModifiable, kKeyNull,
//    6   4   zero (Stat: the              kKeyExtendedType)
//            record count, int32) 6   4   zero
//   10   2   file flags          10   1   extended key type (kTypeString, kTypeInteger,
//   12   2   zero                         kTypeUnsignedBinary)
//   14   2   preallocated pages  11   1   null value
//                                12   4   zero
struct KeySpec {
  uint16_t Position = 1;
  uint16_t Length = 1;
  uint16_t Flags = 0;
  uint8_t Type = kTypeString;
  uint8_t NullValue = 0;
};

struct FileSpec {
  uint16_t RecordLength = 0;
  uint16_t PageSize = 1024;
  uint16_t FileFlags = 0;
  uint16_t PreallocatedPages = 0;
  std::vector<KeySpec> Keys;
  int32_t RecordCount = 0;  // filled by Stat only
};

constexpr size_t kFileBlockSize = 16;
constexpr size_t kKeyBlockSize = 16;

// The Create data buffer for `spec` (RecordCount is written at offset 6, so leave it 0 for a
// create).
std::vector<uint8_t> EncodeFileSpec(const FileSpec& spec);

// Reads the layout above from `length` bytes; false when they are too short for the number of
// keys they announce. Does not judge the values (see ValidateFileSpec).
bool DecodeFileSpec(const uint8_t* bytes, size_t length, FileSpec& spec);

// 0 when the engine can create a file of this spec, otherwise the status Create gives:
// 28 record length 0, 24 page size not a multiple of 512 from 512 to 4096, 26 no keys or more
// than 119, 29 key length 0, 27 a key outside the record, 45 key flags other than duplicates,
// modifiable, null key and extended type (segmented, descending and the rest are not served),
// 49 an extended type other than string, integer and unsigned binary.
int16_t ValidateFileSpec(const FileSpec& spec);

// The engine. An instance is "loaded" from construction until the Stop operation (or Unload);
// while not loaded every call returns status 20 and touches nothing.
//
// What each operation does (statuses besides these: 3 a position block this engine did not
// open, 6 a key number outside the file's keys, 22 a data buffer shorter than the record,
// 85 the file held by another process beyond the busy wait, 18 disk full, 2 an I/O error or a
// damaged file, 1 an operation code or lock bias it does not serve; once a call met damage in
// a file, a damaged page or row, every insert, update and delete through that open gives 2 and
// writes nothing):
//   0  Open: key buffer = the file name (DOS rules: case ignored, blanks around it ignored, a
//      NUL ends it; a name with a path separator gives 11). 12 when missing, 30 when the file
//      is not a record file of this engine or is damaged (it is never written to). The data
//      buffer (owner name) is ignored. Every open mode (0 normal, -1 accelerated, -2 read-only,
//      -3 verify, -4 exclusive) behaves as normal; kOpenChecked (-5) also checks the file's
//      structure (SQLite: PRAGMA quick_check; PostgreSQL: every record's length and key
//      columns, on the server) and gives 30 for a damaged file. The same file may be open several times,
//      each open with its own cursor.
//   1  Close.
//   2  Insert: data length must equal the record length (22 shorter, 28 longer); 5 when a
//      unique key exists; the cursor lands on the new record along `keyNumber` and its key is
//      written to the key buffer (a negative key number leaves the cursor alone).
//   3  Update / 4 Delete: the record of the last read or insert, 8 when there is none (also
//      after a delete or a key-only read). The key number is not checked: the cursor stays on
//      the key of that read. Changing a key without kKeyModifiable gives 10; a duplicate 5.
//   5-13 Gets (EQ, NX, PV, GT, GE, LT, LE, LO, HI): key buffer shorter than the key is read as
//      padded with blanks (string keys) or zero bytes (integer, unsigned binary). EQ gives 4,
//      the others 9 when nothing qualifies. Duplicates come in insertion order; EQ and GE find
//      the first of equal keys, LE the first of equal keys or else the last one below, LT the
//      last one below. NX/PV step from the record of the last read along its key: 8 without
//      one, 7 on another key number, 82 when that record is left out of the key (null key).
//      A failed read leaves the cursor, the data and key buffers as they were.
//      +50 (key only): the key buffer is filled and the cursor moves, the data buffer is not
//      touched, and update/delete then give 8.
//   14 Create: key number -1 fails with 59 when the file exists; any other replaces it (85
//      while it is open in this engine or at another station). A new file gets the name as given, trimmed of
//      blanks, in the case spelled (an existing file of another case is the one replaced).
//      The file is built beside its final name and renamed into place, so a crash during a
//      create leaves the old file or the new one, never half a file.
//   15 Stat: the create spec exactly as created, with the record count at offset 6.
//   22 Get Position: the record's 4-byte position (int32 LE) in the data buffer; 8 without one.
//   23 Get Direct: reads the record whose position is in the first 4 bytes of the data buffer
//      (43 when there is none) and sets the cursor on it along `keyNumber`.
//   19 Begin Transaction / 20 End Transaction / 21 Abort Transaction: see Transactions below.
//      They act on the engine, not on a file: the position block is not looked at.
//   25 Stop: closes every file and unloads the engine (an open transaction is aborted).
//   28 Reset: key number -1 releases every record lock this engine holds (its station's) and
//      leaves the files open and a transaction going; any other key number also closes every
//      file, aborting an open transaction.
// Positions are never reused within a file, so a position kept past a delete finds nothing.
//
// Locks: +100/+200/+300/+400 on a get lock the record read until the next operation through
// the same position block (or its close, or a reset -1). A record locked through another
// position block of this engine, or by another process (another station), gives 84 to locked
// reads, updates and deletes; the wait variants answer at once too (the program asks the
// operator, whose RETURN tries again). The locks between processes are byte-range locks
// (F_OFD_SETLK) on a lock file NAME-lck beside the record file, which the kernel drops when the
// process ends, so a killed station leaves nothing locked; docs/record_files.md gives the
// layout. Every engine that has a file open holds it shared there: a create that would replace
// a file another station has open gives 85, and an open while another station replaces or
// removes the file waits up to the busy wait, then gives 85. A file written by another process
// longer than the busy wait (500 ms) gives 85. A single process sees exactly what it saw before
// there were stations.
//
// Durability: outside a transaction every write is one SQLite transaction in WAL mode with
// synchronous FULL; once a write returned 0 it survives a crash of the process or the machine.
//
// Transactions (19, 20, 21): one at a time per engine, spanning every file written while it is
// open, for callers that store many records at once (one flush to disk for all of them).
//   19 Begin: 37 while one is open. The lock biases (+100 ... +400) and +1000 (concurrent) are
//      accepted and change nothing: the transaction holds the write lock of each file it wrote.
//   Writes (insert, update, delete) inside it: a file's first write starts an SQLite write
//      transaction on that open file (BEGIN IMMEDIATE); from then on no other process can
//      write the file (they get 85) until the end. Reads through the same position block see
//      the transaction's writes. Another open of the same file in this engine reads the file as
//      it was last committed, and a write through it gives 85 at once. A write that fails keeps
//      the transaction usable (5 on a duplicate, 10, 8, 84 ...), unless SQLite had to roll the
//      file back itself (possible with 18 or 2): then the whole transaction is aborted, the
//      failed call's status stands, and End or Abort give 39.
//   20 End: commits each file in the order of its first write; 0 means every write of the
//      transaction is durable. Within one file the commit is atomic; across files it is not:
//      a crash of the machine between two files' commits can leave the first one committed.
//      When a commit fails its status is returned, the files not yet committed are rolled back
//      (their position blocks lose their current record, as after an abort) and the
//      transaction is over. 39 without an open transaction.
//   21 Abort: rolls every file back to what it was at the begin: records, keys, and the
//      positions the next inserts get (a position handed out inside the aborted transaction
//      may be handed out again). The position blocks that wrote in it lose their current
//      record (update, delete and Next/Previous give 8 until the next read). 39 without one.
//   Close of a file the transaction wrote aborts the whole transaction, then closes (0): a
//   caller that closes half-way has given up its writes, and End then gives 39. Close of a
//   file it has not written leaves it going. Create (14) is never part of a transaction.
//
// The engine is single-threaded: one thread calls it.
class RecordManager {
 public:
  virtual ~RecordManager() = default;

  // One record manager call. `positionBlock` is the caller's 128-byte block, kept between calls;
  // `dataLength` is the data buffer's length in and the length of what was read out;
  // `keyBuffer`/`keyLength` are the caller's key buffer and its length (at most 255), into which
  // reads write the key of the record found. Only the low byte of `keyNumber` counts, read as
  // a signed byte (so -1 passes through).
  virtual int16_t Call(int16_t operation, uint8_t* positionBlock, void* dataBuffer,
                       uint16_t& dataLength, void* keyBuffer, uint8_t keyLength,
                       int16_t keyNumber) = 0;

  virtual bool Loaded() const = 0;

  // Whether one transaction (19 ... 20) is one unit across files: its End keeps the writes of
  // every file in it or of none (the PostgreSQL engine's one server transaction, memory). False
  // where files commit one by one (SQLite: see End above). The change journal writes a change
  // and its entry in one such unit.
  virtual bool TransactionSpansFiles() const { return false; }
  // Whether a transaction is open: begun, and not yet ended, aborted or lost.
  virtual bool TransactionOpen() const { return false; }
  // A part of the open transaction that may fail alone (the PostgreSQL engine's savepoint):
  // after BeginPart, a write that fails with a server error rolls back the part only, and the
  // transaction goes on; EndPart keeps the part's writes (`keep`) or rolls them back, and the
  // position blocks that wrote in a part rolled back lose their current record. BeginPart gives
  // 39 without an open transaction, 37 while a part is open, and 1 on an engine without parts
  // (SQLite, memory: there a failed write ends the transaction only as End above says).
  virtual int16_t BeginPart() { return kInvalidOperation; }
  virtual void EndPart(bool keep) { (void)keep; }

  // Removes the record file `name` (DOS rules) with its companions, but only while no station
  // has it open, and only when `mayGo` (when given) accepts every record it holds, read while
  // no station can open it. `remove`, when given, does the removal itself (the caller's file
  // services) while the engine still keeps every station out, and says whether it worked.
  // 0 removed, 85 open here or at another station (or being replaced), 80 a record `mayGo`
  // refused (the file stays as it is), 46 the removal failed, 12 missing, 11 not a plain name,
  // 30 not a record file of this engine, 20 not loaded. An engine that cannot tell whether
  // another station uses the file gives 1 and removes nothing. (The PostgreSQL engine serves it
  // with the server's locks and drops the file itself: postgres_record_manager.h.)
  using RecordFilter = std::function<bool(const uint8_t* record, size_t length)>;
  virtual int16_t RemoveFile(const std::string& name, const RecordFilter& mayGo,
                             const std::function<bool()>& remove = nullptr) {
    (void)name, (void)mayGo, (void)remove;
    return kInvalidOperation;
  }
};

struct RecordManagerOptions {
  // How long a call waits for a file another process is writing before it gives 85.
  int BusyTimeoutMs = 500;
  // When not 0, a file may grow to at most this many SQLite pages (4096 bytes each) in this
  // engine; beyond it writes give 18, as on a full disk. For tests of the full-disk path.
  int64_t MaxPageCount = 0;
  // When 0 or more, how many bytes of a file each connection maps into memory (SQLite engine;
  // else 256 MB, for look-ups in large files). A walk through a whole large file maps all of it
  // and holds those pages resident: the file utility's check asks for 0.
  int64_t MapBytes = -1;
};

// The engine on SQLite, its files under `directory` (the program's working directory).
std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory = ".");
std::unique_ptr<RecordManager> MakeSqliteRecordManager(const std::string& directory,
                                                       const RecordManagerOptions& options);

// An engine that is not loaded: every call returns 20, as when the record manager was never
// started.
std::unique_ptr<RecordManager> MakeUnloadedRecordManager();

// The one call the rest of the system names.
inline int16_t RecordManagerCall(RecordManager& manager, int16_t operation, uint8_t* positionBlock,
                                 void* dataBuffer, uint16_t& dataLength, void* keyBuffer,
                                 uint8_t keyLength, int16_t keyNumber) {
  return manager.Call(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength,
                      keyNumber);
}

// For the file utility. Both take the name under DOS rules, read the file without changing
// it, and return 0, 11, 12, 30 (not a record file of this engine) or 85.
//
// The file's spec (with its record count), as Stat gives it.
int16_t ReadRecordFileSpec(const std::string& directory, const std::string& name, FileSpec& spec);

// Checks a record file: SQLite's own integrity check, the stored spec, and for every
// record its length and each key column against the key re-derived from the record's bytes.
// Returns 0 when the check ran; `problems` is then empty exactly when the file is sound.
// Records in key order are read with the plain call: Stat, then Get First and Get Next.
int16_t CheckRecordFile(const std::string& directory, const std::string& name,
                        std::vector<std::string>& problems);

// Every record of the file in position order (the order it was inserted in), each with its
// position, handed to `each` (which returns false to stop); the file is only read. Returns 0,
// 11, 12, 30 or 85, or 2 when reading failed part way. For the file utility's migrate, which
// must keep equal keys in insertion order in the copy.
int16_t ReadRecordsByPosition(const std::string& directory, const std::string& name,
                              const std::function<bool(int64_t position, const std::string& record)>& each);

// A copy of the record file at `targetPath` (a new file; one already there gives 2) through
// SQLite's online backup: the copy holds the file as one committed moment left it, while other
// stations go on reading and writing it. The copy is synced before this returns. Returns 0,
// 11, 12, 30 or 85 for the source as above, 18 when the disk is full, 2 for any other fault
// (a copy that failed part way is removed). Its connection to the file never checkpoints the
// file's log on close (a checkpoint holds the file alone, and a station opening it meanwhile
// would wait for it). For the file utility's backup.
int16_t BackupRecordFile(const std::string& directory, const std::string& name, const std::string& targetPath);

}  // namespace shiplog::recman
