// libFuzzer target: any bytes from a terminal, fed in any split, decode without crashing,
// without reading out of bounds and without growing the decoder's buffer without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  shiplog::term::InputDecoder decoder;
  std::vector<shiplog::term::DecodedEvent> out;
  // The first byte chooses the split points, so sequences cut across reads are exercised too.
  const std::size_t step = size > 0 ? (data[0] % 7) + 1 : 1;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
    decoder.Feed(bytes.substr(pos, step), out);
    if (data[pos] == 0xFF) decoder.Flush(out);
  }
  decoder.Flush(out);
  for (const auto& e : out) {
    if (e.Kind == shiplog::term::DecodedEvent::Type::Mouse && (e.Mouse.Row < 1 || e.Mouse.Col < 1)) __builtin_trap();
  }
  if (decoder.Pending()) __builtin_trap();
  return 0;
}
