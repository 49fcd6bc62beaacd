// shiplog-files render: a spool file already printed (print/LPT1.prn ...) as the printed pages
// it holds, into a PDF of every page or a PNG of one page, so that an operator can look at a
// label or a manifest before paper is spent. The pages are the pdf port's
// (platform/printer/page_layout.h): the printer type's control sequences interpreted, letter,
// a4 or label pages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace shiplog::files {

// The printer type a spool file is read as without --type: Epson, the type the setup offers
// first. The pitch sequences of the other types are told with --type 2 (LaserJet) or 3 (Okidata).
inline constexpr int kRenderDefaultType = 1;

// Runs "render FILE OUT [--type N] [--page letter|a4|label] [--label-lines N] [--png[=PAGE]]";
// `args` are the arguments after "render". The exit codes are the tool's (files_tool.h).
int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the command, for the tool's usage text.
std::string RenderUsageText();

}  // namespace shiplog::files
