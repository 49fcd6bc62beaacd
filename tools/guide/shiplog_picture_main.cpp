// shiplog-picture: the pictures of the operator's guide. Each key script (NAME.keys) is run on
// the headless terminal against a fresh copy of the fixture site, and the screen it leaves is
// written as OUT/NAME.png (the cells in the print font, xterm's colours, the cursor) and
// OUT/NAME.txt (the rows as text and the cursor), and "NAME: written" or "NAME: unchanged" on
// standard output. A file whose bytes would not change is left alone. `make guide` runs it over docs/guide/scripts.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_info.h"
#include "platform/printer/screen_png.h"
#include "platform/system/temp_dir.h"
#include "platform/system/working_directory.h"
#include "tools/guide/key_script.h"
#include "tools/guide/screen_shot.h"

namespace fs = std::filesystem;
using namespace shiplog;

namespace {

constexpr const char* kUsage =
    "usage: shiplog-picture --site DIR --out DIR SCRIPT.keys...\n"
    "Runs each key script on the headless terminal against a fresh copy of the fixture site\n"
    "made from the CSV files of --site, and writes the screen it leaves as OUT/NAME.png and\n"
    "OUT/NAME.txt (NAME the script's name without .keys). Exit 1 when a script fails (the\n"
    "others are still written).\n"
    "  -h, --help   this text\n"
    "  --version    the program's version\n";

bool ReadWhole(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Writes `bytes` to `path` unless it holds them already (`changed` says which).
bool WriteIfChanged(const fs::path& path, const std::string& bytes, bool& changed) {
  std::string old;
  changed = !(ReadWhole(path, old) && old == bytes);
  if (!changed) return true;
  const fs::path next = path.string() + ".new";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(next, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    switch (StandardOptionOf(args[0])) {
      case StandardOption::kHelp:
        std::fputs(kUsage, stdout);
        return 0;
      case StandardOption::kVersion:
        std::fputs(VersionText("shiplog-picture").c_str(), stdout);
        return 0;
      case StandardOption::kNone:
        break;
    }
  }
  std::string site, out;
  std::vector<std::string> scripts;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--site" || args[i] == "--out") && i + 1 < args.size()) {
      (args[i] == "--site" ? site : out) = args[i + 1];
      ++i;
    } else if (LooksLikeOption(args[i])) {
      std::fprintf(stderr, "shiplog-picture: unknown option %s\n%s", args[i].c_str(), kUsage);
      return 2;
    } else {
      scripts.push_back(args[i]);
    }
  }
  if (site.empty() || out.empty() || scripts.empty()) {
    std::fprintf(stderr, "shiplog-picture: --site, --out and at least one script are needed\n%s", kUsage);
    return 2;
  }
  std::error_code ec;
  const fs::path siteDir = fs::absolute(site, ec);
  const fs::path outDir = fs::absolute(out, ec);
  if (!fs::is_directory(siteDir) || !fs::is_directory(outDir)) {
    std::fprintf(stderr, "shiplog-picture: %s: no such folder\n", (fs::is_directory(siteDir) ? out : site).c_str());
    return 2;
  }
  for (std::string& s : scripts) s = fs::absolute(s, ec).string();
  // The program reads the station's own files (BACKUP.CFG ...) from its working directory:
  // an empty one, so that nothing of the folder it was started in reaches a picture.
  sys::TempDir work(false, "shiplog-picture");
  std::string reason;
  if (work.path().empty() || !sys::EnterWorkingDirectory(work.path(), reason)) {
    std::fprintf(stderr, "shiplog-picture: no scratch directory: %s\n", reason.c_str());
    return 2;
  }

  int failed = 0;
  for (const std::string& scriptPath : scripts) {
    const fs::path path(scriptPath);
    const std::string name = path.stem().string();
    std::string text, error;
    guide::GuideScript script;
    term::DisplayMemory shown;
    std::string png;
    if (path.extension() != ".keys") {
      error = "not a .keys script";
    } else if (!ReadWhole(path, text)) {
      error = "cannot be read";
    } else if (guide::ParseGuideScript(text, script, error) &&
               guide::TakeScreenShot(script, siteDir.string(), shown, error) &&
               printer::RenderScreenPng(guide::ScreenShotPicture(shown), png, error)) {
      bool pngChanged = false, textChanged = false;
      if (WriteIfChanged(outDir / (name + ".png"), png, pngChanged) &&
          WriteIfChanged(outDir / (name + ".txt"), guide::ScreenShotText(shown), textChanged)) {
        std::printf("%s: %s\n", name.c_str(), pngChanged || textChanged ? "written" : "unchanged");
        continue;
      }
      error = "cannot write " + (outDir / name).string() + ".png or .txt";
    }
    std::fprintf(stderr, "shiplog-picture: %s: %s\n", scriptPath.c_str(), error.c_str());
    ++failed;
  }
  return failed == 0 ? 0 : 1;
}
