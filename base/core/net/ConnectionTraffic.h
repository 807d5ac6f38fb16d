#pragma once
// What a transfer's TCP connections have moved on the wire, both ways: the
// bytes the peer's system acknowledged of what was sent, and the bytes that
// arrived from the peer. Counting what goes through libcurl's callbacks
// instead would see an upload only when libcurl refills its buffer, which
// the socket's send queue (megabytes) can hide for minutes, and a reply only
// once a whole header line or FTP reply is in.
//
// The transfer tells it of each socket libcurl makes or accepts and of each
// it closes; a socket libcurl closes without saying (an FTP data connection
// it accepted) is noticed gone and dropped. Everything runs on the thread
// that runs the transfer.
#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace tq {

class ConnectionTraffic {
 public:
  // A socket the transfer has just made or accepted.
  void Follow(int fd);
  // Counts what the socket moved up to now and stops following it; libcurl
  // is about to close it.
  void Forget(int fd);

  // A new transfer begins: what the sockets still open moved so far is not
  // its traffic. The count never starts again within a transfer, whatever
  // connections it opens (redirects, FTP data connections).
  void Restart();
  // Bytes moved since Restart on every socket followed meanwhile.
  uint64_t Moved();
  // False when a socket of the transfer is not one whose traffic the system
  // reports (not TCP): Moved() then does not see everything.
  bool Complete() const { return complete_; }
  // Whether a socket still open holds bytes sent that the peer has not yet
  // acknowledged.
  bool Unacknowledged();

 private:
  struct Socket {
    int fd;
    dev_t device;  // with inode: the very socket, not a later one with its number
    ino_t inode;
    uint64_t acked;
    uint64_t received;
  };
  // Adds what the socket moved since it was last read; false when it is
  // gone (closed, or its number now names something else).
  bool Read(Socket& socket);
  void DropGone();

  std::vector<Socket> sockets_;
  uint64_t moved_ = 0;
  bool complete_ = true;
};

}  // namespace tq
