// The guide's pictures stay true: every script of docs/guide/scripts is run and the screen it
// leaves now is compared with the text committed beside its picture, so a change to a screen
// that is not carried into the guide fails here, naming the picture to make again. The PNG is
// not compared (the font's pixels differ from machine to machine); that it is there is.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/temp_dir.h"
#include "tools/guide/key_script.h"
#include "tools/guide/screen_shot.h"

namespace shiplog::guide {
namespace {

namespace fs = std::filesystem;

const fs::path kGuide = fs::path(SHIPLOG_SOURCE_DIR) / "docs" / "guide";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names of the scripts, sorted.
std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kGuide / "scripts", ec)) {
    if (entry.path().extension() == ".keys") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The first row where two screen texts differ, both forms shown.
std::string FirstDifference(const std::string& committed, const std::string& now) {
  std::istringstream a(committed), b(now);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool more = static_cast<bool>(std::getline(a, x));
    const bool moreNow = static_cast<bool>(std::getline(b, y));
    if (!more && !moreNow) return "";
    if (!more) x = "(nothing)";
    if (!moreNow) y = "(nothing)";
    if (x != y) return "line " + std::to_string(line) + " committed: \"" + x + "\"\n" + "line " + std::to_string(line) + " now:       \"" + y + "\"";
  }
}

class GuidePicture : public ::testing::TestWithParam<std::string> {};

TEST_P(GuidePicture, CommittedTextIsTheScreenItsScriptLeaves) {
  const std::string name = GetParam();
  GuideScript script;
  std::string error;
  ASSERT_TRUE(ParseGuideScript(ReadFile(kGuide / "scripts" / (name + ".keys")), script, error))
      << "docs/guide/scripts/" << name << ".keys: " << error;
  term::DisplayMemory shown;
  ASSERT_TRUE(TakeScreenShot(script, (kGuide / "site").string(), shown, error))
      << "docs/guide/scripts/" << name << ".keys: " << error;
  const fs::path text = kGuide / "pictures" / (name + ".txt");
  const fs::path png = kGuide / "pictures" / (name + ".png");
  ASSERT_TRUE(fs::exists(text) && fs::exists(png))
      << "the picture " << name << " is not committed (docs/guide/pictures/" << name
      << ".png and .txt): run `make guide`";
  const std::string now = ScreenShotText(shown);
  const std::string committed = ReadFile(text);
  EXPECT_EQ(committed, now) << "the screen of the picture " << name << " has changed: run `make guide` to make "
                            << "docs/guide/pictures/" << name << ".png and .txt again, and look at them\n"
                            << FirstDifference(committed, now);
  EXPECT_EQ(ReadFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << png << " is no PNG";
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, GuidePicture, ::testing::ValuesIn(ScriptNames()), TestName);

// A picture or text left behind by a script that is gone would be shown in the guide but never
// checked again.
TEST(GuidePictures, EveryPictureHasItsScript) {
  const std::vector<std::string> names = ScriptNames();
  EXPECT_FALSE(names.empty());
  for (const auto& entry : fs::directory_iterator(kGuide / "pictures")) {
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(std::find(names.begin(), names.end(), stem) != names.end())
        << "docs/guide/pictures/" << entry.path().filename().string() << " has no script docs/guide/scripts/"
        << stem << ".keys";
  }
}

// The program make guide runs: both files of each script, a failing script named on stderr
// while the others are still written, and exit 1 for it.
TEST(GuidePictures, ThePictureProgramWritesBothFilesOfEachScript) {
  sys::TempDir out(false, "shiplog-picture-test");
  std::ofstream(out.File("good.keys")) << "# the Print menu\n<Alt-P>\n";
  std::ofstream(out.File("bad.keys")) << "@wait NOTHING LIKE IT\n<Enter>\n";
  const std::string command = "'" + std::string(SHIPLOG_BIN_DIR) + "/shiplog-picture' --site '" +
                              (kGuide / "site").string() + "' --out '" + out.path() + "' '" + out.File("bad.keys") +
                              "' '" + out.File("good.keys") + "' 2>'" + out.File("err") + "' >'" + out.File("out") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(out.File("out")), "good: written\n");
  EXPECT_EQ(ReadFile(out.File("err")),
            "shiplog-picture: " + out.File("bad.keys") + ": the screen never showed \"NOTHING LIKE IT\"\n");
  EXPECT_FALSE(fs::exists(out.File("bad.png")));
  GuideScript script;
  std::string error;
  ASSERT_TRUE(ParseGuideScript("<Alt-P>", script, error));
  term::DisplayMemory shown;
  ASSERT_TRUE(TakeScreenShot(script, (kGuide / "site").string(), shown, error)) << error;
  EXPECT_EQ(ReadFile(out.File("good.txt")), ScreenShotText(shown));
  EXPECT_EQ(ReadFile(out.File("good.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Run again, the same bytes: both files are left as they are.
  const auto before = fs::last_write_time(out.File("good.png"));
  std::system(command.c_str());
  EXPECT_EQ(ReadFile(out.File("out")), "good: unchanged\n");
  EXPECT_EQ(fs::last_write_time(out.File("good.png")), before);
}

}  // namespace
}  // namespace shiplog::guide
