// cairo's PDF and image surfaces, written to memory; the glyphs placed one by one on the grid.
#include "platform/printer/pdf_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/printer/pdf_join.h"
#include "platform/printer/print_font.h"

#include "core/cp437.h"

namespace shiplog::printer {
namespace {

// Speed over size: a page of text compresses to about a sixth even so.
constexpr int kContentCompression = Z_BEST_SPEED;

}  // namespace

// The font file fontconfig gives for kPrintFontFamily, looked up once; empty when none. The
// look-up has a configuration of its own, released after it, so that fontconfig's default one
// is never made (it is never released).
const std::string& PrintFontFile() {
  static const std::string file = [] {
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return path;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kPrintFontFamily))) {
      FcConfigSubstitute(config, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name) {
          path = reinterpret_cast<const char*>(name);
        }
        FcPatternDestroy(match);
      }
      FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
  }();
  return file;
}

// A FreeType face of the print font of the caller's own (nullptr when it cannot be had: the
// caller uses cairo's toy font of the family). Each rendering thread has its own, so that the
// threads do not wait on one another for the face's lock in cairo. The face and its library are
// released when cairo lets go of the font face.
cairo_font_face_t* OwnPrintFontFace() {
  struct Owned {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
  };
  const std::string& file = PrintFontFile();
  if (file.empty()) return nullptr;
  auto owned = std::make_unique<Owned>();
  if (FT_Init_FreeType(&owned->Library) != 0) return nullptr;
  if (FT_New_Face(owned->Library, file.c_str(), 0, &owned->Face) != 0) {
    FT_Done_FreeType(owned->Library);
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(owned->Face, 0);
  static cairo_user_data_key_t key;
  auto release = [](void* data) {
    Owned* o = static_cast<Owned*>(data);
    FT_Done_Face(o->Face);
    FT_Done_FreeType(o->Library);
    delete o;
  };
  if (cairo_font_face_set_user_data(face, &key, owned.get(), release) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    FT_Done_Face(owned->Face);
    FT_Done_FreeType(owned->Library);
    return nullptr;
  }
  owned.release();
  return face;
}

bool SetPrintFontFace(cairo_t* cr) {
  if (cairo_font_face_t* face = OwnPrintFontFace()) {
    cairo_set_font_face(cr, face);
    cairo_font_face_destroy(face);  // the context holds it
    return true;
  }
  cairo_select_font_face(cr, kPrintFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  return false;
}

namespace {
// A barcode's bars on the page: each bar's rectangle in page points.
struct BarcodeBar {
  double X, Y, Width, Height;
};

std::vector<BarcodeBar> BarsOf(const PlacedBarcode& b) {
  std::vector<BarcodeBar> bars;
  const double left = b.X + kBarcodeQuietModules * kBarcodeModule;
  for (const auto& [first, width] : b.Symbol.Bars) {
    bars.push_back({left + first * kBarcodeModule, b.Y + kBarcodePadding, width * kBarcodeModule,
                    b.BarHeight});
  }
  return bars;
}

// A barcode's human-readable text: its bytes (control bytes as blanks), each in a cell of the
// print font's own width at kBarcodeTextSize (narrower when the text would pass the box),
// centred under the bars.
struct BarcodeText {
  std::vector<uint8_t> Codes;
  double X = 0, Baseline = 0, Cell = 0;
};

BarcodeText TextOf(const PlacedBarcode& b, double fontAdvance) {
  BarcodeText text;
  for (char c : b.Symbol.Data) {
    const uint8_t u = static_cast<uint8_t>(c);
    text.Codes.push_back(u < 0x20 || u == 0x7F ? ' ' : u);
  }
  if (text.Codes.empty()) return text;
  text.Cell = kBarcodeTextSize * fontAdvance / kPrintFontHeight;
  text.Cell = std::min(text.Cell, b.Width() / static_cast<double>(text.Codes.size()));
  text.X = b.X + (b.Width() - text.Cell * static_cast<double>(text.Codes.size())) / 2;
  // The digits' and capitals' tops (about 0.73 of the size) just under the gap.
  text.Baseline = b.Y + kBarcodePadding + b.BarHeight + kBarcodeTextGap + 0.75 * kBarcodeTextSize;
  return text;
}

// Paints pages on one cairo context: the font chosen once, each code page 437 byte's glyph
// index looked up once.
class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr), ownFace_(SetPrintFontFace(cr)) {
    cairo_set_font_size(cr_, kPrintFontHeight);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
    for (int code = 0; code < 256; ++code) {
      std::string utf8 = Cp437ToUtf8(static_cast<uint8_t>(code));
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           &glyphs, &count, nullptr, nullptr,
                                           nullptr) == CAIRO_STATUS_SUCCESS &&
          count == 1) {
        index_[code] = glyphs[0].index;
      }
      cairo_glyph_free(glyphs);
    }
    // The font's own advance at this size: a cell of another width scales the glyph to it.
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, "0", &extents);
    fontAdvance_ = extents.x_advance > 0 ? extents.x_advance : kNormalAdvance;
  }

  bool OwnFace() const { return ownFace_; }
  unsigned long GlyphIndex(uint8_t code) const { return index_[code]; }
  double FontAdvance() const { return fontAdvance_; }

  // `glyphs` in cells of width `advance`.
  void ShowGlyphs(const std::vector<cairo_glyph_t>& glyphs, double advance) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, kPrintFontHeight * advance / fontAdvance_, kPrintFontHeight);
    cairo_set_font_matrix(cr_, &m);
    cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
  }

  void PaintPage(const PageLayout& layout, const Page& page) {
    // The characters by cell width, so that the font matrix changes once per width.
    std::map<float, std::vector<cairo_glyph_t>> byAdvance;
    for (const PlacedChar& c : page.Chars) {
      // The glyph's origin is its cell's left edge; the font matrix widens it to the cell.
      byAdvance[c.Advance].push_back(
          {index_[c.Code], layout.MarginLeft + c.X,
           layout.MarginTop + c.Line * kLineHeight + kBaselineOffset});
    }
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_save(cr_);
    if (layout.Scale != 1) cairo_scale(cr_, layout.Scale, layout.Scale);
    for (auto& [advance, glyphs] : byAdvance) ShowGlyphs(glyphs, advance);
    cairo_restore(cr_);
    for (const PlacedBarcode& b : page.Barcodes) PaintBarcode(b);
  }

  // The bars as filled rectangles, the text centred under them in cells of its own size.
  void PaintBarcode(const PlacedBarcode& b) {
    for (const BarcodeBar& bar : BarsOf(b)) cairo_rectangle(cr_, bar.X, bar.Y, bar.Width, bar.Height);
    cairo_fill(cr_);
    const BarcodeText text = TextOf(b, fontAdvance_);
    std::vector<cairo_glyph_t> glyphs;
    for (size_t i = 0; i < text.Codes.size(); ++i) {
      if (text.Codes[i] == ' ') continue;
      glyphs.push_back({index_[text.Codes[i]], text.X + static_cast<double>(i) * text.Cell, text.Baseline});
    }
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, kPrintFontHeight * text.Cell / fontAdvance_, kBarcodeTextSize);
    cairo_set_font_matrix(cr_, &m);
    cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
  }

 private:
  cairo_t* cr_;
  std::array<unsigned long, 256> index_{};
  double fontAdvance_ = kNormalAdvance;
  bool ownFace_ = false;
};


// The pages [begin, end) of `layout` as a PDF document of their own.
bool RenderPdfPart(const PageLayout& layout, size_t begin, size_t end, std::string& pdf,
                   std::string& why) {
  pdf.clear();
  Surface surface(cairo_pdf_surface_create_for_stream(AppendToString, &pdf, layout.Width,
                                                      layout.Height));
  if (Failed(cairo_surface_status(surface.get()), why)) return false;
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "SHIPLOG");
  Context cr(cairo_create(surface.get()));
  if (Failed(cairo_status(cr.get()), why)) return false;
  Painter painter(cr.get());
  for (size_t i = begin; i < end; ++i) {
    // A page made taller for a barcode below its lines is a page of its own size.
    cairo_pdf_surface_set_size(surface.get(), layout.Width, PageHeight(layout, layout.Pages[i]));
    painter.PaintPage(layout, layout.Pages[i]);
    cairo_show_page(cr.get());
  }
  if (begin == end) cairo_show_page(cr.get());
  if (Failed(cairo_status(cr.get()), why)) return false;
  cr.reset();
  cairo_surface_finish(surface.get());
  return !Failed(cairo_surface_status(surface.get()), why);
}

// ---- Pages written directly ----------------------------------------------------------------
//
// cairo's PDF surface costs about 200 ns a glyph (it records each page, analyses it and replays
// it glyph by glyph), and a manifest copy has some 700,000. The pages' text is plain: every
// glyph black, in its cell, each line's cells of one width one advance apart. So cairo embeds
// the font once (a page of every glyph the pages can show, its objects copied into every
// document), and the pages' content streams are written here: per line, runs of glyphs one
// advance apart as one string each (the blanks between two of the run's glyphs written as
// blanks), each run placed by its text matrix, the glyph scaled to its cell as cairo scales it.

// The font objects of a document cairo wrote, numbered 1 to Objects.size(), and how to show
// each code page 437 byte with them.
struct EmbeddedFont {
  std::vector<std::string> Objects;     // each object's text after "N 0 obj\n" up to "endobj"
  std::vector<std::string> Names;       // the font resources' names ("/f-0-0"), by subset
  std::vector<int> NameObjects;         // the object of each
  struct Code {
    int Subset = -1;      // index into Names; -1: the byte cannot be shown
    std::string Bytes;    // its code in the subset (one byte, or two in a composite font)
    double Width = 0;     // its advance in text space per unit of font size
  };
  std::array<Code, 256> Codes{};
  double FontAdvance = kNormalAdvance;  // the font's own advance at kPrintFontHeight
};

// The objects of a document cairo wrote, by number: each one's text after its "N 0 obj" line
// up to its "endobj", found through the cross-reference table ("xref", "0 N", then N entries
// of 20 bytes), so that nothing in a stream's data is taken for an object. Empty when the
// table is not there as expected.
using PdfObjects = std::map<int, std::string_view>;

PdfObjects ReadObjects(std::string_view pdf) {
  PdfObjects objects;
  const size_t start = pdf.rfind("startxref");
  if (start == std::string_view::npos) return objects;
  const size_t xref = std::strtoul(std::string(pdf.substr(start + 9, 24)).c_str(), nullptr, 10);
  if (xref == 0 || xref >= start || pdf.substr(xref, 5) != "xref\n") return objects;
  const size_t countAt = pdf.find(' ', xref + 5);
  const size_t entries = pdf.find('\n', xref + 5);
  if (countAt == std::string_view::npos || entries == std::string_view::npos) return objects;
  const size_t count = std::strtoul(std::string(pdf.substr(countAt + 1, 12)).c_str(), nullptr, 10);
  if (entries + 1 + 20 * count > start) return objects;
  std::vector<std::pair<size_t, int>> order;
  for (size_t n = 1; n < count; ++n) {
    const std::string_view entry = pdf.substr(entries + 1 + 20 * n, 20);
    if (entry[17] != 'n') continue;
    const size_t at = std::strtoul(std::string(entry.substr(0, 10)).c_str(), nullptr, 10);
    if (at >= xref) return {};
    order.push_back({at, static_cast<int>(n)});
  }
  std::sort(order.begin(), order.end());
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t from = order[k].first;
    const size_t to = k + 1 < order.size() ? order[k + 1].first : xref;
    std::string_view text = pdf.substr(from, to - from);
    const std::string header = std::to_string(order[k].second) + " 0 obj\n";
    const size_t end = text.rfind("endobj");
    if (text.substr(0, header.size()) != header || end == std::string_view::npos) return {};
    objects[order[k].second] = text.substr(header.size(), end - header.size());
  }
  return objects;
}

// Object `n`'s text; empty when there is none.
std::string_view ObjectText(const PdfObjects& objects, int n) {
  auto it = objects.find(n);
  return it == objects.end() ? std::string_view() : it->second;
}

// The dictionary part of an object's text: up to its stream data.
std::string_view DictPart(std::string_view object) {
  const size_t stream = object.find("stream\n");
  return stream == std::string_view::npos ? object : object.substr(0, stream);
}

// Every "N 0 R" reference in `text`, in order.
std::vector<int> References(std::string_view text) {
  std::vector<int> refs;
  size_t at = 0;
  while ((at = text.find(" 0 R", at)) != std::string_view::npos) {
    size_t begin = at;
    while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
    if (begin < at) refs.push_back(std::atoi(std::string(text.substr(begin, at - begin)).c_str()));
    at += 4;
  }
  return refs;
}

// `text` with every "N 0 R" reference renumbered through `numbers` (false when one is missing).
bool Renumbered(std::string_view text, const std::map<int, int>& numbers, std::string& out) {
  size_t at = 0, copied = 0;
  while ((at = text.find(" 0 R", at)) != std::string_view::npos) {
    size_t begin = at;
    while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
    if (begin < at) {
      auto it = numbers.find(std::atoi(std::string(text.substr(begin, at - begin)).c_str()));
      if (it == numbers.end()) return false;
      out.append(text.substr(copied, begin - copied));
      out += std::to_string(it->second);
      copied = at;
    }
    at += 4;
  }
  out.append(text.substr(copied));
  return true;
}

// The stream data of an object, inflated: false when it is not a stream cairo would write.
bool InflatedStream(const PdfObjects& objects, std::string_view object, std::string& data) {
  const size_t stream = object.find("stream\n");
  if (stream == std::string_view::npos) return false;
  const std::string_view dict = object.substr(0, stream);
  const size_t key = dict.find("/Length ");
  if (key == std::string_view::npos) return false;
  long length = std::strtol(std::string(dict.substr(key + 8, 16)).c_str(), nullptr, 10);
  if (std::vector<int> ref = References(dict.substr(key, dict.find('\n', key) - key));
      !ref.empty()) {
    length = std::strtol(std::string(ObjectText(objects, ref[0])).c_str(), nullptr, 10);
  }
  if (length <= 0 || stream + 7 + static_cast<size_t>(length) > object.size()) return false;
  const std::string_view raw = object.substr(stream + 7, static_cast<size_t>(length));
  if (dict.find("/FlateDecode") == std::string_view::npos) {
    data.assign(raw);
    return true;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  data.clear();
  int status = Z_OK;
  char buffer[16384];
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    data.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

// The codes of the strings a content stream shows, in order, each with the font resource it is
// shown in: (name, bytes of the string).
std::vector<std::pair<std::string, std::string>> ShownStrings(std::string_view content) {
  std::vector<std::pair<std::string, std::string>> shown;
  std::string lastName, font;
  auto hex = [](char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  };
  for (size_t i = 0; i < content.size();) {
    const char c = content[i];
    if (c == '/') {
      size_t j = i + 1;
      while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j])) &&
             std::string_view("/[]()<>").find(content[j]) == std::string_view::npos) {
        ++j;
      }
      lastName.assign(content.substr(i, j - i));
      i = j;
    } else if (content.substr(i, 2) == "Tf") {
      font = lastName;
      i += 2;
    } else if (c == '(') {
      std::string bytes;
      size_t j = i + 1;
      for (int depth = 1; j < content.size(); ++j) {
        char b = content[j];
        if (b == '\\' && j + 1 < content.size()) {
          b = content[++j];
          if (b >= '0' && b <= '7') {
            int v = 0;
            for (int k = 0; k < 3 && j < content.size() && content[j] >= '0' && content[j] <= '7';
                 ++k, ++j) {
              v = v * 8 + (content[j] - '0');
            }
            --j;
            b = static_cast<char>(v);
          } else if (b == 'n') {
            b = '\n';
          } else if (b == 'r') {
            b = '\r';
          } else if (b == 't') {
            b = '\t';
          } else if (b == 'b') {
            b = '\b';
          } else if (b == 'f') {
            b = '\f';
          }
        } else if (b == '(') {
          ++depth;
        } else if (b == ')' && --depth == 0) {
          break;
        }
        bytes += b;
      }
      shown.push_back({font, bytes});
      i = j + 1;
    } else if (c == '<' && content.substr(i, 2) != "<<") {
      std::string digits, bytes;
      size_t j = i + 1;
      for (; j < content.size() && content[j] != '>'; ++j) {
        if (std::isxdigit(static_cast<unsigned char>(content[j]))) digits += content[j];
      }
      if (digits.size() % 2) digits += '0';
      for (size_t k = 0; k < digits.size(); k += 2) {
        bytes += static_cast<char>(hex(digits[k]) * 16 + hex(digits[k + 1]));
      }
      shown.push_back({font, bytes});
      i = j + 1;
    } else if (c == '<') {
      i += 2;
    } else {
      ++i;
    }
  }
  return shown;
}

// The print font as cairo embeds it: a page of every glyph the code page 437 bytes show (each
// glyph once, one to a line) rendered by cairo, its font objects copied, and each byte's code in
// them read back from the page's content. False when cairo's document is not laid out as
// expected, or a font is not a simple one with its widths (the caller then renders with cairo).
bool EmbedFont(EmbeddedFont& font) {
  std::string pdf;
  std::vector<unsigned long> glyphs;       // distinct glyph indices, in the order shown
  std::array<size_t, 256> glyphOf{};       // each byte's place in `glyphs`
  {
    Surface surface(cairo_pdf_surface_create_for_stream(AppendToString, &pdf, 100, 12 * 300));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    Context cr(cairo_create(surface.get()));
    Painter painter(cr.get());
    if (!painter.OwnFace()) return false;
    std::vector<cairo_glyph_t> shown;
    for (int code = 0; code < 256; ++code) {
      const unsigned long index = painter.GlyphIndex(static_cast<uint8_t>(code));
      auto it = std::find(glyphs.begin(), glyphs.end(), index);
      glyphOf[static_cast<size_t>(code)] = static_cast<size_t>(it - glyphs.begin());
      if (it != glyphs.end()) continue;
      glyphs.push_back(index);
      shown.push_back({index, 10.0, 12.0 * static_cast<double>(glyphs.size())});
    }
    painter.ShowGlyphs(shown, kNormalAdvance);
    font.FontAdvance = painter.FontAdvance();
    cairo_show_page(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  const PdfObjects objects = ReadObjects(pdf);
  // The page, its resources and its content.
  int pageObject = 0;
  for (const auto& [n, text] : objects) {
    const std::string_view dict = DictPart(text);
    if (dict.find("/Type /Page\n") != std::string_view::npos ||
        dict.find("/Type /Page ") != std::string_view::npos) {
      pageObject = n;
    }
  }
  const std::string_view page = ObjectText(objects, pageObject);
  auto referenceAfter = [](std::string_view dict, std::string_view key) {
    const size_t at = dict.find(key);
    if (at == std::string_view::npos) return 0;
    std::vector<int> refs = References(dict.substr(at, dict.find('\n', at) - at));
    return refs.empty() ? 0 : refs[0];
  };
  const int contents = referenceAfter(page, "/Contents ");
  const int resources = referenceAfter(page, "/Resources ");
  std::string content;
  if (!contents || !resources ||
      !InflatedStream(objects, ObjectText(objects, contents), content)) {
    return false;
  }
  // The resources' fonts: "/Font << /f-0-0 6 0 R ... >>".
  const std::string_view res = ObjectText(objects, resources);
  const size_t fontKey = res.find("/Font <<");
  if (fontKey == std::string_view::npos) return false;
  const size_t fontEnd = res.find(">>", fontKey);
  if (fontEnd == std::string_view::npos) return false;
  std::string_view fonts = res.substr(fontKey + 8, fontEnd - fontKey - 8);
  std::vector<int> fontObjects;
  for (size_t at = 0; (at = fonts.find('/', at)) != std::string_view::npos;) {
    size_t end = at + 1;
    while (end < fonts.size() && !std::isspace(static_cast<unsigned char>(fonts[end]))) ++end;
    font.Names.emplace_back(fonts.substr(at, end - at));
    std::vector<int> refs = References(fonts.substr(end, fonts.find('\n', end) - end));
    if (refs.empty()) return false;
    fontObjects.push_back(refs[0]);
    at = end;
  }
  if (fontObjects.empty()) return false;
  // The fonts and every object they refer to, numbered from 1 in the order found.
  std::map<int, int> numbers;
  std::vector<int> order;
  std::vector<int> pending = fontObjects;
  while (!pending.empty()) {
    const int n = pending.front();
    pending.erase(pending.begin());
    if (numbers.count(n)) continue;
    const std::string_view object = ObjectText(objects, n);
    if (object.empty()) return false;
    numbers[n] = static_cast<int>(order.size()) + 1;
    order.push_back(n);
    for (int r : References(DictPart(object))) pending.push_back(r);
  }
  for (int n : order) {
    const std::string_view object = ObjectText(objects, n);
    const std::string_view dict = DictPart(object);
    std::string text;
    if (!Renumbered(dict, numbers, text)) return false;
    text.append(object.substr(dict.size()));
    font.Objects.push_back(std::move(text));
  }
  for (int n : fontObjects) font.NameObjects.push_back(numbers[n]);
  // Each font's widths by code, and the bytes of a code: a simple font (TrueType, Type 1) has
  // one byte a glyph and /FirstChar and /Widths, a composite one (Type 0, Identity-H) two bytes
  // and its descendant's /W as "first [ widths ]" lists.
  std::vector<std::map<long, double>> widths(fontObjects.size());
  std::vector<size_t> codeBytes(fontObjects.size(), 1);
  auto numbersIn = [](std::string_view text) {
    std::vector<double> values;
    const std::string copy(text);
    const char* p = copy.c_str();
    for (char* end = nullptr;; p = end) {
      while (*p == ' ' || *p == '\n' || *p == '\r') ++p;
      const double v = std::strtod(p, &end);
      if (end == p) break;
      values.push_back(v);
    }
    return values;
  };
  for (size_t k = 0; k < fontObjects.size(); ++k) {
    const std::string_view dict = DictPart(ObjectText(objects, fontObjects[k]));
    if (dict.find("/Subtype /Type0") != std::string_view::npos) {
      if (dict.find("/Encoding /Identity-H") == std::string_view::npos) return false;
      const int descendant = referenceAfter(dict, "/DescendantFonts");
      const std::string_view cid = DictPart(ObjectText(objects, descendant));
      const size_t w = cid.find("/W [");
      if (descendant == 0 || w == std::string_view::npos) return false;
      codeBytes[k] = 2;
      // "/W [c [w ...] c [w ...]]"
      size_t at = w + 4;
      for (;;) {
        const size_t open = cid.find('[', at);
        const size_t close = open == std::string_view::npos ? open : cid.find(']', open);
        if (close == std::string_view::npos) break;
        const std::vector<double> first = numbersIn(cid.substr(at, open - at));
        if (first.size() != 1) return false;
        const std::vector<double> list = numbersIn(cid.substr(open + 1, close - open - 1));
        for (size_t i = 0; i < list.size(); ++i) {
          widths[k][static_cast<long>(first[0]) + static_cast<long>(i)] = list[i] / 1000.0;
        }
        at = close + 1;
        while (at < cid.size() && (cid[at] == ' ' || cid[at] == '\n')) ++at;
        if (at >= cid.size() || cid[at] == ']') break;
      }
      continue;
    }
    if (dict.find("/Subtype /TrueType") == std::string_view::npos &&
        dict.find("/Subtype /Type1") == std::string_view::npos) {
      return false;
    }
    const size_t first = dict.find("/FirstChar ");
    const size_t list = dict.find("/Widths [");
    if (first == std::string_view::npos || list == std::string_view::npos) return false;
    const long firstChar = std::strtol(std::string(dict.substr(first + 11, 8)).c_str(), nullptr, 10);
    const size_t close = dict.find(']', list);
    if (close == std::string_view::npos) return false;
    const std::vector<double> list2 = numbersIn(dict.substr(list + 9, close - list - 9));
    for (size_t i = 0; i < list2.size(); ++i) {
      widths[k][firstChar + static_cast<long>(i)] = list2[i] / 1000.0;
    }
  }
  // The page's strings, in the order shown: each code one glyph.
  const auto shown = ShownStrings(content);
  std::vector<EmbeddedFont::Code> codes;
  for (const auto& [name, bytes] : shown) {
    const auto it = std::find(font.Names.begin(), font.Names.end(), name);
    if (it == font.Names.end()) return false;
    const size_t subset = static_cast<size_t>(it - font.Names.begin());
    if (bytes.size() % codeBytes[subset] != 0) return false;
    for (size_t b = 0; b < bytes.size(); b += codeBytes[subset]) {
      long value = 0;
      for (size_t i = 0; i < codeBytes[subset]; ++i) {
        value = value * 256 + static_cast<unsigned char>(bytes[b + i]);
      }
      const auto width = widths[subset].find(value);
      if (width == widths[subset].end()) return false;
      codes.push_back({static_cast<int>(subset), bytes.substr(b, codeBytes[subset]), width->second});
    }
  }
  if (codes.size() != glyphs.size()) return false;
  for (size_t code = 0; code < 256; ++code) font.Codes[code] = codes[glyphOf[code]];
  return true;
}

// The embedded font, made once; nullptr when cairo's documents cannot be used so.
const EmbeddedFont* PrintFont() {
  static const std::unique_ptr<EmbeddedFont> font = [] {
    auto f = std::make_unique<EmbeddedFont>();
    if (!EmbedFont(*f)) f.reset();
    return f;
  }();
  return font.get();
}

// Appends `v` with up to 4 decimals, no trailing zeros.
void AppendNumber(std::string& out, double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  char* last = end;
  if (std::find(buffer, end, '.') != end) {
    while (last[-1] == '0') --last;
    if (last[-1] == '.') --last;
  }
  if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    out += '0';
    return;
  }
  out.append(buffer, last);
}

// A string of a content stream: the code's bytes, the parentheses, backslash, CR and LF
// escaped.
void AppendPdfString(std::string& out, const std::string& bytes) {
  for (char b : bytes) {
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += b;
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else {
      out += b;
    }
  }
}

// The text matrix of the glyphs that follow: scaled `scaleX` across and `size` down, flipped
// back upright, its origin (x, y); then the font of `subset` when it is not `current` already.
void PlaceText(const EmbeddedFont& font, int subset, double scaleX, double size, double x, double y,
               int& current, std::string& out) {
  AppendNumber(out, scaleX);
  out += " 0 0 ";
  AppendNumber(out, -size);
  out += ' ';
  AppendNumber(out, x);
  out += ' ';
  AppendNumber(out, y);
  out += " Tm\n";
  if (subset != current) {
    current = subset;
    out += font.Names[static_cast<size_t>(subset)];
    out += " 1 Tf\n";
  }
}

// A barcode's bars as filled rectangles and its text, each glyph placed by its own text matrix.
void BarcodeContent(const EmbeddedFont& font, const PlacedBarcode& b, std::string& out) {
  for (const BarcodeBar& bar : BarsOf(b)) {
    AppendNumber(out, bar.X);
    out += ' ';
    AppendNumber(out, bar.Y);
    out += ' ';
    AppendNumber(out, bar.Width);
    out += ' ';
    AppendNumber(out, bar.Height);
    out += " re\n";
  }
  out += "f\n";
  const BarcodeText text = TextOf(b, font.FontAdvance);
  out += "BT\n";
  int subset = -1;
  for (size_t i = 0; i < text.Codes.size(); ++i) {
    const EmbeddedFont::Code& code = font.Codes[text.Codes[i]];
    if (text.Codes[i] == ' ' || code.Subset < 0) continue;
    const double scaleX = code.Width > 0 ? text.Cell / code.Width
                                         : kPrintFontHeight * text.Cell / font.FontAdvance;
    PlaceText(font, code.Subset, scaleX, kBarcodeTextSize, text.X + static_cast<double>(i) * text.Cell,
              text.Baseline, subset, out);
    out += '(';
    AppendPdfString(out, code.Bytes);
    out += ")Tj\n";
  }
  out += "ET\n";
}

// A page's content stream, uncompressed: its glyphs by line and cell width, sorted by place,
// run after run.
void PageContent(const EmbeddedFont& font, const PageLayout& layout, const Page& page,
                 std::string& out) {
  std::vector<const PlacedChar*> chars;
  chars.reserve(page.Chars.size());
  for (const PlacedChar& c : page.Chars) chars.push_back(&c);
  auto before = [](const PlacedChar* a, const PlacedChar* b) {
    if (a->Line != b->Line) return a->Line < b->Line;
    if (a->Advance != b->Advance) return a->Advance < b->Advance;
    return a->X < b->X;
  };
  // Most pages come in that order already (a report prints line after line, left to right).
  if (!std::is_sorted(chars.begin(), chars.end(), before)) {
    std::stable_sort(chars.begin(), chars.end(), before);
  }
  out += "1 0 0 -1 0 ";
  AppendNumber(out, PageHeight(layout, page));
  out += " cm\n";
  // The grid's points scaled to the page's (4 x 6 labels); the barcodes are in page points.
  const bool scaled = layout.Scale != 1;
  if (scaled) {
    out += "q\n";
    AppendNumber(out, layout.Scale);
    out += " 0 0 ";
    AppendNumber(out, layout.Scale);
    out += " 0 0 cm\n";
  }
  out += "0 g\nBT\n";
  const EmbeddedFont::Code& blank = font.Codes[' '];
  int currentSubset = -1;
  std::string run;
  for (size_t i = 0; i < chars.size();) {
    const PlacedChar& first = *chars[i];
    const EmbeddedFont::Code& code = font.Codes[first.Code];
    if (code.Subset < 0) {
      ++i;
      continue;
    }
    // The run: the glyphs of this line and width one advance apart in this subset, the blanks
    // between them written as blanks.
    run.clear();
    AppendPdfString(run, code.Bytes);
    double next = first.X + first.Advance;
    size_t j = i + 1;
    if (code.Width > 0) {
      for (; j < chars.size(); ++j) {
        const PlacedChar& c = *chars[j];
        const EmbeddedFont::Code& k = font.Codes[c.Code];
        if (c.Line != first.Line || c.Advance != first.Advance || k.Subset != code.Subset ||
            k.Width != code.Width) {
          break;
        }
        const double gap = (c.X - next) / first.Advance;
        if (gap < -0.5) break;
        const double cells = static_cast<double>(static_cast<long>(gap + 0.5));
        if (std::fabs(gap - cells) > 1e-3) break;
        if (cells > 0 && (blank.Subset != code.Subset || blank.Width != code.Width)) break;
        for (int b = 0; b < static_cast<int>(cells); ++b) AppendPdfString(run, blank.Bytes);
        AppendPdfString(run, k.Bytes);
        next = c.X + c.Advance;
      }
    }
    // The text matrix: the glyph scaled to its cell as cairo scales it (its advance is then
    // the cell's width), flipped back upright, its origin the cell's left edge on the baseline.
    const double scaleX = code.Width > 0 ? first.Advance / code.Width
                                         : kPrintFontHeight * first.Advance / font.FontAdvance;
    PlaceText(font, code.Subset, scaleX, kPrintFontHeight, layout.MarginLeft + first.X,
              layout.MarginTop + first.Line * kLineHeight + kBaselineOffset, currentSubset, out);
    out += '(';
    out += run;
    out += ")Tj\n";
    i = j;
  }
  out += "ET\n";
  if (scaled) out += "Q\n";
  for (const PlacedBarcode& b : page.Barcodes) BarcodeContent(font, b, out);
}

// The content streams of pages [begin, end), each compressed, in `streams`.
bool CompressedPages(const EmbeddedFont& font, const PageLayout& layout, size_t begin, size_t end,
                     std::vector<std::string>& streams) {
  std::string content;
  for (size_t i = begin; i < end; ++i) {
    content.clear();
    PageContent(font, layout, layout.Pages[i], content);
    std::string& out = streams[i];
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), kContentCompression) != Z_OK) {
      return false;
    }
    out.resize(size);
  }
  return true;
}

// The document: the font's objects 1..F, the page tree F+1, the catalog F+2, the information
// F+3, then each page's content stream and page.
bool WriteDocument(const EmbeddedFont& font, const PageLayout& layout, std::string& pdf,
                   std::string& why) {
  const size_t pages = layout.Pages.size();
  std::vector<std::string> streams(std::max<size_t>(pages, 1));
  const size_t parts = std::max<size_t>(1, std::min(RenderThreads(), pages / kMinPagesPerPart));
  bool ok = true;
  if (parts <= 1) {
    ok = CompressedPages(font, layout, 0, pages, streams);
  } else {
    std::vector<char> partOk(parts, 0);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < parts; ++k) {
      threads.emplace_back([&, k] {
        partOk[k] = CompressedPages(font, layout, pages * k / parts, pages * (k + 1) / parts,
                                    streams);
      });
    }
    for (std::thread& t : threads) t.join();
    ok = std::all_of(partOk.begin(), partOk.end(), [](char c) { return c != 0; });
  }
  if (!ok) {
    why = "a page could not be compressed";
    return false;
  }
  if (pages == 0) {
    // A layout without pages gives one blank page.
    PageLayout blank = layout;
    blank.Pages.assign(1, Page{});
    if (!CompressedPages(font, blank, 0, 1, streams)) {
      why = "a page could not be compressed";
      return false;
    }
  }
  const size_t pageCount = streams.size();
  const int fontObjects = static_cast<int>(font.Objects.size());
  const int tree = fontObjects + 1, catalog = fontObjects + 2, info = fontObjects + 3;
  const int size = info + 1 + 2 * static_cast<int>(pageCount);
  std::vector<size_t> offsets(static_cast<size_t>(size), 0);
  size_t total = 0;
  for (const std::string& s : streams) total += s.size() + 400;
  pdf.clear();
  pdf.reserve(total + 200000);
  pdf += "%PDF-1.5\n%\xb5\xed\xae\xfb\n";
  auto begin = [&](int n) {
    offsets[static_cast<size_t>(n)] = pdf.size();
    pdf += std::to_string(n);
    pdf += " 0 obj\n";
  };
  for (int n = 1; n <= fontObjects; ++n) {
    begin(n);
    pdf += font.Objects[static_cast<size_t>(n - 1)];
    pdf += "endobj\n";
  }
  std::string resources = "<< /Font <<";
  for (size_t k = 0; k < font.Names.size(); ++k) {
    resources += ' ' + font.Names[k] + ' ' + std::to_string(font.NameObjects[k]) + " 0 R";
  }
  resources += " >> >>";
  auto mediaBoxOf = [&](double height) {
    std::string box = "[ 0 0 ";
    AppendNumber(box, layout.Width);
    box += ' ';
    AppendNumber(box, height);
    box += " ]";
    return box;
  };
  const std::string paperBox = mediaBoxOf(layout.Height);
  for (size_t i = 0; i < pageCount; ++i) {
    // A page made taller for a barcode below its lines has a box of its own.
    const double extra = i < pages ? layout.Pages[i].ExtraHeight : 0;
    const std::string mediaBox = extra > 0 ? mediaBoxOf(layout.Height + extra) : paperBox;
    const int content = info + 1 + 2 * static_cast<int>(i);
    begin(content);
    pdf += "<< /Length " + std::to_string(streams[i].size()) + "\n   /Filter /FlateDecode\n>>\n";
    pdf += "stream\n";
    pdf += streams[i];
    pdf += "\nendstream\nendobj\n";
    std::string().swap(streams[i]);
    begin(content + 1);
    pdf += "<< /Type /Page\n   /Parent " + std::to_string(tree) + " 0 R\n   /MediaBox " +
           mediaBox + "\n   /Contents " + std::to_string(content) + " 0 R\n   /Resources " +
           resources + "\n>>\nendobj\n";
  }
  begin(tree);
  pdf += "<< /Type /Pages\n   /Kids [";
  for (size_t i = 0; i < pageCount; ++i) {
    pdf += ' ';
    pdf += std::to_string(info + 2 + 2 * static_cast<int>(i));
    pdf += " 0 R";
  }
  pdf += " ]\n   /Count " + std::to_string(pageCount) + "\n>>\nendobj\n";
  begin(catalog);
  pdf += "<< /Type /Catalog\n   /Pages " + std::to_string(tree) + " 0 R\n>>\nendobj\n";
  begin(info);
  pdf += "<< /Creator (SHIPLOG)\n   /Producer (SHIPLOG)\n>>\nendobj\n";
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  char entry[32];
  for (int n = 1; n < size; ++n) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[static_cast<size_t>(n)]);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(size) + "\n   /Root " + std::to_string(catalog) +
         " 0 R\n   /Info " + std::to_string(info) + " 0 R\n>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return true;
}

}  // namespace

size_t RenderThreads() {
  if (const char* text = std::getenv(kRenderThreadsVariable)) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (text[0] >= '0' && text[0] <= '9' && *end == '\0' && n >= 1) {
      return std::min<size_t>(n, kMaxRenderThreads);
    }
  }
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxRenderThreads);
}

bool RenderPdf(const PageLayout& layout, std::string& pdf, std::string& why) {
  if (const EmbeddedFont* font = PrintFont()) return WriteDocument(*font, layout, pdf, why);
  return RenderPdfWithCairo(layout, pdf, why);
}

bool RenderPdfWithCairo(const PageLayout& layout, std::string& pdf, std::string& why) {
  const size_t pages = layout.Pages.size();
  size_t parts = RenderThreads();
  parts = std::min(parts, pages / kMinPagesPerPart);
  if (parts <= 1) return RenderPdfPart(layout, 0, pages, pdf, why);
  // The parts on threads of their own, each a document of its own, then joined.
  std::vector<std::string> docs(parts), whys(parts);
  std::vector<char> ok(parts, 0);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < parts; ++k) {
    threads.emplace_back([&, k] {
      ok[k] = RenderPdfPart(layout, pages * k / parts, pages * (k + 1) / parts, docs[k], whys[k]);
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t k = 0; k < parts; ++k) {
    if (!ok[k]) {
      why = whys[k];
      return false;
    }
  }
  if (!JoinPdfDocuments(docs, pdf)) {
    why = "the rendered parts could not be joined";
    return false;
  }
  return true;
}

bool RenderPng(const PageLayout& layout, size_t pageIndex, std::string& png, std::string& why,
               double dotsPerInch) {
  png.clear();
  if (pageIndex >= layout.Pages.size() && !(pageIndex == 0 && layout.Pages.empty())) {
    why = "there is no page " + std::to_string(pageIndex + 1);
    return false;
  }
  const double scale = dotsPerInch / kPointsPerInch;
  const double height = layout.Pages.empty() ? layout.Height : PageHeight(layout, layout.Pages[pageIndex]);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                             static_cast<int>(layout.Width * scale + 0.5),
                                             static_cast<int>(height * scale + 0.5)));
  if (Failed(cairo_surface_status(surface.get()), why)) return false;
  Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  Painter painter(cr.get());
  if (!layout.Pages.empty()) painter.PaintPage(layout, layout.Pages[pageIndex]);
  if (Failed(cairo_status(cr.get()), why)) return false;
  cr.reset();
  cairo_surface_flush(surface.get());
  return !Failed(cairo_surface_write_to_png_stream(surface.get(), AppendToString, &png), why);
}

}  // namespace shiplog::printer
