// cairo's PDF and image surfaces, written to memory; the glyphs placed one by one on the grid.
#include "platform/printer/pdf_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/printer/pdf_join.h"

#include "core/cp437.h"

namespace shiplog::printer {
namespace {

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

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

// Paints pages on one cairo context: the font chosen once, each code page 437 byte's glyph
// index looked up once.
class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr) {
    if (cairo_font_face_t* face = OwnPrintFontFace()) {
      cairo_set_font_face(cr_, face);
      cairo_font_face_destroy(face);  // the context holds it
    } else {
      cairo_select_font_face(cr_, kPrintFontFamily, CAIRO_FONT_SLANT_NORMAL,
                             CAIRO_FONT_WEIGHT_NORMAL);
    }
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
    for (auto& [advance, glyphs] : byAdvance) {
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, kPrintFontHeight * advance / fontAdvance_, kPrintFontHeight);
      cairo_set_font_matrix(cr_, &m);
      cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
    }
  }

 private:
  cairo_t* cr_;
  std::array<unsigned long, 256> index_{};
  double fontAdvance_ = kNormalAdvance;
};

bool Failed(cairo_status_t status, std::string& why) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  why = cairo_status_to_string(status);
  return true;
}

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
    painter.PaintPage(layout, layout.Pages[i]);
    cairo_show_page(cr.get());
  }
  if (begin == end) cairo_show_page(cr.get());
  if (Failed(cairo_status(cr.get()), why)) return false;
  cr.reset();
  cairo_surface_finish(surface.get());
  return !Failed(cairo_surface_status(surface.get()), why);
}

}  // namespace

size_t RenderThreads() {
  if (const char* text = std::getenv(kRenderThreadsVariable)) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1) return std::min<size_t>(n, kMaxRenderThreads);
  }
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxRenderThreads);
}

bool RenderPdf(const PageLayout& layout, std::string& pdf, std::string& why) {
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

bool RenderPng(const PageLayout& layout, size_t pageIndex, std::string& png, std::string& why) {
  png.clear();
  if (pageIndex >= layout.Pages.size() && !(pageIndex == 0 && layout.Pages.empty())) {
    why = "there is no page " + std::to_string(pageIndex + 1);
    return false;
  }
  const double scale = kPngDotsPerInch / kPointsPerInch;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                             static_cast<int>(layout.Width * scale + 0.5),
                                             static_cast<int>(layout.Height * scale + 0.5)));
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
