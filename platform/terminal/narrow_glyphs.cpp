// Code page 437 glyphs on a terminal without UTF-8, and the locale note.
#include "platform/terminal/narrow_glyphs.h"

#include <cctype>

namespace shiplog::term {

bool IsUtf8Codeset(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

char AcsLetterOfCp437(uint8_t code) {
  switch (code) {
    // Lines: vertical, horizontal, the corners, the tees and the cross, single, double or mixed.
    case 0xB3: case 0xBA: return 'x';
    case 0xC4: case 0xCD: return 'q';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    // Shades and blocks.
    case 0xB0: return 'h';
    case 0xB1: case 0xB2: return 'a';
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return '0';
    // Arrows and the signs VT100 has.
    case 0x18: case 0x1E: return '-';
    case 0x19: case 0x1F: return '.';
    case 0x1A: case 0x10: return '+';
    case 0x1B: case 0x11: return ',';
    case 0x04: return '`';
    case 0x07: case 0xF9: case 0xFA: return '~';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    default: return 0;
  }
}

char AsciiStandInOfCp437(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code == 0 || code == 0xFF) return ' ';
  // 0x80-0xAF: the accented letters, currency signs and punctuation of the upper half.
  static constexpr char kUpper[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?\?!<>";
  static_assert(sizeof kUpper - 1 == 0x30);
  if (code >= 0x80 && code <= 0xAF) return kUpper[code - 0x80];
  if (code == 0xE1) return 's';  // sharp s
  return '?';
}

std::string Utf8LocaleFor(std::string_view current, const std::function<bool(const std::string&)>& exists) {
  // "de_DE.ISO-8859-1@euro" -> "de_DE": the name up to its codeset or modifier.
  const std::string_view base = current.substr(0, current.find_first_of(".@"));
  if (!base.empty() && base != "C" && base != "POSIX") {
    const std::string candidate = std::string(base) + ".UTF-8";
    if (exists(candidate)) return candidate;
  }
  if (exists("C.UTF-8")) return "C.UTF-8";
  return {};
}

std::string NarrowLocaleNote(std::string_view codeset, std::string_view suggestion, std::string_view variable) {
  std::string note = "shiplog: the locale's character set (" + std::string(codeset) +
                     ") cannot show the screen's box characters, so the frames were drawn with "
                     "the terminal's line-drawing characters; ";
  if (suggestion.empty()) {
    note += "run shiplog in a UTF-8 locale to see them properly";
  } else {
    note += "run shiplog with " + std::string(variable) + "=" + std::string(suggestion) + " to see them properly";
  }
  return note;
}

}  // namespace shiplog::term
