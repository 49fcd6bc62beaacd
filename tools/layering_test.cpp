// The layering rule, checked on the sources: a file includes headers of its own layer and of the
// layers below it, never of a layer above. The build links each layer only to the ones below,
// but a header-only include upwards would slip through the link; this catches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Lowest first.
const std::vector<std::string> kLayers = {
    "core", "platform/system", "platform/printer", "platform/recman", "platform/terminal",
    "screens", "tui", "data", "charges", "reports", "customers", "history", "setup", "app"};

// Folders with sources that are no layer: the programs built on top of all of them.
const std::vector<std::string> kOutsideLayers = {"tools", "bench"};

int LayerOf(const std::string& path) {
  int found = -1;
  size_t longest = 0;
  for (size_t i = 0; i < kLayers.size(); ++i) {
    const std::string& l = kLayers[i];
    if (path.rfind(l + "/", 0) == 0 && l.size() > longest) {
      found = static_cast<int>(i);
      longest = l.size();
    }
  }
  return found;
}

TEST(Layering, NoFileIncludesALayerAboveItsOwn) {
  namespace fs = std::filesystem;
  const fs::path root = SHIPLOG_SOURCE_DIR;
  const std::regex include(R"re(#include "([^"]+)")re");
  int files = 0;
  std::vector<std::string> violations;
  for (const std::string& layer : kLayers) {
    if (!fs::is_directory(root / layer)) continue;  // a layer with no sources yet
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string rel = fs::relative(entry.path(), root).generic_string();
      const int own = LayerOf(rel);
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string body = text.str();
      ++files;
      for (std::sregex_iterator it(body.begin(), body.end(), include), end; it != end; ++it) {
        const std::string target = (*it)[1];
        const int theirs = LayerOf(target);
        if (theirs > own) violations.push_back(rel + " includes " + target);
      }
    }
  }
  EXPECT_GT(files, 50);  // the walk really saw the tree
  for (const std::string& v : violations) ADD_FAILURE() << v;
}

// A folder the list above does not know would be skipped by the walk, its includes unchecked.
TEST(Layering, EveryFolderWithSourcesHasARank) {
  namespace fs = std::filesystem;
  const fs::path root = SHIPLOG_SOURCE_DIR;
  std::vector<std::string> unranked;
  for (const auto& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name[0] == '.' || name.rfind("build", 0) == 0) continue;
    const bool outside =
        std::find(kOutsideLayers.begin(), kOutsideLayers.end(), name) != kOutsideLayers.end();
    if (outside) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string rel = fs::relative(entry.path(), root).generic_string();
      if (LayerOf(rel) < 0) unranked.push_back(rel);
    }
  }
  for (const std::string& u : unranked) ADD_FAILURE() << u << " is in no layer of kLayers";
}

}  // namespace
