#include "platform/terminal/ncurses_guard.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace shiplog::term {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "[" + l + "]";
  return out;
}

TEST(WrapWords, BreaksAtSpacesAndCutsOnlyWordsWiderThanTheWindow) {
  struct Case {
    const char* Text;
    int Width, MaxLines;
    const char* Lines;  // each line in brackets
    bool Complete;
  };
  const Case cases[] = {
      {"one two three", 7, 5, "[one two][three]", true},
      {"one two three", 13, 5, "[one two three]", true},
      {"one two three", 12, 5, "[one two][three]", true},
      {"abc def", 3, 5, "[abc][def]", true},            // a word exactly the width
      {"a   b  ", 10, 5, "[a b]", true},                 // runs of spaces become one
      {"  lead", 10, 5, "[lead]", true},
      {"characters;", 4, 5, "[char][acte][rs;]", true},  // wider than the window: cut
      {"x characters;", 4, 5, "[x][char][acte][rs;]", true},
      {"ab c", 1, 5, "[a][b][c]", true},
      {"one two three", 7, 1, "[one two]", false},       // out of lines
      {"characters", 4, 2, "[char][acte]", false},
      {"a b", 1, 1, "[a]", false},
      {"a", 1, 1, "[a]", true},
      {"word", 0, 5, "", false},                         // no room at all
      {"word", 5, 0, "", false},
      {"word", -3, -1, "", false},
      {"", 10, 5, "", true},                             // nothing to say
      {"   ", 10, 5, "", true},
  };
  for (const Case& c : cases) {
    const WrappedText w = WrapWords(c.Text, c.Width, c.MaxLines);
    EXPECT_EQ(Joined(w.Lines), c.Lines) << '"' << c.Text << "\" " << c.Width << "x" << c.MaxLines;
    EXPECT_EQ(w.Complete, c.Complete) << '"' << c.Text << "\" " << c.Width << "x" << c.MaxLines;
  }
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(TooSmallMessage, WholeSentenceBrokenBetweenWordsWhereItFits) {
  EXPECT_EQ(Joined(TooSmallMessage(60, 20)),
            "[SHIPLOG needs a window of at least 80 x 25 characters; this]"
            "[one is 60 x 20. Please make it larger.]");
  // Narrower and narrower: the lines read back as the sentence, no word split between lines.
  for (int width = 11; width <= 100; ++width) {
    const std::string sentence = "SHIPLOG needs a window of at least 80 x 25 characters; this one is " +
                                 std::to_string(width) + " x 24. Please make it larger.";
    const std::vector<std::string> lines = TooSmallMessage(width, 24);
    std::string all;
    for (const std::string& l : lines) {
      EXPECT_LE(static_cast<int>(l.size()), width);
      EXPECT_FALSE(l.empty() || l.front() == ' ' || l.back() == ' ') << width << ": [" << l << "]";
      all += (all.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(Words(all), Words(sentence)) << width;
  }
}

TEST(TooSmallMessage, SmallerWindowsGetShorterFormsAndNeverMoreThanTheyHold) {
  struct Case {
    int Cols, Lines;
    const char* Shown;
  };
  const Case cases[] = {
      {40, 2, "[SHIPLOG needs at least 80 x 25; this one][is 40 x 2.]"},
      {20, 2, "[Needs 80 x 25.]"},
      {10, 3, "[Needs 80 x][25.]"},
      {5, 1, "[80x25]"},
      {3, 1, "[80x]"},
      {1, 1, "[8]"},
      {0, 0, ""},
      {0, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(TooSmallMessage(c.Cols, c.Lines)), c.Shown) << c.Cols << "x" << c.Lines;
  }
  for (int cols = 0; cols <= 90; ++cols) {
    for (int lines = 0; lines <= 26; ++lines) {
      const std::vector<std::string> shown = TooSmallMessage(cols, lines);
      EXPECT_LE(static_cast<int>(shown.size()), lines) << cols << "x" << lines;
      EXPECT_EQ(shown.empty(), cols == 0 || lines == 0) << cols << "x" << lines;
      for (const std::string& l : shown) EXPECT_LE(static_cast<int>(l.size()), cols) << cols << "x" << lines;
    }
  }
}

DecodedEvent Key(uint8_t scan, uint8_t ascii) {
  DecodedEvent e;
  e.Key = KeyEvent{scan, ascii, 0};
  return e;
}

DecodedEvent Mouse(int buttons, int row, int col) {
  DecodedEvent e;
  e.Kind = DecodedEvent::Type::Mouse;
  e.Mouse = MouseEvent{buttons, row, col};
  return e;
}

std::string Describe(const std::deque<DecodedEvent>& events) {
  std::string out;
  for (const DecodedEvent& e : events) {
    if (e.Kind == DecodedEvent::Type::Key) {
      out += "k" + std::to_string(e.Key.Scan) + "/" + std::to_string(e.Key.Ascii) + " ";
    } else {
      out += "m" + std::to_string(e.Mouse.Buttons) + "@" + std::to_string(e.Mouse.Row) + "," +
             std::to_string(e.Mouse.Col) + " ";
    }
  }
  return out;
}

// Each case is a run of reads of the terminal, the screen fitting or not; after each read the
// events queued for the program and whether the error tone sounded.
TEST(InputHold, InputWhileTheScreenDoesNotFitIsDroppedWithTheTone) {
  struct Read {
    bool Fits;
    std::vector<DecodedEvent> In;
    const char* Queued;  // what this read added to the queue
    bool Tone;
  };
  struct Case {
    const char* Name;
    std::vector<Read> Reads;
  };
  const Case cases[] = {
      {"fitting: everything passes in order",
       {{true, {Key(30, 'a'), Mouse(1, 3, 4), Key(0, 0), Mouse(0, 3, 4)},
         "k30/97 m1@3,4 k0/0 m0@3,4 ", false}}},
      {"too small: keys and Ctrl-Break are dropped with the tone, then input passes again",
       {{false, {Key(30, 'a'), Key(48, 'b')}, "", true},
        {false, {Key(0, 0)}, "", true},
        {false, {}, "", false},
        {true, {Key(46, 'c')}, "k46/99 ", false}}},
      {"too small: a press sounds the tone, motion and its release do not",
       {{false, {Mouse(0, 2, 2)}, "", false},
        {false, {Mouse(1, 2, 2)}, "", true},
        {false, {Mouse(1, 3, 3), Mouse(0, 3, 3)}, "", false},
        {true, {}, "", false}}},
      {"a button let go while too small is released where the program last saw it",
       {{true, {Mouse(1, 5, 6)}, "m1@5,6 ", false},
        {false, {Mouse(1, 1, 1), Mouse(0, 1, 1)}, "", false},
        {false, {}, "", false},
        {true, {Key(28, 13)}, "m0@5,6 k28/13 ", false},
        {true, {}, "", false}}},
      {"of two buttons down, only the one let go is released",
       {{true, {Mouse(1, 5, 6), Mouse(3, 5, 6)}, "m1@5,6 m3@5,6 ", false},
        {false, {Mouse(2, 7, 8)}, "", false},
        {true, {}, "m2@5,6 ", false}}},
      {"a button still down, or pressed only while too small, gets no made-up change",
       {{true, {Mouse(1, 5, 6)}, "m1@5,6 ", false},
        {false, {}, "", false},
        {true, {}, "", false},
        {true, {Mouse(0, 5, 6)}, "m0@5,6 ", false},
        {false, {Mouse(1, 9, 9)}, "", true},
        {true, {}, "", false}}},
  };
  for (const Case& c : cases) {
    InputHold hold;
    std::deque<DecodedEvent> queue;
    int step = 0;
    for (const Read& r : c.Reads) {
      ++step;
      queue.clear();
      const bool tone = hold.Admit(r.Fits, r.In, queue);
      EXPECT_EQ(Describe(queue), r.Queued) << c.Name << ", read " << step;
      EXPECT_EQ(tone, r.Tone) << c.Name << ", read " << step;
    }
  }
}

TEST(InputHold, EventsAlreadyQueuedAreLeftAlone) {
  InputHold hold;
  std::deque<DecodedEvent> queue = {Key(30, 'a')};
  EXPECT_TRUE(hold.Admit(false, {Key(48, 'b')}, queue));
  EXPECT_FALSE(hold.Admit(true, {Key(46, 'c')}, queue));
  EXPECT_EQ(Describe(queue), "k30/97 k46/99 ");
}

TEST(TerminalTypeCheck, ProbeOutcomeAndRefusalNamingTerm) {
  struct Case {
    bool Set;
    int Status;
    bool Cup;
    TerminalType Type;
  };
  const Case cases[] = {
      {true, 1, true, TerminalType::Usable},         {true, 1, false, TerminalType::NoCursorAddress},
      {true, 0, false, TerminalType::NoEntry},       {true, 0, true, TerminalType::NoEntry},
      {true, -1, false, TerminalType::NoDatabase},   {false, 1, true, TerminalType::NotSet},
      {false, 0, false, TerminalType::NotSet},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyTerminal(c.Set, c.Status, c.Cup), c.Type) << c.Set << " " << c.Status << " " << c.Cup;
  }

  EXPECT_EQ(TerminalRefusal(TerminalType::Usable, "xterm"), "");
  EXPECT_EQ(TerminalRefusal(TerminalType::NoCursorAddress, "dumb"),
            "the terminal type 'dumb' (TERM) cannot place the cursor; run shiplog in a terminal such as "
            "xterm or linux");
  EXPECT_EQ(TerminalRefusal(TerminalType::NoEntry, "nosuchterm"),
            "there is no terminfo entry for the terminal type 'nosuchterm' (TERM); run shiplog in a "
            "terminal such as xterm or linux");
  EXPECT_NE(TerminalRefusal(TerminalType::NoDatabase, "xterm").find("'xterm' (TERM)"), std::string::npos);
  EXPECT_NE(TerminalRefusal(TerminalType::NotSet, "").find("TERM"), std::string::npos);
  // Bytes from the environment that could drive the terminal are shown, not sent.
  const std::string odd = TerminalRefusal(TerminalType::NoEntry, "x\x1b[2J\\\xc3\xa9");
  EXPECT_NE(odd.find("'x\\x1B[2J\\x5C\\xC3\\xA9' (TERM)"), std::string::npos) << odd;
  for (unsigned char ch : odd) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << static_cast<int>(ch);
}

}  // namespace
}  // namespace shiplog::term
