#pragma once
// Guarding calls that could wait for ever opening a named pipe: the call
// runs on its own thread; when it has not returned after the time-out, the
// guard keeps opening the pipe for writing itself, which releases each
// reader stuck in open(), so a failing test ends instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <unistd.h>

namespace tqtest {

template <typename Call>
auto WithinPipeTimeOut(const std::string& fifo, Call call, std::chrono::seconds timeOut = std::chrono::seconds(10)) {
  auto result = std::async(std::launch::async, call);
  const bool finished = result.wait_for(timeOut) == std::future_status::ready;
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  EXPECT_TRUE(finished) << "waited for a writer to the named pipe " << fifo;
  return result.get();
}

}  // namespace tqtest
