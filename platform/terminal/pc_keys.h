// PC keyboard codes shared by the back ends: the scan code of each key of the standard PC
// keyboard for a character, and the scan codes of the named keys. Pure tables, no state.
#pragma once

#include <cstdint>

namespace shiplog::term {

// Scan code of the key that types this character on a US PC keyboard (letters either case,
// digits, punctuation, Space, Enter 13, Esc 27, Backspace 8, Tab 9); 0 when none.
int PcScanCodeOfChar(char ch);

// Scan code of Alt plus this character: letters give their own scan code, digits 1-9,0 give
// 120-129, '-' 130, '=' 131; 0 when the PC has no Alt form.
int PcAltScanCodeOfChar(char ch);

// Named extended keys (ASCII 0).
inline constexpr uint8_t kScanF1 = 59;       // F1..F10 = 59..68
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;
inline constexpr uint8_t kScanShiftF1 = 84;  // Shift-F1..F10 = 84..93
inline constexpr uint8_t kScanCtrlF1 = 94;   // Ctrl-F1..F10 = 94..103
inline constexpr uint8_t kScanAltF1 = 104;   // Alt-F1..F10 = 104..113
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanCenter = 76;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;
inline constexpr uint8_t kScanCtrlLeft = 115;
inline constexpr uint8_t kScanCtrlRight = 116;
inline constexpr uint8_t kScanCtrlEnd = 117;
inline constexpr uint8_t kScanCtrlPgDn = 118;
inline constexpr uint8_t kScanCtrlHome = 119;
inline constexpr uint8_t kScanCtrlPgUp = 132;
inline constexpr uint8_t kScanKeypadEnter = 224;  // with ASCII 13
inline constexpr uint8_t kScanEsc = 1;
inline constexpr uint8_t kScanBackspace = 14;
inline constexpr uint8_t kScanTab = 15;
inline constexpr uint8_t kScanEnter = 28;
inline constexpr uint8_t kScanSpace = 57;

}  // namespace shiplog::term
