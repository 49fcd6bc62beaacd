#include "platform/system/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace shiplog::sys {
namespace {

TEST(DosNames, MatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"SHIPLOG.DAT ", "shiplog.dat", true},  {" upscust.dat", "UPSCust.Dat", true},
      {"*.DAT", "upszone.dat", true},         {"UPS*.DAT", "shiplog.dat", false},
      {"UPS?ONE.DAT", "upszone.dat", true},   {"UPS?.DAT", "upszone.dat", false},
      {"*", "anything", true},                {"*Z*", "upsczone.dat", true},
      {"a*b*c", "aXbYbZc", true},             {"a*b*c", "aXbYbZ", false},
      {"", "", true},                         {"x", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(DosNames, PlainNamesOnly) {
  EXPECT_TRUE(IsPlainDosName("SHIPLOG.DAT "));
  for (const char* bad : {"", "   ", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd"}) {
    EXPECT_FALSE(IsPlainDosName(bad)) << bad;
  }
  EXPECT_FALSE(IsPlainDosName(std::string("a\0b", 3)));
}

TEST(DosNames, ResolvesAndListsInADirectory) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("dosnames_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "UPSCust.Dat") << "x";
  std::ofstream(dir / "shiplog.dat") << "x";
  fs::create_directory(dir / "sub.dat");

  EXPECT_EQ(ResolveDosName(dir.string(), "UPSCUST.DAT "), (dir / "UPSCust.Dat").string());
  EXPECT_EQ(ResolveDosName(dir.string(), "Shiplog.Dat"), (dir / "shiplog.dat").string());
  EXPECT_FALSE(ResolveDosName(dir.string(), "upshist.dat").has_value());
  EXPECT_FALSE(ResolveDosName(dir.string(), "*.dat").has_value());
  EXPECT_EQ(PathForNewFile(dir.string(), "UPSHist.Dat "), (dir / "UPSHist.Dat").string());
  EXPECT_EQ(PathForNewFile(dir.string(), "UPSCUST.DAT"), (dir / "UPSCust.Dat").string());
  EXPECT_EQ(PathForNewFile(dir.string(), "../escape"), "");

  auto files = MatchingFiles(dir.string(), "*.DAT");  // the directory sub.dat is no file
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], (dir / "UPSCust.Dat").string());
  EXPECT_EQ(files[1], (dir / "shiplog.dat").string());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace shiplog::sys
