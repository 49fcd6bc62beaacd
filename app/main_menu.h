// The main menu bar of the log book screen as the program's command table: five columns of
// titles and items with their help lines and hot letters, the command each item runs with the
// conditions it runs under, and the shortcut keys that end the menu at once and run a command.
// Owns only the texts and the table (in the shape of tui/command_table.h); the menu procedure
// (tui/menu.h) draws and runs the menu, app/commands.h runs the commands.
#pragma once

#include <span>
#include <vector>

#include "tui/command_table.h"

namespace shiplog::app {

// Every command of the main loop.
enum class Command {
  None,
  // Functions
  EnterNewEntry, DeleteEntry, UpdateEntry, ChangeIndex, QuitToDos,
  // Print
  ShippingLabels, CodTags, Manifest, ReprintManifest, OneCodTag, CurrentEntryLabel,
  // Charts
  RateChart, UsZoneChart, CanadianZoneChart, AdditionalCharges, PrinterSetup,
  // History
  HistoryToggle, DeleteOldHistory, BillingHistory,
  // DataBases
  CustomerDatabase, ShipperInformation, ProgramInformation, ShipperNumber,
  // Shortcut keys of the browse
  SearchEntry, PreviousEntry, NextEntry,
};

// When a command may run. A command whose condition fails does nothing (the log book that
// cannot be opened says why).
struct CommandConditions {
  bool NotInHistory = false;  // nothing while the history is shown
  bool NeedsEntry = false;    // nothing while the first 11 bytes of CurrentEntry are zero
  bool NeedsLogBook = false;  // refused with a message while the log book cannot be opened
};

using MenuEntry = tui::CommandEntry<Command, CommandConditions>;
using MenuColumn = tui::CommandColumn<Command, CommandConditions>;

// The five columns, in order: Functions, Print, Charts, History, DataBases.
const std::vector<MenuColumn>& MainMenu();

// A key that ends the menu at once and runs its command.
using Shortcut = tui::CommandShortcut<Command>;
// F1 search, F5 previous, F6 next, F8 new entry: in the order the menu is given them as exit
// keys (after Enter).
std::span<const Shortcut> MainMenuShortcuts();

// The column and item (from 1) of the menu item that runs `cmd`; false when no item does (the
// browse's F1, F5 and F6).
bool FindMenuItem(Command cmd, int& column, int& item);

// The menu entry of column and item (from 1); nullptr outside the menu.
const MenuEntry* MenuItemAt(int column, int item);

// Column numbers.
enum MainMenuColumn { kFunctions = 1, kPrint = 2, kCharts = 3, kHistory = 4, kDataBases = 5 };

// The title and version shown by "Program Information".
inline constexpr const char* kProgramTitle = "SHIPLOG - UPS Shipping Log";
inline constexpr const char* kProgramVersion = "Version 1.0";

}  // namespace shiplog::app
