// FileExists and DeleteFiles over a FileSystem.
#include "platform/system/file_services.h"

#include "platform/system/dos_names.h"

namespace shiplog::sys {

int FileExists(FileSystem& fs, const std::string& name) { return fs.Exists(name) ? -1 : 0; }

int DeleteFiles(FileSystem& fs, const std::string& pattern, int flag) {
  std::string p = TrimDosName(pattern);
  if (p.empty() || p.find_first_of("/\\") != std::string::npos ||
      p.find('\0') != std::string::npos) {
    return kErrBadFileName;
  }
  std::vector<FileEntry> files = fs.List(p);
  if (files.empty()) return kErrFileNotFound;
  int result = kErrNone;
  for (const FileEntry& f : files) {
    int err = kErrNone;
    if (f.ReadOnly) {
      if (flag == 0) {
        err = kErrPathFileAccess;
      } else {
        err = fs.MakeWritable(f.Name);
      }
    }
    if (err == kErrNone) err = fs.Remove(f.Name);
    if (result == kErrNone) result = err;
  }
  return result;
}

}  // namespace shiplog::sys
