// shiplog-files journal: the site's change journal (UPSChng.Dat) as readable lines or CSV,
// filtered by date, reference number and account number. Reads the journal through the record
// manager engine on the engine the directory's setting names; changes nothing.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace shiplog::files {

// `args`: DIR [--since DATE] [--until DATE] [--ref N] [--account A] [--csv]. DATE is
// MM-DD-YYYY or YYYY-MM-DD, both days included. Returns an exit code of files_tool.h.
int RunJournal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string JournalUsageText();

}  // namespace shiplog::files
