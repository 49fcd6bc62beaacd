// The DOS file services the program calls by name: the file-exists test and deleting files by a
// name pattern. Built on FileSystem, so tests run them on the in-memory directory; they know no
// file format.
#pragma once

#include <string>

#include "platform/system/file_system.h"

namespace shiplog::sys {

// -1 when a file of that name exists, else 0 (a name that is not plain gives 0).
int FileExists(FileSystem& fs, const std::string& name);

// Deletes every file matching `pattern` (wild cards * and ?). Files marked read-only are left
// alone unless `flag` is non-zero, which clears the mark first. Deleting a record file also
// deletes its storage companions. Result: 0; kErrBadFileName for an empty pattern or a path;
// kErrFileNotFound when nothing matches; kErrPathFileAccess when a matching file was left alone
// for its read-only mark (the others are deleted all the same); otherwise the error of the first
// removal that failed.
int DeleteFiles(FileSystem& fs, const std::string& pattern, int flag);

}  // namespace shiplog::sys
