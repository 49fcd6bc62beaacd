// The log book browse: the entry display shared by the browse screen and the entry form, and
// the browse commands the main loop dispatches (step, search, change index, delete, history).
// Works on the file named by LogFileName and on CurrentEntry of the program's context.
#pragma once

#include "app/shiplog.h"

namespace shiplog::app {

// Writes the values of CurrentEntry onto the browse screen (or the entry form), then the name
// of the current index and the history flag unless the entry form is open.
void ShowEntry(Shiplog& s);

// F5 and F6: the previous or next entry along the current index; at either end, or when the
// file was last read by another key, CurrentEntry stays as it was.
void PreviousEntry(Shiplog& s);
void NextEntry(Shiplog& s);

// F1: finds the entry whose key on the current index is exactly the text typed.
void SearchEntry(Shiplog& s);

}  // namespace shiplog::app
