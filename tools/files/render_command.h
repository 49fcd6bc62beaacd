// shiplog-files render: a spool file already printed (print/LPT1.prn ...) as the printed pages
// it holds, into a PDF of every page or a PNG of one page, so that an operator can look at a
// label or a manifest before paper is spent. The pages are the pdf port's
// (platform/printer/page_layout.h): the printer type's control sequences interpreted, letter,
// a4, label or 4 x 6 label pages, with the barcodes the labels, COD tags and manifests carry. Without --type, run in a data directory, the printer type comes from its
// printer setup.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/printer/page_layout.h"

namespace shiplog::files {

// The printer type a spool file is read as without --type outside a data directory: Epson, the
// type the setup offers first. The pitch sequences of the other types are told with --type 2
// (LaserJet) or 3 (Okidata).
inline constexpr int kRenderDefaultType = 1;

// The printer type a spool file is read as without --type when render runs in `directory`: in a
// data directory (its printer setup upsprtr.dat, among its own files or in the site database its
// RECMAN.CFG names) the type of the logical printer that prints on such paper: the standard
// printer's for letter and a4 pages, the label printer's for label and 4 x 6 label pages. Elsewhere
// kRenderDefaultType. A setup that cannot be read, or holds a type outside 0 to 4, gives
// kRenderDefaultType too, with a line for stderr in `note` (else empty).
int RenderPrinterTypeIn(const std::string& directory, printer::PaperSize paper, std::string& note);

// The barcodes a spool file's pages carry. A spool file keeps no marks, so they are found in
// the printed text where the layouts print the numbers: a label box's "*  PKG ID #" line (the
// 11 cells after "#", trailing blanks dropped; the label begins at its page's first line on
// label pages, else 3 lines above the box), a COD tag's line of 10 blanks, "PKG ID " and the
// 11-cell reference number (the tag begins a line above it), and a manifest's first page (its
// "PICKUP RECORD" number without the blanks of its groups, on a page whose page number line
// ends in "PAGE  1"). A COD tag printed without its PKG ID line carries none. Anchors in the
// order of their places, their symbols encoded (barcode.h); what cannot be encoded is left out.
std::vector<printer::BarcodeAnchor> PrintedBarcodes(const printer::PageLayout& layout, printer::PaperSize paper);

// Runs "render FILE OUT [--type N] [--page letter|a4|label|label4x6] [--label-lines N]
// [--png[=PAGE]] [--dpi N]"; `args` are the arguments after "render". The exit codes are the
// tool's (files_tool.h).
int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the command, for the tool's usage text.
std::string RenderUsageText();

}  // namespace shiplog::files
