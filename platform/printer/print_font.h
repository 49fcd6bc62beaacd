// What the code of this folder that paints with cairo shares (the printed pages, the history
// figure pages and the pictures of the screen): the print font (kPrintFontFamily of
// pdf_render.h) as a cairo font face and set on a context, the owners of cairo's surfaces and
// contexts, the writer that gathers cairo's output in a string and the check of a cairo status.
// The font file is looked up once (pdf_render.cpp). Included only inside platform/printer.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace shiplog::printer {

// The font file fontconfig gives for kPrintFontFamily, looked up once; empty when none.
const std::string& PrintFontFile();

// A new cairo font face of the print font on a FreeType face of its own (the caller destroys
// it), or nullptr when fontconfig finds no such font.
cairo_font_face_t* OwnPrintFontFace();

// Sets the print font on `cr`: a face of its own (OwnPrintFontFace, held by the context) and
// true, or, when that cannot be had, cairo's toy font of kPrintFontFamily and false.
bool SetPrintFontFace(cairo_t* cr);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A cairo write function (PDF and PNG streams) appending what cairo writes to the std::string
// `closure`.
inline cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// True, with cairo's words for it in `why`, when `status` is a failure.
inline bool Failed(cairo_status_t status, std::string& why) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  why = cairo_status_to_string(status);
  return true;
}

}  // namespace shiplog::printer
