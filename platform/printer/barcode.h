// Code 128 symbols for the printed pages' barcodes, encoded by libzint (the Debian package
// libzint-dev): the bars of a symbol as page_layout.h places them and pdf_render.h paints them.
// The only code including libzint; it knows no page, no port and no report.
#pragma once

#include <string_view>

#include "platform/printer/page_layout.h"

namespace shiplog::printer {

// `data` as a Code 128 symbol, from libzint's vector output: true and the symbol in `out`, or
// false for data the symbology cannot hold (empty, or too long for one symbol). Control bytes
// (below 0x20, and 0x7F) are encoded as blanks, as the printed text shows them, and trailing
// blanks are dropped: a scanner types a code's bytes into the desk's input, where a carriage
// return or an escape from a damaged record would act as a key. The other bytes go as they are
// (ASCII; above 0x7F as Latin-1 through the symbology's extended characters). `out.Data` is
// what the symbol holds.
bool EncodeCode128(std::string_view data, BarcodeSymbol& out);

// The marks of a job: each piece of data given, in order, with the job's byte count at the time;
// data that cannot be encoded is left out (the job prints without that barcode).
class BarcodeMarks {
 public:
  void Add(size_t offset, std::string_view data);
  const std::vector<BarcodeMark>& Marks() const { return marks_; }

 private:
  std::vector<BarcodeMark> marks_;
};

}  // namespace shiplog::printer
