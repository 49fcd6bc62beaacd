// DOS file-name rules on a POSIX directory: the program names its files as DOS did (any case,
// the record access layer adds a trailing blank), so names are matched case-insensitively with
// leading and trailing blanks ignored, and patterns may carry the wild cards * and ?.
// Besides matching and listing, it removes a file together with the companion files that the
// record manager's storage keeps beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shiplog::sys {

// The name with leading and trailing blanks removed; empty when nothing is left.
std::string TrimDosName(const std::string& name);

// True when `name` matches `pattern` under DOS rules: case-insensitive, '?' any one character,
// '*' any run of characters (also empty). Both sides are trimmed first.
bool DosNameMatches(const std::string& pattern, const std::string& name);

// A DOS name is plain when, trimmed, it names a file in the directory itself: not empty, no
// path separator, not "." or "..", no NUL byte. The program only ever uses plain names, so
// anything else is refused rather than treated as a path.
bool IsPlainDosName(const std::string& name);

// The path of the existing entry in `directory` whose name matches `name` (no wild cards):
// an exact match first, otherwise the first case-insensitive match in sorted order. Empty when
// there is none or the name is not plain.
std::optional<std::string> ResolveDosName(const std::string& directory, const std::string& name);

// The path under which a new file called `name` is created in `directory`: the existing
// entry's path when one matches, otherwise the trimmed name exactly as the program spelled it
// (so "shiplog.dat" stays lower case and "UPSCust.Dat" keeps its mixed case). Empty when the
// name is not plain.
std::string PathForNewFile(const std::string& directory, const std::string& name);

// Regular files of `directory` whose names match `pattern`, sorted by name.
std::vector<std::string> MatchingFiles(const std::string& directory, const std::string& pattern);

// Removes the file at `path` and its storage companions (`path`-wal, -shm, -journal, and -chk,
// the record manager's mark of a checked file), which
// must never outlive it: a stale write-ahead log beside a new file of the same name would be
// read as part of it. Returns false when the file itself could not be removed.
bool RemoveWithCompanions(const std::string& path);

}  // namespace shiplog::sys
