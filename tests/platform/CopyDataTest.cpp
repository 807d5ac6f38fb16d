// What an endpoint takes from its senders: a bounded amount from a bounded
// number of them, and a good sender served whatever the others do.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CopyData.h"
#include "support/TestEnv.h"

namespace {

using namespace platform;
using std::chrono::seconds;

std::string Header(uint32_t tag, uint32_t replyLength, uint32_t dataLength) {
  std::string header;
  for (const uint32_t value : {tag, replyLength, dataLength})
    for (int i = 0; i < 4; ++i) header += static_cast<char>(value >> (8 * i));
  return header;
}

// A connection of this user that sends `bytes` and stays open; -1 when it
// cannot connect. While the endpoint's backlog is full, events are pumped so
// that it takes the earlier connections.
int Connected(const std::string& path, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = tqtest::PumpUntil(
      [&] { return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno != EAGAIN; },
      seconds(30));
  if (!connected || send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the endpoint has not closed the connection.
bool StillConnected(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

TEST(CopyData, AnEndpointBoundsItsSendersAndStillServesAGoodOne) {
  std::vector<std::string> taken;
  CopyDataEndpoint endpoint("copydata-bounds", [&](const CopyDataBlock& block) {
    taken.push_back(block.replyTo + ":" + block.data);
    return int64_t{5};
  });
  ASSERT_TRUE(endpoint.Ok());
  // No sender here is dropped for being slow.
  endpoint.SetReadTimeout(std::chrono::minutes(5));
  const std::string path = CopyDataEndpointPath("copydata-bounds");

  // A sender that announces more than an endpoint reads is dropped at once.
  for (const std::string& header : {Header(0, kCopyDataReplyNameLimit + 1, 0), Header(0, 0, kCopyDataLimit + 1)}) {
    const int fd = Connected(path, header);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(tqtest::PumpUntil([&] { return !StillConnected(fd); }, seconds(30)));
    close(fd);
  }

  // One stalled sender more than the limit pushes out the first of them.
  std::vector<int> stalled;
  for (size_t i = 0; i <= kCopyDataPendingLimit; ++i) {
    stalled.push_back(Connected(path, Header(0, 0, 8) + "abc"));
    ASSERT_GE(stalled.back(), 0);
  }
  EXPECT_TRUE(tqtest::PumpUntil([&] { return !StillConnected(stalled[0]); }, seconds(30)));
  for (size_t i = 1; i < stalled.size(); ++i) EXPECT_TRUE(StillConnected(stalled[i])) << i;

  // A sender whose block is whole is still served.
  std::optional<int64_t> answer;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    answer = SendCopyData("copydata-bounds", {3, "me", "hello"}, nullptr, seconds(30));
    done = true;
  });
  tqtest::PumpUntil([&] { return done.load(); }, seconds(60));
  sender.join();
  EXPECT_EQ(answer, 5);
  EXPECT_EQ(taken, std::vector<std::string>{"me:hello"});
  for (const int fd : stalled) close(fd);
}

}  // namespace
