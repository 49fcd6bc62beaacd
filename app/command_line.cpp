// Parsing the program's command line.
#include "app/command_line.h"

namespace shiplog::app {

// Scans the arguments once, left to right, and returns at the first standard option or usage
// error, so later arguments go unread while values gathered earlier stay in the result.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* dataFromEnvironment) {
  CommandLine c;
  if (dataFromEnvironment != nullptr) c.DataDir = dataFromEnvironment;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (const StandardOption s = StandardOptionOf(a); s != StandardOption::kNone) {
      c.Standard = s;
      return c;
    }
    if (a == "-d" || a == "--data") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        c.Error = a + " needs a directory";
        return c;
      }
      // The increment consumes the value, so it is not parsed as an argument itself: "-d --help"
      // names a directory called "--help".
      c.DataDir = args[++i];
      continue;
    }
    // The prefix is 7 characters long, so "--data=x" gives "x", while a bare "--data=" fails the
    // size test and falls through.
    if (a.rfind("--data=", 0) == 0 && a.size() > 7) {
      c.DataDir = a.substr(7);
      continue;
    }
    if (LooksLikeOption(a)) {
      c.Error = "unknown option " + a;
      return c;
    }
    c.Switches.push_back(a);
  }
  return c;
}

// The manual page test looks up the option words printed here, so a new option must be added to
// shiplog.1 too.
std::string UsageText() {
  return "usage: shiplog [-d DIR] [/BT]\n"
         "The shipping log: type the day's packages, print their labels, COD tags and the\n"
         "manifest, and close the day into the shipping history.\n"
         "  -d DIR, --data DIR  the data directory, made when missing (default: SHIPLOG_DATA,\n"
         "                      else the current directory)\n"
         "  /BT                 keep the record manager loaded when the program ends\n"
         "  -h, --help          this text\n"
         "  --version           the program's version\n"
         "The terminal must be at least 80 x 25. Leave the program with Functions / \"Quit to\n"
         "DOS\". More: shiplog(1), the README and docs/ (share/doc/shiplog when installed).\n";
}

}  // namespace shiplog::app
