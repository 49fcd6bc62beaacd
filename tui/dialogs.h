// The dialog boxes: message box, yes/no prompt, warning box and question, input dialog, select
// box, scroll bar and pick list. Each sizes itself from its text, saves the screen it covers and
// restores it before returning. Each takes its lines as a value; owns MessageLines (where a box
// keeps them while it is up) and the dialogs' own ScreenConfigs; reads the main program's
// ScreenConfig and the colour setting, which belong to the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/screen.h"

namespace shiplog::tui {

// The text that closes a message box and the error dialog.
inline constexpr std::string_view kPressAnyKey = "- Press Any Key to Continue -";
inline constexpr std::string_view kWarningTitle = "- WARNING -";
inline constexpr std::string_view kContinueQuestion = "Do you wish to continue?";

// State of the dialogs. MessageLines holds entries 0-8 (0 is not used): the lines of the box that
// is up, as the box took them. The dialogs' own: the screens give a box its lines as a value and
// never write here (a test in tools/layering_test.cpp holds them to it). ColorMonitor is the
// "Color Monitor" setting (red warning text when on, black when off), set by the program.
struct Dialogs {
  Dialogs(Screen& screen, ScreenConfig& mainConfig) : Scr(screen), MainConfig(mainConfig) {}

  void ClearMessageLines() { MessageLines.fill(std::string()); }

  Screen& Scr;
  ScreenConfig& MainConfig;       // the main program's: warnings use its frame style
  ScreenConfig DialogConfig{};    // message box and input dialog, re-initialised at every call
  ScreenConfig YesNoConfig{};     // the one-line yes/no prompt
  ScreenConfig EditorConfig{};    // the field editors' own, for the input dialog's field
  std::array<std::string, 9> MessageLines{};
  bool ColorMonitor = true;
};

// The lines a box shows, top first. Every dialog takes its lines as such a value and keeps them
// in its own MessageLines while it is up.
using DialogLines = std::vector<std::string>;

// Each dialog also has a form over the lines already in MessageLines (`n` of them, from entry 1),
// for tui/ itself: a box taking its lines as a value clears MessageLines, fills it and runs it.

// The lines (at most 8) in a red double-framed box; waits for a key (the mouse does not close
// it) and returns its scan code.
int MessageBox(Dialogs& d, const DialogLines& lines);
int MessageBox(Dialogs& d, int n);

// The question and " (Y/N)?" centred on row 25 in yellow on black; only Y, y, N and n answer
// (Esc included, every other key is ignored). 1 for yes, 0 for no.
int AskYesNo(Dialogs& d, std::string_view question);

// Beeps and shows "- WARNING -" over the lines (at most 7) centred in a box of the main
// ScreenConfig's frame style; waits for any key.
void WarningBox(Dialogs& d, const DialogLines& lines);
void WarningBox(Dialogs& d, int n);

// As WarningBox (at most 6 lines), with "Do you wish to continue?" under them; 1 for Y, 0 for
// N (either case).
int WarningQuestion(Dialogs& d, const DialogLines& lines);
int WarningQuestion(Dialogs& d, int n);

// Title (line 1), lines 2-3 above and 4-6 below one field of fieldLength; only Enter leaves the
// field. A value of "19-39-2999" asks for a date from empty, today's date edits that date,
// "(999) 999-9999" asks for a phone number from empty; anything else is an upper-case text.
// `lines` are lines 1-6 in order (an empty text where a line stays blank). False when the text
// lost a character (typed past the end of the full field, a scanned code longer than the field
// say): value then holds only what fitted, and the caller should not take it as typed.
bool InputDialog(Dialogs& d, const DialogLines& lines, std::string& value, int fieldLength);
bool InputDialog(Dialogs& d, std::string& value, int fieldLength);

// Prompt lines 1-4 over a list of entries (entries[0] is entry 1). Enter sets choice to the
// current entry's number; Esc (or the right button) leaves choice as it was. The outer box uses
// cfg's Param3 (frame style), Param2 (frame attribute) and Param1 (interior and entries), lines
// 2-4 Param4; the list box uses cfg's own frame style and attributes.
// `prompt` holds prompt lines 1-4 in order.
void SelectBox(Dialogs& d, ScreenConfig& cfg, const DialogLines& prompt,
               const std::vector<std::string>& entries, int& choice);
void SelectBox(Dialogs& d, ScreenConfig& cfg, const std::vector<std::string>& entries, int& choice);

// Geometry of a scroll bar on one frame side of a list box: a vertical bar on column Fixed from
// row First to row Last (arrows on both ends), or a horizontal one on row Fixed from column
// First to column Last.
struct ScrollBarPlace {
  bool Vertical = true;
  int Fixed = 0;
  int First = 0;
  int Last = 0;
  int TrackLength() const { return Last - First - 1; }
};

// Draws the bar for entry `current` of `count`: completely when its first arrow is not on the
// screen yet, otherwise only the thumb moves. Arrows and track in cfg's highlight attribute,
// thumb in its mark attribute.
void ScrollBar(Screen& screen, const ScreenConfig& cfg, const ScrollBarPlace& place, int current,
               int count);
// Track position (1..track length) of the thumb for entry `current` of `count`.
int ScrollBarThumb(int current, int count, int trackLength);
// What a press at (row, col) means: 0 not on the bar, -1 the first arrow, +1 the last arrow,
// 2 the track (entry receives the entry number at that track position).
int ScrollBarHit(const ScrollBarPlace& place, int row, int col, int count, int& entry);

// The pick list in the window cfg already describes (Top, Left, Bottom, Right, frame style,
// attributes, Wrap, ErrorSound, ExitOnOutsideClick). entries[0] is entry 1; the list ends at the
// first empty entry. marks (-1 marked, 0 not) can be changed when it has as many elements as
// entries. exitKeys are written as PollEvent writes keys. On return cfg.ItemNumber is the
// current entry and the input event holds the key that ended the list (Enter codes 28/13 when
// a mouse release chose an entry, the right-button codes for the right button).
void PickList(Screen& screen, ScreenConfig& cfg, const std::vector<std::string>& entries,
              std::vector<int16_t>& marks, const std::vector<std::string>& exitKeys,
              const std::vector<int16_t>& unused);

// The box of keys beside a pick list (the label selection, the billing history): rows 13 to
// `Bottom`, columns 35 to 80, blue on white with a shadow; the title on row 14, a line on row
// 15, `Hint` on row 16 when there is one, and the three keys with what they do from
// `FirstKeyRow` on.
struct PickListKeysBox {
  int Bottom = 20;
  std::string_view Title;
  std::string_view Line;
  std::string_view Hint;
  std::array<std::string_view, 3> Keys;
  std::array<std::string_view, 3> Actions;
  int FirstKeyRow = 17;
};
void DrawPickListKeysBox(Screen& screen, const ScreenConfig& main, const PickListKeysBox& box);

}  // namespace shiplog::tui
