// Thermal label printers: a label job's pages (page_layout.h) written as ZPL, one label
// (^XA ... ^XZ) per label page, every printed character a field in its cell and each barcode
// mark of the job a Code 128 field; and the job of a zpl port, which gathers the bytes and sends
// the ZPL to its destination (a device file, a raw CUPS queue) at Close. Owns the ZPL text, its
// geometry and its escaping; the destinations own the delivery and its errors.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/page_layout.h"
#include "platform/printer/printer_port.h"

namespace shiplog::printer {

// The label page of page_layout.h is 5 inches wide (the widest label line); a thermal printer's
// stock is 4 inches wide, so the page is drawn at 0.8 of its size, as on the renderer's 4 x 6
// pages: 12 points a line become 9.6, a normal-pitch column 5.76 points (0.08 inch).
inline constexpr double kThermalLabelScale = kLabel4x6Scale;
inline constexpr double kThermalLabelWidthInches = 4.0;
inline constexpr double kThermalLabelLengthInches = 6.0;  // when the label height is not set

// The printheads a zpl port may name: 203 dpi (8 dots a millimetre), the default, and 300 dpi
// (12 dots a millimetre).
inline constexpr int kZplDefaultDpi = 203;
// The dots per inch a printhead really has: 8 or 12 dots a millimetre (203.2, 304.8).
double ZplDotsPerInch(int dpi);

// A barcode mark of a job (PrinterPort::Barcode): its data and how many bytes had been written
// when it came.
struct ZplBarcodeMark {
  size_t Offset = 0;
  std::string Data;
};

// The ZPL of a label job's bytes (laid out as label pages of `job`'s printer type and label
// height) with its barcode marks, for a printhead of `dpi`. Each page is one label:
//
//   ^XA ^CI28 ^PWw ^LLl ^LH0,0          UTF-8 field data, the label 4 inches wide and as long
//                                       as the label height (its lines at 6 an inch, times
//                                       0.8), 6 inches when the height is not set
//   ^CF0,h,w                            the font of the characters that follow: font 0, h dots
//                                       high (10 points times 0.8), w dots wide (the cell)
//   ^FOx,y^FDc^FS                       each printed character at its cell's top left corner
//   ^FOx,y^FH^FD_XX..^FS                the same for a character outside plain ASCII or one of
//                                       ^ ~ _: its code page 437 glyph in UTF-8, as hex
//   ^BYm ^FOx,y^BCN,h,Y,N^FD>:data^FS   a barcode mark's Code 128 (subset B), its text under it
//   ^XZ
//
// No printed byte ever becomes a ZPL command: ^ and ~ reach the printer only as hex (text) or as
// Code 128 invocation codes (barcode data: > as >0, ^ as ><, ~ as >=); a barcode's bytes that
// subset B cannot hold (below a blank, above ~) are left out of it, and a mark with none it can
// hold has no barcode. A mark belongs to the page
// its offset falls on; its barcode goes on the first of its pages (up to the next mark's) with
// room for it under the text, a line below the last printed line, 0.5 inch high or as much as
// the room gives down to 0.25 inch; when no page has that room, under the text of the last of
// them, that label made longer by what the barcode needs. A job of no bytes gives no ZPL.
std::string JobToZpl(std::string_view bytes, const std::vector<ZplBarcodeMark>& marks,
                     const JobFormat& job, int dpi);

// The job of a zpl port: a DocumentJob (render_printer_port.h) that takes every piece and mark
// and at Close sends the job's ZPL to `destination` as one piece and closes it: a failure of the
// destination comes back from Close, which may be tried again, and the ZPL is sent again only
// when the destination did not take it. `job` must be a label job.
std::unique_ptr<PrinterPort> MakeZplJob(const JobFormat& job, int dpi,
                                        std::unique_ptr<PrinterPort> destination);

}  // namespace shiplog::printer
