// Scan code tables of the US PC keyboard.
#include "platform/terminal/pc_keys.h"


namespace shiplog::term {
namespace {

struct CharScan {
  char Ch;
  uint8_t Scan;
};

// Unshifted and shifted characters of each key, by scan code.
constexpr CharScan kCharScans[] = {
    {'1', 2},  {'!', 2},  {'2', 3},  {'@', 3},  {'3', 4},  {'#', 4},  {'4', 5},  {'$', 5},
    {'5', 6},  {'%', 6},  {'6', 7},  {'^', 7},  {'7', 8},  {'&', 8},  {'8', 9},  {'*', 9},
    {'9', 10}, {'(', 10}, {'0', 11}, {')', 11}, {'-', 12}, {'_', 12}, {'=', 13}, {'+', 13},
    {'[', 26}, {'{', 26}, {']', 27}, {'}', 27}, {';', 39}, {':', 39}, {'\'', 40}, {'"', 40},
    {'`', 41}, {'~', 41}, {'\\', 43}, {'|', 43}, {',', 51}, {'<', 51}, {'.', 52}, {'>', 52},
    {'/', 53}, {'?', 53}, {' ', 57}, {13, 28},  {27, 1},   {8, 14},   {9, 15},
};

// Letters a-z by alphabet position.
constexpr uint8_t kLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

int PcScanCodeOfChar(char ch) {
  if (ch >= 'a' && ch <= 'z') return kLetterScans[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetterScans[ch - 'A'];
  for (const CharScan& entry : kCharScans) {
    if (entry.Ch == ch) return entry.Scan;
  }
  return 0;
}

int PcAltScanCodeOfChar(char ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return PcScanCodeOfChar(ch);
  if (ch >= '1' && ch <= '9') return 120 + (ch - '1');
  if (ch == '0') return 129;
  if (ch == '-') return 130;
  if (ch == '=') return 131;
  return 0;
}

}  // namespace shiplog::term
