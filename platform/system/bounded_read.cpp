// The bounded read: open without waiting, then reads in chunks until the end or the limit.
#include "platform/system/bounded_read.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace shiplog::sys {

BoundedReadResult ReadFileAtMost(const std::string& path, size_t maxBytes, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK only for the open: a FIFO's open would otherwise wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return BoundedReadResult::CannotRead;
  struct stat st {};
  BoundedReadResult result = BoundedReadResult::Ok;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    result = BoundedReadResult::CannotRead;
  } else if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxBytes) {
    result = BoundedReadResult::TooLarge;  // known without reading it; a smaller size is not trusted
  }
  constexpr size_t kChunk = 64 * 1024;
  while (result == BoundedReadResult::Ok) {
    // One byte more than the limit allows tells a file of exactly the limit from a longer one.
    const size_t want = std::min(kChunk, maxBytes + 1 - bytes.size());
    const size_t have = bytes.size();
    if (have + want > bytes.capacity()) {
      // Grown by doubling, but never beyond the limit: memory stays within the limit's bytes.
      size_t grown = std::max(bytes.capacity() * 2, have + want);
      if (grown >= maxBytes) grown = maxBytes + 1;
      bytes.reserve(grown);
    }
    bytes.resize(have + want);
    const ssize_t got = ::read(fd, bytes.data() + have, want);
    if (got < 0) {
      bytes.resize(have);
      if (errno == EINTR) continue;
      result = BoundedReadResult::CannotRead;
      break;
    }
    bytes.resize(have + static_cast<size_t>(got));
    if (got == 0) break;
    if (bytes.size() > maxBytes) result = BoundedReadResult::TooLarge;
  }
  ::close(fd);
  if (result != BoundedReadResult::Ok) bytes.clear();
  return result;
}

}  // namespace shiplog::sys
