// The seven stored full-screen images in their packed form (the byte strings ShowScreenImage
// unpacks). The bytes are generated at build time from the readable sources in this folder by
// tools/screen_pack; this module holds data only and never draws or reads the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace shiplog::screens {

std::span<const std::uint8_t> LogBrowseScreen();
std::span<const std::uint8_t> EntryFormScreen();
std::span<const std::uint8_t> RateChartScreen();
std::span<const std::uint8_t> CanadaZoneGridScreen();
std::span<const std::uint8_t> UsZoneGridScreen();
std::span<const std::uint8_t> CustomerBrowseScreen();
std::span<const std::uint8_t> CustomerFormScreen();

struct NamedScreenImage {
  std::string_view Name;
  std::span<const std::uint8_t> Bytes;
};

// Every image with its name, in the order of the sources' file names.
std::span<const NamedScreenImage> AllScreenImages();

}  // namespace shiplog::screens
