#pragma once
// A reader handed a FIFO must refuse it; one that opens it anyway would wait for a writer for
// ever. read_beside_fifo runs the reader on a thread of its own and, should it not return in
// time, gives the FIFO writers that close at once, so the reader reaches the end of the file and
// the test fails instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

namespace hm::testing {

// [main-thread] a FIFO at `path`; false when it cannot be made
inline bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

template <class Read>
auto read_beside_fifo(const std::filesystem::path& fifo, Read read) -> decltype(read()) {
  auto done = std::async(std::launch::async, std::move(read));
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the reader blocked on the FIFO " << fifo;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  return done.get();
}

}  // namespace hm::testing
