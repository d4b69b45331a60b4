#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/Error.h"
#include "platform/StandardStreams.h"
#include "support/TempDir.h"

namespace wenkit {
namespace {

// Bytes no two of which in a row repeat, so that a lost or doubled piece shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// A pipe whose ends are closed with the object.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fds[0] >= 0) ::close(std::exchange(fds[0], -1));
  }
  void CloseWrite() {
    if (fds[1] >= 0) ::close(std::exchange(fds[1], -1));
  }
  int fds[2] = {-1, -1};
};

void MakeNonBlocking(int fd) {
  ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// Inherited descriptors may be in non-blocking mode, where the system answers
// "try again" instead of waiting: the data must still arrive whole.
TEST(StandardStreams, ReadToEndWaitsOnANonBlockingPipe) {
  Pipe pipe;
  MakeNonBlocking(pipe.fds[0]);
  const std::string sent = Pattern(300000);  // more than a pipe holds
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the reader finds it empty first
    for (size_t at = 0; at < sent.size(); at += 70000) {
      const std::string piece = sent.substr(at, 70000);
      for (size_t done = 0; done < piece.size();) {
        const ssize_t n = ::write(pipe.fds[1], piece.data() + done, piece.size() - done);
        if (n <= 0) return;  // the reader gave up
        done += static_cast<size_t>(n);
      }
    }
    pipe.CloseWrite();
  });
  std::signal(SIGPIPE, SIG_IGN);  // a reader that fails must not kill the writer
  std::string got;
  EXPECT_NO_THROW(got = ReadToEnd(pipe.fds[0]));
  pipe.CloseRead();
  writer.join();
  std::signal(SIGPIPE, SIG_DFL);
  EXPECT_EQ(got, sent);
}

TEST(StandardStreams, ReadToEndOfARedirectedFile) {
  test::TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{200001}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    test::WriteFile(dir / "in", bytes);
    const int fd = ::open((dir / "in").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadToEnd(fd), bytes);
    ::close(fd);
  }
  EXPECT_THROW(ReadToEnd(-1), Error);
}

TEST(StandardStreams, SinkWritesEverythingInOrderToASlowNonBlockingReader) {
  Pipe pipe;
  MakeNonBlocking(pipe.fds[1]);
  const std::string sent = Pattern(1 << 20);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    for (;;) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      const ssize_t n = ::read(pipe.fds[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  DescriptorSink sink(pipe.fds[1]);
  EXPECT_NO_THROW({
    // Small pieces go through the buffer, large ones straight out.
    for (size_t at = 0; at < sent.size();) {
      const size_t piece = at % 3 == 0 ? 100000 : 37;
      sink.Append(std::string_view(sent).substr(at, piece));
      at += piece;
    }
    sink.Flush();
  });
  pipe.CloseWrite();
  reader.join();
  EXPECT_EQ(got, sent);
}

TEST(StandardStreams, SinkRaisesTheWriteErrorWhenTheReaderIsGone) {
  Pipe pipe;
  pipe.CloseRead();
  std::signal(SIGPIPE, SIG_IGN);  // the error, not the signal, is under test
  DescriptorSink sink(pipe.fds[1]);
  sink.Append("abc");
  EXPECT_THROW(sink.Flush(), Error);
  std::signal(SIGPIPE, SIG_DFL);
}

TEST(StandardStreams, SameOpenFileIsTheSameDeviceAndInode) {
  test::TempDir dir;
  test::WriteFile(dir / "log", "old\n");
  test::WriteFile(dir / "other", "old\n");
  ::symlink((dir / "log").c_str(), (dir / "link").c_str());
  const int fd = ::open((dir / "log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsSameOpenFile(dir / "log", fd));
  EXPECT_TRUE(IsSameOpenFile(dir / "link", fd));
  EXPECT_TRUE(IsSameOpenFile("/proc/self/fd/" + std::to_string(fd), fd));
  EXPECT_FALSE(IsSameOpenFile(dir / "other", fd));
  EXPECT_FALSE(IsSameOpenFile(dir / "missing", fd));
  ::close(fd);
  EXPECT_FALSE(IsSameOpenFile(dir / "log", fd));  // no longer open
}

}  // namespace
}  // namespace wenkit
