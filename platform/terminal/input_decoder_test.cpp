#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

namespace shiplog::term {
namespace {

std::vector<DecodedEvent> Decode(std::string_view bytes, bool pause = true) {
  InputDecoder decoder;
  std::vector<DecodedEvent> out;
  decoder.Feed(bytes, out);
  if (pause) decoder.Flush(out);
  return out;
}

std::string Describe(const std::vector<DecodedEvent>& events) {
  std::string s;
  for (const DecodedEvent& e : events) {
    if (e.Kind == DecodedEvent::Type::Key) {
      s += "K" + std::to_string(e.Key.Scan) + "/" + std::to_string(e.Key.Ascii) + "/" + std::to_string(e.Key.Shift) + " ";
    } else {
      s += "M" + std::to_string(e.Mouse.Buttons) + "@" + std::to_string(e.Mouse.Row) + "," + std::to_string(e.Mouse.Col) + " ";
    }
  }
  return s;
}

TEST(InputDecoder, SequencesToPcKeys) {
  struct Case {
    const char* Bytes;
    const char* Expected;  // scan/ascii/shift per key, buttons@row,col per mouse change
  };
  const Case cases[] = {
      {"a", "K30/97/0 "},
      {"Q", "K16/81/2 "},
      {"7", "K8/55/0 "},
      {" ", "K57/32/0 "},
      {"\r", "K28/13/0 "},
      {"\n", "K28/13/0 "},           // LF is Enter too
      {"\r\n", "K28/13/0 "},         // and CR LF one Enter
      {"\r\r", "K28/13/0 K28/13/0 "},
      {"\n\n", "K28/13/0 K28/13/0 "},
      {"\t", "K15/9/0 "},
      {"\x7f", "K14/8/0 "},           // Backspace
      {"\x08", "K14/127/4 "},         // Ctrl-Backspace: delete character
      {"\x03", "K0/0/4 "},            // Ctrl-C is Ctrl-Break
      {"\x12", "K19/18/4 "},          // Ctrl-R
      {"\x1bOP", "K59/0/0 "},         // F1..F4, xterm
      {"\x1bOQ", "K60/0/0 "},
      {"\x1bOR", "K61/0/0 "},
      {"\x1bOS", "K62/0/0 "},
      {"\x1b[11~", "K59/0/0 "},       // F1..F4, VT220
      {"\x1b[14~", "K62/0/0 "},
      {"\x1b[[A", "K59/0/0 "},        // Linux console F1
      {"\x1b[[E", "K63/0/0 "},        // Linux console F5
      {"\x1b[15~", "K63/0/0 "},       // F5
      {"\x1b[17~", "K64/0/0 "},
      {"\x1b[18~", "K65/0/0 "},
      {"\x1b[19~", "K66/0/0 "},       // F8
      {"\x1b[20~", "K67/0/0 "},
      {"\x1b[21~", "K68/0/0 "},       // F10
      {"\x1b[1;2P", "K84/0/2 "},      // Shift-F1
      {"\x1b[19;5~", "K101/0/4 "},    // Ctrl-F8
      {"\x1b[A", "K72/224/0 "},       // cursor block keys report ASCII 224
      {"\x1b[B", "K80/224/0 "},
      {"\x1b[C", "K77/224/0 "},
      {"\x1b[D", "K75/224/0 "},
      {"\x1bOA", "K72/224/0 "},       // application cursor mode
      {"\x1b[1;5D", "K115/224/4 "},   // Ctrl-Left
      {"\x1b[H", "K71/224/0 "},       // Home and End, both forms
      {"\x1b[F", "K79/224/0 "},
      {"\x1bOH", "K71/224/0 "},
      {"\x1bOF", "K79/224/0 "},
      {"\x1b[1~", "K71/224/0 "},
      {"\x1b[4~", "K79/224/0 "},
      {"\x1b[7~", "K71/224/0 "},
      {"\x1b[8~", "K79/224/0 "},
      {"\x1b[2~", "K82/224/0 "},      // Ins, Del
      {"\x1b[3~", "K83/224/0 "},
      {"\x1b[5~", "K73/224/0 "},      // PgUp, PgDn
      {"\x1b[6~", "K81/224/0 "},
      {"\x1bOM", "K224/13/0 "},       // keypad Enter
      {"\x1bOq", "K79/49/0 "},        // keypad 1
      {"\x1bOp", "K82/48/0 "},        // keypad 0
      {"\x1b[Z", "K15/0/2 "},         // Shift-Tab
      {"\x1br", "K19/0/8 "},          // Alt+R
      {"\x1bR", "K19/0/8 "},
      {"\x1b" "d", "K32/0/8 "},       // Alt+D
      {"\x1b" "c", "K46/0/8 "},
      {"\x1b" "b", "K48/0/8 "},
      {"\x1bl", "K38/0/8 "},
      {"\x1b" "1", "K120/0/8 "},      // Alt+1
      {"\x1b", "K1/27/0 "},           // bare Esc after a pause
      {"\x1b\x1b", "K1/27/0 K1/27/0 "},
      {"\x1b\x1b[A", "K1/27/0 K72/224/0 "},
      {"\x1b[", "K26/0/8 "},          // Alt-[ after a pause
      {"\xc3\xa9", "K0/130/0 "},      // é typed: code page 437 130
      {"\xe2\x82\xac", ""},           // € has no code page 437 glyph
      {"\x1b[<0;10;5M", "M1@5,10 "},  // SGR press left at column 10, row 5
      {"\x1b[<0;10;5m", "M0@5,10 "},
      {"\x1b[<2;3;4M\x1b[<2;3;4m", "M2@4,3 M0@4,3 "},
      {"\x1b[<0;1;1M\x1b[<32;7;2M\x1b[<0;7;2m", "M1@1,1 M1@2,7 M0@2,7 "},  // drag
      {"\x1b[<64;5;5M", ""},          // wheel
      {"\x1b[M !!", "M1@1,1 "},       // X10 press at 1,1
      {"\x1b[M#!!", "M0@1,1 "},       // X10 release
      {"\x1b[?1;2c", ""},             // device attributes answer: ignored
      {"\x1b[99~x", "K45/120/0 "},    // unknown function key ignored, next key kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Decode(c.Bytes)), c.Expected) << testing::PrintToString(std::string(c.Bytes));
  }
}

TEST(InputDecoder, SequenceSplitAcrossReadsIsJoined) {
  InputDecoder decoder;
  std::vector<DecodedEvent> out;
  decoder.Feed("\x1b[1", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("9~\x1b", out);
  EXPECT_EQ(Describe(out), "K66/0/0 ");
  EXPECT_TRUE(decoder.Pending());  // the ESC waits: it may start a sequence
  decoder.Feed("OM", out);
  EXPECT_EQ(Describe(out), "K66/0/0 K224/13/0 ");
  decoder.Feed("\xe2\x94", out);
  decoder.Feed("\x80", out);
  EXPECT_EQ(Describe(out), "K66/0/0 K224/13/0 K0/196/0 ");
  EXPECT_FALSE(decoder.Pending());
}

// A barcode scanner types its code and a line end as one burst, which the terminal hands over
// in one read: every character is its key, nothing is taken for a sequence or dropped, and the
// line end (CR, LF or CR LF) is one Enter.
TEST(InputDecoder, AScannersBurstInOneReadIsItsKeysAndOneEnter) {
  auto keys = [](std::string_view text) {
    std::string s;
    for (const char ch : text) s += Describe(Decode(std::string(1, ch)));
    return s;
  };
  const std::string codes[] = {"1001", "A300", "AB 12 3", "ZX-9/8.7", "12345678901", "20000001",
                               "00001234"};
  for (const std::string& code : codes) {
    for (const char* end : {"\r", "\n", "\r\n"}) {
      EXPECT_EQ(Describe(Decode(code + end, false)), keys(code) + "K28/13/0 ")
          << testing::PrintToString(code + end);
    }
  }
  // Right behind F1's sequence, as when the F1 key and the scan come in one read.
  EXPECT_EQ(Describe(Decode("\x1bOPA300\r\n", false)), "K59/0/0 " + keys("A300") + "K28/13/0 ");
  // Two scans back to back: two Enters, each CR LF one.
  EXPECT_EQ(Describe(Decode("A1\r\nB2\r\n", false)),
            keys("A1") + "K28/13/0 " + keys("B2") + "K28/13/0 ");
}

TEST(InputDecoder, TheLfOfACrLfSplitAcrossReadsIsDroppedUnlessInputPaused) {
  InputDecoder decoder;
  std::vector<DecodedEvent> out;
  decoder.Feed("7\r", out);
  decoder.Feed("\n8", out);
  EXPECT_EQ(Describe(out), "K8/55/0 K28/13/0 K9/56/0 ");
  // After a pause a LF is a key of its own: Enter.
  out.clear();
  decoder.Feed("\r", out);
  decoder.Flush(out);
  decoder.Feed("\n", out);
  EXPECT_EQ(Describe(out), "K28/13/0 K28/13/0 ");
}

TEST(InputDecoder, FlushDropsAnUnfinishedSequence) {
  InputDecoder decoder;
  std::vector<DecodedEvent> out;
  decoder.Feed("\x1b[<0;10", out);
  decoder.Flush(out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("z", out);
  EXPECT_EQ(Describe(out), "K44/122/0 ");
}

TEST(InputDecoder, RunawaySequenceIsDroppedNotBuffered) {
  InputDecoder decoder;
  std::vector<DecodedEvent> out;
  decoder.Feed("\x1b[" + std::string(5000, '1'), out);
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("a", out);
  EXPECT_EQ(Describe(out), "K30/97/0 ");
}

}  // namespace
}  // namespace shiplog::term
