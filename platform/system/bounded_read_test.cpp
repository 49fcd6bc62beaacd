// The bounded read of a file by path: the limit held on the bytes read (a device without end, a
// file one byte over), the open that never waits on a FIFO, and what cannot be read.
#include "platform/system/bounded_read.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/system/temp_dir.h"

namespace shiplog::sys {
namespace {

TEST(BoundedReadTest, TheLimitHoldsOnTheBytesRead) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::ofstream(tmp.File("ten"), std::ios::binary) << "0123456789";
  std::string bytes = "old";
  EXPECT_EQ(ReadFileAtMost(tmp.File("ten"), 10, bytes), BoundedReadResult::Ok);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(ReadFileAtMost(tmp.File("ten"), 9, bytes), BoundedReadResult::TooLarge);
  EXPECT_EQ(bytes, "");
  std::ofstream(tmp.File("empty"), std::ios::binary);
  EXPECT_EQ(ReadFileAtMost(tmp.File("empty"), 9, bytes), BoundedReadResult::Ok);
  EXPECT_EQ(bytes, "");
  // A device the file system reports as empty, that never ends: stopped at the limit.
  EXPECT_EQ(ReadFileAtMost("/dev/zero", 200000, bytes), BoundedReadResult::TooLarge);
  EXPECT_EQ(bytes, "");
}

TEST(BoundedReadTest, WhatCannotBeRead) {
  TempDir tmp;
  std::string bytes;
  EXPECT_EQ(ReadFileAtMost(tmp.File("missing"), 100, bytes), BoundedReadResult::CannotRead);
  EXPECT_EQ(ReadFileAtMost(tmp.path(), 100, bytes), BoundedReadResult::CannotRead);
}

TEST(BoundedReadTest, AFifoWithoutAWriterReadsAsEmptyAndOneWithAWriterIsRead) {
  TempDir tmp;
  const std::string fifo = tmp.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes = "old";
  EXPECT_EQ(ReadFileAtMost(fifo, 100, bytes), BoundedReadResult::Ok);  // returns at once
  EXPECT_EQ(bytes, "");

  // A writer that comes while the reader reads. It opens only while a reader has the FIFO
  // open, and a reader that found no writer yet may close again under it, so the writer sends
  // its bytes again and again (SIGPIPE held back) until the reader has them.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const std::string text = "spooled bytes";
    while (!done) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) {  // no reader yet
        ::usleep(500);
        continue;
      }
      (void)!::write(fd, text.data(), text.size());
      ::close(fd);
    }
  });
  BoundedReadResult result = BoundedReadResult::CannotRead;
  for (int i = 0; i < 5000 && bytes.empty(); ++i) {
    result = ReadFileAtMost(fifo, 100, bytes);
    if (bytes.empty()) ::usleep(200);
  }
  done = true;
  writer.join();
  EXPECT_EQ(result, BoundedReadResult::Ok);
  EXPECT_EQ(bytes.substr(0, 13), "spooled bytes");
  ::sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace shiplog::sys
