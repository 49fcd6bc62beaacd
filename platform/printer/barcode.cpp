// libzint's Code 128 vector output read back as bars in modules.
#include "platform/printer/barcode.h"

#include <zint.h>

#include <cmath>
#include <memory>
#include <string>

namespace shiplog::printer {
namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

bool EncodeCode128(std::string_view raw, BarcodeSymbol& out) {
  out = BarcodeSymbol{};
  std::string data;
  for (char c : raw) {
    const unsigned char u = static_cast<unsigned char>(c);
    data += u < 0x20 || u == 0x7F ? ' ' : c;
  }
  while (!data.empty() && data.back() == ' ') data.pop_back();
  if (data.empty()) return false;
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) return false;
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = DATA_MODE;  // the bytes as they are
  symbol->show_hrt = 0;            // the page's own font prints the text
  symbol->scale = 1;
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      symbol.get(), reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), 0);
  if (rc >= ZINT_ERROR || !symbol->vector || symbol->width <= 0 || symbol->vector->width <= 0) return false;
  // The vector's units per module (2 at scale 1, but read from the output itself).
  const double unit = symbol->vector->width / symbol->width;
  for (const zint_vector_rect* r = symbol->vector->rectangles; r != nullptr; r = r->next) {
    const int first = static_cast<int>(std::lround(r->x / unit));
    const int width = static_cast<int>(std::lround(r->width / unit));
    if (width > 0) out.Bars.push_back({first, width});
  }
  if (out.Bars.empty()) return false;
  out.Modules = symbol->width;
  out.Data = std::move(data);
  return true;
}

void BarcodeMarks::Add(size_t offset, std::string_view data) {
  BarcodeSymbol symbol;
  if (EncodeCode128(data, symbol)) marks_.push_back({offset, std::move(symbol)});
}

}  // namespace shiplog::printer
