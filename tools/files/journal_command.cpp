// The journal command: reads the change journal in the order stored and writes what passes
// the filters.
#include "tools/files/journal_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/dates.h"
#include "data/change_journal.h"
#include "platform/system/text_codec.h"
#include "tools/files/csv.h"
#include "tools/files/date_option.h"
#include "tools/files/files_tool.h"
#include "tools/files/record_file.h"
#include "tools/files/record_store.h"

namespace shiplog::files {
namespace {

// Turns the arguments into Filters, opens the journal on the engine that RecordStore picks for the
// directory, and walks it once, copying each record into a ChangeJournalRecord and testing it
// before anything is written. Errors leave RunJournal through Fail, which writes one prefixed line
// and hands back the exit code. Usage errors are settled before the directory is touched. Entries
// are written as they are read, so a read that fails midway leaves the earlier ones in the output.
int Fail(std::ostream& err, int code, const std::string& message) {
  err << "shiplog-files: journal: " << message << "\n";
  return code;
}

// A field's text without trailing blanks, in UTF-8 (the records hold code page 437).
std::string Field(const char* at, size_t width) {
  // The width bounds the view, so a field needs no closing zero. A field of only blanks or zeros
  // comes out empty, which the line output relies on to skip it.
  std::string_view text(at, width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  std::string utf8;
  // Text that cannot be converted is returned as its trimmed raw bytes, so the entry is still
  // shown.
  if (!sys::Cp437ToUtf8Text(text, utf8)) return std::string(text);
  return utf8;
}

// 36061 seconds give 10:01:01. The remainders hold each part to two digits, so even a negative
// count fits the 16 bytes.
std::string Clock(int32_t seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60,
                seconds % 60);
  return text;
}

struct Filters {
  std::string directory;
  // In both day limits 0 means no limit; it cannot clash with a given date, because a parsed day
  // of 0 is refused as not a date.
  int32_t since = 0;
  int32_t until = 0;
  std::string ref;
  std::string account;
  bool csv = false;
};

}  // namespace

std::string JournalUsageText() {
  return "  journal DIR [--since DATE] [--until DATE] [--ref N] [--account A] [--csv]\n"
         "                        the site's change journal, oldest first: who changed what\n"
         "                        and when (DATE: MM-DD-YYYY or YYYY-MM-DD, both included)\n";
}

int RunJournal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Filters f;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop never reads it as an option: "--ref --csv" looks for the
    // reference "--csv" and leaves CSV off.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--csv") {
      f.csv = true;
    } else if (a == "--since" || a == "--until") {
      if (!value(v)) return Fail(err, kExitUsage, a + " needs a date");
      const int32_t day = DayOfDateOption(v);
      if (day == 0) return Fail(err, kExitUsage, a + " \"" + v + "\" is not a date (" + kDateOptionForms + ")");
      (a == "--since" ? f.since : f.until) = day;
    } else if (a == "--ref") {
      if (!value(f.ref)) return Fail(err, kExitUsage, "--ref needs a reference number");
    } else if (a == "--account") {
      if (!value(f.account)) return Fail(err, kExitUsage, "--account needs an account number");
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(err, kExitUsage, "unknown option \"" + a + "\"");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) return Fail(err, kExitUsage, "DIR is missing");
  if (positional.size() > 1) return Fail(err, kExitUsage, "unexpected argument \"" + positional[1] + "\"");
  f.directory = positional[0];

  std::error_code ec;
  if (!std::filesystem::is_directory(f.directory, ec)) {
    return Fail(err, kExitFile, f.directory + ": no such directory");
  }
  RecordStore store;
  std::string error;
  if (!RecordStore::ForDirectory(f.directory, store, error)) return Fail(err, kExitFile, error);
  std::unique_ptr<recman::RecordManager> engine = store.Make();
  if (!engine || !engine->Loaded()) {
    return Fail(err, kExitFile, store.Postgres ? "the database server cannot be reached (" + store.Conninfo + ")"
                                               : std::string("the record manager cannot start"));
  }
  const std::string name = data::kChangeJournalFileName;
  OpenFile journal(*engine);
  int16_t status = journal.Open(name);
  if (status != recman::kOk) return Fail(err, kExitFile, f.directory + "/" + name + ": " + StatusText(status));

  // Written only once the journal is open, so a failed open leaves the output empty, while a
  // search without matches still yields the header.
  if (f.csv) {
    WriteUtf8CsvRow(out, {"date", "time", "event", "reference", "account", "host", "terminal", "login",
                      "details"});
  }
  std::vector<uint8_t> bytes(data::kChangeJournalRecordLength);
  status = journal.Get(recman::kOpGetFirst, 0, bytes);
  while (status == recman::kOk) {
    data::ChangeJournalRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    // These two are decoded for every record because the filters compare them, exactly and after
    // trimming; the other fields wait until the entry is known to be shown.
    const std::string ref = Field(r.ReferenceNo, sizeof r.ReferenceNo);
    const std::string account = Field(r.AccountNo, sizeof r.AccountNo);
    const bool shown = (f.since == 0 || r.JournalDate >= f.since) &&
                       (f.until == 0 || r.JournalDate <= f.until) &&
                       (f.ref.empty() || ref == f.ref) &&
                       (f.account.empty() || account == f.account);
    if (shown) {
      const std::string date = DaysToDate(r.JournalDate);
      const std::string time = Clock(r.JournalSeconds);
      const std::string event = Field(r.JournalEvent, sizeof r.JournalEvent);
      const std::string host = Field(r.Host, sizeof r.Host);
      const std::string terminal = Field(r.Terminal, sizeof r.Terminal);
      const std::string login = Field(r.Login, sizeof r.Login);
      const std::string details = Field(r.Details, sizeof r.Details);
      if (f.csv) {
        WriteUtf8CsvRow(out, {date, time, event, ref, account, host, terminal, login, details});
      } else {
        out << date << " " << time << "  " << login << "@" << host;
        if (!terminal.empty()) out << " (" << terminal << ")";
        out << "  " << event;
        if (!ref.empty()) out << " " << ref;
        if (!account.empty()) out << " account " << account;
        if (!details.empty()) out << ": " << details;
        out << "\n";
      }
    }
    // Stays outside the shown branch: a filtered entry must advance the walk too, or the loop
    // would never end.
    status = journal.Get(recman::kOpGetNext, 0, bytes);
  }
  // The loop stops at any status but kOk, and only end of file means the whole journal was read.
  if (status != recman::kEndOfFile) return Fail(err, kExitFile, f.directory + "/" + name + ": " + StatusText(status));
  // Flushing first brings out a failure of text still buffered, such as on a full disk, before the
  // stream is tested.
  out.flush();
  if (!out) return Fail(err, kExitFile, "cannot write the output");
  return kExitOk;
}

}  // namespace shiplog::files
