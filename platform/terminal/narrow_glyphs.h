// How the ncurses back end shows the code page 437 screen in a locale whose character set is not
// UTF-8 (the C/POSIX locale of a bare login, a Latin-1 locale): the box and block glyphs become
// the terminal's own line-drawing characters (VT100 ACS), what has no such form an ASCII stand-in,
// and the note that names a locale that would show the screen properly. Pure functions: must not
// include ncurses or read the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace shiplog::term {

// True when a locale's codeset (nl_langinfo(CODESET)) is UTF-8, in any of its spellings.
bool IsUtf8Codeset(std::string_view codeset);

// The VT100 line-drawing letter (the terminfo acsc key: 'q' horizontal line, 'l' upper left
// corner ...) that stands for a code page 437 glyph, or 0 when the glyph has none. Double and
// mixed lines become the single line of the same shape; shades and blocks the checker board
// and the solid block.
char AcsLetterOfCp437(uint8_t code);

// A printable ASCII character that stands for a code page 437 glyph where the terminal can show
// neither the glyph nor a line-drawing form: ASCII as itself, accented letters as their base
// letter, blanks (0, 255) as a blank, anything else '?'.
char AsciiStandInOfCp437(uint8_t code);

// The UTF-8 locale to suggest for the locale named `current` (setlocale's name of LC_CTYPE,
// "C", "de_DE.ISO-8859-1", "fr_FR@euro" ...): its language and territory with ".UTF-8" when that
// locale `exists`, else "C.UTF-8" when it exists, else empty.
std::string Utf8LocaleFor(std::string_view current, const std::function<bool(const std::string&)>& exists);

// The note the program prints on stderr at its end after running in a non-UTF-8 locale:
// `codeset` is the locale's, `suggestion` the result of Utf8LocaleFor (may be empty) and
// `variable` the environment variable that chose the locale (LC_ALL, LC_CTYPE or LANG), the one
// to set.
std::string NarrowLocaleNote(std::string_view codeset, std::string_view suggestion, std::string_view variable);

}  // namespace shiplog::term
