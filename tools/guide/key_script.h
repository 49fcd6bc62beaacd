// The guide's key scripts (docs/guide/scripts/NAME.keys): one step a line, read into the keys
// the headless terminal types, the waits for a screen text, and the set-up of the run (the site
// and the printer faults). The format is documented here and in docs/guide/scripts/README.md.
// Parsing only: runs nothing and touches no file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shiplog::guide {

// A script, line by line:
//
//   # a comment            a line whose first non-blank character is '#' (and blank lines)
//   <Alt-F>Enter New<F10>   keys, as the session tests write them (<Enter>, <Esc>, <F1>..<F10>,
//                           <Alt-X>, <Up>, <PgDn>, <Wait ms>, <Click r,c> ...; see
//                           platform/terminal/headless.h); plain text is typed as it stands.
//                           Blanks at either end of the line are not typed: write <Space>.
//   @wait TEXT              wait until the screen shows TEXT (the rest of the line, blanks
//                           inside it kept) before the keys after it
//   @site empty             start on a new site with no files at all (the default is the
//                           guide's fixture site)
//   @printer-fault open N E the N-th printer open of the run fails with run-time error E
//   @printer-fault write N E  the same for the N-th write
//   @damage FILE            the fixture's record file FILE holds foreign bytes
//   @@...                   a key line that starts with '@' (the first '@' is dropped)
//
// The picture is the screen when the script is used up and the program waits for more keys.
struct ScriptStep {
  enum class Kind { kKeys, kAwait };
  Kind Type = Kind::kKeys;
  std::string Text;  // kKeys: the headless script text; kAwait: the text to wait for
  int Line = 0;      // line of the script, from 1
};

struct PrinterFault {
  bool Write = false;  // else an open
  int Nth = 1;
  int Error = 0;
};

struct GuideScript {
  std::vector<ScriptStep> Steps;
  bool EmptySite = false;
  std::vector<PrinterFault> Faults;
  std::vector<std::string> Damaged;  // record files of the fixture given foreign bytes
};

// Reads `text` into `script`. False, with "line N: reason" in `error`, for a directive it does
// not know, a directive without its value, or keys the headless terminal cannot type.
bool ParseGuideScript(std::string_view text, GuideScript& script, std::string& error);

}  // namespace shiplog::guide
