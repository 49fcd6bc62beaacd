// Code page 437 <-> Unicode: the 256 PC glyphs (0-31 as the PC shows them, 127 as the house,
// 128-255 the standard upper half) and small UTF-8 helpers for screen sources, terminals and the
// printed page renderer.
// Pure value code: no terminal, no files, no global state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shiplog {

// Unicode code point of the glyph a PC shows for this code. Code 0 maps to U+0000 (shown as a
// blank by the back ends) so that every code has a distinct code point and the table round-trips.
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 code whose glyph is this code point, or -1 when there is none. Only the glyph
// forms are accepted (U+263A for 1, not U+0001); U+0000 gives 0.
int UnicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of a code point (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-8 of the glyph of one code page 437 byte.
std::string Cp437ToUtf8(uint8_t code);

// UTF-8 of a whole code page 437 string.
std::string Cp437StringToUtf8(std::string_view cp437);

// Decodes one UTF-8 sequence at text[pos]. On success stores the code point, advances pos past
// the sequence and returns true; on a malformed sequence (bad lead or continuation byte,
// overlong form, surrogate, beyond U+10FFFF, cut short) returns false and leaves pos unchanged.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint);

// Turns UTF-8 text into code page 437 bytes. Returns true when every character has a code page
// 437 glyph; otherwise returns false, leaves out the offending character and, when errorOffset is
// given, stores the byte offset of the first bad character there.
bool Utf8ToCp437(std::string_view utf8, std::string& out, std::size_t* errorOffset = nullptr);

}  // namespace shiplog
