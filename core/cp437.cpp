// Code page 437 glyph table and UTF-8 helpers.
#include "core/cp437.h"

#include <array>

namespace shiplog {
namespace {

// Sixteen glyphs per line, codes 0-255. Code 0 is U+0000 (a blank on the PC).
constexpr char32_t kGlyphs[] =
    U"\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof(kGlyphs) / sizeof(kGlyphs[0]) == 257, "256 glyphs and the terminator");

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return kGlyphs[code]; }

int UnicodeToCp437(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint <= 0x7E) return static_cast<int>(codePoint);
  if (codePoint == 0) return 0;
  // The table is small and this is not on a hot path for the screens (only the packer and the
  // terminal's input of non-ASCII characters use it), so a linear search is enough.
  for (int code = 1; code < 256; ++code) {
    if (code >= 0x20 && code <= 0x7E) continue;
    if (kGlyphs[code] == codePoint) return code;
  }
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(uint8_t code) {
  std::string out;
  AppendUtf8(out, Cp437ToUnicode(code));
  return out;
}

std::string Cp437StringToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char ch : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(ch)));
  return out;
}

bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint) {
  if (pos >= text.size()) return false;
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (text.size() - pos < static_cast<std::size_t>(length)) return false;
  for (int i = 1; i < length; ++i) {
    const uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  codePoint = cp;
  pos += length;
  return true;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out, std::size_t* errorOffset) {
  bool ok = true;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    int code = -1;
    if (DecodeUtf8(utf8, pos, cp)) {
      code = UnicodeToCp437(cp);
    } else {
      ++pos;  // skip the bad byte and go on
    }
    if (code < 0) {
      if (ok && errorOffset != nullptr) *errorOffset = start;
      ok = false;
      continue;
    }
    out.push_back(static_cast<char>(code));
  }
  return ok;
}

}  // namespace shiplog
