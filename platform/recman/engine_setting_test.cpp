// The data directory's engine setting, and the site it opens.
#include "platform/recman/engine_setting.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/recman/recman_test_support.h"

namespace shiplog::recman {
namespace {

using testing::Handle;
using testing::ShiplogSpec;
using testing::TestSchema;

TEST(EngineSetting, ReadsTheEngineAndConninfoAndRefusesWhatItCannotUse) {
  struct Case {
    const char* text;
    bool ok;
    bool postgres;
    const char* errorPart;
  } cases[] = {
      {"", true, false, ""},
      {"# nothing set\n\n", true, false, ""},
      {"engine = sqlite\n", true, false, ""},
      {"  engine=postgres  # the site's server\r\nconninfo = host=/run/pg dbname=shiplog\n", true, true, ""},
      {"engine = postgres\n", false, true, "needs a conninfo"},
      {"engine = oracle\n", false, false, "sqlite or postgres"},
      {"colour = blue\n", false, false, "unknown setting"},
      {"engine postgres\n", false, false, "line 1: expected name = value"},
      {"engine = postgres\nconninfo = host=x password=secret\n", false, true, "must not hold a password"},
      {"engine = postgres\nconninfo = postgresql://shiplog:secret@db/shiplog\n", false, true, "password"},
      {"engine = postgres\nconninfo = host='unclosed\n", false, true, "conninfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EngineSetting s;
    std::string error;
    EXPECT_EQ(ParseEngineSetting(c.text, s, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(s.Postgres, c.postgres);
    }
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(EngineSetting, ADirectoryWithoutTheSettingKeepsItsOwnFiles) {
  sys::TempDir dir;
  Site site = OpenSite(dir.path());
  ASSERT_TRUE(site.Manager->Loaded());
  EXPECT_TRUE(site.Problem.empty());
  Handle f(*site.Manager);
  ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/shiplog.dat"));
  EXPECT_TRUE(site.Files->Exists("SHIPLOG.DAT"));
}

TEST(EngineSetting, ABadSettingOrAServerOutOfReachLeavesTheEngineUnloaded) {
  sys::TempDir dir;
  for (const char* text : {"engine = postgres\n",
                           "engine = postgres\nconninfo = host=/nonexistent-shiplog port=1 connect_timeout=2\n"}) {
    SCOPED_TRACE(text);
    Write(dir.path() + "/recman.cfg", text);
    Site site = OpenSite(dir.path());
    EXPECT_FALSE(site.Manager->Loaded());
    EXPECT_FALSE(site.Problem.empty());
    Handle f(*site.Manager);
    EXPECT_EQ(f.Open("shiplog.dat"), kRecordManagerInactive);
    ASSERT_TRUE(site.Files);
  }
}

TEST(EngineSetting, OneSettingMovesTheDirectoryToTheDatabase) {
  TestSchema schema;
  ASSERT_FALSE(schema.conninfo().empty()) << schema.why();
  sys::TempDir dir;
  Write(dir.path() + "/RECMAN.CFG", "engine = postgres\nconninfo = " + schema.conninfo() + "\n");
  Site site = OpenSite(dir.path());
  ASSERT_TRUE(site.Manager->Loaded()) << site.Problem;
  Handle f(*site.Manager);
  ASSERT_EQ(f.Create("shiplog.dat", ShiplogSpec()), kOk);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/shiplog.dat"));
  EXPECT_TRUE(site.Files->Exists("shiplog.dat"));
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListPostgresRecordFiles(schema.conninfo(), names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"shiplog.dat"});
}

}  // namespace
}  // namespace shiplog::recman
