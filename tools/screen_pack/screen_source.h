// Screen image sources: the readable text form of one full-screen image (characters as UTF-8,
// attributes as legend letters), parsed and checked, and packed into the stored image format.
// Owns the source format and the packing; it never touches the display or any screen state.
// The format is described in docs/screen_images.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shiplog::screenpack {

inline constexpr int kImageRows = 25;
inline constexpr int kImageColumns = 80;
inline constexpr int kImageCells = kImageRows * kImageColumns;

// One parsed source: the image's name and its two planes, row by row, characters already in
// code page 437.
struct ScreenSource {
  std::string Name;
  std::array<uint8_t, kImageCells> Chars{};
  std::array<uint8_t, kImageCells> Attrs{};
};

// Outcome of parsing or packing: 0 for success, otherwise the line of the source (1-based, 0 when
// no line applies) and a message for the person editing the source.
struct PackResult {
  int Status = 0;
  int Line = 0;
  std::string Message;
};

inline constexpr int kPackOk = 0;
inline constexpr int kPackBadSource = 1;     // the text does not follow the source format
inline constexpr int kPackNotStorable = 2;   // a value the stored format cannot hold

// Parses and checks a whole source text.
PackResult ParseScreenSource(std::string_view text, ScreenSource& out);

// Packs a plane of characters with method 2 and escape byte 0: runs of four or more equal bytes,
// and every 0 byte, become (0, count, value); other bytes stand as they are.
std::vector<uint8_t> PackCharPlane(const uint8_t* values, std::size_t count);

// Packs a plane of attributes with method 1: runs of three or more equal values become
// (128 + value, count), other values stand as they are. Values of 128 or more cannot be stored
// this way; the result is then kPackNotStorable.
PackResult PackAttrPlane(const uint8_t* values, std::size_t count, std::vector<uint8_t>& out);

// The whole stored image: row 1, column 1, 80 x 25, no remap table, then both planes.
PackResult PackScreenImage(const ScreenSource& source, std::vector<uint8_t>& out);

// C++ source of the packed images of these sources: one function per image returning its bytes
// and a table of all of them by name (the screens library's generated file).
std::string GenerateImageCode(const std::vector<ScreenSource>& sources,
                              const std::vector<std::vector<uint8_t>>& packed);

}  // namespace shiplog::screenpack
