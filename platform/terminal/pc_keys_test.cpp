// The character scan code tables, over every byte value: the one table the back ends, the
// headless scripts and the menus' hot letters all read.
#include "platform/terminal/pc_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

namespace shiplog::term {
namespace {

// Keys whose characters lie on consecutive scan codes, as the US PC keyboard has them.
struct KeyRun {
  std::string chars;
  int firstScan;
};

std::array<int, 256> Expected(std::initializer_list<KeyRun> runs) {
  std::array<int, 256> scans{};
  for (const KeyRun& run : runs) {
    for (size_t i = 0; i < run.chars.size(); ++i) {
      scans[static_cast<uint8_t>(run.chars[i])] = run.firstScan + static_cast<int>(i);
    }
  }
  return scans;
}

TEST(PcKeys, ScanCodeOfEveryByte) {
  const std::array<int, 256> expected = Expected({
      {"qwertyuiop", 16}, {"QWERTYUIOP", 16}, {"asdfghjkl", 30}, {"ASDFGHJKL", 30},
      {"zxcvbnm", 44},    {"ZXCVBNM", 44},    {"1234567890-=", 2}, {"!@#$%^&*()_+", 2},
      {"[]", 26},         {"{}", 26},         {";'`", 39},       {":\"~", 39},
      {"\\", 43},         {"|", 43},          {",./", 51},       {"<>?", 51},
      {" ", 57},          {"\r", 28},         {"\x1b", 1},       {"\b", 14},
      {"\t", 15},
  });
  int withScan = 0;
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(PcScanCodeOfChar(static_cast<char>(b)), expected[static_cast<size_t>(b)]) << "byte " << b;
    if (expected[static_cast<size_t>(b)] != 0) ++withScan;
  }
  EXPECT_EQ(withScan, 99);  // 52 letters, 42 digits and punctuation, Space, Enter, Esc, Backspace, Tab
}

TEST(PcKeys, AltScanCodeOfEveryByte) {
  const std::array<int, 256> expected = Expected({
      {"qwertyuiop", 16}, {"QWERTYUIOP", 16}, {"asdfghjkl", 30}, {"ASDFGHJKL", 30},
      {"zxcvbnm", 44},    {"ZXCVBNM", 44},    {"1234567890-=", 120},
  });
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(PcAltScanCodeOfChar(static_cast<char>(b)), expected[static_cast<size_t>(b)]) << "byte " << b;
  }
}

}  // namespace
}  // namespace shiplog::term
