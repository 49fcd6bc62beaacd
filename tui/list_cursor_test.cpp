// The list cursor fed move by move, with the options each list screen uses: the select box
// (no wrap, scrolls just far enough, PgUp/PgDn by a page less one), the pick list (wrap on
// request, columns, scrolls a column at a time, PgUp/PgDn to the edge first), the pull-down
// menu (wrap, separators stepped over) and a look-up page (a page read again); the rows a
// press reaches; marks; and the held scroll-bar arrow.
#include "tui/list_cursor.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace shiplog::tui {
namespace {

// Moves written as words: Up Down Left Right Home End PgUp PgDn, Sel:n (Select), Jump:n
// (JumpTo), Count:n (SetCount). Returns "current/first" and, after a blank, the number of line
// moves refused when there were any.
std::string Feed(ListCursor& c, const std::string& moves) {
  std::istringstream words(moves);
  std::string w;
  int refused = 0;
  while (words >> w) {
    const size_t colon = w.find(':');
    const int n = colon == std::string::npos ? 0 : std::stoi(w.substr(colon + 1));
    const std::string verb = w.substr(0, colon);
    if (verb == "Up") refused += !c.Previous();
    else if (verb == "Down") refused += !c.Next();
    else if (verb == "Left") c.PreviousColumn();
    else if (verb == "Right") c.NextColumn();
    else if (verb == "Home") c.Home();
    else if (verb == "End") c.End();
    else if (verb == "PgUp") c.PageUp();
    else if (verb == "PgDn") c.PageDown();
    else if (verb == "Sel") c.Select(n);
    else if (verb == "Jump") c.JumpTo(n);
    else if (verb == "Count") c.SetCount(n);
    else ADD_FAILURE() << "unknown move " << w;
  }
  std::string out = std::to_string(c.Current()) + "/" + std::to_string(c.First());
  if (refused > 0) out += " " + std::to_string(refused);
  return out;
}

ListCursorOptions PickListOptions(bool wrap, int columnHeight) {
  ListCursorOptions o;
  o.Wrap = wrap;
  o.ColumnHeight = columnHeight;
  o.JumpScroll = columnHeight;
  o.Paging = PageKeys::EdgeThenPage;
  return o;
}

ListCursorOptions MenuOptions(std::set<int> separators, bool wrap = true) {
  ListCursorOptions o;
  o.Wrap = wrap;
  o.Skip = [separators](int entry) { return separators.count(entry) != 0; };
  return o;
}

struct Case {
  const char* Moves;
  const char* Result;
};

void Expect(int count, int rows, const ListCursorOptions& options, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    ListCursor cursor(count, rows, options);
    EXPECT_EQ(Feed(cursor, c.Moves), c.Result) << count << " of " << rows << ": " << c.Moves;
    // Whatever the moves, the current entry is in view and the view inside the list.
    if (cursor.Count() > 0) {
      EXPECT_GE(cursor.Current(), cursor.First()) << c.Moves;
      EXPECT_LE(cursor.Current(), cursor.Last()) << c.Moves;
      EXPECT_LE(cursor.Last(), cursor.Count()) << c.Moves;
    }
  }
}

TEST(ListCursorTest, OneColumnWithoutWrapScrollsJustFarEnough) {
  // Twenty entries, seventeen shown: the select box.
  Expect(20, 17, {}, {
      {"", "1/1"},
      {"Up", "1/1 1"},
      {"End", "20/4"},
      {"End Down", "20/4 1"},
      {"PgDn", "17/1"},
      {"PgDn Down", "18/2"},
      {"PgDn PgDn", "20/4"},
      {"End PgUp", "4/4"},
      {"End PgUp Up", "3/3"},
      {"End PgUp PgUp", "1/1"},
      {"End Home", "1/1"},
      {"Jump:11", "11/1"},
      {"End Sel:19", "19/4"},
      {"Sel:0", "1/1"},
      {"Sel:99", "20/4"},
  });
  // A page of one: PgDn by a page less one does not move.
  Expect(1, 1, {}, {{"PgDn", "1/1"}, {"Down", "1/1 1"}});
}

TEST(ListCursorTest, ColumnsScrollAColumnAtATime) {
  // Thirty entries in four columns of six: 24 shown, the last view starts at entry 7.
  Expect(30, 24, PickListOptions(false, 6), {
      {"Jump:30", "30/7"},
      {"Jump:26", "26/7"},
      {"End Home", "1/1"},
      {"PgDn", "24/1"},  // the last entry shown first
      {"PgDn PgDn", "30/7"},
      {"PgDn Down", "25/2"},  // a line move scrolls one entry
      {"Jump:30 PgUp", "7/7"},  // the first entry shown first
      {"Jump:30 PgUp PgUp", "1/1"},
      {"Jump:30 PgUp Up", "6/6"},
      {"Jump:30 PgUp Down Left", "2/1"},
      {"Jump:19 Right", "25/7"},
      {"Right Right", "13/1"},
      {"Jump:30 Right", "30/7"},
      {"Left", "1/1"},
      {"Up", "1/1 1"},
      {"Jump:24 Sel:25", "25/2"},
  });
  Expect(30, 24, PickListOptions(true, 6), {
      {"Jump:30 Right", "1/1"},
      {"Left", "30/7"},
      {"Jump:2 Left", "1/1"},  // wrap only from the very first entry
      {"Up", "30/7"},          // a line move: just far enough
      {"Jump:30 Down", "1/1"},
  });
  // A long list: jumps scroll whole columns, where Select would scroll just far enough.
  Expect(100, 24, PickListOptions(false, 6), {
      {"Jump:50", "50/31"},
      {"Sel:50", "50/27"},
      {"Jump:50 Jump:40", "40/31"},
      {"Jump:50 Jump:20", "20/19"},
      {"Jump:50 Home", "1/1"},
      {"End", "100/77"},
  });
}

TEST(ListCursorTest, SeparatorsAreSteppedOver) {
  // Five items, separators 2 and 4: the pull-down menu wraps.
  Expect(5, 5, MenuOptions({2, 4}), {
      {"Down", "3/1"},
      {"Down Down", "5/1"},
      {"Down Down Down", "1/1"},
      {"Up", "5/1"},
      {"Sel:3 Up", "1/1"},
      {"Sel:2", "2/1"},  // Select does not look at the separators
  });
  // Every entry skipped: once round the list and back.
  Expect(3, 3, MenuOptions({1, 2, 3}), {{"Down", "1/1"}, {"Up", "1/1"}});
  // Without wrap: skipped entries up to the end leave nothing to move to.
  Expect(5, 5, MenuOptions({4, 5}, false), {{"Sel:3 Down", "3/1 1"}, {"Sel:3 Up", "2/1"}});
  Expect(5, 5, MenuOptions({1, 2}, false), {{"Sel:3 Up", "3/1 1"}});
}

TEST(ListCursorTest, APageReadAgainKeepsTheCurrentNumber) {
  // A look-up page of up to 17.
  Expect(4, 17, {}, {
      {"End", "4/1"},
      {"Down Down Down Down", "4/1 1"},
      {"End Count:17", "4/1"},
      {"Count:17 Sel:10 Count:4", "4/1"},
      {"Sel:3 Count:2", "2/1"},
      {"Count:0", "0/1"},
      {"Count:0 Count:5", "1/1"},
  });
  // A shorter list after scrolling: the view comes back inside it.
  Expect(20, 17, {}, {{"End Count:10", "10/1"}, {"End Count:19", "19/3"}});
}

TEST(ListCursorTest, AnEmptyListDoesNotMove) {
  Expect(0, 17, {}, {{"", "0/1"}, {"Down End PgDn Sel:3 Jump:2 Right Left", "0/1 1"}});
  ListCursor empty;
  EXPECT_EQ(empty.Visible(), 0);
  EXPECT_EQ(empty.Last(), 0);
  EXPECT_EQ(empty.EntryAt(0), 0);
  EXPECT_FALSE(empty.Previous());
}

TEST(ListCursorTest, RowsAPressReaches) {
  const struct {
    int Count, Rows;
    const char* Moves;
    std::set<int> Separators;
    int Slot, Entry;
  } cases[] = {
      {30, 24, "Jump:30", {}, 0, 7},
      {30, 24, "Jump:30", {}, 23, 30},
      {30, 24, "Jump:30", {}, 24, 0},
      {30, 24, "", {}, -1, 0},
      {4, 17, "", {}, 3, 4},
      {4, 17, "", {}, 4, 0},  // a blank row under a short page
      {5, 5, "", {2, 4}, 1, 0},
      {5, 5, "", {2, 4}, 2, 3},
      {3, 0, "", {}, 0, 1},  // at least one row shows
      {3, 0, "", {}, 1, 0},
  };
  for (const auto& c : cases) {
    ListCursor cursor(c.Count, c.Rows,
                      c.Separators.empty() ? ListCursorOptions{} : MenuOptions(c.Separators));
    Feed(cursor, c.Moves);
    EXPECT_EQ(cursor.EntryAt(c.Slot), c.Entry)
        << c.Count << " of " << c.Rows << " " << c.Moves << " slot " << c.Slot;
  }
}

TEST(ListCursorTest, Marks) {
  ListCursor plain(3, 3);
  EXPECT_FALSE(plain.Marking());
  EXPECT_FALSE(plain.ToggleMark(1));
  EXPECT_FALSE(plain.Marked(1));

  ListCursor list(3, 3);
  list.SetMarks({true, false});  // entry 3 missing: unmarked
  EXPECT_TRUE(list.Marking());
  EXPECT_TRUE(list.Marked(1));
  EXPECT_FALSE(list.Marked(2));
  EXPECT_FALSE(list.Marked(3));
  EXPECT_TRUE(list.ToggleMark(3));
  EXPECT_TRUE(list.Marked(3));
  EXPECT_FALSE(list.ToggleMark(1));
  EXPECT_FALSE(list.Marked(1));
  EXPECT_FALSE(list.ToggleMark(0));
  EXPECT_FALSE(list.ToggleMark(4));
  EXPECT_FALSE(list.Marked(4));
  list.SetCount(5);  // a longer list: the new entries unmarked, the old marks kept
  EXPECT_TRUE(list.Marked(3));
  EXPECT_FALSE(list.Marked(5));
}

TEST(ArrowRepeatTest, StepsEveryTwentyMillisecondsWhileOnTheSameArrow) {
  ArrowRepeat repeat;
  EXPECT_EQ(repeat.Poll(1, 0), 0);  // nothing pressed
  repeat.Press(1, 100);
  EXPECT_TRUE(repeat.Held());
  const struct {
    int OnArrow;
    int64_t Ms;
    int Step;
  } polls[] = {
      {1, 110, 0}, {1, 120, 1}, {1, 139, 0}, {1, 140, 1},
      {2, 200, 0},   // moved onto the track
      {-1, 200, 0},  // the other arrow
      {0, 200, 0},   // off the bar
      {1, 200, 1},   // back on it: the time since the last step counts
      {1, 205, 0},
  };
  for (const auto& p : polls) EXPECT_EQ(repeat.Poll(p.OnArrow, p.Ms), p.Step) << p.Ms;
  repeat.Release();
  EXPECT_FALSE(repeat.Held());
  EXPECT_EQ(repeat.Poll(1, 300), 0);
  repeat.Press(-1, 400);
  EXPECT_EQ(repeat.Poll(-1, 420), -1);
}

}  // namespace
}  // namespace shiplog::tui
