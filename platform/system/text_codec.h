// Text between code page 437 (what the record and chart files store) and UTF-8 (what CSV files
// and other programs hold), converted by the C library's iconv ("CP437"), so that the mapping is
// the system's and not a table of ours. Code page 437 bytes 0x00-0x7F are ASCII here, controls
// included: the screen's glyphs for 0x01-0x1F and 0x7F (core/cp437.h) are not text.
// Owns nothing but the conversion descriptors of the calling thread; never touches files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace shiplog::sys {

enum class TextFault {
  kNone,
  kNotUtf8,      // a byte sequence that is not UTF-8
  kNoCp437Form,  // a character that code page 437 has no byte for
  kNoConverter,  // the C library cannot convert code page 437 at all
};

struct TextConversion {
  TextFault Fault = TextFault::kNone;
  std::size_t Offset = 0;  // byte offset of the faulty character in the input
};

// UTF-8 text as code page 437 bytes into `cp437` (one byte per character). On a fault `cp437`
// holds what was converted before it.
TextConversion Utf8ToCp437Text(std::string_view utf8, std::string& cp437);

// Code page 437 bytes as UTF-8 text into `utf8`; every byte has a form. False only when the C
// library cannot convert code page 437 (then `utf8` is empty).
bool Cp437ToUtf8Text(std::string_view cp437, std::string& utf8);

// True when the C library converts code page 437 both ways (glibc's gconv module IBM437), so
// that a command can refuse to start instead of failing half way.
bool Cp437TextConversionAvailable();

}  // namespace shiplog::sys
