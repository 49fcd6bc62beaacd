// The four commands of shiplog-files over the record manager engine.
#include "tools/files/files_tool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "core/program_info.h"
#include "data/field_table.h"
#include "data/record_access.h"
#include "platform/recman/record_manager.h"
#include "platform/system/dos_names.h"
#include "platform/system/text_codec.h"
#include "tools/files/backup.h"
#include "tools/files/chart_commands.h"
#include "tools/files/csv.h"
#include "tools/files/history_report.h"
#include "tools/files/journal_command.h"
#include "tools/files/key_check.h"
#include "tools/files/layouts.h"
#include "tools/files/record_csv.h"
#include "tools/files/migrate.h"
#include "tools/files/record_file.h"
#include "tools/files/render_command.h"
#include "tools/files/record_store.h"

namespace shiplog::files {
namespace {

using recman::FileSpec;
using recman::KeySpec;
using recman::RecordManager;

constexpr size_t kMaxProblemsShown = 100;

// A FILE argument split into the engine's working directory and the file's DOS name.
struct FileArg {
  std::string directory;
  std::string name;
  std::string shown;  // the argument as given, for messages
  RecordStore store;  // the directory's files, or the database its setting names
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
  int16_t status = file.store.ReadSpec(file.name, spec);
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

// Opens the file and reads its spec; the layout is the known one when the file's
// name is known (and the record length agrees), otherwise null for the hex form.
int OpenForReading(Command& cmd, const FileArg& file, OpenFile& handle, FileSpec& spec,
                   const data::RecordLayout*& layout) {
  int16_t status = handle.Open(file.name);
  if (status == recman::kOk) status = handle.Stat(spec);
  if (status != recman::kOk) return cmd.FileFail(file, status);
  layout = nullptr;
  if (const KnownFile* known = FindKnownFile(file.name)) {
    if (known->layout->Size != spec.RecordLength) {
      return cmd.Fail(kExitFile, file.shown + ": records of " + std::to_string(spec.RecordLength) +
                                     " bytes, not the " + std::to_string(known->layout->Size) +
                                     " of " + known->layout->Name + " records");
    }
    layout = known->layout;
  }
  return kExitOk;
}

// --- dump -----------------------------------------------------------------------------------

// The CSV is UTF-8 and the records code page 437: without the C library's converter neither
// way works.
constexpr const char* kNoTextConversion =
    "the C library cannot convert between code page 437 and UTF-8 (iconv CP437)";

int RunDump(Command& cmd, RecordManager& engine, const FileArg& file, int keyNumber) {
  if (!sys::Cp437TextConversionAvailable()) return cmd.Fail(kExitFile, kNoTextConversion);
  OpenFile handle(engine);
  FileSpec spec;
  const data::RecordLayout* layout = nullptr;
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

std::string DuplicateReason(const data::RecordLayout* layout, const FileSpec& spec,
                            const std::vector<uint8_t>& record) {
  for (const KeySpec& key : spec.Keys) {
    if (key.Flags & recman::kKeyDuplicates) continue;
    if (layout) {
      for (const data::FieldDescriptor& f : layout->Fields) {
        if (f.Offset + 1 == key.Position && f.Kind != data::FieldKind::Reserved) {
          return "duplicate key: " + std::string(f.Name) + " \"" + FormatField(f, record.data()) +
                 "\" is already in the file";
        }
      }
    }
    break;
  }
  return "duplicate key: a record with this key is already in the file";
}

// Rows are stored in batches, each batch one engine transaction, so that a load pays one flush
// to disk per batch instead of one per row. A fault that would stop a row-at-a-time load (disk
// full, an I/O error, the file taken by another process) rolls the open batch back and stores
// its rows again one at a time, each its own durable write, then tries the failing row alone:
// the load then stops at the same row with the same report as it would without batches, and
// every row before that row is stored.
class BatchLoader {
 public:
  using DuplicateReport = std::function<void(size_t line, const std::vector<uint8_t>& record)>;

  BatchLoader(RecordManager& engine, OpenFile& handle, DuplicateReport duplicate)
      : engine_(engine), handle_(handle), duplicate_(std::move(duplicate)) {}

  ~BatchLoader() {
    if (inTransaction_) AbortTransaction(engine_);
  }

  // Stores the row of `line` (or keeps it in the open batch). 0, or the status that stops the
  // load with `stopLine` the row it stopped at. A duplicate is reported and gives 0.
  int16_t Add(const std::vector<uint8_t>& record, size_t line, size_t& stopLine) {
    if (!inTransaction_) inTransaction_ = BeginTransaction(engine_) == recman::kOk;
    scratch_ = record;
    int16_t status = handle_.Insert(scratch_);
    if (status == recman::kOk) {
      if (!inTransaction_) {
        ++loaded_;
        return recman::kOk;
      }
      pending_.push_back({line, record});
      return pending_.size() < kLoadBatchRows ? int16_t{recman::kOk} : Commit(stopLine);
    }
    if (status == recman::kDuplicateKey) {
      duplicate_(line, record);
      return recman::kOk;
    }
    if (!inTransaction_ || pending_.empty()) {
      // The row failed as the first write of its batch, as it would have on its own: trying
      // it again alone would only wait for the same fault once more.
      if (inTransaction_) AbortTransaction(engine_);
      inTransaction_ = false;
      stopLine = line;
      return status;
    }
    status = StoreAlone(stopLine);
    if (status != recman::kOk) return status;
    return InsertAlone(record, line, stopLine);
  }

  // Commits the open batch: 0, or the status that stopped the load as for Add.
  int16_t Commit(size_t& stopLine) {
    if (!inTransaction_) return recman::kOk;
    int16_t status = EndTransaction(engine_);
    inTransaction_ = false;
    if (status == recman::kOk) {
      loaded_ += static_cast<long>(pending_.size());
      pending_.clear();
      return recman::kOk;
    }
    // The engine has rolled the batch back.
    return StoreAlone(stopLine);
  }

  long Loaded() const { return loaded_; }

 private:
  struct PendingRow {
    size_t line;
    std::vector<uint8_t> record;
  };

  // Drops the open batch and stores its rows one at a time, outside any transaction.
  int16_t StoreAlone(size_t& stopLine) {
    if (inTransaction_) AbortTransaction(engine_);  // 39 when the engine ended it already
    inTransaction_ = false;
    std::vector<PendingRow> rows;
    rows.swap(pending_);
    for (const PendingRow& row : rows) {
      int16_t status = InsertAlone(row.record, row.line, stopLine);
      if (status != recman::kOk) return status;
    }
    return recman::kOk;
  }

  int16_t InsertAlone(const std::vector<uint8_t>& record, size_t line, size_t& stopLine) {
    scratch_ = record;
    int16_t status = handle_.Insert(scratch_);
    if (status == recman::kOk) {
      ++loaded_;
    } else if (status == recman::kDuplicateKey) {
      duplicate_(line, record);
    } else {
      stopLine = line;
      return status;
    }
    return recman::kOk;
  }

  RecordManager& engine_;
  OpenFile& handle_;
  DuplicateReport duplicate_;
  bool inTransaction_ = false;
  std::vector<PendingRow> pending_;
  std::vector<uint8_t> scratch_;
  long loaded_ = 0;
};

int RunLoad(Command& cmd, RecordManager& engine, const FileArg& file, const std::string& csvPath,
            std::istream& stdinStream) {
  if (!sys::Cp437TextConversionAvailable()) return cmd.Fail(kExitFile, kNoTextConversion);
  const KnownFile* known = FindKnownFile(file.name);
  bool existing = file.store.Exists(file.name);
  if (!known && !existing) {
    return cmd.Fail(kExitFile, file.shown + ": no such record file, and no standard spec "
                                            "to create it with");
  }

  std::ifstream csvFile;
  std::istream* in = &stdinStream;
  if (!csvPath.empty() && csvPath != "-") {
    std::error_code ec;
    if (!std::filesystem::is_directory(csvPath, ec)) csvFile.open(csvPath, std::ios::binary);
    if (!csvFile.is_open()) return cmd.Fail(kExitUsage, csvPath + ": cannot read the file");
    in = &csvFile;
  }
  SkipByteOrderMark(*in);
  CsvReader reader(*in);
  CsvRow header;
  CsvReader::Result r = reader.Next(header);
  if (r == CsvReader::kEnd) return cmd.Fail(kExitUsage, "the CSV has no header row");
  if (r == CsvReader::kError) {
    return cmd.Fail(kExitUsage, reader.ErrorPlace() + ": " + reader.Error());
  }

  // Columns are checked before the file is touched, so a wrong CSV changes nothing.
  ColumnMap map;
  int hexColumn = -1;
  if (known) {
    std::string error;
    if (!MapColumns(*known->layout, header, map, error)) return cmd.Fail(kExitUsage, error);
    // A key the forms never leave blank cannot be left to the blank record's zero bytes.
    for (const data::FieldDescriptor& f : known->layout->Fields) {
      if (f.Rule.Text != data::TextRule::Required) continue;
      if (std::find(map.columns.begin(), map.columns.end(), &f) == map.columns.end()) {
        return cmd.Fail(kExitUsage, std::string("the CSV has no column \"") + f.Name +
                                        "\", which every " + known->layout->Name + " needs");
      }
    }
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

  OpenFile handle(engine);
  FileSpec spec;
  const data::RecordLayout* layout = known ? known->layout : nullptr;
  if (existing) {
    if (int rc = OpenForReading(cmd, file, handle, spec, layout); rc != kExitOk) return rc;
  }
  const size_t recordLength = layout ? layout->Size : spec.RecordLength;

  // Every row is read and held to its fields' rules before anything is stored: a CSV with a
  // fault anywhere stores nothing, so that the corrected CSV can be loaded whole afterwards.
  std::vector<uint8_t> records;
  std::vector<size_t> lines;
  std::vector<std::string> problems;  // the first ones, as shown
  size_t problemCount = 0;
  std::vector<uint8_t> record;
  std::vector<CellFault> faults;
  CsvRow row;
  for (;;) {
    r = reader.Next(row);
    if (r == CsvReader::kEnd) break;
    const size_t line = reader.RowLine();
    auto problem = [&](size_t column, const std::string& reason) {
      if (++problemCount > kMaxProblemsShown) return;
      problems.push_back("line " + std::to_string(line) +
                         (column ? ", column " + std::to_string(column) : std::string()) + ": " +
                         reason);
    };
    if (r == CsvReader::kError) {
      problem(reader.ErrorColumn(), reader.Error());
      continue;
    }
    if (IsBlankRow(row) && header.size() != 1) continue;
    if (layout) {
      if (!RowRecord(*layout, map, row, record, faults)) {
        for (const CellFault& fault : faults) problem(fault.column, fault.reason);
        continue;
      }
    } else {
      if (row.size() != header.size()) {
        problem(0, std::to_string(row.size()) + " fields where the header has " +
                       std::to_string(header.size()));
        continue;
      }
      if (!FromHex(row[hexColumn], record) || record.size() != recordLength) {
        problem(static_cast<size_t>(hexColumn) + 1,
                "record: not " + std::to_string(recordLength) + " bytes in hex");
        continue;
      }
    }
    if (problemCount != 0) continue;  // nothing will be stored: no need to keep the rows
    records.insert(records.end(), record.begin(), record.end());
    lines.push_back(line);
  }
  if (problemCount != 0) {
    for (const std::string& p : problems) cmd.err_ << p << "\n";
    if (problemCount > problems.size()) {
      cmd.err_ << "and " << problemCount - problems.size() << " more problems\n";
    }
    return cmd.Fail(kExitProblems, "nothing written");
  }

  if (!existing) {
    // Created the way the program creates it, through the record access layer.
    data::RecordAccess access(engine);
    std::string name = file.name;
    int16_t status = known->create(access, name);
    if (status != recman::kOk) return cmd.FileFail(file, status);
    if (int rc = OpenForReading(cmd, file, handle, spec, layout); rc != kExitOk) return rc;
  }

  long failed = 0;
  BatchLoader loader(engine, handle, [&](size_t line, const std::vector<uint8_t>& rejected) {
    cmd.err_ << "line " << line << ": " << DuplicateReason(layout, spec, rejected) << "\n";
    ++failed;
  });
  // Anything but a duplicate (disk full, I/O error, the file taken by another process) would
  // fail every row after it too: stop there.
  auto stop = [&](int16_t status, size_t line) {
    cmd.err_ << "line " << line << ": " << StatusText(status) << "\n";
    cmd.out_ << loader.Loaded() << " records loaded\n";
    return cmd.Fail(kExitFile, file.shown + ": loading stopped at line " + std::to_string(line));
  };
  size_t stopLine = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    record.assign(records.begin() + static_cast<std::ptrdiff_t>(i * recordLength),
                  records.begin() + static_cast<std::ptrdiff_t>((i + 1) * recordLength));
    int16_t status = loader.Add(record, lines[i], stopLine);
    if (status != recman::kOk) return stop(status, stopLine);
  }
  int16_t status = loader.Commit(stopLine);
  if (status != recman::kOk) return stop(status, stopLine);
  cmd.out_ << loader.Loaded() << " records loaded\n";
  return failed ? kExitProblems : kExitOk;
}

// --- check ----------------------------------------------------------------------------------

int RunCheck(Command& cmd, RecordManager& engine, const FileArg& file) {
  std::vector<std::string> problems;
  int16_t status = file.store.Check(file.name, problems);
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
         "  stat FILE             the file's spec and record count\n"
         "  dump FILE [--key N]   the records in the order of key N (default 0) as CSV\n"
         "  load FILE [CSV]       stores the rows of CSV (standard input when absent or -),\n"
         "                        creating a known file when it is missing\n"
         "  check FILE            the record manager's integrity check and the key indexes\n"
         "  migrate SOURCE TARGET copies every record, chart and settings file of SOURCE to\n"
         "                        TARGET, and checks the copies; each is a data directory or\n"
         "                        postgres:CONNINFO (a PostgreSQL database)\n"
         "  backup DIR OUT        a checked copy of every file of the site DIR in the new\n"
         "                        folder OUT, with a manifest, while its stations work\n"
         "  restore BACKUP DIR [--replace]\n"
         "                        checks BACKUP and copies it into DIR (or the database DIR's\n"
         "                        RECMAN.CFG names; DIR may be postgres:CONNINFO); --replace\n"
         "                        moves the site files DIR or the database holds aside first\n"
         + RenderUsageText() + JournalUsageText() + ReportUsageText() +
         "  --help, --version     this text; the program's version\n"
         "FILE is a name in the current directory or DIR/NAME; names follow DOS rules. When\n"
         "DIR's RECMAN.CFG names a PostgreSQL database, FILE is in that database.\n"
         "The charts and settings of the working directory DIR, as CSV:\n" +
         ChartUsageText();
}

int RunShiplogFiles(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  return RunShiplogFiles(args, in, out, err, recman::RecordManagerOptions{});
}

int RunShiplogFiles(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err, const recman::RecordManagerOptions& options) {
  Command cmd(out, err);
  if (args.empty()) {
    err << UsageText();
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << UsageText();
    return kExitOk;
  }
  if (StandardOptionOf(args[0]) == StandardOption::kVersion) {
    out << VersionText("shiplog-files");
    return kExitOk;
  }
  const std::string& command = args[0];
  if (LooksLikeOption(command)) {
    err << "shiplog-files: unknown option " << command << "\n" << UsageText();
    return kExitUsage;
  }
  if (IsChartCommand(command)) {
    for (const std::string& a : args) {
      if (a == "--help") {
        out << UsageText();
        return kExitOk;
      }
    }
    return RunChartCommand(args, in, out, err);
  }
  if (command == "render") return RunRender({args.begin() + 1, args.end()}, out, err);
  if (command == "report") return RunReport({args.begin() + 1, args.end()}, out, err);
  if (command == "journal") {
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--help") {
        out << UsageText();
        return kExitOk;
      }
    }
    return RunJournal({args.begin() + 1, args.end()}, out, err);
  }
  if (command == "migrate") {
    if (args.size() == 2 && args[1] == "--help") {
      out << UsageText();
      return kExitOk;
    }
    if (args.size() != 3) return cmd.Fail(kExitUsage, "migrate: SOURCE and TARGET are needed");
    return RunMigrate(args[1], args[2], out, err);
  }
  if (command == "backup" || command == "restore") {
    std::vector<std::string> operands;
    bool replace = false;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--help") {
        out << UsageText();
        return kExitOk;
      }
      if (command == "restore" && args[i] == "--replace") {
        replace = true;
      } else if (LooksLikeOption(args[i])) {
        return cmd.Fail(kExitUsage, command + ": unknown option \"" + args[i] + "\"");
      } else {
        operands.push_back(args[i]);
      }
    }
    if (command == "backup") {
      if (operands.size() != 2) return cmd.Fail(kExitUsage, "backup: DIR and OUT are needed");
      return RunBackup(operands[0], operands[1], out, err);
    }
    if (operands.size() != 2) return cmd.Fail(kExitUsage, "restore: BACKUP and DIR are needed");
    return RunRestore(operands[0], operands[1], replace, out, err);
  }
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
  if (!RecordStore::ForDirectory(file.directory, file.store, error)) return cmd.Fail(kExitFile, error);
  if (command == "stat") return RunStat(cmd, file);
  recman::RecordManagerOptions engineOptions = options;
  // The check walks every key through the whole file: mapped, each page it met would stay
  // resident, and the check's memory would grow with the file.
  if (command == "check" && engineOptions.MapBytes < 0) engineOptions.MapBytes = 0;
  std::unique_ptr<RecordManager> engine = file.store.Make(engineOptions);
  if (!engine || !engine->Loaded()) {
    return cmd.Fail(kExitFile, file.store.Postgres ? "the database server cannot be reached (" + file.store.Conninfo + ")"
                                                   : std::string("the record manager cannot start"));
  }
  if (command == "dump") return RunDump(cmd, *engine, file, keyNumber);
  if (command == "load") {
    return RunLoad(cmd, *engine, file, positional.size() > 1 ? positional[1] : "", in);
  }
  return RunCheck(cmd, *engine, file);
}

}  // namespace shiplog::files
