// The layering rule, checked on the sources, tests included: every folder has its place in one
// table, and a file includes headers of its own folder and of the folders its place names, nothing
// else. So no lower folder includes a higher one, and no folder includes a sibling it is not
// given (customers, history and setup stand side by side over the printed reports). The build
// links each layer only to the ones below, but a header-only include would slip through the link.
// One more rule of the same kind: the dialogs take their lines as values, so no program file
// outside tui/ touches the dialogs' own MessageLines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Layer {
  std::string Folder;
  std::vector<std::string> MayInclude;
};

// Lowest first; a folder names only folders above it in this list (checked below).
const std::vector<Layer>& Layers() {
  static const std::vector<std::string> kPlatform = {"platform/printer", "platform/recman",
                                                     "platform/terminal", "platform/system",
                                                     "core"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // What every screen folder stands on: the screen services, the data and charge layers below
  // them, the stored images and the whole platform.
  static const std::vector<std::string> kScreenBase =
      with({"reports", "charges", "data", "tui", "screens"}, kPlatform);
  static const std::vector<Layer> kLayers = {
      {"core", {}},
      {"platform/system", {"core"}},
      {"platform/printer", {"platform/system", "core"}},
      {"platform/recman", {"platform/system", "core"}},
      {"platform/terminal", {"platform/system", "core"}},
      {"screens", {"core"}},
      // The screen services know no record and no charge.
      {"tui", {"screens", "platform/terminal", "platform/system", "core"}},
      // The data and charge layers draw nothing: no screen, no terminal, no dialog.
      {"data", {"platform/recman", "platform/system", "core"}},
      {"charges", {"data", "platform/system", "core"}},
      {"reports", with({"charges", "data", "tui", "screens"}, kPlatform)},
      // Side by side over the reports: none of the three includes another.
      {"customers", kScreenBase},
      {"history", kScreenBase},
      {"setup", kScreenBase},
      {"app", with({"setup", "history", "customers"}, kScreenBase)},
      // The programs over all of it: the screen image packer (its tests read the images back
      // through tui/), the record file utility, the guide's pictures, the benchmarks, and this
      // test.
      {"tools/screen_pack", {"tui", "screens", "platform/terminal", "platform/system", "core"}},
      {"tools/files", with({"app", "setup", "history", "customers"}, kScreenBase)},
      // The guide's pictures: the whole program over a site the record file utility makes.
      {"tools/guide", with({"tools/files", "app", "setup", "history", "customers"}, kScreenBase)},
      {"bench", with({"tools/files", "app", "setup", "history", "customers"}, kScreenBase)},
      {"tools", {}},
  };
  return kLayers;
}

// The layer a path of the tree belongs to (the longest folder it lies in); -1 for none.
int LayerOf(const std::string& path) {
  int found = -1;
  size_t longest = 0;
  for (size_t i = 0; i < Layers().size(); ++i) {
    const std::string& folder = Layers()[i].Folder;
    if (path.rfind(folder + "/", 0) == 0 && folder.size() > longest) {
      found = static_cast<int>(i);
      longest = folder.size();
    }
  }
  return found;
}

// Why `file` may not include `target` (both paths from the tree's root); empty when it may.
std::string IncludeRefusal(const std::string& file, const std::string& target) {
  const int own = LayerOf(file);
  if (own < 0) return file + " is in no layer";
  const int theirs = LayerOf(target);
  if (theirs < 0) return file + " includes " + target + ", which is in no layer";
  if (theirs == own) return {};
  const std::vector<std::string>& may = Layers()[static_cast<size_t>(own)].MayInclude;
  const std::string& folder = Layers()[static_cast<size_t>(theirs)].Folder;
  if (std::find(may.begin(), may.end(), folder) != may.end()) return {};
  return file + " includes " + target + ": " + Layers()[static_cast<size_t>(own)].Folder +
         "/ may not include " + folder + "/";
}

// The quoted includes of a source text, one per line that is an include.
std::vector<std::string> QuotedIncludes(const std::string& text) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> targets;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::smatch m;
    if (std::regex_search(line, m, include)) targets.push_back(m[1]);
    start = end + 1;
  }
  return targets;
}

bool IsSource(const std::filesystem::directory_entry& entry) {
  const std::string ext = entry.path().extension().string();
  return entry.is_regular_file() && (ext == ".cpp" || ext == ".h");
}

// Every source file of the tree outside the build folders and hidden folders, from the root.
std::vector<std::string> TreeSources() {
  namespace fs = std::filesystem;
  const fs::path root = SHIPLOG_SOURCE_DIR;
  std::vector<std::string> files;
  for (const auto& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name[0] == '.' || name.rfind("build", 0) == 0) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      if (IsSource(entry)) files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  return files;
}

// Every quoted include of every source file, upwards and sideways alike, against its place.
TEST(Layering, NoFileIncludesALayerAboveItsOwn) {
  const std::filesystem::path root = SHIPLOG_SOURCE_DIR;
  int files = 0, includes = 0;
  for (const std::string& rel : TreeSources()) {
    std::ifstream in(root / rel);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    for (const std::string& target : QuotedIncludes(body)) {
      ++includes;
      const std::string refusal = IncludeRefusal(rel, target);
      if (!refusal.empty()) ADD_FAILURE() << refusal;
    }
  }
  // The walk really saw the tree.
  EXPECT_GT(files, 50);
  EXPECT_GT(includes, 500);
}

// A folder the table does not know would have its includes unchecked.
TEST(Layering, EveryFolderWithSourcesHasARank) {
  for (const std::string& rel : TreeSources()) {
    if (LayerOf(rel) < 0) ADD_FAILURE() << rel << " is in no layer of the table";
  }
}

// The table is an order: a place names only folders below it, each of them in the table.
TEST(Layering, APlaceNamesOnlyFoldersBelowIt) {
  const std::vector<Layer>& layers = Layers();
  for (size_t i = 0; i < layers.size(); ++i) {
    for (const std::string& folder : layers[i].MayInclude) {
      const auto below = std::find_if(layers.begin(), layers.begin() + static_cast<long>(i),
                                      [&](const Layer& l) { return l.Folder == folder; });
      EXPECT_NE(below, layers.begin() + static_cast<long>(i))
          << layers[i].Folder << " names " << folder << ", which is not below it";
    }
  }
}

// The check itself on the includes it is there to refuse, and on some it must let pass.
TEST(Layering, TheCheckRefusesUpwardsSidewaysAndUnknownIncludes) {
  const struct {
    const char* File;
    const char* Target;
    bool Refused;
  } cases[] = {
      // upwards
      {"data/record_access.cpp", "tui/screen.h", true},
      {"charges/zone_lookup.h", "tui/dialogs.h", true},
      {"core/money.cpp", "platform/system/file_system.h", true},
      {"platform/recman/engine.cpp", "data/record_access.h", true},
      {"reports/manifest.cpp", "customers/customer_record_view.h", true},
      // tests and lower folders reaching into the tools
      {"customers/customer_lookup_test.cpp", "tools/files/files_tool.h", true},
      {"history/history_kill_test.cpp", "tools/files/files_tool.h", true},
      {"tui/screen_images_test.cpp", "tools/screen_pack/screen_source.h", true},
      {"app/shell.cpp", "bench/manifest_day.h", true},
      // sideways between siblings
      {"customers/customer_listing.cpp", "history/history_maintenance.h", true},
      {"history/billing_history.cpp", "setup/rate_chart.h", true},
      {"setup/printer_setup.cpp", "customers/customer_database.h", true},
      {"data/record_pager.cpp", "charges/charge.h", true},
      {"tui/dialogs.cpp", "data/record_access.h", true},
      {"platform/printer/spool.cpp", "platform/recman/record_manager.h", true},
      // a folder the table does not know, on either side
      {"data/file_specs.cpp", "extra/thing.h", true},
      {"extra/thing.cpp", "core/money.h", true},
      // allowed
      {"data/record_access.cpp", "platform/recman/record_manager.h", false},
      {"charges/charge.cpp", "data/chart_files.h", false},
      {"reports/finalize.cpp", "tui/dialogs.h", false},
      {"customers/customer_database.cpp", "reports/record_manager_error.h", false},
      {"app/entry_form.cpp", "customers/customer_lookup.h", false},
      {"tools/files/files_tool_test.cpp", "app/session_test_support.h", false},
      {"platform/recman/x.cpp", "platform/recman/y.h", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!IncludeRefusal(c.File, c.Target).empty(), c.Refused) << c.File << " -> " << c.Target;
  }
  EXPECT_EQ(QuotedIncludes("#include \"a/b.h\"\n  # include \"c/d.h\"\nx = \"#include \\\"e/f.h\\\"\";\n"),
            (std::vector<std::string>{"a/b.h", "c/d.h"}));
}

// Program files (tests aside, which may look at a box's lines) outside tui/ never name the
// dialogs' MessageLines: a box gets its lines as a value.
bool IsTestFile(const std::string& rel) {
  auto ends = [&](const std::string& tail) {
    return rel.size() >= tail.size() && rel.compare(rel.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends("_test.cpp") || ends("_test_support.h") || ends("_test_fixture.h") || ends("_fuzz.cpp");
}

bool WritesDialogLines(const std::string& rel, const std::string& text) {
  if (rel.rfind("tui/", 0) == 0 || IsTestFile(rel)) return false;
  return text.find("MessageLines") != std::string::npos;
}

TEST(Layering, NoProgramFileOutsideTuiUsesTheDialogsLines) {
  const std::filesystem::path root = SHIPLOG_SOURCE_DIR;
  for (const std::string& rel : TreeSources()) {
    std::ifstream in(root / rel);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (WritesDialogLines(rel, body)) ADD_FAILURE() << rel << " uses Dialogs::MessageLines";
  }
  EXPECT_TRUE(WritesDialogLines("app/browse.cpp", "  d.ClearMessageLines();\n"));
  EXPECT_TRUE(WritesDialogLines("reports/finalize.cpp", "d.MessageLines[2] = x;"));
  EXPECT_FALSE(WritesDialogLines("tui/dialogs.cpp", "d.MessageLines[2] = x;"));
  EXPECT_FALSE(WritesDialogLines("charges/zone_lookup_test.cpp", "EXPECT_EQ(d.MessageLines[2], x);"));
  EXPECT_FALSE(WritesDialogLines("app/browse.cpp", "tui::WarningBox(d, {x});"));
}

}  // namespace
