// The print font (kPrintFontFamily of pdf_render.h) as a cairo font face, for the code of this
// folder that paints glyphs with cairo: the printed pages and the pictures of the screen. The
// font file is looked up once (pdf_render.cpp); each face is the caller's own. Included only
// inside platform/printer, the one folder that includes cairo.
#pragma once

#include <cairo.h>

namespace shiplog::printer {

// A new cairo font face of the print font on a FreeType face of its own (the caller destroys
// it), or nullptr when fontconfig finds no such font.
cairo_font_face_t* OwnPrintFontFace();

}  // namespace shiplog::printer
