// The pull-down menu: a menu bar on one row with a pull-down per title, driven by keys, hot
// letters and the mouse, returning the chosen item or one of the caller's exit keys. Owns only
// the duration of one call: it saves the whole screen, draws, and restores it before returning.
// Knows nothing of what the items do; callers act on the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/screen.h"

namespace shiplog::tui {

// Menus are indexed from 1 and items from 0 as in the callers' tables: element [m - 1][0] of a
// table belongs to the title of menu m, element [m - 1][i] to item i. Missing elements count as
// empty text or 0. An empty title ends the menus, an empty item text ends a menu's items, and
// the item text "-" is a separator line.
template <typename T>
using MenuTable = std::vector<std::vector<T>>;

// The text of a separator item.
inline constexpr std::string_view kMenuSeparator = "-";

// Runs the menu on cfg. In: cfg.Top is the bar's row; cfg.MenuNumber the menu to highlight (0 or
// beyond the last means 1); cfg.ItemNumber 0 to start on the bar, or the item to start with (its
// pull-down open). exitKeys end the menu at once, each written as PollEvent writes keys (one
// character, or "\0" and the scan code). Out: cfg.MenuNumber and cfg.ItemNumber (0 on the bar)
// of the position when it ended, and cfg.Scan / cfg.Ascii = 28 / 13 for a chosen item, else the
// exit key's codes. When the screen cannot be saved it returns at once, cfg unchanged.
// `ignored` is passed by the callers and read by nothing.
void Menu(Screen& screen, ScreenConfig& cfg, const MenuTable<std::string>& choices,
          const MenuTable<std::string>& help, const MenuTable<int16_t>& disabled,
          const MenuTable<int16_t>& hotLetters, const std::vector<std::string>& exitKeys,
          const MenuTable<std::string>& ignored);

// A convenient description for callers that build their menus in code.
struct MenuItem {
  std::string Text;      // "-" for a separator
  std::string Help;
  int16_t HotLetter = 0; // position from 1 of the hot letter in Text; 0 none
  bool Disabled = false;
};
struct MenuTitle {
  std::string Title;
  std::string Help;
  int16_t HotLetter = 0;
  std::vector<MenuItem> Items;
};
struct MenuDescription {
  std::vector<MenuTitle> Menus;
  std::vector<std::string> ExitKeys;
};

// The same menu over a description.
void Menu(Screen& screen, ScreenConfig& cfg, const MenuDescription& menu);

}  // namespace shiplog::tui
