// shiplog-keys: a small check of the terminal back end. Shows a framed 80 x 25 screen in all
// sixteen colours, then reports every key and mouse change as the PC codes the program sees.
// 'q' ends it (so does SIGTERM); the codes seen are printed at the end, to standard output or
// to the file named by the first argument.
#include <cstdio>
#include <string>
#include <vector>

#include "core/program_info.h"
#include "platform/terminal/ncurses_terminal.h"

using namespace shiplog::term;

namespace {

void Print(DisplayMemory& d, int row, int col, const std::string& text, uint8_t attr) {
  for (char ch : text) d.Set(row, col++, static_cast<uint8_t>(ch), attr);
}

}  // namespace

namespace {

constexpr const char* kUsage =
    "usage: shiplog-keys [FILE]\n"
    "Shows a framed 80 x 25 screen in the sixteen colours, then the PC key codes and mouse\n"
    "changes the program sees for what you type; q ends it. The codes seen are printed at the\n"
    "end, to standard output or to FILE.\n"
    "  -h, --help   this text\n"
    "  --version    the program's version\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  switch (shiplog::StandardOptionOf(first)) {
    case shiplog::StandardOption::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case shiplog::StandardOption::kVersion:
      std::fputs(shiplog::VersionText("shiplog-keys").c_str(), stdout);
      return 0;
    case shiplog::StandardOption::kNone:
      break;
  }
  if (argc > 2 || shiplog::LooksLikeOption(first)) {
    std::fprintf(stderr, "shiplog-keys: %s\n%s", argc > 2 ? "one FILE at most" : ("unknown option " + first).c_str(), kUsage);
    return 2;
  }
  std::string error;
  auto terminal = NcursesTerminal::Open(&error);
  if (!terminal) {
    std::fprintf(stderr, "shiplog-keys: %s\n", error.c_str());
    return 1;
  }
  DisplayMemory d;
  d.Clear(0x17);
  for (int col = 1; col <= kColumns; ++col) {
    d.Set(1, col, 205, 0x1E);
    d.Set(kRows, col, 205, 0x1E);
  }
  Print(d, 1, 30, " SHIPLOG key check ", 0x4F);
  for (int colour = 0; colour < 16; ++colour) Print(d, 3, 2 + colour * 4, "\xDB\xDB\xB1 ", static_cast<uint8_t>(colour));
  Print(d, 5, 2, "Press keys; q ends.", 0x1F);
  std::vector<std::string> seen;
  std::string lastMouse = "mouse buttons 0 row  1 col  1";
  char line[80];
  while (!terminal->QuitRequested()) {
    KeyEvent key;
    if (terminal->ReadKey(key)) {
      std::snprintf(line, sizeof line, "key scan %3d ascii %3d shift %02X", key.Scan, key.Ascii, key.Shift);
      seen.push_back(line);
      Print(d, 7, 2, std::string(line) + "      ", 0x1F);
      if (key.Ascii == 'q') break;
      continue;
    }
    const MouseState m = terminal->ReadMouse();
    std::snprintf(line, sizeof line, "mouse buttons %d row %2d col %2d", m.Buttons, m.Row, m.Col);
    if (lastMouse != line) {
      lastMouse = line;
      seen.push_back(line);
    }
    Print(d, 9, 2, line, 0x1F);
    d.CursorRow = 11;
    d.CursorCol = 2;
    terminal->Present(d);
    terminal->IdleWait(50);
  }
  const bool quit = terminal->QuitRequested();
  terminal->Close();
  std::FILE* log = argc > 1 ? std::fopen(argv[1], "w") : stdout;
  if (log == nullptr) return 1;
  for (const std::string& s : seen) std::fprintf(log, "%s\n", s.c_str());
  if (quit) std::fprintf(log, "quit requested\n");
  if (log != stdout) std::fclose(log);
  return 0;
}
