// The guide's key script, line by line.
#include "tools/guide/key_script.h"

#include <charconv>
#include <sstream>

#include "platform/system/dos_names.h"
#include "platform/terminal/headless.h"

namespace shiplog::guide {
namespace {

// Returns a view into the same text, so it lives no longer than that text. A carriage return is
// dropped at the end only, which lets scripts with CRLF line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// True only when the whole text is one number that fits an int: "2x" stops before its end, and an
// empty text or an overflow sets the error code.
bool Number(std::string_view text, int& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The words of a directive's value, split at blanks.
std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// Stops at the first bad line; the script then still holds what the lines before it gave, so use
// it only after true. On success the error text is left as it was.
bool ParseGuideScript(std::string_view text, GuideScript& script, std::string& error) {
  script = GuideScript{};
  int lineNo = 0;
  size_t start = 0;
  // The test is <= so that a last line without a newline is read too. A text that ends in a
  // newline gives one more, empty line, which is skipped; after the last line start is size + 1
  // and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNo;
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (line.empty() || line.front() == '#') continue;
    // Two @ signs make a key line, so they pass this branch by. A lone @ enters it and is refused
    // as an unknown directive.
    if (line.front() == '@' && !(line.size() > 1 && line[1] == '@')) {
      // The name ends at the first space, not at a tab: a tab after @wait would become part of the
      // name and make it unknown.
      const size_t space = line.find(' ');
      const std::string_view name = line.substr(0, space);
      const std::string_view value = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
      const std::vector<std::string> words = Words(value);
      if (name == "@wait") {
        if (value.empty()) return fail("@wait needs the text to wait for");
        // Takes the value and not the split words, because a run of blanks inside the awaited text
        // must match the screen.
        script.Steps.push_back({ScriptStep::Kind::kAwait, std::string(value), lineNo});
      } else if (name == "@site") {
        if (value != "empty") return fail("@site takes one word: empty");
        script.EmptySite = true;
      } else if (name == "@printer-fault") {
        PrinterFault fault;
        // The word count is tested first, as the tests after it index the words.
        if (words.size() != 3 || (words[0] != "open" && words[0] != "write") || !Number(words[1], fault.Nth) ||
            fault.Nth < 1 || !Number(words[2], fault.Error) || fault.Error < 1 || fault.Error > 255) {
          return fail("@printer-fault is open|write N ERROR (N from 1, ERROR a run-time error number)");
        }
        fault.Write = words[0] == "write";
        script.Faults.push_back(fault);
      } else if (name == "@damage") {
        if (words.size() != 1 || !sys::IsPlainDosName(words[0]) ||
            words[0].find_first_of("*?") != std::string::npos) {
          return fail("@damage names one record file of the site (a DOS file name)");
        }
        script.Damaged.push_back(words[0]);
      } else {
        return fail("unknown directive " + std::string(name));
      }
      continue;
    }
    const std::string keys(line.front() == '@' ? line.substr(1) : line);
    // The terminal's own parser says whether the line can be typed, naming the offset.
    term::HeadlessTerminal check;
    std::string why;
    // The check terminal is new for this line and is thrown away, so a bad key is reported with
    // its line before any program is run.
    if (!check.PushScript(keys, &why)) return fail(why);
    script.Steps.push_back({ScriptStep::Kind::kKeys, keys, lineNo});
  }
  return true;
}

}  // namespace shiplog::guide
