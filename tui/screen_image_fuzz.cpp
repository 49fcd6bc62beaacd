// Fuzz target: any byte string given to the screen image unpacker is either refused with an
// error code or unpacked within its bounds, and showing it never writes outside the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/terminal/null_terminal.h"
#include "tui/screen_image.h"

namespace {

using NullTerminal = shiplog::term::NullTerminal;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace shiplog::tui;
  std::span<const uint8_t> bytes(data, size);
  UnpackedScreenImage out;
  const int rc = UnpackScreenImage(bytes, out);
  if (rc == kScreenImageOk) {
    const std::size_t cells = static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height);
    if (out.Chars.size() > cells || out.Attrs.size() > cells) std::abort();
  }
  static NullTerminal terminal;
  static Screen screen(terminal);
  // The first byte also picks a placement, including 0 (stored position) and off-screen ones.
  const int row = size > 0 ? static_cast<int>(data[0] % 40) - 5 : 0;
  const int col = size > 1 ? static_cast<int>(data[1] % 100) - 5 : 0;
  if (ShowScreenImage(screen, bytes, row, col, size > 2 && (data[2] & 1)) != rc) std::abort();
  return 0;
}
