// Test support for the setup forms: the report fixture with the chart and settings files loaded
// from its scratch directory, the files' bytes read back, a second start's view of them, the
// beeps counted and the screen as shown while a form waits for a key. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "data/chart_files.h"
#include "platform/terminal/headless.h"
#include "reports/label_tag_test_support.h"
#include "tui/screen.h"

namespace shiplog::setup::testing {

class SetupFormTest : public reports::testing::ReportFixture {
 protected:
  SetupFormTest() { EXPECT_EQ(data::LoadChartFiles(charts), 0); }
  ~SetupFormTest() override { data::CloseChartFiles(charts); }

  // The whole file as it is on disk ("" when it does not exist).
  std::string FileBytes(const std::string& name) const {
    std::ifstream in(dir.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What the next start of the program loads from the files.
  data::ChartFiles Restarted() {
    data::ChartFiles next(*files);
    EXPECT_EQ(data::LoadChartFiles(next), 0);
    data::CloseChartFiles(next);
    return next;
  }

  int Beeps() const {
    int n = 0;
    for (int s : term.SoundsPlayed()) n += s == tui::kBeepSound;
    return n;
  }

  // Runs `form` on a script that ends while the form waits for a key and returns the screen
  // rows as they were shown then.
  std::string ShownWhileWaiting(const std::string& keys, const std::function<void()>& form) {
    Script(keys);
    EXPECT_THROW(form(), term::ScriptExhausted);
    return term.ScreenText();
  }
  // The 80 code page 437 bytes of a row as shown.
  std::string ShownRow(int row) const { return term.RowBytes(row); }
};

}  // namespace shiplog::setup::testing
