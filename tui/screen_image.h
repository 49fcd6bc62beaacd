// Stored screen images: unpacking the packed byte string (header, optional attribute remap
// table, character and attribute planes) and copying it into display memory. Owns the unpacking
// and its bounds checks only; the images themselves live in screens/, and nothing here keeps
// state between calls or touches the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tui/screen.h"

namespace shiplog::tui {

// Results of unpacking. A malformed image is refused whole: nothing is drawn.
inline constexpr int kScreenImageOk = 0;
inline constexpr int kScreenImageTruncated = 1;   // header, remap table or a plane block runs past the end
inline constexpr int kScreenImageBadPacking = 2;  // a run cut off inside its plane, or no escape word
inline constexpr int kScreenImageOverflow = 3;    // a plane holds more than width x height values

// An unpacked image. Chars and Attrs hold the values of each plane in row order; a plane that
// packs fewer than Width x Height values is shorter, and the cells it leaves out are not drawn
// (the screen keeps what it had there). Attrs are already put through the remap table.
struct UnpackedScreenImage {
  int Row = 0;
  int Col = 0;
  int Width = 0;
  int Height = 0;
  bool HasRemap = false;
  std::array<uint8_t, 20> Remap{};
  std::vector<uint8_t> Chars;
  std::vector<uint8_t> Attrs;
};

// Unpacks the byte string; never reads outside it. Returns kScreenImageOk or an error above.
int UnpackScreenImage(std::span<const uint8_t> image, UnpackedScreenImage& out);

// The attribute a monochrome adapter shows for a colour attribute: light grey backgrounds become
// black (or dark grey, intensity set) on light grey, everything else light grey (or white) on
// black; the blink bit stays.
uint8_t MonochromeAttr(uint8_t attr);

// True when the configuration describes a monochrome display (the same test InitScreenConfig uses
// to choose the monochrome colour set: video segment 0xB000 or video mode 2).
bool IsMonochromeDisplay(const ScreenConfig& cfg);

// Unpacks the image and copies it into display memory with its top-left cell at (row, col); row or
// column 0 means the position stored in the image. Cells that fall outside the screen are skipped.
// With monochrome set the attributes go through MonochromeAttr. Returns the UnpackScreenImage
// result; on an error the screen is left unchanged.
int ShowScreenImage(Screen& screen, std::span<const uint8_t> image, int row, int col, bool monochrome = false);

// The same, monochrome when cfg describes a monochrome display.
int ShowScreenImage(Screen& screen, const ScreenConfig& cfg, std::span<const uint8_t> image, int row, int col);

}  // namespace shiplog::tui
