// The program context and the command line switch.
#include "app/shiplog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/system/station_identity.h"

namespace shiplog::app {

Shiplog::Shiplog(term::Terminal& terminal, sys::FileSystem& files, recman::RecordManager& manager,
                 printer::PrinterPorts& printers, std::vector<std::string> commandLine)
    : Terminal(terminal),
      Files(files),
      Printers(printers),
      CommandLine(std::move(commandLine)),
      Screen(terminal),
      Dialogs(Screen, MainConfig),
      RuntimeErrors{Dialogs, [this] { QuitProgram(*this); }},
      Access(manager),
      Journal(Access, sys::SystemIdentity()),
      Charts(files) {
  Access.Journal = &Journal;
  RuntimeErrors.JournalAccess = &Access;
  Charts.Saved = [this](const char* fileName) {
    data::JournalChange(Access, {data::ChangeKind::FileSaved, "", "", fileName});
  };
  // A journal that cannot be written is told once, back at the log book (TellJournalFailure):
  // never in the middle of the change, which has followed its own rules.
  Journal.OnFailure = [this](int16_t status) { JournalFailure = status; };
  // Until RunShiplog installs the orderly end, nothing is open: a quit request (SIGTERM, SIGHUP,
  // the terminal gone) during a start-up warning ends the program at once.
  Screen.SetQuitHandler([] { throw ProgramEnd{0}; });
}

void TellJournalFailure(Shiplog& s) {
  if (s.JournalFailure == 0) return;
  const int16_t status = s.JournalFailure;
  s.JournalFailure = 0;
  tui::WarningBox(s.Dialogs, {std::string(kJournalFailedLine2) + std::to_string(status) + ").",
                              std::string(kJournalFailedLine3)});
}

// The last member lets a report reopen the data files through the captured context, so the result
// must not outlive s.
reports::ReportContext ReportContextOf(Shiplog& s) {
  return reports::ReportContext{s.Screen,       s.Dialogs,      s.MainConfig,   s.Access,
                                s.Charts,       s.Files,        s.Printers,     s.RuntimeErrors,
                                s.LogFileName,  s.CurrentEntry, s.CurrentIndex, s.HistoryMode,
                                [&s] { ReopenDataFiles(s); }};
}

// All-zero bytes mean no entry, as OpenDataFiles leaves it when the first read fails; a reference
// number of spaces still counts as one.
bool HasCurrentEntry(const Shiplog& s) {
  static const char kZeros[sizeof s.CurrentEntry.ReferenceNo] = {};
  return std::memcmp(s.CurrentEntry.ReferenceNo, kZeros, sizeof kZeros) != 0;
}

// Matches anywhere in an argument and in either case, so "X/BTY" counts too; QuitProgram then
// skips stopping the record manager.
bool KeepRecordManagerLoaded(const std::vector<std::string>& commandLine) {
  return std::any_of(commandLine.begin(), commandLine.end(), [](const std::string& arg) {
    std::string upper = arg;
    // The unsigned char cast matters because toupper is undefined for negative values other than
    // EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("/BT") != std::string::npos;
  });
}

}  // namespace shiplog::app
