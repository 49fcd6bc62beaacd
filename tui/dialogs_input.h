// The polling loop shared by the dialogs and the menu: one PollEvent at a time, with the button
// presses and releases between polls, idling only when nothing changed. Owns no screen state.
#pragma once

#include <string>

#include "tui/screen.h"

namespace shiplog::tui {

struct EventPump {
  // One poll into cfg's input event. keyText is non-empty when a key was read; otherwise the
  // press and release flags tell what the buttons did since the last poll. Two polls in a row
  // that found neither a key nor any change of the mouse idle a moment, so waiting does not
  // spin; a poll right after a change (or after the first quiet one) does not idle, so mouse
  // changes queued one after another are each seen.
  void Poll(Screen& screen, ScreenConfig& cfg, std::string& keyText) {
    PollEvent(screen, cfg, keyText);
    LeftPressed = LeftReleased = RightPressed = false;
    if (!keyText.empty()) {
      Quiet = 0;
      return;
    }
    const bool left = cfg.LeftButton != 0, right = cfg.RightButton != 0;
    const int row = cfg.Ascii, col = cfg.Scan;
    const bool changed = left != LeftDown || right != RightDown || ((left || right) && (row != Row || col != Col));
    LeftPressed = left && !LeftDown;
    LeftReleased = !left && LeftDown;
    RightPressed = right && !RightDown;
    LeftDown = left;
    RightDown = right;
    if (left || right) {
      Row = row;
      Col = col;
    }
    if (changed) {
      Quiet = 0;
    } else if (++Quiet >= 2) {
      IdleWait(screen);
    }
  }

  bool LeftDown = false;
  bool RightDown = false;
  bool LeftPressed = false;
  bool LeftReleased = false;
  bool RightPressed = false;
  int Quiet = 0;  // polls in a row without a key or a mouse change
  int Row = 0;    // last position seen with a button down
  int Col = 0;
};

}  // namespace shiplog::tui
