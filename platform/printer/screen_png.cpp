// The screen picture painted with cairo on an image surface: backgrounds as rectangles, glyphs
// cell by cell, scaled to the cell as the printed page scales them.
#include "platform/printer/screen_png.h"

#include <cairo.h>

#include <array>
#include <map>
#include <memory>

#include "core/cp437.h"
#include "platform/printer/print_font.h"

namespace shiplog::printer {
namespace {

void SetColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

}  // namespace

bool RenderScreenPng(const ScreenPicture& picture, std::string& png, std::string& why) {
  png.clear();
  if (picture.Rows <= 0 || picture.Columns <= 0 ||
      picture.Cells.size() != static_cast<size_t>(picture.Rows) * static_cast<size_t>(picture.Columns)) {
    why = "the cells do not fill the picture";
    return false;
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.Columns * kScreenCellWidth,
                                             picture.Rows * kScreenCellHeight));
  if (Failed(cairo_surface_status(surface.get()), why)) return false;
  Context owner(cairo_create(surface.get()));
  cairo_t* cr = owner.get();

  // The cells as shown: the block cursor swaps its cell's colours.
  std::vector<ScreenPictureCell> cells = picture.Cells;
  const bool cursorInside = picture.CursorRow >= 1 && picture.CursorRow <= picture.Rows &&
                            picture.CursorCol >= 1 && picture.CursorCol <= picture.Columns;
  const size_t cursorIndex = cursorInside ? static_cast<size_t>((picture.CursorRow - 1) * picture.Columns +
                                                                (picture.CursorCol - 1))
                                          : 0;
  if (cursorInside && picture.Cursor == PictureCursor::kBlock) {
    std::swap(cells[cursorIndex].Fg, cells[cursorIndex].Bg);
  }

  for (int row = 0; row < picture.Rows; ++row) {
    for (int col = 0; col < picture.Columns; ++col) {
      SetColour(cr, cells[static_cast<size_t>(row * picture.Columns + col)].Bg);
      cairo_rectangle(cr, col * kScreenCellWidth, row * kScreenCellHeight, kScreenCellWidth, kScreenCellHeight);
      cairo_fill(cr);
    }
  }

  SetPrintFontFace(cr);
  // Set, not left to the machine's fontconfig defaults: grey antialiasing, light hinting, and
  // glyphs placed exactly at their cells.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);

  // The font at size 1 gives its height (ascent and descent) and advance; the matrix scales both
  // to the cell.
  cairo_set_font_size(cr, 1.0);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t zero;
  cairo_text_extents(cr, "0", &zero);
  const double height = font.ascent + font.descent > 0 ? font.ascent + font.descent : 1.0;
  const double advance = zero.x_advance > 0 ? zero.x_advance : 0.6;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, kScreenCellWidth / advance, kScreenCellHeight / height);
  cairo_set_font_matrix(cr, &m);
  const double baseline = font.ascent * kScreenCellHeight / height;

  std::array<long, 256> index;
  index.fill(-1);
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  for (int code = 1; code < 255; ++code) {
    if (code == ' ') continue;
    const std::string utf8 = Cp437ToUtf8(static_cast<uint8_t>(code));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                         &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      index[static_cast<size_t>(code)] = static_cast<long>(glyphs[0].index);
    }
    cairo_glyph_free(glyphs);
  }
  // The glyphs by colour, so that the source changes once per colour.
  std::map<uint32_t, std::vector<cairo_glyph_t>> byColour;
  for (int row = 0; row < picture.Rows; ++row) {
    for (int col = 0; col < picture.Columns; ++col) {
      const ScreenPictureCell& cell = cells[static_cast<size_t>(row * picture.Columns + col)];
      const long glyph = index[cell.Code];
      if (glyph < 0) continue;
      byColour[cell.Fg].push_back({static_cast<unsigned long>(glyph), static_cast<double>(col * kScreenCellWidth),
                                   row * kScreenCellHeight + baseline});
    }
  }
  for (const auto& [colour, glyphs] : byColour) {
    SetColour(cr, colour);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }

  if (cursorInside && picture.Cursor == PictureCursor::kUnderline) {
    SetColour(cr, cells[cursorIndex].Fg);
    cairo_rectangle(cr, (picture.CursorCol - 1) * kScreenCellWidth, picture.CursorRow * kScreenCellHeight - 2,
                    kScreenCellWidth, 2);
    cairo_fill(cr);
  }
  if (Failed(cairo_status(cr), why)) return false;
  owner.reset();
  cairo_surface_flush(surface.get());
  return !Failed(cairo_surface_write_to_png_stream(surface.get(), AppendToString, &png), why);
}

}  // namespace shiplog::printer
