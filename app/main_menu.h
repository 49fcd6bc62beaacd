// The main menu bar of the log book screen: five columns of titles and items with their help
// lines and hot letters, and the shortcut keys that end the menu at once. Owns only the texts;
// the menu procedure (tui/menu.h) draws and runs them, the main loop acts on the result.
#pragma once

#include <string>
#include <vector>

namespace shiplog::app {

struct MenuEntry {
  std::string Text;
  std::string Help;
  int HotLetter = 1;  // position from 1 within Text
};

struct MenuColumn {
  MenuEntry Title;
  std::vector<MenuEntry> Items;
};

// The five columns, in order: Functions, Print, Charts, History, DataBases.
const std::vector<MenuColumn>& MainMenu();

// Column and item numbers of the commands the main loop dispatches.
enum MainMenuColumn { kFunctions = 1, kPrint = 2, kCharts = 3, kHistory = 4, kDataBases = 5 };

// The title and version shown by "Program Information".
inline constexpr const char* kProgramTitle = "SHIPLOG - UPS Shipping Log";
inline constexpr const char* kProgramVersion = "Version 1.0";

}  // namespace shiplog::app
