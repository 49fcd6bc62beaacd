#include "platform/printer/screen_png.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>

namespace shiplog::printer {
namespace {

// The PNG read back into pixels.
struct Decoded {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> Surface{nullptr, cairo_surface_destroy};
  uint32_t At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(Surface.get());
    const int stride = cairo_image_surface_get_stride(Surface.get());
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
  }
};

Decoded Decode(const std::string& png) {
  struct Reader {
    const std::string* Bytes;
    size_t At = 0;
  } reader{&png};
  auto read = [](void* closure, unsigned char* data, unsigned int length) {
    Reader* r = static_cast<Reader*>(closure);
    if (r->At + length > r->Bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(r->Bytes->data() + r->At, length, data);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
  };
  Decoded d;
  d.Surface.reset(cairo_image_surface_create_from_png_stream(read, &reader));
  return d;
}

ScreenPicture Blank(uint32_t fg, uint32_t bg) {
  ScreenPicture p;
  p.Cells.assign(2000, ScreenPictureCell{' ', fg, bg});
  return p;
}

TEST(ScreenPng, CellsTheirColoursAndGlyphs) {
  ScreenPicture p = Blank(0xE5E5E5, 0x0000EE);
  p.Cells[0] = {0xDB, 0xFFFF00, 0x0000EE};   // full block: the whole cell in the foreground
  p.Cells[81] = {'W', 0xFFFFFF, 0xCD0000};   // row 2, column 2
  std::string png, why;
  ASSERT_TRUE(RenderScreenPng(p, png, why)) << why;
  const Decoded d = Decode(png);
  ASSERT_EQ(cairo_surface_status(d.Surface.get()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(d.Surface.get()), 80 * kScreenCellWidth);
  EXPECT_EQ(cairo_image_surface_get_height(d.Surface.get()), 25 * kScreenCellHeight);
  EXPECT_EQ(d.At(5, 10), 0xFFFF00u);                         // inside the block
  EXPECT_EQ(d.At(799, 499), 0x0000EEu);                      // a blank cell's background
  EXPECT_EQ(d.At(kScreenCellWidth + 1, kScreenCellHeight + 1), 0xCD0000u);  // the W's corner
  int lit = 0;  // the W paints white pixels within its cell
  for (int y = kScreenCellHeight; y < 2 * kScreenCellHeight; ++y) {
    for (int x = kScreenCellWidth; x < 2 * kScreenCellWidth; ++x) lit += d.At(x, y) == 0xFFFFFFu;
  }
  EXPECT_GT(lit, 5);
  // The same picture gives the same bytes.
  std::string again;
  ASSERT_TRUE(RenderScreenPng(p, again, why));
  EXPECT_EQ(png, again);
}

TEST(ScreenPng, CursorAsUnderlineOrBlock) {
  ScreenPicture p = Blank(0xE5E5E5, 0x000000);
  p.CursorRow = 3;
  p.CursorCol = 4;
  const int x = 3 * kScreenCellWidth + 4, top = 2 * kScreenCellHeight;
  std::string png, why;
  p.Cursor = PictureCursor::kUnderline;
  ASSERT_TRUE(RenderScreenPng(p, png, why)) << why;
  Decoded d = Decode(png);
  EXPECT_EQ(d.At(x, top + kScreenCellHeight - 1), 0xE5E5E5u);
  EXPECT_EQ(d.At(x, top + kScreenCellHeight - 2), 0xE5E5E5u);
  EXPECT_EQ(d.At(x, top + kScreenCellHeight - 3), 0x000000u);
  p.Cursor = PictureCursor::kBlock;
  ASSERT_TRUE(RenderScreenPng(p, png, why)) << why;
  d = Decode(png);
  EXPECT_EQ(d.At(x, top + 2), 0xE5E5E5u);
  p.Cursor = PictureCursor::kHidden;
  ASSERT_TRUE(RenderScreenPng(p, png, why)) << why;
  d = Decode(png);
  EXPECT_EQ(d.At(x, top + kScreenCellHeight - 1), 0x000000u);
}

TEST(ScreenPng, CellsThatDoNotFillThePictureAreRefused) {
  ScreenPicture p = Blank(0, 0);
  p.Cells.pop_back();
  std::string png, why;
  EXPECT_FALSE(RenderScreenPng(p, png, why));
  EXPECT_EQ(why, "the cells do not fill the picture");
  EXPECT_TRUE(png.empty());
}

}  // namespace
}  // namespace shiplog::printer
