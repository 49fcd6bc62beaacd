// Painting laid-out pages (page_layout.h): a PDF document of every page, or a PNG image of one
// (cairo's image surface), each into memory. The glyphs are DejaVu Sans Mono's
// (fonts-dejavu-core, found through fontconfig), which has every code page 437 glyph; each
// character is drawn in its own cell of the grid, the glyph scaled to the cell's width (condensed
// narrower, double width wider), its baseline 9.5 points below the top of its 12-point line.
// A page's barcodes (page_layout.h PlacedBarcode) are painted as filled rectangles, one a bar,
// with their text under them in the same font.
// The PDF's font is embedded by cairo once per run (a page of every glyph, its font objects
// copied into each document) and the page content streams are written here, each line's glyphs
// one advance apart as one string; where that font cannot be had, cairo's PDF surface paints
// glyph by glyph. The only code including cairo, FreeType, fontconfig and zlib (the font file is
// found once; each cairo rendering thread opens a FreeType face of its own), with the screen
// pictures of screen_png.h and the history figure pages of figure_pdf.h, which take their font
// face from here (print_font.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/printer/page_layout.h"

namespace shiplog::printer {

inline constexpr const char* kPrintFontFamily = "DejaVu Sans Mono";
// The glyphs' height in every pitch, and the baseline's place in the 12-point line: the font's
// whole height (ascent 0.93, descent 0.24 of it) stays within the line, so that nothing of the
// first or last line of a label page is cut at the page's edge.
inline constexpr double kPrintFontHeight = 10.0;  // points
inline constexpr double kBaselineOffset = 9.5;    // from the top of the line to the baseline
inline constexpr double kPngDotsPerInch = 150.0;

// A long job is rendered in parts on up to kMaxRenderThreads threads, each part at least
// kMinPagesPerPart pages: the written pages' content streams, or with cairo each part a document
// of its own and the parts joined into one (pdf_join.h; cairo's PDF surface costs about 200 ns a
// glyph, and a manifest copy has some 700,000).
inline constexpr size_t kMaxRenderThreads = 8;
inline constexpr size_t kMinPagesPerPart = 16;
// The environment variable that limits the rendering threads (a number from 1 to
// kMaxRenderThreads; anything else is ignored): for measuring on fewer cores than the machine has.
inline constexpr const char* kRenderThreadsVariable = "SHIPLOG_RENDER_THREADS";

// The rendering threads a long job uses: kRenderThreadsVariable when it is set to a number of
// at least 1 (at most kMaxRenderThreads), else the machine's cores, at most kMaxRenderThreads.
size_t RenderThreads();

// The PDF of every page of `layout` in `pdf`: true, or false and the reason in `why`. A layout
// without pages gives one blank page. With the embedded font any thread count gives the same
// bytes.
bool RenderPdf(const PageLayout& layout, std::string& pdf, std::string& why);

// The same document painted glyph by glyph through cairo's PDF surface, long jobs in parts on
// threads joined into one (pdf_join.h): what RenderPdf falls back to when the font cannot be
// embedded as it needs, and what its pages are compared with.
bool RenderPdfWithCairo(const PageLayout& layout, std::string& pdf, std::string& why);

// A PNG image of page `pageIndex` (0 is the first) at `dotsPerInch`, black on white.
bool RenderPng(const PageLayout& layout, size_t pageIndex, std::string& png, std::string& why,
               double dotsPerInch = kPngDotsPerInch);

}  // namespace shiplog::printer
