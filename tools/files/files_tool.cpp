// The four commands of shiplog-files over the record manager engine.
#include "tools/files/files_tool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "data/record_access.h"
#include "platform/recman/record_manager.h"
#include "platform/system/dos_names.h"
#include "tools/files/csv.h"
#include "tools/files/layouts.h"
#include "tools/files/record_csv.h"

namespace shiplog::files {
namespace {

using recman::FileSpec;
using recman::KeySpec;
using recman::RecordManager;

constexpr uint8_t kMaxKeyBuffer = 255;
constexpr size_t kMaxProblemsShown = 100;

// A FILE argument split into the engine's working directory and the file's DOS name.
struct FileArg {
  std::string directory;
  std::string name;
  std::string shown;  // the argument as given, for messages
};

bool ParseFileArg(const std::string& arg, FileArg& file, std::string& error) {
  file.shown = arg;
  size_t slash = arg.rfind('/');
  if (slash == std::string::npos) {
    file.directory = ".";
    file.name = arg;
  } else {
    file.directory = slash == 0 ? "/" : arg.substr(0, slash);
    file.name = arg.substr(slash + 1);
  }
  if (!sys::IsPlainDosName(file.name) || file.name.find_first_of("*?") != std::string::npos) {
    error = "\"" + arg + "\" does not name a file";
    return false;
  }
  file.name = sys::TrimDosName(file.name);
  return true;
}

std::string StatusText(int16_t status) {
  switch (status) {
    case recman::kFileNotFound:
      return "no such record file";
    case recman::kNotARecordFile:
      return "not a SHIPLOG record file, or damaged";
    case recman::kFileInUse:
    case recman::kRecordInUse:
      return "in use by another process";
    case recman::kInvalidFileName:
      return "not a valid file name";
    case recman::kDiskFull:
      return "disk full";
    case recman::kAccessDenied:
      return "access denied";
    case recman::kIoError:
      return "I/O error, or the file is damaged";
    case recman::kFileExists:
      return "the file already exists";
    default:
      return "record manager status " + std::to_string(status);
  }
}

// One open record file through the engine's one call, with its own position block.
class OpenFile {
 public:
  explicit OpenFile(RecordManager& engine) : engine_(engine) {
    std::memset(positionBlock_, ' ', sizeof positionBlock_);
  }
  ~OpenFile() {
    if (open_) {
      uint16_t length = 0;
      engine_.Call(recman::kOpClose, positionBlock_, nullptr, length, key_, kMaxKeyBuffer, 0);
    }
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int16_t Open(const std::string& name) {
    // The name ends in a blank, as the record access layer passes it; the owner name is blank.
    std::string keyName = name + " ";
    if (keyName.size() > kMaxKeyBuffer) return recman::kInvalidFileName;
    std::memcpy(key_, keyName.data(), keyName.size());
    char owner[9];
    std::memset(owner, ' ', sizeof owner);
    uint16_t length = sizeof owner;
    int16_t status = engine_.Call(recman::kOpOpen, positionBlock_, owner, length, key_,
                                  static_cast<uint8_t>(keyName.size()), 0);
    open_ = status == recman::kOk;
    return status;
  }

  int16_t Stat(FileSpec& spec) {
    std::vector<uint8_t> buffer(recman::kFileBlockSize + 255 * recman::kKeyBlockSize);
    uint16_t length = static_cast<uint16_t>(buffer.size());
    int16_t status = Call(recman::kOpStat, buffer.data(), length, 0);
    if (status != recman::kOk) return status;
    return recman::DecodeFileSpec(buffer.data(), length, spec) ? recman::kOk
                                                                : recman::kNotARecordFile;
  }

  // A read by key (Get First, Get Next ...) into `record`; the key found lands in KeyBytes().
  int16_t Get(int16_t operation, int keyNumber, std::vector<uint8_t>& record) {
    uint16_t length = static_cast<uint16_t>(record.size());
    return Call(operation, record.data(), length, keyNumber);
  }

  int16_t Position(uint32_t& position) {
    uint8_t bytes[4] = {};
    uint16_t length = sizeof bytes;
    int16_t status = Call(recman::kOpGetPosition, bytes, length, 0);
    std::memcpy(&position, bytes, sizeof position);
    return status;
  }

  int16_t Insert(std::vector<uint8_t>& record) {
    uint16_t length = static_cast<uint16_t>(record.size());
    return Call(recman::kOpInsert, record.data(), length, 0);
  }

  const uint8_t* KeyBytes() const { return key_; }

 private:
  int16_t Call(int16_t operation, void* data, uint16_t& length, int keyNumber) {
    return engine_.Call(operation, positionBlock_, data, length, key_, kMaxKeyBuffer,
                        static_cast<int16_t>(keyNumber));
  }

  RecordManager& engine_;
  uint8_t positionBlock_[recman::kPositionBlockSize];
  uint8_t key_[kMaxKeyBuffer] = {};
  bool open_ = false;
};

// Everything a command needs about its FILE argument.
class Command {
 public:
  Command(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int Fail(int code, const std::string& message) {
    err_ << "shiplog-files: " << message << "\n";
    return code;
  }
  int FileFail(const FileArg& file, int16_t status) {
    return Fail(kExitFile, file.shown + ": " + StatusText(status));
  }

  std::ostream& out_;
  std::ostream& err_;
};

// --- stat -----------------------------------------------------------------------------------

int RunStat(Command& cmd, const FileArg& file) {
  FileSpec spec;
  int16_t status = recman::ReadRecordFileSpec(file.directory, file.name, spec);
  if (status != recman::kOk) return cmd.FileFail(file, status);
  std::ostream& out = cmd.out_;
  out << "record length " << spec.RecordLength << "\n"
      << "page size " << spec.PageSize << "\n"
      << "keys " << spec.Keys.size() << "\n"
      << "records " << spec.RecordCount << "\n";
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    const KeySpec& key = spec.Keys[k];
    out << "key " << k << ": position " << key.Position << " length " << key.Length << " flags "
        << key.Flags << " type " << int(key.Type) << " null " << int(key.NullValue) << "\n";
  }
  return kExitOk;
}

// Opens the file and reads its specification; the layout is the known one when the file's
// name is known (and the record length agrees), otherwise null for the hex form.
int OpenForReading(Command& cmd, const FileArg& file, OpenFile& handle, FileSpec& spec,
                   const RecordLayout*& layout) {
  int16_t status = handle.Open(file.name);
  if (status == recman::kOk) status = handle.Stat(spec);
  if (status != recman::kOk) return cmd.FileFail(file, status);
  layout = nullptr;
  if (const KnownFile* known = FindKnownFile(file.name)) {
    if (known->layout.recordLength != spec.RecordLength) {
      return cmd.Fail(kExitFile, file.shown + ": records of " + std::to_string(spec.RecordLength) +
                                     " bytes, not the " + std::to_string(known->layout.recordLength) +
                                     " of " + known->layout.name + " records");
    }
    layout = &known->layout;
  }
  return kExitOk;
}

// --- dump -----------------------------------------------------------------------------------

int RunDump(Command& cmd, RecordManager& engine, const FileArg& file, int keyNumber) {
  OpenFile handle(engine);
  FileSpec spec;
  const RecordLayout* layout = nullptr;
  if (int rc = OpenForReading(cmd, file, handle, spec, layout); rc != kExitOk) return rc;
  if (keyNumber >= static_cast<int>(spec.Keys.size())) {
    return cmd.Fail(kExitUsage, file.shown + ": no key " + std::to_string(keyNumber) + " (the file has " +
                                    std::to_string(spec.Keys.size()) + " keys)");
  }
  std::ostream& out = cmd.out_;
  WriteCsvRow(out, layout ? HeaderRow(*layout) : HexHeaderRow());
  std::vector<uint8_t> record(spec.RecordLength);
  int16_t status = handle.Get(recman::kOpGetFirst, keyNumber, record);
  while (status == recman::kOk) {
    if (layout) {
      WriteCsvRow(out, RecordRow(*layout, record.data()));
    } else {
      uint32_t position = 0;
      status = handle.Position(position);
      if (status != recman::kOk) break;
      WriteCsvRow(out, HexRecordRow(position, record.data(), record.size()));
    }
    status = handle.Get(recman::kOpGetNext, keyNumber, record);
  }
  if (status != recman::kEndOfFile) return cmd.FileFail(file, status);
  out.flush();
  if (!out) return cmd.Fail(kExitFile, "cannot write the output");
  return kExitOk;
}

// --- load -----------------------------------------------------------------------------------

// An empty line between rows (or at the end) is not a record.
bool IsBlankRow(const CsvRow& row) { return row.size() == 1 && row[0].empty(); }

std::string DuplicateReason(const RecordLayout* layout, const FileSpec& spec,
                            const std::vector<uint8_t>& record) {
  for (const KeySpec& key : spec.Keys) {
    if (key.Flags & recman::kKeyDuplicates) continue;
    if (layout) {
      for (const FieldDesc& f : layout->fields) {
        if (f.offset + 1 == key.Position && f.kind != FieldKind::kReserved) {
          return "duplicate key: " + f.name + " \"" + FormatField(f, record.data()) +
                 "\" is already in the file";
        }
      }
    }
    break;
  }
  return "duplicate key: a record with this key is already in the file";
}

int RunLoad(Command& cmd, RecordManager& engine, const FileArg& file, const std::string& csvPath,
            std::istream& stdinStream) {
  const KnownFile* known = FindKnownFile(file.name);
  std::optional<std::string> existing = sys::ResolveDosName(file.directory, file.name);
  if (!known && !existing) {
    return cmd.Fail(kExitFile, file.shown + ": no such record file, and no standard specification "
                                            "to create it with");
  }

  std::ifstream csvFile;
  std::istream* in = &stdinStream;
  if (!csvPath.empty() && csvPath != "-") {
    csvFile.open(csvPath, std::ios::binary);
    if (!csvFile) return cmd.Fail(kExitUsage, csvPath + ": cannot read the file");
    in = &csvFile;
  }
  CsvReader reader(*in);
  CsvRow header;
  CsvReader::Result r = reader.Next(header);
  if (r == CsvReader::kEnd) return cmd.Fail(kExitUsage, "the CSV has no header row");
  if (r == CsvReader::kError) {
    return cmd.Fail(kExitUsage, "line " + std::to_string(reader.RowLine()) + ": " + reader.Error());
  }

  // Columns are checked before the file is touched, so a wrong CSV changes nothing.
  ColumnMap map;
  int hexColumn = -1;
  if (known) {
    std::string error;
    if (!MapColumns(known->layout, header, map, error)) return cmd.Fail(kExitUsage, error);
  } else {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == "record" && hexColumn < 0) {
        hexColumn = static_cast<int>(i);
      } else if (header[i] != "position") {
        return cmd.Fail(kExitUsage, "unknown column \"" + header[i] + "\" for a file without a "
                                                                      "known layout");
      }
    }
    if (hexColumn < 0) return cmd.Fail(kExitUsage, "the CSV has no \"record\" column");
  }

  if (!existing) {
    // Created the way the program creates it, through the record access layer.
    data::RecordAccess access(engine);
    std::string name = file.name;
    int16_t status = known->create(access, name);
    if (status != recman::kOk) return cmd.FileFail(file, status);
  }

  OpenFile handle(engine);
  FileSpec spec;
  const RecordLayout* layout = nullptr;
  if (int rc = OpenForReading(cmd, file, handle, spec, layout); rc != kExitOk) return rc;

  long loaded = 0;
  long failed = 0;
  std::vector<uint8_t> record;
  CsvRow row;
  for (;;) {
    r = reader.Next(row);
    if (r == CsvReader::kEnd) break;
    size_t line = reader.RowLine();
    auto rowError = [&](const std::string& reason) {
      cmd.err_ << "line " << line << ": " << reason << "\n";
      ++failed;
    };
    if (r == CsvReader::kError) {
      rowError(reader.Error());
      continue;
    }
    if (IsBlankRow(row) && header.size() != 1) continue;
    std::string reason;
    if (layout) {
      if (!RowRecord(*layout, map, row, record, reason)) {
        rowError(reason);
        continue;
      }
    } else {
      if (row.size() != header.size()) {
        rowError(std::to_string(row.size()) + " fields where the header has " +
                 std::to_string(header.size()));
        continue;
      }
      if (!FromHex(row[hexColumn], record) || record.size() != spec.RecordLength) {
        rowError("record: not " + std::to_string(spec.RecordLength) + " bytes in hex");
        continue;
      }
    }
    int16_t status = handle.Insert(record);
    if (status == recman::kOk) {
      ++loaded;
    } else if (status == recman::kDuplicateKey) {
      rowError(DuplicateReason(layout, spec, record));
    } else {
      // Anything but a duplicate (disk full, I/O error, the file taken by another process)
      // would fail every row after it too: stop here.
      rowError(StatusText(status));
      cmd.out_ << loaded << " records loaded\n";
      return cmd.Fail(kExitFile, file.shown + ": loading stopped at line " + std::to_string(line));
    }
  }
  cmd.out_ << loaded << " records loaded\n";
  return failed ? kExitProblems : kExitOk;
}

// --- check ----------------------------------------------------------------------------------

// A key's bytes in the order the engine sorts them: strings as they are, integers and unsigned
// binary numbers big-endian (integers with the sign bit flipped).
std::string SortForm(const KeySpec& key, const uint8_t* bytes) {
  std::string out(reinterpret_cast<const char*>(bytes), key.Length);
  uint8_t type = (key.Flags & recman::kKeyExtendedType) ? key.Type : recman::kTypeString;
  if (type == recman::kTypeInteger || type == recman::kTypeUnsignedBinary) {
    std::reverse(out.begin(), out.end());
    if (type == recman::kTypeInteger && !out.empty()) out[0] = static_cast<char>(out[0] ^ 0x80);
  }
  return out;
}

bool IsNullKey(const KeySpec& key, const uint8_t* bytes) {
  if (!(key.Flags & recman::kKeyNull)) return false;
  for (size_t i = 0; i < key.Length; ++i) {
    if (bytes[i] != key.NullValue) return false;
  }
  return true;
}

// Walks every key from first to last and checks that each index holds exactly the records it
// should (all of them, less the null-key ones), in order, with the record's own key value.
void CheckKeyIndexes(OpenFile& handle, const FileSpec& spec, std::vector<std::string>& problems) {
  // The reference walk is along the first key without the null flag: it must reach every record.
  int reference = -1;
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    if (!(spec.Keys[k].Flags & recman::kKeyNull)) {
      reference = static_cast<int>(k);
      break;
    }
  }
  std::vector<int> order;
  if (reference >= 0) order.push_back(reference);
  for (int k = 0; k < static_cast<int>(spec.Keys.size()); ++k) {
    if (k != reference) order.push_back(k);
  }

  std::unordered_map<uint32_t, std::vector<uint8_t>> records;
  const size_t limit = static_cast<size_t>(std::max<int32_t>(spec.RecordCount, 0)) + 1;
  std::vector<uint8_t> record(spec.RecordLength);
  for (int k : order) {
    const KeySpec& key = spec.Keys[k];
    std::string prefix = "key " + std::to_string(k) + ": ";
    if (key.Position < 1 || key.Position - 1 + key.Length > spec.RecordLength) {
      problems.push_back(prefix + "lies outside the record");
      continue;
    }
    std::unordered_set<uint32_t> seen;
    std::string previous;
    bool havePrevious = false;
    int16_t status = handle.Get(recman::kOpGetFirst, k, record);
    while (status == recman::kOk && seen.size() <= limit) {
      uint32_t position = 0;
      status = handle.Position(position);
      if (status != recman::kOk) break;
      std::string where = prefix + "record at position " + std::to_string(position) + " ";
      const uint8_t* value = record.data() + key.Position - 1;
      if (!seen.insert(position).second) problems.push_back(where + "is indexed twice");
      if (std::memcmp(handle.KeyBytes(), value, key.Length) != 0) {
        problems.push_back(where + "has an index value that differs from the record");
      }
      if (IsNullKey(key, value)) problems.push_back(where + "has a null key but is indexed");
      std::string sortForm = SortForm(key, value);
      if (havePrevious) {
        bool unique = !(key.Flags & recman::kKeyDuplicates);
        if (sortForm < previous || (unique && sortForm == previous)) {
          problems.push_back(where + (sortForm == previous ? "repeats a unique key value"
                                                           : "is out of key order"));
        }
      }
      previous = std::move(sortForm);
      havePrevious = true;
      if (k == reference) {
        records.emplace(position, record);
      } else if (reference >= 0) {
        auto it = records.find(position);
        if (it == records.end()) {
          problems.push_back(where + "is missing from key " + std::to_string(reference));
        } else if (it->second != record) {
          problems.push_back(where + "reads differently along key " + std::to_string(reference));
        }
      }
      status = handle.Get(recman::kOpGetNext, k, record);
    }
    if (seen.size() > limit) {
      problems.push_back(prefix + "has more entries than the file has records");
      continue;
    }
    if (status != recman::kOk && status != recman::kEndOfFile) {
      problems.push_back(prefix + "reading stopped with " + StatusText(status));
      continue;
    }
    size_t expected = static_cast<size_t>(std::max<int32_t>(spec.RecordCount, 0));
    if (key.Flags & recman::kKeyNull) {
      if (reference < 0) continue;  // nothing to count against
      expected = 0;
      for (const auto& [position, bytes] : records) {
        if (!IsNullKey(key, bytes.data() + key.Position - 1)) ++expected;
      }
    }
    if (seen.size() != expected) {
      problems.push_back(prefix + std::to_string(seen.size()) + " index entries where " +
                         std::to_string(expected) + " records should be indexed");
    }
  }
}

int RunCheck(Command& cmd, RecordManager& engine, const FileArg& file) {
  std::vector<std::string> problems;
  int16_t status = recman::CheckRecordFile(file.directory, file.name, problems);
  if (status != recman::kOk && status != recman::kNotARecordFile) return cmd.FileFail(file, status);
  if (status == recman::kNotARecordFile) problems.push_back(StatusText(status));
  if (problems.empty()) {
    OpenFile handle(engine);
    FileSpec spec;
    status = handle.Open(file.name);
    if (status == recman::kOk) status = handle.Stat(spec);
    if (status != recman::kOk) {
      problems.push_back("cannot be read: " + StatusText(status));
    } else {
      CheckKeyIndexes(handle, spec, problems);
    }
  }
  if (problems.empty()) {
    cmd.out_ << "ok\n";
    return kExitOk;
  }
  for (size_t i = 0; i < problems.size() && i < kMaxProblemsShown; ++i) {
    cmd.out_ << file.shown << ": " << problems[i] << "\n";
  }
  if (problems.size() > kMaxProblemsShown) {
    cmd.out_ << file.shown << ": and " << problems.size() - kMaxProblemsShown
             << " more problems\n";
  }
  return kExitProblems;
}

bool ParseKeyNumber(const std::string& text, int& key) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  key = std::stoi(text);
  return true;
}

}  // namespace

std::string UsageText() {
  return "usage: shiplog-files COMMAND FILE [ARGUMENTS]\n"
         "  stat FILE             the file's specification and record count\n"
         "  dump FILE [--key N]   the records in the order of key N (default 0) as CSV\n"
         "  load FILE [CSV]       stores the rows of CSV (standard input when absent or -),\n"
         "                        creating a known file when it is missing\n"
         "  check FILE            the record manager's integrity check and the key indexes\n"
         "FILE is a name in the current directory or DIR/NAME; names follow DOS rules.\n";
}

int RunShiplogFiles(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  Command cmd(out, err);
  if (args.empty()) {
    err << UsageText();
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << UsageText();
    return kExitOk;
  }
  const std::string& command = args[0];
  if (command != "stat" && command != "dump" && command != "load" && command != "check") {
    return cmd.Fail(kExitUsage, "unknown command \"" + command + "\" (try --help)");
  }
  // The rest: FILE, then the command's own arguments.
  std::vector<std::string> positional;
  int keyNumber = 0;
  bool keyGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      out << UsageText();
      return kExitOk;
    }
    if (command == "dump" && (a == "--key" || a.rfind("--key=", 0) == 0)) {
      std::string value;
      if (a == "--key") {
        if (i + 1 >= args.size()) return cmd.Fail(kExitUsage, "--key needs a key number");
        value = args[++i];
      } else {
        value = a.substr(6);
      }
      if (keyGiven) return cmd.Fail(kExitUsage, "--key given twice");
      if (!ParseKeyNumber(value, keyNumber)) {
        return cmd.Fail(kExitUsage, "\"" + value + "\" is not a key number");
      }
      keyGiven = true;
      continue;
    }
    if (a.size() > 1 && a[0] == '-') return cmd.Fail(kExitUsage, "unknown option \"" + a + "\"");
    positional.push_back(a);
  }
  size_t maxPositional = command == "load" ? 2 : 1;
  if (positional.empty()) return cmd.Fail(kExitUsage, command + ": FILE is missing");
  if (positional.size() > maxPositional) {
    return cmd.Fail(kExitUsage, command + ": unexpected argument \"" + positional[maxPositional] + "\"");
  }
  FileArg file;
  std::string error;
  if (!ParseFileArg(positional[0], file, error)) return cmd.Fail(kExitUsage, error);

  std::error_code ec;
  if (!std::filesystem::is_directory(file.directory, ec)) {
    return cmd.Fail(kExitFile, file.directory + ": no such directory");
  }
  if (command == "stat") return RunStat(cmd, file);
  std::unique_ptr<RecordManager> engine = recman::MakeSqliteRecordManager(file.directory);
  if (!engine || !engine->Loaded()) return cmd.Fail(kExitFile, "the record manager cannot start");
  if (command == "dump") return RunDump(cmd, *engine, file, keyNumber);
  if (command == "load") {
    return RunLoad(cmd, *engine, file, positional.size() > 1 ? positional[1] : "", in);
  }
  return RunCheck(cmd, *engine, file);
}

}  // namespace shiplog::files
