// cairo's PDF and image surfaces, written to memory; the glyphs placed one by one on the grid.
#include "platform/printer/pdf_render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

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

// Paints pages on one cairo context: the font chosen once, each code page 437 byte's glyph
// index looked up once.
class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr) {
    cairo_select_font_face(cr_, kPrintFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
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

}  // namespace

bool RenderPdf(const PageLayout& layout, std::string& pdf, std::string& why) {
  pdf.clear();
  Surface surface(cairo_pdf_surface_create_for_stream(AppendToString, &pdf, layout.Width,
                                                      layout.Height));
  if (Failed(cairo_surface_status(surface.get()), why)) return false;
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "SHIPLOG");
  Context cr(cairo_create(surface.get()));
  if (Failed(cairo_status(cr.get()), why)) return false;
  Painter painter(cr.get());
  for (const Page& page : layout.Pages) {
    painter.PaintPage(layout, page);
    cairo_show_page(cr.get());
  }
  if (layout.Pages.empty()) cairo_show_page(cr.get());
  if (Failed(cairo_status(cr.get()), why)) return false;
  cr.reset();
  cairo_surface_finish(surface.get());
  return !Failed(cairo_surface_status(surface.get()), why);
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
