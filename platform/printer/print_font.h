// The print font (kPrintFontFamily of pdf_render.h) as a cairo font face, for the code of this
// folder that paints glyphs with cairo: the printed pages, the history figure pages and the
// pictures of the screen. The font file is looked up once (pdf_render.cpp); each face is the
// caller's own. Included only inside platform/printer, the one folder that includes cairo.
#pragma once

#include <cairo.h>

#include <string>

namespace shiplog::printer {

// The font file fontconfig gives for kPrintFontFamily, looked up once; empty when none.
const std::string& PrintFontFile();

// A new cairo font face of the print font on a FreeType face of its own (the caller destroys
// it), or nullptr when fontconfig finds no such font.
cairo_font_face_t* OwnPrintFontFace();

}  // namespace shiplog::printer
