// Pages of figures to be looked at rather than read: a title, lines of text, horizontal bar
// charts (an axis with its scale, a labelled value at every bar) and tables, flowed onto letter
// pages in the print font and painted through cairo's PDF surface into memory. Knows nothing
// of shipments or files: the caller gives every text (UTF-8) and number.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace shiplog::printer {

// Letter paper, in points, and the margin kept on every side.
inline constexpr double kFigurePageWidth = 612;
inline constexpr double kFigurePageHeight = 792;
inline constexpr double kFigureMargin = 54;

// A heading over what follows: `Large` for the document's title.
struct FigureHeading {
  std::string Text;
  bool Large = false;
};

// One line of text (a line too long for the page is drawn smaller, never cut).
struct FigureLine {
  std::string Text;
};

// Space between blocks, in points.
struct FigureGap {
  double Height = 12;
};

struct FigureBar {
  std::string Label;      // left of the bar
  double Value = 0;       // its length; below 0 is drawn as 0
  std::string ValueText;  // written at the bar's end
};

// A bar per row, from an axis at the left; the scale under the bars runs from 0 to a round
// value at or above the largest (FigureScaleFor), its marks labelled, `Unit` beside it. A chart
// that fits a page but not the rest of this one begins on the next; one longer than a page goes
// on over the next, its title marked "(continued)" and its scale drawn again.
struct FigureChart {
  std::string Title;
  std::string Unit;
  std::vector<FigureBar> Bars;
  bool WholeNumbers = false;  // counts: the scale's marks are whole numbers
};

// Rows of cells under a head row; a column is right-aligned where `RightAligned` says so. A
// table longer than the page goes on over the next with its head again.
struct FigureTable {
  std::string Title;
  std::vector<std::string> Head;
  std::vector<bool> RightAligned;
  std::vector<std::vector<std::string>> Rows;
};

using FigureBlock = std::variant<FigureHeading, FigureLine, FigureGap, FigureChart, FigureTable>;

struct FigureDocument {
  std::string Footer;  // at the foot of every page, left; "page N of M" at the right
  std::vector<FigureBlock> Blocks;
};

// A chart's scale: from 0 to Top in Marks equal steps, each step 1, 2, 2.5 or 5 times a power of
// ten (whole numbers only, from 1 up, for a chart of counts), the fewest steps of at most five
// that reach the largest value.
struct FigureScale {
  double Top = 1;
  int Marks = 5;
};
FigureScale FigureScaleFor(double largest, bool wholeNumbers);

// The pages of `document`: true with the PDF in `pdf`, or false and the reason in `why`.
// `pages` (when given) gets the number of pages.
bool RenderFigurePdf(const FigureDocument& document, std::string& pdf, std::string& why,
                     int* pages = nullptr);

}  // namespace shiplog::printer
