// The print font as the painters of platform/printer have it: the font file fontconfig gives
// for kPrintFontFamily and a cairo font face of the caller's own over it. Only for this
// folder's own painting code; nothing above platform/printer sees cairo.
#pragma once

#include <string>

struct _cairo_font_face;

namespace shiplog::printer {

// The font file fontconfig gives for kPrintFontFamily, looked up once; empty when none.
const std::string& PrintFontFile();

// A cairo font face over a FreeType face of the print font of the caller's own (released when
// cairo lets go of it), or nullptr when the font cannot be had: the caller then selects cairo's
// toy font of the family.
_cairo_font_face* OwnPrintFontFace();

}  // namespace shiplog::printer
