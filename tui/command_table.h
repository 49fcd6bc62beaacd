// A screen's menu as a command table: columns of titles and items with their help lines and hot
// letters, the command each item runs and the conditions it runs under, and the shortcut keys
// that end the menu at once. Owns the table's shape and its look-ups only: the pull-down menu
// (tui/menu.h) draws and runs the menu, the screen that owns the table runs its commands.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tui/menu.h"

namespace shiplog::tui {

// Conditions of a table whose commands have none.
struct NoConditions {};

// One title or item: its text, help line, hot letter (position from 1 within Text), the command
// it runs and when it may run.
template <typename CommandT, typename ConditionsT = NoConditions>
struct CommandEntry {
  std::string Text;
  std::string Help;
  int HotLetter = 1;
  CommandT Cmd{};
  ConditionsT When{};
};

template <typename CommandT, typename ConditionsT = NoConditions>
struct CommandColumn {
  CommandEntry<CommandT, ConditionsT> Title;
  std::vector<CommandEntry<CommandT, ConditionsT>> Items;
};

// A key that ends the menu at once (its scan code) and the command it runs; CommandT{} for a key
// that only ends the menu, whose caller then acts on the menu position as for a chosen item.
template <typename CommandT>
struct CommandShortcut {
  int Scan = 0;
  CommandT Cmd{};
};

// The menu of a table: its titles and items, and Enter then the shortcuts' keys, in the table's
// order, as exit keys.
template <typename CommandT, typename ConditionsT>
MenuDescription CommandMenu(std::span<const CommandColumn<CommandT, ConditionsT>> columns,
                            std::span<const CommandShortcut<CommandT>> shortcuts) {
  MenuDescription menu;
  for (const CommandColumn<CommandT, ConditionsT>& column : columns) {
    MenuTitle title{column.Title.Text, column.Title.Help,
                    static_cast<int16_t>(column.Title.HotLetter), {}};
    for (const CommandEntry<CommandT, ConditionsT>& item : column.Items) {
      title.Items.push_back({item.Text, item.Help, static_cast<int16_t>(item.HotLetter), false});
    }
    menu.Menus.push_back(std::move(title));
  }
  menu.ExitKeys = {"\r"};
  for (const CommandShortcut<CommandT>& key : shortcuts) {
    menu.ExitKeys.push_back(std::string(1, '\0') + static_cast<char>(key.Scan));
  }
  return menu;
}

// The item of column and item (from 1, as the menu gives them); nullptr outside the table (the
// bar, item 0, or a position past the end).
template <typename CommandT, typename ConditionsT>
const CommandEntry<CommandT, ConditionsT>* CommandAt(std::span<const CommandColumn<CommandT, ConditionsT>> columns,
                                         int column, int item) {
  if (column < 1 || column > static_cast<int>(columns.size())) return nullptr;
  const auto& items = columns[static_cast<size_t>(column) - 1].Items;
  if (item < 1 || item > static_cast<int>(items.size())) return nullptr;
  return &items[static_cast<size_t>(item) - 1];
}

// The shortcut of a scan code; nullptr when the key is none of them.
template <typename CommandT>
const CommandShortcut<CommandT>* ShortcutOf(std::span<const CommandShortcut<CommandT>> shortcuts, int scan) {
  for (const CommandShortcut<CommandT>& key : shortcuts) {
    if (key.Scan == scan) return &key;
  }
  return nullptr;
}

}  // namespace shiplog::tui
