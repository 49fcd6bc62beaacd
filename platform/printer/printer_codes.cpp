// The control sequences of each printer type.
#include "platform/printer/printer_codes.h"

namespace shiplog::printer {
namespace {

// LaserJet: portrait, medium stroke, the pitch, PC-8 symbol set, as one run of 20 bytes.
constexpr std::string_view kLaserJetNormal = "\x1b&l0O\x1b(s0B\x1b&k0S\x1b(10U";
constexpr std::string_view kLaserJetCondensed = "\x1b&l0O\x1b(s0B\x1b&k2S\x1b(10U";
static_assert(kLaserJetNormal.size() == 20 && kLaserJetCondensed.size() == 20);

}  // namespace

std::string_view ControlSequence(int printerType, PrinterPurpose purpose) {
  switch (printerType) {
    case kPrinterEpson:
      switch (purpose) {
        case PrinterPurpose::NormalPitch: return "\x12\x1bP";
        case PrinterPurpose::CondensedPitch: return "\x0f";
        case PrinterPurpose::DoubleWidthOn: return std::string_view("\x12\x1bW\x01", 4);
        case PrinterPurpose::DoubleWidthOff: return std::string_view("\x12\x1bW\x00", 4);
      }
      break;
    case kPrinterLaserJet:
      if (purpose == PrinterPurpose::NormalPitch) return kLaserJetNormal;
      if (purpose == PrinterPurpose::CondensedPitch) return kLaserJetCondensed;
      break;
    case kPrinterOkidata:
      if (purpose == PrinterPurpose::NormalPitch) return "\x1e";
      if (purpose == PrinterPurpose::CondensedPitch) return "\x1d";
      break;
    default:
      break;
  }
  return {};
}

}  // namespace shiplog::printer
