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
//
// The label page is 5 inches wide, so that the widest label line (the box after 23 blanks, 47
// columns at 10 per inch) fits, and as tall as one label: a label's first line is the page's
// first line, as the label stock takes it from the printer.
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
#include <vector>

namespace shiplog::printer {

enum class PaperSize { Letter, A4, Label };

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kLineHeight = 12.0;          // 6 lines per inch
inline constexpr double kNormalAdvance = 7.2;        // 10 characters per inch
inline constexpr double kCondensedAdvance = 4.2;     // 120/7 characters per inch
inline constexpr double kPageMargin = 18.0;          // letter and A4: 0.25 inch left and top
inline constexpr double kLabelPageWidth = 360.0;     // 5 inches
inline constexpr int kDefaultLabelLines = 36;        // 6 inches

// "letter", "a4", "label" (any case), for the port map and the command line.
bool ParsePaperSize(std::string_view word, PaperSize& paper);
const char* PaperSizeName(PaperSize paper);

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

struct Page {
  std::vector<PlacedChar> Chars;
  // Where the page begins in the job's bytes: a byte before the next page's FirstByte is on
  // this page (the thermal label port finds the page of a job's barcode mark by it).
  size_t FirstByte = 0;
};

struct PageLayout {
  double Width = 0, Height = 0;        // points
  double MarginLeft = 0, MarginTop = 0;
  int LinesPerPage = 0;
  std::vector<Page> Pages;
};

// The page geometry of a format, without pages.
PageLayout EmptyLayout(const PageFormat& format);

// The pages of a job's bytes.
PageLayout LayOutPages(std::string_view bytes, const PageFormat& format);

}  // namespace shiplog::printer
