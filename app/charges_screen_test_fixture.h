// Test fixture of the screens over the charges: the charges layer's chart files
// (charges/charges_test_fixture.h) and a headless screen with dialogs, for the charges box, the
// COD tag calculator and the zone field's warning and service choice. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "charges/charges_test_fixture.h"
#include "platform/terminal/headless.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::app {

using charges::M;
using charges::Package;
using charges::Spaces;

// A charges fixture (charges::ChargesTest or charges::ZoneChartsTest) with a screen.
template <class Charts>
class ChargesScreenTest : public Charts {
 protected:
  ChargesScreenTest() : screen(term), dialogs(screen, mainConfig) {
    term.SetIdleLimitMs(2000);
    tui::InitScreenConfig(screen, mainConfig);
  }

  void Script(std::string_view keys) {
    std::string error;
    ASSERT_TRUE(term.PushScript(keys, &error)) << error;
  }
  std::string Row(int row) { return term::DisplayRowText(screen.Display(), row); }
  std::string Attrs(int row) { return term::DisplayRowAttrs(screen.Display(), row); }
  std::string AttrAt(int row, int col) {
    return Attrs(row).substr(static_cast<size_t>(col - 1) * 2, 2);
  }

  term::HeadlessTerminal term;
  tui::Screen screen;
  tui::ScreenConfig mainConfig{};
  tui::Dialogs dialogs;
};

}  // namespace shiplog::app
