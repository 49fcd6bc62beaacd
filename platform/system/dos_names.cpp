// DOS name matching over a POSIX directory listing.
#include "platform/system/dos_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace shiplog::sys {
namespace fs = std::filesystem;

std::string TrimDosName(const std::string& name) {
  size_t begin = name.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  size_t end = name.find_last_not_of(' ');
  return name.substr(begin, end - begin + 1);
}

namespace {

unsigned char Fold(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// Iterative wild-card match with single-star backtracking: linear in practice, no recursion.
bool MatchFolded(const std::string& p, const std::string& n) {
  size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || Fold(p[pi]) == Fold(n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

std::vector<std::string> SortedNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory.empty() ? "." : directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::string& directory, const std::string& name) {
  return (fs::path(directory.empty() ? "." : directory) / name).string();
}

}  // namespace

bool DosNameMatches(const std::string& pattern, const std::string& name) {
  return MatchFolded(TrimDosName(pattern), TrimDosName(name));
}

bool IsPlainDosName(const std::string& name) {
  std::string n = TrimDosName(name);
  if (n.empty() || n == "." || n == "..") return false;
  return n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
         n.find('\0') == std::string::npos;
}

std::optional<std::string> ResolveDosName(const std::string& directory, const std::string& name) {
  if (!IsPlainDosName(name)) return std::nullopt;
  std::string wanted = TrimDosName(name);
  if (wanted.find_first_of("*?") != std::string::npos) return std::nullopt;
  std::error_code ec;
  std::string exact = Join(directory, wanted);
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  for (const std::string& entry : SortedNames(directory)) {
    if (entry.size() == wanted.size() && MatchFolded(wanted, entry)) return Join(directory, entry);
  }
  return std::nullopt;
}

std::string PathForNewFile(const std::string& directory, const std::string& name) {
  if (!IsPlainDosName(name)) return {};
  if (auto existing = ResolveDosName(directory, name)) return *existing;
  return Join(directory, TrimDosName(name));
}

std::vector<std::string> MatchingFiles(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> out;
  std::string p = TrimDosName(pattern);
  if (p.empty() || p.find('/') != std::string::npos) return out;
  std::error_code ec;
  for (const std::string& entry : SortedNames(directory)) {
    if (!MatchFolded(p, entry)) continue;
    std::string path = Join(directory, entry);
    if (fs::is_regular_file(fs::symlink_status(path, ec))) out.push_back(path);
  }
  return out;
}

bool RemoveWithCompanions(const std::string& path) {
  std::error_code ec;
  // Companions first: if the main file's removal fails, a log left without it is harmless.
  for (const char* suffix : {"-wal", "-shm", "-journal", "-chk"}) fs::remove(path + suffix, ec);
  ec.clear();
  fs::remove(path, ec);
  return !ec && !fs::exists(fs::symlink_status(path, ec));
}

}  // namespace shiplog::sys
