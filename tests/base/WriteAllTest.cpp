#include "base/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<std::uint8_t> ReadAllFrom(int fd) {
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    out.insert(out.end(), buffer, buffer + n);
  return out;
}

TEST(WriteAll, WritesEveryByteAtTheCurrentPosition) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = ::fileno(file);
  const std::vector<std::uint8_t> head{'h', 'e', 'a', 'd'};
  const std::vector<std::uint8_t> big = Pattern(3 << 20);
  EXPECT_EQ(base::WriteAll(fd, head), 0);
  EXPECT_EQ(base::WriteAll(fd, {}), 0);
  EXPECT_EQ(base::WriteAll(fd, big), 0);
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  std::vector<std::uint8_t> expected = head;
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(ReadAllFrom(fd), expected);
  std::fclose(file);
}

// A failure is returned, not thrown, with the errno of the write that failed: also after a
// short write, whose bytes stay written.
TEST(WriteAll, ReturnsTheErrorOfTheWriteThatFailed) {
  const std::vector<std::uint8_t> bytes{'x'};
  int closed[2];
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);
  EXPECT_EQ(base::WriteAll(closed[1], bytes), EBADF);

  // A pipe that does not wait takes what fits (a short write); the next write finds it full.
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
  const int capacity = ::fcntl(pipe[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::vector<std::uint8_t> more = Pattern(static_cast<std::size_t>(capacity) * 4);
  EXPECT_EQ(base::WriteAll(pipe[1], more), EAGAIN);
  ::close(pipe[1]);
  const std::vector<std::uint8_t> taken = ReadAllFrom(pipe[0]);
  ::close(pipe[0]);
  EXPECT_EQ(taken, std::vector<std::uint8_t>(more.begin(), more.begin() + capacity));
}

}  // namespace
