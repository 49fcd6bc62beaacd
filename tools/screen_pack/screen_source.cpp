// Parsing, checking and packing of screen image sources.
#include "tools/screen_pack/screen_source.h"

#include <cstdio>
#include <optional>

#include "core/cp437.h"

namespace shiplog::screenpack {
namespace {

PackResult Fail(int line, std::string message, int status = kPackBadSource) {
  return PackResult{status, line, std::move(message)};
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Sources edited on DOS-style systems keep working: a CR before the LF is not part of the row.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!alpha && !(digit && i > 0)) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlankOrComment(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  return i == std::string_view::npos || line[i] == '#';
}

// The text between the row's two bars, or nothing when the bars are missing.
std::optional<std::string_view> RowBody(std::string_view line) {
  if (line.size() < 2 || line.front() != '|' || line.back() != '|') return std::nullopt;
  return line.substr(1, line.size() - 2);
}

std::string Describe(int row, std::string_view what) {
  return "row " + std::to_string(row) + ": " + std::string(what);
}

}  // namespace

PackResult ParseScreenSource(std::string_view text, ScreenSource& out) {
  out = ScreenSource{};
  std::vector<std::string_view> lines = SplitLines(text);
  std::array<int, 256> legend;
  legend.fill(-1);
  bool haveName = false, haveChars = false, haveAttrs = false, ended = false;

  std::size_t i = 0;
  while (i < lines.size()) {
    std::string_view line = lines[i];
    int lineNo = static_cast<int>(i) + 1;
    ++i;
    if (IsBlankOrComment(line)) continue;
    if (ended) return Fail(lineNo, "text after \"end\"");
    std::size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);

    if (word == "image") {
      if (haveName) return Fail(lineNo, "a second \"image\" line");
      if (!IsIdentifier(rest)) return Fail(lineNo, "the image name must be one identifier");
      out.Name = std::string(rest);
      haveName = true;
    } else if (word == "legend") {
      if (haveChars || haveAttrs) return Fail(lineNo, "legend lines must come before the planes");
      // "legend L HH description": one letter, two hex digits, then free text.
      if (rest.size() < 4 || rest[1] != ' ' || (rest.size() > 4 && rest[4] != ' '))
        return Fail(lineNo, "expected \"legend <letter> <two hex digits> [description]\"");
      unsigned char letter = static_cast<unsigned char>(rest[0]);
      if (letter < 0x21 || letter > 0x7E || letter == '|')
        return Fail(lineNo, "a legend letter must be a printable ASCII character other than '|'");
      int hi = HexDigit(rest[2]), lo = HexDigit(rest[3]);
      if (hi < 0 || lo < 0) return Fail(lineNo, "the attribute must be two hex digits");
      if (legend[letter] >= 0) return Fail(lineNo, std::string("legend letter '") + rest[0] + "' defined twice");
      int value = hi * 16 + lo;
      if (value >= 128)
        return Fail(lineNo, "attribute " + std::string(rest.substr(2, 2)) +
                                " has the blink bit set: the attribute plane's packing stores only values below 0x80",
                    kPackNotStorable);
      legend[letter] = value;
    } else if (word == "chars" || word == "attrs") {
      bool chars = word == "chars";
      if (!rest.empty()) return Fail(lineNo, "nothing may follow \"" + std::string(word) + "\"");
      if (!haveName) return Fail(lineNo, "the \"image\" line must come first");
      if (chars ? haveChars : haveAttrs) return Fail(lineNo, "a second \"" + std::string(word) + "\" block");
      if (!chars && !haveChars) return Fail(lineNo, "the \"chars\" block must come before \"attrs\"");
      for (int row = 1; row <= kImageRows; ++row) {
        if (i >= lines.size()) return Fail(lineNo, "the " + std::string(word) + " block has only " +
                                                       std::to_string(row - 1) + " of 25 rows");
        std::string_view rowLine = lines[i];
        int rowLineNo = static_cast<int>(i) + 1;
        ++i;
        std::optional<std::string_view> body = RowBody(rowLine);
        if (!body) return Fail(rowLineNo, Describe(row, "a row must start and end with '|'"));
        uint8_t* dest = (chars ? out.Chars.data() : out.Attrs.data()) + (row - 1) * kImageColumns;
        int column = 0;
        std::size_t pos = 0;
        while (pos < body->size()) {
          if (column == kImageColumns)
            return Fail(rowLineNo, Describe(row, "more than 80 columns between the bars"));
          if (chars) {
            char32_t cp = 0;
            if (!shiplog::DecodeUtf8(*body, pos, cp))
              return Fail(rowLineNo, Describe(row, "bad UTF-8 at column " + std::to_string(column + 1)));
            int code = shiplog::UnicodeToCp437(cp);
            if (code < 0) {
              char buf[16];
              std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
              return Fail(rowLineNo, Describe(row, std::string("column ") + std::to_string(column + 1) +
                                                       ": character " + buf + " is not in code page 437"));
            }
            dest[column] = static_cast<uint8_t>(code);
          } else {
            unsigned char letter = static_cast<unsigned char>((*body)[pos++]);
            if (legend[letter] < 0)
              return Fail(rowLineNo, Describe(row, std::string("column ") + std::to_string(column + 1) +
                                                       ": legend letter '" + static_cast<char>(letter) +
                                                       "' is not defined"));
            dest[column] = static_cast<uint8_t>(legend[letter]);
          }
          ++column;
        }
        if (column != kImageColumns)
          return Fail(rowLineNo, Describe(row, std::to_string(column) + " columns between the bars, expected 80"));
      }
      (chars ? haveChars : haveAttrs) = true;
    } else if (word == "end") {
      if (!haveAttrs) return Fail(lineNo, "\"end\" before the chars and attrs blocks");
      ended = true;
    } else {
      return Fail(lineNo, "unknown line \"" + std::string(line.substr(0, 40)) + "\"");
    }
  }
  if (!ended) return Fail(0, haveName ? "missing \"end\" (is the file complete?)" : "no \"image\" line");
  return PackResult{};
}

std::vector<uint8_t> PackCharPlane(const uint8_t* values, std::size_t count) {
  constexpr uint8_t kEscape = 0;
  std::vector<uint8_t> body;
  body.push_back(kEscape);  // escape word, low byte first
  body.push_back(0);
  std::size_t i = 0;
  while (i < count) {
    uint8_t v = values[i];
    std::size_t run = 1;
    while (i + run < count && values[i + run] == v && run < 255) ++run;
    // A run costs three bytes, so shorter repeats stand as they are; the escape value itself can
    // only be stored as a run.
    if (v == kEscape || run >= 4) {
      body.push_back(kEscape);
      body.push_back(static_cast<uint8_t>(run));
      body.push_back(v);
    } else {
      body.insert(body.end(), run, v);
    }
    i += run;
  }
  std::vector<uint8_t> block{2, static_cast<uint8_t>(body.size() & 0xFF), static_cast<uint8_t>(body.size() >> 8)};
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

PackResult PackAttrPlane(const uint8_t* values, std::size_t count, std::vector<uint8_t>& out) {
  std::vector<uint8_t> body;
  std::size_t i = 0;
  while (i < count) {
    uint8_t v = values[i];
    if (v >= 128) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02X", v);
      return Fail(0, std::string("attribute ") + buf + " at cell " + std::to_string(i + 1) +
                         " cannot be stored: the attribute plane's packing holds only values below 0x80",
                  kPackNotStorable);
    }
    std::size_t run = 1;
    while (i + run < count && values[i + run] == v && run < 255) ++run;
    if (run >= 3) {
      body.push_back(static_cast<uint8_t>(0x80 | v));
      body.push_back(static_cast<uint8_t>(run));
    } else {
      body.insert(body.end(), run, v);
    }
    i += run;
  }
  if (body.size() > 0xFFFF) return Fail(0, "attribute plane too large", kPackNotStorable);
  out = {1, static_cast<uint8_t>(body.size() & 0xFF), static_cast<uint8_t>(body.size() >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return PackResult{};
}

PackResult PackScreenImage(const ScreenSource& source, std::vector<uint8_t>& out) {
  std::vector<uint8_t> attrs;
  PackResult result = PackAttrPlane(source.Attrs.data(), source.Attrs.size(), attrs);
  if (result.Status != kPackOk) return result;
  std::vector<uint8_t> chars = PackCharPlane(source.Chars.data(), source.Chars.size());
  // Row 1, column 1, width, height, no remap table.
  out = {1, 1, kImageColumns, kImageRows, 0};
  out.insert(out.end(), chars.begin(), chars.end());
  out.insert(out.end(), attrs.begin(), attrs.end());
  return PackResult{};
}

std::string GenerateImageCode(const std::vector<ScreenSource>& sources,
                              const std::vector<std::vector<uint8_t>>& packed) {
  std::string code;
  code += "// Generated by screen_pack from the screen sources in screens/; edit those, not this file.\n";
  code += "#include \"screens/screen_images.h\"\n\nnamespace shiplog::screens {\nnamespace {\n";
  char buf[8];
  for (std::size_t n = 0; n < sources.size(); ++n) {
    code += "\nconstexpr std::uint8_t k" + sources[n].Name + "[" + std::to_string(packed[n].size()) + "] = {";
    for (std::size_t b = 0; b < packed[n].size(); ++b) {
      code += (b % 16 == 0) ? "\n   " : "";
      std::snprintf(buf, sizeof buf, " %u,", static_cast<unsigned>(packed[n][b]));
      code += buf;
    }
    code += "\n};\n";
  }
  code += "\nconstexpr NamedScreenImage kAll[] = {\n";
  for (const ScreenSource& s : sources) code += "    {\"" + s.Name + "\", k" + s.Name + "},\n";
  code += "};\n\n}  // namespace\n\n";
  for (const ScreenSource& s : sources)
    code += "std::span<const std::uint8_t> " + s.Name + "() { return k" + s.Name + "; }\n";
  code += "\nstd::span<const NamedScreenImage> AllScreenImages() { return kAll; }\n";
  code += "\n}  // namespace shiplog::screens\n";
  return code;
}

}  // namespace shiplog::screenpack
