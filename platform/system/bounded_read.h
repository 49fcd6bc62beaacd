// Reading a file named by a path whole, with a limit on the bytes read: for the tools that take
// an operator's file from the command line (a spool file to render). Owns the open and the reads
// of that one file; knows no file format and never writes.
#pragma once

#include <cstddef>
#include <string>

namespace shiplog::sys {

enum class BoundedReadResult {
  Ok,
  CannotRead,  // missing, a directory, no permission, or a read failed
  TooLarge,    // more than the limit's bytes came
};

// Reads the file at `path` into `bytes`, at most `maxBytes` of them. The limit holds on the
// bytes read, whatever size the file system reports: a device that never ends (/dev/zero) or a
// file that grows while it is read stops at the limit and gives TooLarge. The open never waits:
// a FIFO without a writer reads as empty instead of waiting for one.
BoundedReadResult ReadFileAtMost(const std::string& path, size_t maxBytes, std::string& bytes);

}  // namespace shiplog::sys
