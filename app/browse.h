// The log book browse: the entry display shared by the browse screen and the entry form, and
// the browse commands the main loop dispatches (step, search, change index, delete, history).
// Works on the file named by LogFileName and on CurrentEntry of the program's context; the
// conditions of the menu (not in history, needs an entry) are checked by the caller.
#pragma once

#include <string>

#include "app/shiplog.h"

namespace shiplog::app {

// Writes the values of CurrentEntry onto the browse screen (or the entry form): rows 2-18 from
// column 16, the pickup record number and date on row 19 while the history is shown, the charge
// summary, and then the name of the current index and the history flag (rows 8 and 9, column
// 59) unless the last menu choice is column 1, item 1 or 3 (the entry form).
void ShowEntry(Shiplog& s);

// F5 and F6: the previous or next entry along the current index; at either end, or when the
// file was last read by another key, CurrentEntry stays as it was. Nothing on an empty log.
void PreviousEntry(Shiplog& s);
void NextEntry(Shiplog& s);

// F1: asks for a key value of the current index and reads the first entry at or after it;
// past the last entry, or for a text longer than the field, the error tone sounds and
// CurrentEntry stays. On indexes 2-4 a text that is no key of the index but exactly a stored
// reference number (a scanned label's code) shows that entry, the index staying. Index 4 takes
// a number (pickup record), index 5 a date MM-DD-YYYY (pickup date). Nothing on an empty log.
void SearchEntry(Shiplog& s);

// Functions item 4: chooses CurrentIndex (indexes 1-3, or 1-5 in the history) and shows the
// first entry of it. Nothing while CurrentEntry is blank.
void ChangeIndex(Shiplog& s);

// Functions item 2: asks "Delete this record", reads the stored entry with CurrentEntry's
// reference number again and deletes that one (a failure goes to the record manager error
// dialog), then reopens every file. When no entry of that number is stored, a warning says so
// and nothing is deleted: a delete never acts on whatever record the file was last positioned on.
void DeleteEntry(Shiplog& s);

// History item 1: switches to the shipping history (when the "Record History" option is on and
// UPSHist.Dat exists, holds records of a log book entry's length and holds an entry) or back to
// the log book.
void ToggleHistory(Shiplog& s);

// Positions the file named by LogFileName on the current index at CurrentEntry (which was read
// by reference number), so that F5 and F6 step along the current index after a reopen or a
// switch to or from the history. CurrentEntry stays as it is.
void PositionOnCurrentIndex(Shiplog& s);

// The log book has indexes 1 to 3 (the history 5).
inline constexpr int kLogBookIndexCount = 3;

// The pickup record number as row 19 shows it: its decimal text with a leading blank cut into
// the first 3 characters after the blank, characters 5-7 and the last 2, blank-separated
// (12345678 -> "123 456 78").
std::string GroupedPickupRecord(int32_t number);

// The key bytes a search of index `index` (1-5) sends for the typed text: index 4 the number
// rounded to the nearest integer, index 5 the date's day number (0 for an impossible date), both
// as 4 little-endian bytes; other indexes the text itself.
std::string SearchKey(int index, const std::string& typed);

}  // namespace shiplog::app
