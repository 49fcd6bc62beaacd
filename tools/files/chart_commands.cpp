// The chart commands of shiplog-files over the files of a working directory.
#include "tools/files/chart_commands.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "data/change_journal.h"
#include "data/record_access.h"
#include "platform/recman/engine_setting.h"
#include "platform/system/dos_names.h"
#include "platform/system/runtime_errors.h"
#include "platform/system/station_identity.h"
#include "platform/system/text_codec.h"
#include "tools/files/files_tool.h"
#include "tools/files/record_store.h"

namespace shiplog::files {
namespace {

constexpr size_t kMaxProblemsShown = 100;
// How often an import with --wait looks again whether the last station has ended.
constexpr auto kSiteWaitStep = std::chrono::milliseconds(200);

const char* const kCommands[] = {"import-zones",   "import-zones-canada", "import-rates",
                                 "import-shipper", "export-zones",        "export-zones-canada",
                                 "export-rates",   "export-shipper"};

bool IsImport(const std::string& command) { return command.rfind("import-", 0) == 0; }

class Reporter {
 public:
  Reporter(const std::string& dirName, std::ostream& out, std::ostream& err)
      : dirName_(dirName), out_(out), err_(err) {}

  int Fail(int code, const std::string& message) {
    err_ << "shiplog-files: " << message << "\n";
    return code;
  }
  int FileFail(const std::string& name, int error, const std::string& what) {
    return Fail(kExitFile, Path(name) + ": " + what + ": " + sys::RuntimeErrorText(error));
  }
  std::string Path(const std::string& name) const {
    return dirName_.empty() || dirName_ == "." ? name : dirName_ + "/" + name;
  }

  // The problems of a CSV that is not taken: each on its line, at most 100 of them.
  int Refuse(const CsvCheck& check) {
    for (size_t i = 0; i < check.problems.size() && i < kMaxProblemsShown; ++i) {
      err_ << ProblemText(check.problems[i]) << "\n";
    }
    if (check.problems.size() > kMaxProblemsShown) {
      err_ << "and " << check.problems.size() - kMaxProblemsShown << " more problems\n";
    }
    return Fail(check.columnsFault ? kExitUsage : kExitProblems, "nothing written");
  }

  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }
  const std::string& dirName() const { return dirName_; }

  // Set by Written when a file was replaced.
  bool changed = false;

 private:
  std::string dirName_;
  std::ostream& out_;
  std::ostream& err_;
};

// The whole file; `exists` false (and no error) when there is none.
int ReadWhole(sys::FileSystem& dir, const std::string& name, std::string& bytes, bool& exists) {
  bytes.clear();
  exists = dir.Exists(name);
  if (!exists) return sys::kErrNone;
  std::unique_ptr<sys::File> file;
  int err = dir.Open(name, false, file);
  if (err != sys::kErrNone) return err;
  uint64_t size = 0;
  err = file->Size(size);
  if (err != sys::kErrNone) return err;
  bytes.resize(size);
  size_t got = 0;
  err = file->ReadAt(0, bytes.data(), bytes.size(), got);
  bytes.resize(got);
  return err;
}

// A file's first `length` bytes into `record`, zeros for what it lacks (as the program reads a
// short file).
void CopyRecord(const std::string& bytes, void* record, size_t length) {
  std::memset(record, 0, length);
  std::memcpy(record, bytes.data(), std::min(length, bytes.size()));
}

template <class Table>
void ReadTable(const std::string& bytes, Table& table) {
  CopyRecord(bytes, table.data(), sizeof(typename Table::value_type) * table.size());
}

// `bytes` with its first `length` bytes replaced by `record` (longer files keep their tail).
std::string WithRecord(std::string bytes, const void* record, size_t length) {
  if (bytes.size() < length) bytes.resize(length, '\0');
  std::memcpy(bytes.data(), record, length);
  return bytes;
}

// Writes `bytes` as `name` unless the file holds them already; `written` tells which.
int ReplaceIfChanged(sys::FileSystem& dir, const std::string& name, const std::string& old,
                     bool existed, const std::string& bytes, bool& written) {
  written = !existed || old != bytes;
  return written ? dir.Replace(name, bytes) : sys::kErrNone;
}

int Written(Reporter& r, const std::string& name, bool written, const std::string& what) {
  if (written) r.changed = true;
  r.out() << name << (written ? " written: " : " unchanged: ") << what << "\n";
  return kExitOk;
}

int ImportUsZones(const ChartRequest& req, sys::FileSystem& dir, std::istream& csv, Reporter& r) {
  UsZoneImport chart = ReadUsZoneCsv(csv, req.usColumns);
  if (!chart.ok()) return r.Refuse(chart);
  const std::string name = data::kZoneChartFileName;
  std::string old;
  bool existed = false;
  if (int e = ReadWhole(dir, name, old, existed); e != sys::kErrNone) {
    return r.FileFail(name, e, "cannot be read");
  }
  const std::string bytes(reinterpret_cast<const char*>(chart.chart.data()), sizeof chart.chart);
  bool written = false;
  if (int e = ReplaceIfChanged(dir, name, old, existed, bytes, written); e != sys::kErrNone) {
    return r.FileFail(name, e, "cannot be written, left as it was");
  }
  return Written(r, name, written,
                 std::to_string(chart.records) + " of " + std::to_string(data::kZoneChartEntries) +
                     " records for " + std::to_string(chart.prefixes) + " ZIP prefixes");
}

int ImportCanadaZones(const ChartRequest& req, sys::FileSystem& dir, std::istream& csv,
                      Reporter& r) {
  const std::string name = data::kCanadaZoneChartFileName;
  std::string old;
  bool existed = false;
  if (int e = ReadWhole(dir, name, old, existed); e != sys::kErrNone) {
    return r.FileFail(name, e, "cannot be read");
  }
  CanadaZoneChart oldChart{};
  ReadTable(old, oldChart);
  CanadaZoneImport chart = ReadCanadaZoneCsv(csv, req.canadaColumns, oldChart);
  if (!chart.ok()) return r.Refuse(chart);
  const std::string bytes(reinterpret_cast<const char*>(chart.chart.data()), sizeof chart.chart);
  bool written = false;
  if (int e = ReplaceIfChanged(dir, name, old, existed, bytes, written); e != sys::kErrNone) {
    return r.FileFail(name, e, "cannot be written, left as it was");
  }
  return Written(r, name, written,
                 std::to_string(chart.records) + " of " +
                     std::to_string(data::kCanadaZoneChartEntries) + " records for " +
                     std::to_string(chart.prefixes) + " postal prefixes");
}

int ImportRates(sys::FileSystem& dir, std::istream& csv, Reporter& r) {
  RateImport rates = ReadRateCsv(csv);
  if (!rates.ok()) return r.Refuse(rates);
  const std::string rateName = data::kRateFileName, setupName = data::kShipperSetupFileName;
  std::string oldRates, oldSetup;
  bool ratesExisted = false, setupExisted = false;
  if (int e = ReadWhole(dir, rateName, oldRates, ratesExisted); e != sys::kErrNone) {
    return r.FileFail(rateName, e, "cannot be read");
  }
  if (rates.letterRow) {
    if (int e = ReadWhole(dir, setupName, oldSetup, setupExisted); e != sys::kErrNone) {
      return r.FileFail(setupName, e, "cannot be read");
    }
  }
  const std::string newRates = ApplyRates(oldRates, rates);
  bool written = false;
  if (int e = ReplaceIfChanged(dir, rateName, oldRates, ratesExisted, newRates, written);
      e != sys::kErrNone) {
    return r.FileFail(rateName, e, "cannot be written, left as it was");
  }
  Written(
      r, rateName, written,
      std::to_string(rates.zones.size()) + " zones, " + std::to_string(rates.weights) + " weights");
  if (!rates.letterRow) return kExitOk;
  data::ShipperSetup setup{};
  CopyRecord(oldSetup, &setup, sizeof setup);
  ApplyLetterRates(setup, rates);
  const std::string newSetup = WithRecord(oldSetup, &setup, sizeof setup);
  if (int e = ReplaceIfChanged(dir, setupName, oldSetup, setupExisted, newSetup, written);
      e != sys::kErrNone) {
    return r.FileFail(setupName, e,
                      "cannot be written, left as it was (" + rateName + " is written)");
  }
  return Written(r, setupName, written, std::to_string(rates.letters.size()) + " letter rates");
}

int ImportShipper(sys::FileSystem& dir, std::istream& csv, Reporter& r) {
  const std::string name = data::kShipperSetupFileName;
  std::string old;
  bool existed = false;
  if (int e = ReadWhole(dir, name, old, existed); e != sys::kErrNone) {
    return r.FileFail(name, e, "cannot be read");
  }
  data::ShipperSetup setup{};
  CopyRecord(old, &setup, sizeof setup);
  ShipperImport read = ReadShipperCsv(csv, setup);
  if (!read.ok()) return r.Refuse(read);
  const std::string bytes = WithRecord(old, &read.setup, sizeof read.setup);
  bool written = false;
  if (int e = ReplaceIfChanged(dir, name, old, existed, bytes, written); e != sys::kErrNone) {
    return r.FileFail(name, e, "cannot be written, left as it was");
  }
  return Written(r, name, written, std::to_string(read.fields) + " fields changed");
}

// An export reads a file that must be there: a missing chart has nothing to show.
int ReadForExport(sys::FileSystem& dir, const std::string& name, std::string& bytes, Reporter& r) {
  bool exists = false;
  int e = ReadWhole(dir, name, bytes, exists);
  if (e != sys::kErrNone) return r.FileFail(name, e, "cannot be read");
  if (!exists) return r.Fail(kExitFile, r.Path(name) + ": no such file");
  return kExitOk;
}

int Export(const ChartRequest& req, sys::FileSystem& dir, std::ostream& csvOut, Reporter& r) {
  std::string bytes;
  if (req.command == "export-zones") {
    if (int rc = ReadForExport(dir, data::kZoneChartFileName, bytes, r); rc != kExitOk) return rc;
    UsZoneChart chart{};
    ReadTable(bytes, chart);
    WriteUsZoneCsv(csvOut, chart);
  } else if (req.command == "export-zones-canada") {
    if (int rc = ReadForExport(dir, data::kCanadaZoneChartFileName, bytes, r); rc != kExitOk) {
      return rc;
    }
    CanadaZoneChart chart{};
    ReadTable(bytes, chart);
    WriteCanadaZoneCsv(csvOut, chart);
  } else if (req.command == "export-rates") {
    if (int rc = ReadForExport(dir, data::kRateFileName, bytes, r); rc != kExitOk) return rc;
    // The letter rates: a missing settings file holds zeros, as the program creates it.
    std::string setupBytes;
    bool exists = false;
    if (int e = ReadWhole(dir, data::kShipperSetupFileName, setupBytes, exists);
        e != sys::kErrNone) {
      return r.FileFail(data::kShipperSetupFileName, e, "cannot be read");
    }
    data::ShipperSetup setup{};
    CopyRecord(setupBytes, &setup, sizeof setup);
    WriteRateCsv(csvOut, bytes, setup);
  } else {
    if (int rc = ReadForExport(dir, data::kShipperSetupFileName, bytes, r); rc != kExitOk) {
      return rc;
    }
    data::ShipperSetup setup{};
    CopyRecord(bytes, &setup, sizeof setup);
    WriteShipperCsv(csvOut, setup);
  }
  csvOut.flush();
  if (!csvOut) return r.Fail(kExitFile, "cannot write the output");
  return kExitOk;
}

// "--name VALUE" or "--name=VALUE" at args[i]; advances i past the value.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& option,
                 std::optional<std::string>& value, std::string& error) {
  const std::string& a = args[i];
  std::string text;
  if (a == option) {
    if (i + 1 >= args.size()) {
      error = option + " needs a column name";
      return false;
    }
    text = args[++i];
  } else {
    text = a.substr(option.size() + 1);
  }
  if (value) {
    error = option + " given twice";
    return false;
  }
  if (text.empty()) {
    error = option + " needs a column name";
    return false;
  }
  value = text;
  return true;
}

bool IsOption(const std::string& arg, const std::string& option) {
  return arg == option || arg.rfind(option + "=", 0) == 0;
}

// The chart or settings file of `dir` that `path` names, if any: an export written over one of
// them would destroy what it shows.
std::optional<std::string> ChartFileAt(const std::string& dir, const std::string& path) {
  for (const char* name :
       {data::kZoneChartFileName, data::kCanadaZoneChartFileName, data::kRateFileName,
        data::kShipperSetupFileName, data::kPrinterSetupFileName, data::kShipperNumberFileName}) {
    std::error_code ec;
    std::optional<std::string> file = sys::ResolveDosName(dir, name);
    if (file && std::filesystem::equivalent(*file, path, ec)) return *file;
    // A name the program would take for the chart, in the same directory, even if not there yet.
    const std::filesystem::path p(path);
    const std::filesystem::path parent = p.parent_path().empty() ? "." : p.parent_path();
    if (sys::DosNameMatches(name, p.filename().string()) &&
        std::filesystem::equivalent(parent, dir, ec)) {
      return file.value_or(path);
    }
  }
  return std::nullopt;
}

// The site alone for an import (data::TakeSiteAlone) in `site`, kept until the import is
// done: a running station keeps the chart files open and would go on reading the replaced
// ones. Refused while any station runs, unless `wait` asks to wait for the last one to end.
int TakeSite(const ChartRequest& request, sys::FileSystem& dir, Reporter& r,
             std::unique_ptr<sys::File>& site) {
  const std::string shown = r.dirName().empty() ? "." : r.dirName();
  bool got = false;
  int e = data::TakeSiteAlone(dir, site, got);
  bool told = false;
  while (e == sys::kErrNone && !got) {
    if (!request.wait) {
      return r.Fail(kExitFile, shown + ": in use by a running station, nothing written" +
                                   " (--wait waits until every station has ended)");
    }
    if (!told) {
      r.err() << "shiplog-files: " << shown
              << ": in use by a running station, waiting until every station has ended\n";
      r.err().flush();
      told = true;
    }
    std::this_thread::sleep_for(kSiteWaitStep);
    e = site->TryLock(got);
  }
  if (e != sys::kErrNone) return r.FileFail(data::kStationsFileName, e, "cannot be locked");
  return kExitOk;
}

}  // namespace

bool IsChartCommand(const std::string& command) {
  for (const char* c : kCommands) {
    if (command == c) return true;
  }
  return false;
}

std::string ChartUsageText() {
  return "  import-zones DIR [CSV] [--zip NAME] [--ground NAME] [--three-day NAME]\n"
         "               [--second-day NAME] [--next-day NAME]\n"
         "                        the US zone chart of DIR (upszone.dat) from a carrier's CSV\n"
         "  import-zones-canada DIR [CSV] [--postal NAME] [--zone NAME]\n"
         "                        the Canadian zone chart (upsczone.dat)\n"
         "  import-rates DIR [CSV]  the rate chart (upsrates.dat, letter rates in upsshipr.dat)\n"
         "  import-shipper DIR [CSV]  the shipper settings (upsshipr.dat) from one CSV row\n"
         "  import-... --wait       an import is refused while a station runs on DIR; with\n"
         "                        --wait it waits until every station has ended\n"
         "  export-zones | export-zones-canada | export-rates | export-shipper DIR [CSV]\n"
         "                        the same files as CSV (standard output when CSV is absent or "
         "-)\n";
}

namespace {

// The file an import command replaces.
const char* ImportedFile(const std::string& command) {
  if (command == "import-zones") return data::kZoneChartFileName;
  if (command == "import-zones-canada") return data::kCanadaZoneChartFileName;
  if (command == "import-rates") return data::kRateFileName;
  return data::kShipperSetupFileName;
}

// The import's entry in the site's change journal, on the engine the directory's setting
// names. A journal that cannot be written is said on stderr; the import stands as it is.
void JournalImport(const std::string& dirName, const char* fileName, std::ostream& err) {
  RecordStore store;
  std::string error;
  int16_t status = recman::kServerError;
  if (RecordStore::ForDirectory(dirName, store, error)) {
    std::unique_ptr<recman::RecordManager> engine = store.Make();
    if (engine && engine->Loaded()) {
      data::RecordAccess access(*engine);
      data::ChangeJournal journal(access, sys::SystemIdentity());
      access.Journal = &journal;
      status = data::JournalChange(access, {data::ChangeKind::FileSaved, "", "",
                                            std::string(fileName) + " imported"});
      data::CloseAllRecordFiles(access);
    }
  }
  if (status != 0) {
    err << "shiplog-files: the change journal cannot be written (status " << status
        << "); the import is stored\n";
  }
}

}  // namespace

int RunChartRequest(const ChartRequest& request, sys::FileSystem& dir, const std::string& dirName,
                    std::istream& csv, std::ostream& csvOut, std::ostream& out, std::ostream& err) {
  Reporter r(dirName, out, err);
  const std::string& c = request.command;
  if (IsChartCommand(c) && IsImport(c)) {
    // The CSV is taken in whole before the site is: a CSV typed at the terminal or coming slowly
    // down a pipe must not keep the stations from starting meanwhile.
    std::istringstream text(std::string(std::istreambuf_iterator<char>(csv), {}));
    std::unique_ptr<sys::File> site;
    if (int rc = TakeSite(request, dir, r, site); rc != kExitOk) return rc;
    int rc = kExitUsage;
    if (c == "import-zones") rc = ImportUsZones(request, dir, text, r);
    if (c == "import-zones-canada") rc = ImportCanadaZones(request, dir, text, r);
    if (c == "import-rates") rc = ImportRates(dir, text, r);
    if (c == "import-shipper") rc = ImportShipper(dir, text, r);
    // A station that was cut off from the site's server while the files were replaced reads
    // them again before its next package.
    if (r.changed) {
      JournalImport(dirName, ImportedFile(c), err);
      if (int e = data::CountChartChange(dir); e != sys::kErrNone) {
        return r.FileFail(data::kChartChangesFileName, e,
                          "cannot be written (the charts above are written)");
      }
    }
    return rc;
  }
  if (IsChartCommand(c)) return Export(request, dir, csvOut, r);
  return r.Fail(kExitUsage, "unknown command \"" + c + "\" (try --help)");
}

int RunChartCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  Reporter r("", out, err);
  ChartRequest request;
  request.command = args.at(0);
  const std::string& command = request.command;
  std::optional<std::string> zip, postal, zone;
  std::array<std::optional<std::string>, 4> service;
  const char* const serviceOptions[] = {"--ground", "--three-day", "--second-day", "--next-day"};
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    bool ok = true, taken = true;
    if (IsImport(command) && a == "--wait") {
      request.wait = true;
    } else if (command == "import-zones" && IsOption(a, "--zip")) {
      ok = OptionValue(args, i, "--zip", zip, error);
    } else if (command == "import-zones-canada" && IsOption(a, "--postal")) {
      ok = OptionValue(args, i, "--postal", postal, error);
    } else if (command == "import-zones-canada" && IsOption(a, "--zone")) {
      ok = OptionValue(args, i, "--zone", zone, error);
    } else {
      taken = false;
      for (size_t s = 0; s < 4 && !taken; ++s) {
        if (command == "import-zones" && IsOption(a, serviceOptions[s])) {
          taken = true;
          ok = OptionValue(args, i, serviceOptions[s], service[s], error);
        }
      }
    }
    if (!ok) return r.Fail(kExitUsage, error);
    if (taken) continue;
    if (a.size() > 1 && a[0] == '-') {
      return r.Fail(kExitUsage, "unknown option \"" + a + "\" for " + command);
    }
    positional.push_back(a);
  }
  if (positional.empty()) return r.Fail(kExitUsage, command + ": DIR is missing");
  if (positional.size() > 2) {
    return r.Fail(kExitUsage, command + ": unexpected argument \"" + positional[2] + "\"");
  }
  request.usColumns.zip = zip.value_or("");
  for (size_t s = 0; s < 4; ++s) request.usColumns.service[s] = service[s].value_or("");
  request.canadaColumns.postal = postal.value_or("");
  request.canadaColumns.zone = zone.value_or("");

  const std::string dirName = positional[0];
  std::error_code ec;
  if (!std::filesystem::is_directory(dirName, ec)) {
    return r.Fail(kExitFile, dirName + ": no such directory");
  }
  const std::string csvPath = positional.size() > 1 ? positional[1] : "-";
  // The charts of the site the directory's setting names: its own files, or the PostgreSQL
  // database its RECMAN.CFG points at, as the program reads them.
  // The CSV is UTF-8 and the chart files code page 437: without the C library's converter a
  // chart's text would go through unconverted.
  if (!sys::Cp437TextConversionAvailable()) {
    return r.Fail(kExitFile, "the C library cannot convert between code page 437 and UTF-8 (iconv CP437)");
  }
  recman::Site site = recman::OpenSite(dirName);
  if (!site.Problem.empty()) return r.Fail(kExitFile, dirName + ": " + site.Problem);
  std::unique_ptr<sys::FileSystem>& dir = site.Files;
  if (IsImport(command)) {
    std::ifstream csvIn;
    std::istream* csv = &in;
    if (csvPath != "-") {
      if (!std::filesystem::is_directory(csvPath, ec)) csvIn.open(csvPath, std::ios::binary);
      if (!csvIn.is_open()) return r.Fail(kExitUsage, csvPath + ": cannot read the file");
      csv = &csvIn;
    }
    return RunChartRequest(request, *dir, dirName, *csv, out, out, err);
  }
  // The CSV is made whole first, so that a failed export leaves no half-written file behind.
  std::ostringstream csv;
  std::istringstream none;
  const int rc = RunChartRequest(request, *dir, dirName, none, csv, out, err);
  if (rc != kExitOk) return rc;
  if (csvPath == "-") {
    out << csv.str();
    return kExitOk;
  }
  if (std::optional<std::string> chart = ChartFileAt(dirName, csvPath)) {
    return r.Fail(kExitUsage, csvPath + ": is the chart file " + *chart + ", not written");
  }
  std::ofstream csvFile(csvPath, std::ios::binary | std::ios::trunc);
  csvFile << csv.str();
  csvFile.close();
  if (!csvFile) return r.Fail(kExitFile, csvPath + ": cannot be written");
  return kExitOk;
}

}  // namespace shiplog::files
