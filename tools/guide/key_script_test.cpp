/*
 * Checks the script parser on texts held in the code, with no file read and no program run. One
 * test passes a script that uses each directive and looks at the resulting steps and set-up; the
 * other passes faulty scripts and compares the complete error message. A change to the wording of
 * a message therefore has to be made here too.
 */
#include "tools/guide/key_script.h"

#include <gtest/gtest.h>

namespace shiplog::guide {
namespace {

TEST(GuideKeyScript, LinesBecomeStepsAndSetUp) {
  GuideScript s;
  std::string error;
  ASSERT_TRUE(ParseGuideScript("# the entry form\n"
                               "\n"
                               "   <F8>ACME  \r\n"
                               "@wait ZONE SELECTION  box\n"
                               "@@home<Enter>\n"
                               "@site empty\n"
                               "@printer-fault write 2 27\n"
                               "@printer-fault open 1 68\n"
                               "@damage UPSBill.Dat\n"
                               "  # an indented comment",
                               s, error))
      << error;
  // Ten lines give three steps: two key lines and one wait. Comments, the blank line and the
  // set-up directives add none.
  ASSERT_EQ(s.Steps.size(), 3u);
  EXPECT_EQ(s.Steps[0].Type, ScriptStep::Kind::kKeys);
  EXPECT_EQ(s.Steps[0].Text, "<F8>ACME");  // blanks at the ends are not typed
  EXPECT_EQ(s.Steps[0].Line, 3);
  EXPECT_EQ(s.Steps[1].Type, ScriptStep::Kind::kAwait);
  // The two blanks before "box" must survive.
  EXPECT_EQ(s.Steps[1].Text, "ZONE SELECTION  box");
  EXPECT_EQ(s.Steps[2].Text, "@home<Enter>");
  EXPECT_TRUE(s.EmptySite);
  ASSERT_EQ(s.Faults.size(), 2u);
  EXPECT_TRUE(s.Faults[0].Write);
  EXPECT_EQ(s.Faults[0].Nth, 2);
  EXPECT_EQ(s.Faults[0].Error, 27);
  EXPECT_FALSE(s.Faults[1].Write);
  // The vector is compared whole, so an extra name would fail as well.
  EXPECT_EQ(s.Damaged, std::vector<std::string>{"UPSBill.Dat"});
}

TEST(GuideKeyScript, FaultsNameTheirLine) {
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"<F8>\n<Bogus>", "line 2: key script, offset 0: unknown key <Bogus>"},
      {"@wait", "line 1: @wait needs the text to wait for"},
      {"x\n@site full", "line 2: @site takes one word: empty"},
      {"@printer-fault open 0 27", "line 1: @printer-fault is open|write N ERROR (N from 1, ERROR a run-time error number)"},
      {"@printer-fault print 1 27", "line 1: @printer-fault is open|write N ERROR (N from 1, ERROR a run-time error number)"},
      {"@damage ../etc/passwd", "line 1: @damage names one record file of the site (a DOS file name)"},
      {"@damage *.Dat", "line 1: @damage names one record file of the site (a DOS file name)"},
      {"@clock 12:00", "line 1: unknown directive @clock"},
  };
  // Script and error text are new for each case, so no message is carried over from the case
  // before.
  for (const auto& c : cases) {
    GuideScript s;
    std::string error;
    EXPECT_FALSE(ParseGuideScript(c.Script, s, error)) << c.Script;
    EXPECT_EQ(error, c.Error) << c.Script;
  }
}

}  // namespace
}  // namespace shiplog::guide
