// The too-small message, the input hold and the terminal type check of the ncurses back end.
#include "platform/terminal/ncurses_guard.h"

#include <cstdio>

namespace shiplog::term {

WrappedText WrapWords(std::string_view text, int width, int maxLines) {
  WrappedText out;
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t space = text.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) return out;
  if (width < 1 || maxLines < 1) {
    out.Complete = false;
    return out;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  std::string line;
  // Ends the line being built; false (and the text incomplete) when no line is left for it.
  const auto endLine = [&] {
    if (out.Lines.size() == static_cast<std::size_t>(maxLines)) {
      out.Complete = false;
      return false;
    }
    out.Lines.push_back(line);
    line.clear();
    return true;
  };
  for (std::string_view word : words) {
    while (!word.empty()) {
      if (line.empty()) {
        // A word wider than the window is cut; the rest goes on the next line.
        const std::size_t take = word.size() <= w ? word.size() : w;
        line.assign(word.substr(0, take));
        word.remove_prefix(take);
      } else if (line.size() + 1 + word.size() <= w) {
        line += ' ';
        line += word;
        word = {};
      } else if (!endLine()) {
        return out;
      }
    }
  }
  endLine();
  return out;
}

std::vector<std::string> TooSmallMessage(int cols, int lines) {
  char full[160], shorter[96];
  std::snprintf(full, sizeof full,
                "SHIPLOG needs a window of at least 80 x 25 characters; this one is %d x %d. "
                "Please make it larger.",
                cols, lines);
  std::snprintf(shorter, sizeof shorter, "SHIPLOG needs at least 80 x 25; this one is %d x %d.", cols, lines);
  const char* const forms[] = {full, shorter, "Needs 80 x 25.", "80x25"};
  for (const char* form : forms) {
    WrappedText wrapped = WrapWords(form, cols, lines);
    if (wrapped.Complete) return wrapped.Lines;
  }
  return WrapWords(forms[3], cols, lines).Lines;
}

bool InputHold::Admit(bool fits, const std::vector<DecodedEvent>& decoded, std::deque<DecodedEvent>& queue) {
  if (fits && held_) {
    // Buttons let go while the screen was away would otherwise stay down for the program.
    const int stillDown = programMouse_.Buttons & buttonsDown_;
    if (stillDown != programMouse_.Buttons) {
      DecodedEvent release;
      release.Kind = DecodedEvent::Type::Mouse;
      release.Mouse = programMouse_;
      release.Mouse.Buttons = stillDown;
      queue.push_back(release);
      programMouse_ = release.Mouse;
    }
  }
  held_ = !fits;
  bool tone = false;
  for (const DecodedEvent& e : decoded) {
    if (e.Kind == DecodedEvent::Type::Mouse) {
      const bool press = (e.Mouse.Buttons & ~buttonsDown_) != 0;
      buttonsDown_ = e.Mouse.Buttons;
      if (fits) {
        programMouse_ = e.Mouse;
        queue.push_back(e);
      } else if (press) {
        tone = true;
      }
    } else if (fits) {
      queue.push_back(e);
    } else {
      tone = true;
    }
  }
  return tone;
}

TerminalType ClassifyTerminal(bool termSet, int setupStatus, bool hasCursorAddress) {
  if (!termSet) return TerminalType::NotSet;
  if (setupStatus == -1) return TerminalType::NoDatabase;
  if (setupStatus != 1) return TerminalType::NoEntry;
  if (!hasCursorAddress) return TerminalType::NoCursorAddress;
  return TerminalType::Usable;
}

namespace {

// TERM comes from outside: anything but printable ASCII is shown as \xNN, never sent raw.
std::string Quoted(std::string_view term) {
  std::string out = "'";
  for (unsigned char c : term) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "'";
}

}  // namespace

std::string TerminalRefusal(TerminalType type, std::string_view term) {
  const std::string named = "the terminal type " + Quoted(term) + " (TERM)";
  const std::string advice = "; run shiplog in a terminal such as xterm or linux";
  switch (type) {
    case TerminalType::Usable:
      return {};
    case TerminalType::NotSet:
      return "the terminal type is not set (TERM is unset or empty); set TERM to the terminal's type, "
             "such as xterm or linux";
    case TerminalType::NoEntry:
      return "there is no terminfo entry for " + named + advice;
    case TerminalType::NoDatabase:
      return "there is no terminfo entry for " + named + ": no terminfo database was found" + advice;
    case TerminalType::NoCursorAddress:
      return named + " cannot place the cursor" + advice;
  }
  return {};
}

}  // namespace shiplog::term
