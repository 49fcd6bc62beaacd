// What the ncurses back end holds back or refuses, kept apart from the ncurses calls so it is
// tested without a terminal: the message shown instead of the screen while the window is smaller
// than 80 x 25 (broken at word boundaries to fit the window), the input held back meanwhile, and
// the reason given for a terminal type the program cannot run on. Must not include ncurses.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input_decoder.h"

namespace shiplog::term {

// Text broken into lines for a width x height area.
struct WrappedText {
  std::vector<std::string> Lines;
  bool Complete = true;  // false when some of the text did not fit in the lines allowed
};

// Breaks text at spaces into at most maxLines lines of at most `width` characters (ASCII text);
// spaces between words become one, a break eats its space, and a word longer than the width is
// cut at the width.
WrappedText WrapWords(std::string_view text, int width, int maxLines);

// The lines shown instead of the screen in a window of cols x lines that is too small for it:
// the whole sentence where it fits, else the first shorter form that fits whole, else as much of
// the shortest as the window holds (nothing for a window with no cells).
std::vector<std::string> TooSmallMessage(int cols, int lines);

// Input while the screen does not fit. The operator cannot see the screen then, so a key typed
// would land in a field or answer a question unseen; it is dropped with the error tone rather than
// kept for later, which would play back keystrokes typed blind once the screen returns. Mouse
// changes are dropped too (their positions mean nothing without the screen); only a dropped
// button press sounds the tone, not motion or a release. Events taken before the window shrank
// were typed on a visible screen: they stay in the back end's queue, undelivered until the
// screen fits again.
class InputHold {
 public:
  // Takes the events decoded in one read of the terminal: while the screen fits they are
  // appended to `queue`, otherwise dropped. The first call with the screen fitting again first
  // queues a release of the buttons the program last saw down that were let go meanwhile, so that
  // no button stays down for the program. Returns true when the error tone is due (a key or a
  // button press was dropped). Positions are the program's (already moved by any centring).
  bool Admit(bool fits, const std::vector<DecodedEvent>& decoded, std::deque<DecodedEvent>& queue);

 private:
  MouseEvent programMouse_;  // the mouse as the program sees it once the queue is read
  int buttonsDown_ = 0;      // buttons down by the latest report, taken or dropped
  bool held_ = false;        // the last call had the screen not fitting
};

// Whether a terminal type can carry the screen, from the terminfo probe.
enum class TerminalType {
  Usable,
  NotSet,            // TERM is unset or empty
  NoEntry,           // no terminfo entry for TERM (or a generic one with too little in it)
  NoDatabase,        // no terminfo database found at all
  NoCursorAddress,   // the entry has no cursor_address (cup): the screen cannot be drawn
};

// The outcome of a terminfo probe: whether TERM was set, setupterm's status value (1 found, 0 not
// found or generic, -1 no database) and whether cup is there.
TerminalType ClassifyTerminal(bool termSet, int setupStatus, bool hasCursorAddress);

// Why the program refuses to start on that terminal type, naming TERM and its value (bytes that
// are not printable ASCII shown as \xNN, so the message cannot drive the terminal).
std::string TerminalRefusal(TerminalType type, std::string_view term);

}  // namespace shiplog::term
