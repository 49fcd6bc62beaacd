// Printed pages from a printer's bytes: reads what a report sent to a port, interprets the
// control sequences of the printer type (printer_codes.h: normal and condensed pitch, double width
// on and off), CR, LF and the form feed, and places each printed character on a page of a fixed
// grid. Pure value code: no cairo, no file; pdf_render.h paints the pages.
//
// The grid: 6 lines per inch (12 points a line), 10 characters per inch in normal pitch (7.2
// points), 120/7 (about 17.1) in condensed pitch (4.2 points), double width twice the advance of
// the pitch it is in. Pages:
//
//   paper    size (points)            margins                lines a page
//   letter   612 x 792 (8.5 x 11 in)  0.25 in left and top   63
//   a4       595 x 842 (210x297 mm)   0.25 in left and top   67
//   label    360 x 12 per label line  none                   the label's lines (default 36)
//   label4x6 288 x 432 (4 x 6 in)     none                   the label's lines, at most 45
//
// The label page is 5 inches wide, so that the widest label line (the box after 23 blanks, 47
// columns at 10 per inch) fits, and as tall as one label: a label's first line is the page's
// first line, as the label stock takes it from the printer. The 4 x 6 label page holds the same
// grid scaled by kLabel4x6Scale in both directions (the 47 columns fit 4 inches, 7.5 lines an
// inch), one label a page; a label of more than 45 lines goes on with the next page.
//
// Barcodes: a job may mark the label, tag or page whose lines follow with a barcode
// (BarcodeMark, at the job's byte offset). The mark is anchored where the next line prints (the
// first byte after it that reaches a page) and its symbol is placed in blank cells of the lines
// up to the next mark (PlaceBarcodes), never over a character.
//
// The bytes:
//   - a control sequence of the printer type switches the pitch: normal pitch ends condensed,
//     condensed pitch starts it, double width on and off end condensed (Epson's sequences begin
//     with DC2) and turn double width on or off;
//   - CR goes back to column 0, LF goes down a line (in the same column), FF ends the page and
//     starts the next one at line 0, column 0;
//   - bytes 0x20 to 0xFF but 0x7F print as their code page 437 glyph (a blank advances only);
//     a page on which a character in normal pitch would pass the right edge (a report wider
//     than the page at 10 characters an inch, sent without a pitch sequence: printer type none)
//     is laid out condensed, normal pitch at the condensed advance; a character past the right
//     edge even so is dropped, as the printer would lose it;
//   - a line past the page's last line starts the next page, on its first line;
//   - any other control byte is skipped; an ESC that starts no sequence of the type is skipped
//     with its command: the bytes of a PCL sequence (ESC, a byte from '!' to '/', then up to its
//     terminating capital letter), or else ESC and the one byte after it.
//   - A form feed on a page that nothing reached yet (no character, blank or line feed) makes
//     no blank page; a job of no bytes has no pages, any other job at least one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shiplog::printer {

enum class PaperSize { Letter, A4, Label, Label4x6 };

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kLineHeight = 12.0;          // 6 lines per inch
inline constexpr double kNormalAdvance = 7.2;        // 10 characters per inch
inline constexpr double kCondensedAdvance = 4.2;     // 120/7 characters per inch
inline constexpr double kPageMargin = 18.0;          // letter and A4: 0.25 inch left and top
inline constexpr double kLabelPageWidth = 360.0;     // 5 inches
inline constexpr int kDefaultLabelLines = 36;        // 6 inches
inline constexpr double kLabel4x6Width = 288.0;      // 4 inches
inline constexpr double kLabel4x6Height = 432.0;     // 6 inches
// The 4 x 6 label page's grid against the 5-inch label page's, in both directions. The thermal
// printers' own label language lays labels out at the same scale: keep the two the same.
inline constexpr double kLabel4x6Scale = 0.8;

// A barcode's size on the page, in page points (not scaled with the grid: the bars are made for
// the printer's dots). A module (the narrowest bar) is 2 dots of a 203 dpi label printer, about
// 10 mils; 10 modules of quiet zone on each side; the bars 32 points tall (short: 16) with the
// human-readable text under them; 2 points kept clear above and below.
inline constexpr double kBarcodeModule = 144.0 / 203.0;
inline constexpr int kBarcodeQuietModules = 10;
inline constexpr double kBarcodeBarHeight = 32.0;
inline constexpr double kBarcodeShortBarHeight = 16.0;
inline constexpr double kBarcodeTextSize = 8.0;
inline constexpr double kBarcodeTextGap = 1.0;
inline constexpr double kBarcodePadding = 2.0;
// A barcode's box keeps this far from the paper's edges on pages without margins (labels), so
// that no printer's unprintable edge takes a quiet zone; letter and a4 keep their margins.
inline constexpr double kBarcodeEdge = 7.2;
// The dots a barcode's box is aligned to, so that each bar covers whole dots of a 203 dpi printer.
inline constexpr double kBarcodeDotsPerInch = 203.0;

// "letter", "a4", "label", "label4x6" (any case), for the port map and the command line.
bool ParsePaperSize(std::string_view word, PaperSize& paper);
const char* PaperSizeName(PaperSize paper);
// The label printer's papers: label and label4x6.
inline bool IsLabelPaper(PaperSize paper) { return paper == PaperSize::Label || paper == PaperSize::Label4x6; }

struct PageFormat {
  int PrinterType = 0;  // whose control sequences the bytes hold
  PaperSize Paper = PaperSize::Letter;
  int LabelLines = kDefaultLabelLines;  // the label page's lines; 0 or less: the default
};

// One printed character: its code page 437 byte, where it goes and how wide it is.
struct PlacedChar {
  int Line = 0;        // 0 is the page's first line
  float X = 0;         // points from the left margin to the character's cell
  float Advance = 0;   // the cell's width: the pitch, doubled in double width
  uint8_t Code = 0;
};

// A Code 128 symbol as the barcode encoder gives it (barcode.h): its bars in modules.
struct BarcodeSymbol {
  std::string Data;                     // what it encodes
  int Modules = 0;                      // its width, quiet zones not counted
  std::vector<std::pair<int, int>> Bars;  // each bar's first module and its width in modules
};

// A job's barcode: the symbol and how many of the job's bytes were written before it.
struct BarcodeMark {
  size_t Offset = 0;
  BarcodeSymbol Symbol;
};

// Where a mark's lines begin: the page (0 the first) and its line.
struct BarcodeAnchor {
  size_t Page = 0;
  int Line = 0;
  BarcodeSymbol Symbol;
};

// A barcode on a page: its box (quiet zones and padding included) in page points from the
// page's top left, the bars at the top of the box under the padding, the text under the bars.
struct PlacedBarcode {
  BarcodeSymbol Symbol;
  double X = 0, Y = 0;
  double BarHeight = kBarcodeBarHeight;
  bool Below = false;  // no free area: below the page's lines, on the page made taller for it
  double Width() const { return BarcodeBoxWidth(Symbol.Modules); }
  double Height() const { return BarcodeBoxHeight(BarHeight); }
  static double BarcodeBoxWidth(int modules) {
    return (modules + 2 * kBarcodeQuietModules) * kBarcodeModule;
  }
  static double BarcodeBoxHeight(double barHeight) {
    return 2 * kBarcodePadding + barHeight + kBarcodeTextGap + kBarcodeTextSize;
  }
};

struct Page {
  std::vector<PlacedChar> Chars;
  // Where the page begins in the job's bytes: a byte before the next page's FirstByte is on
  // this page (the thermal label port finds the page of a job's barcode mark by it).
  size_t FirstByte = 0;
  std::vector<PlacedBarcode> Barcodes;
  double ExtraHeight = 0;  // points added below the paper for a barcode without a free area
};

struct PageLayout {
  double Width = 0, Height = 0;        // points of the page
  double MarginLeft = 0, MarginTop = 0;
  int LinesPerPage = 0;
  // The grid's points to the page's: the characters' places, the margins and the line height are
  // grid points, multiplied by Scale on the page (kLabel4x6Scale on 4 x 6 labels, else 1).
  double Scale = 1;
  std::vector<Page> Pages;
};

// A page's height in points: the paper's, and what a barcode below its lines added.
inline double PageHeight(const PageLayout& layout, const Page& page) {
  return layout.Height + page.ExtraHeight;
}

// The page geometry of a format, without pages.
PageLayout EmptyLayout(const PageFormat& format);

// The pages of a job's bytes, each mark anchored where the lines after it print and its barcode
// placed (PlaceBarcodes). A mark that no printed line follows is dropped.
PageLayout LayOutPages(std::string_view bytes, const PageFormat& format,
                       const std::vector<BarcodeMark>& marks = {});

// The rows of a page that a barcode may use: the grid's lines and, below them, as many more as
// the paper holds (a 36-line label on a 4 x 6 page has 45).
int BarcodeRows(const PageLayout& layout);

// Places each anchor's barcode (anchors in the order of their places) in blank cells of the
// lines from its anchor up to the next anchor's line, or to the end of the job: on the anchor's
// page first, then on the pages after it that those lines reach. The box is a rectangle of whole
// rows and must not touch a character, another barcode or the margins (letter and a4 keep their
// 0.25 inch on the right too, labels kBarcodeEdge all round); of the rows that fit, the top one, and of its gaps the rightmost,
// the box against the gap's right end. Without room the bars are made short
// (kBarcodeShortBarHeight); without room even then, the anchor's page is made taller and the
// barcode goes below its last line, at the left margin. A symbol of no modules is left out.
void PlaceBarcodes(PageLayout& layout, const std::vector<BarcodeAnchor>& anchors);

}  // namespace shiplog::printer
