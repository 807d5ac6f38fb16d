#include "core/net/ConnectionTraffic.h"

#include <algorithm>
#include <cstddef>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace tq {
namespace {

struct Counts {
  uint64_t acked;
  uint64_t received;
};

// The payload bytes the peer acknowledged and those that arrived, as the
// system keeps them for the connection; nothing when it is not TCP.
bool TcpCounts(int fd, Counts* counts) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  // Both fields came with Linux 4.1 and 4.2; an older system gives a shorter
  // record.
  if (size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) return false;
  *counts = {info.tcpi_bytes_acked, info.tcpi_bytes_received};
  return true;
}

bool Identity(int fd, dev_t* device, ino_t* inode) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  *device = info.st_dev;
  *inode = info.st_ino;
  return true;
}

}  // namespace

void ConnectionTraffic::Follow(int fd) {
  // A number libcurl reuses after closing a socket unannounced.
  sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(), [fd](const Socket& s) { return s.fd == fd; }),
                 sockets_.end());
  Socket socket{fd, 0, 0, 0, 0};
  Counts counts{};
  if (!Identity(fd, &socket.device, &socket.inode) || !TcpCounts(fd, &counts)) {
    complete_ = false;
    return;
  }
  // A socket accepted has its handshake counted already: that is traffic
  // too, but of no transfer before this one.
  socket.acked = counts.acked;
  socket.received = counts.received;
  sockets_.push_back(socket);
}

void ConnectionTraffic::Forget(int fd) {
  for (auto it = sockets_.begin(); it != sockets_.end(); ++it)
    if (it->fd == fd) {
      Read(*it);
      sockets_.erase(it);
      return;
    }
}

void ConnectionTraffic::Restart() {
  DropGone();
  moved_ = 0;
  complete_ = true;
}

uint64_t ConnectionTraffic::Moved() {
  DropGone();
  return moved_;
}

bool ConnectionTraffic::Unacknowledged() {
  DropGone();
  for (const Socket& socket : sockets_) {
    int queued = 0;
    if (ioctl(socket.fd, SIOCOUTQ, &queued) == 0 && queued > 0) return true;
  }
  return false;
}

bool ConnectionTraffic::Read(Socket& socket) {
  dev_t device;
  ino_t inode;
  Counts counts{};
  if (!Identity(socket.fd, &device, &inode) || device != socket.device || inode != socket.inode ||
      !TcpCounts(socket.fd, &counts))
    return false;
  // The counts only grow; the guard keeps a surprise from counting 2^64.
  if (counts.acked > socket.acked) moved_ += counts.acked - socket.acked;
  if (counts.received > socket.received) moved_ += counts.received - socket.received;
  socket.acked = std::max(socket.acked, counts.acked);
  socket.received = std::max(socket.received, counts.received);
  return true;
}

void ConnectionTraffic::DropGone() {
  sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(), [this](Socket& s) { return !Read(s); }),
                 sockets_.end());
}

}  // namespace tq
