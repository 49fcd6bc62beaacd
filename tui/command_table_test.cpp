// The command table's menu and look-ups: the menu's titles, items and exit keys come from the
// table in its order, and a menu position or a key finds its command or nothing.
#include "tui/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shiplog::tui {
namespace {

// One fixed table of two columns and two shortcuts feeds both tests: the first builds a menu from
// it, the second looks up positions and scan codes. None comes first so that a value-initialized
// Cmd, as the titles have, means no command.
enum class Cmd { None, Open, Close, Find };
struct When {
  bool Needs = false;
};
using Column = CommandColumn<Cmd, When>;

// Only cLose sets its condition, and its hot letter is the second one, the capital L.
const std::vector<Column> kTable = {
    {{"File", "FILE HELP.", 1}, {{"Open", "OPEN IT.", 1, Cmd::Open}, {"cLose", "CLOSE IT.", 2, Cmd::Close, {true}}}},
    {{"Search", "SEARCH HELP.", 1}, {{"Find", "FIND IT.", 1, Cmd::Find}}},
};
const std::vector<CommandShortcut<Cmd>> kKeys = {{kKeyF1Scan, Cmd::Find}, {kKeyF8Scan, Cmd::None}};

TEST(CommandTableTest, TheMenuFollowsTheTable) {
  const MenuDescription menu = CommandMenu<Cmd, When>(kTable, kKeys);
  ASSERT_EQ(menu.Menus.size(), 2u);
  EXPECT_EQ(menu.Menus[0].Title, "File");
  EXPECT_EQ(menu.Menus[0].Help, "FILE HELP.");
  ASSERT_EQ(menu.Menus[0].Items.size(), 2u);
  EXPECT_EQ(menu.Menus[0].Items[1].Text, "cLose");
  EXPECT_EQ(menu.Menus[0].Items[1].HotLetter, 2);
  EXPECT_EQ(menu.Menus[1].Items[0].Help, "FIND IT.");
  // The length 2 is needed because the strings begin with a zero byte, where a plain literal would
  // end. Enter comes first, then the shortcuts in table order.
  const std::vector<std::string> exits = {"\r", std::string("\0;", 2), std::string("\0B", 2)};
  EXPECT_EQ(menu.ExitKeys, exits);
}

TEST(CommandTableTest, PositionsAndKeysFindTheirCommands) {
  const struct {
    int Column, Item;
    Cmd Expected;  // None: no item there
  } cases[] = {
      {1, 1, Cmd::Open}, {1, 2, Cmd::Close}, {2, 1, Cmd::Find},
      {1, 0, Cmd::None}, {1, 3, Cmd::None}, {0, 1, Cmd::None}, {3, 1, Cmd::None},
  };
  for (const auto& c : cases) {
    const auto* item = CommandAt<Cmd, When>(kTable, c.Column, c.Item);
    EXPECT_EQ(item ? item->Cmd : Cmd::None, c.Expected) << c.Column << "," << c.Item;
  }
  EXPECT_TRUE((CommandAt<Cmd, When>(kTable, 1, 2)->When.Needs));
  EXPECT_FALSE((CommandAt<Cmd, When>(kTable, 1, 1)->When.Needs));

  ASSERT_NE(ShortcutOf<Cmd>(kKeys, kKeyF1Scan), nullptr);
  EXPECT_EQ(ShortcutOf<Cmd>(kKeys, kKeyF1Scan)->Cmd, Cmd::Find);
  ASSERT_NE(ShortcutOf<Cmd>(kKeys, kKeyF8Scan), nullptr);
  EXPECT_EQ(ShortcutOf<Cmd>(kKeys, kKeyF8Scan)->Cmd, Cmd::None);
  // Enter is an exit key of the menu but no shortcut, so it gives nullptr, unlike F8, which is
  // found and carries None.
  EXPECT_EQ(ShortcutOf<Cmd>(kKeys, kKeyEnterScan), nullptr);
}

}  // namespace
}  // namespace shiplog::tui
