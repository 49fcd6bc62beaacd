// Test support for the thermal label port: reads back the ZPL that reached a port, label by
// label, into its fields (position, font, the text with ^FH hex undone), its Code 128 barcodes
// (their data with the invocation codes undone) and the label's size, and lays a page's placed
// characters out as cells in dots for comparison. Tests only; it reads ZPL text and nothing else.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "platform/printer/page_layout.h"

namespace shiplog::printer::testing {

struct ZplField {
  long X = 0, Y = 0;
  long FontHeight = 0, FontWidth = 0;  // of ^CF0 (or ^A0) in force
  bool Hex = false;                    // ^FH came before the data
  std::string Text;                    // the field data, hex undone
};

struct ZplBarcode {
  long X = 0, Y = 0, Height = 0, Module = 0;
  bool TextUnder = false;
  std::string Raw;     // the field data as sent
  std::string Data;    // what the bars hold: subset B with its invocation codes undone
  bool Valid = true;   // false: no start code B, or an invocation code other than >0 >< >=
};

struct ZplLabel {
  long Width = 0, Length = 0;  // ^PW, ^LL
  bool Utf8 = false;           // ^CI28
  std::vector<ZplField> Fields;
  std::vector<ZplBarcode> Barcodes;
  std::vector<std::string> Unknown;  // any other command, by its name ("^XY")
};

struct ZplDocument {
  std::vector<ZplLabel> Labels;
  std::string Outside;  // anything but line ends outside ^XA ... ^XZ
};

// The parameters of a command after its two letters, split at commas.
inline std::vector<std::string> ZplParams(std::string_view text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == ',') {
      out.emplace_back();
    } else if (c != '\n' && c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

inline long ZplNumber(const std::vector<std::string>& params, size_t i) {
  return i < params.size() ? std::strtol(params[i].c_str(), nullptr, 10) : 0;
}

inline std::string ZplUnhex(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '_' && i + 2 < data.size()) {
      out += static_cast<char>(std::strtol(std::string(data.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += data[i];
    }
  }
  return out;
}

inline void ZplDecodeBarcode(ZplBarcode& b) {
  std::string_view raw = b.Raw;
  if (raw.substr(0, 2) != ">:") {
    b.Valid = false;
    return;
  }
  for (size_t i = 2; i < raw.size(); ++i) {
    if (raw[i] != '>') {
      b.Data += raw[i];
      continue;
    }
    const char code = i + 1 < raw.size() ? raw[++i] : '\0';
    if (code == '0') {
      b.Data += '>';
    } else if (code == '<') {
      b.Data += '^';
    } else if (code == '=') {
      b.Data += '~';
    } else {
      b.Valid = false;
    }
  }
}

// Reads a ZPL text: every ^ or ~ starts a command (so a caret or tilde that slipped into field
// data shows up as a command of its own and spoils the field).
inline ZplDocument ParseZpl(std::string_view zpl) {
  ZplDocument doc;
  ZplLabel* label = nullptr;
  long fontH = 0, fontW = 0, module = 2;
  long x = 0, y = 0;
  bool hex = false, barcodeNext = false;
  ZplBarcode pending;
  size_t i = 0;
  while (i < zpl.size()) {
    const char c = zpl[i];
    if (c != '^' && c != '~') {
      if (c != '\n' && c != '\r') doc.Outside += c;
      ++i;
      continue;
    }
    const std::string name = std::string(zpl.substr(i, 3));
    size_t end = zpl.find_first_of("^~", i + 1);
    if (end == std::string_view::npos) end = zpl.size();
    const std::string_view body = zpl.substr(std::min(i + 3, end), end - std::min(i + 3, end));
    i = end;
    if (name == "^XA") {
      doc.Labels.emplace_back();
      label = &doc.Labels.back();
      fontH = fontW = 0;
      continue;
    }
    if (label == nullptr) {
      doc.Outside += name;
      continue;
    }
    const std::vector<std::string> p = ZplParams(body);
    if (name == "^XZ") {
      label = nullptr;
    } else if (name == "^PW") {
      label->Width = ZplNumber(p, 0);
    } else if (name == "^LL") {
      label->Length = ZplNumber(p, 0);
    } else if (name == "^CI") {
      label->Utf8 = ZplNumber(p, 0) == 28;
    } else if (name == "^LH") {
      if (ZplNumber(p, 0) != 0 || ZplNumber(p, 1) != 0) label->Unknown.push_back("^LH" + std::string(body));
    } else if (name == "^CF" && !p.empty() && p[0] == "0") {
      fontH = ZplNumber(p, 1), fontW = ZplNumber(p, 2);
    } else if (name == "^FO") {
      x = ZplNumber(p, 0), y = ZplNumber(p, 1);
      hex = barcodeNext = false;
    } else if (name == "^FH") {
      hex = true;
    } else if (name == "^BY") {
      module = ZplNumber(p, 0);
    } else if (name == "^BC") {
      barcodeNext = true;
      pending = {};
      pending.Height = ZplNumber(p, 1);
      pending.TextUnder = p.size() > 2 && p[2] == "Y";
    } else if (name == "^FD") {
      // Field data: everything up to the next command, which must be ^FS.
      std::string data(body);
      while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();
      if (barcodeNext) {
        pending.X = x, pending.Y = y, pending.Module = module;
        pending.Raw = data;
        ZplDecodeBarcode(pending);
        label->Barcodes.push_back(pending);
      } else {
        label->Fields.push_back({x, y, fontH, fontW, hex, hex ? ZplUnhex(data) : data});
      }
    } else if (name == "^FS") {
      hex = barcodeNext = false;
    } else {
      label->Unknown.push_back(name);
    }
  }
  return doc;
}

// A placed character as the ZPL should have it: its cell in dots on a printhead of
// `dotsPerInch`, the page drawn at `scale`, and its glyph in UTF-8.
struct DotCell {
  long X = 0, Y = 0, Width = 0;
  std::string Text;
  bool operator==(const DotCell&) const = default;
};

inline std::vector<DotCell> ExpectedCells(const Page& page, double dotsPerInch, double scale) {
  const double k = dotsPerInch / 72.0 * scale;
  std::vector<DotCell> out;
  for (const PlacedChar& c : page.Chars) {
    out.push_back({std::lround(c.X * k), std::lround(c.Line * 12.0 * k), std::lround(c.Advance * k),
                   Cp437ToUtf8(c.Code)});
  }
  return out;
}

inline std::vector<DotCell> FieldCells(const ZplLabel& label) {
  std::vector<DotCell> out;
  for (const ZplField& f : label.Fields) out.push_back({f.X, f.Y, f.FontWidth, f.Text});
  return out;
}

}  // namespace shiplog::printer::testing
