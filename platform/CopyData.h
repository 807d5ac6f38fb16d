#pragma once
// Data blocks handed between programs of one user: the stand-in for
// WM_COPYDATA between top-level windows. A program that takes blocks owns an
// endpoint, a local (AF_UNIX) socket named after its window in the user's
// runtime folder; a sender connects, hands over one block with the name of
// its own endpoint (where answers that come later should go) and waits for
// the taker's 64-bit result. Both sides check with SO_PEERCRED that the
// other is a process of the same user and refuse anyone else.
//
// Wire form of one block, little-endian: u32 tag, u32 reply-name length,
// u32 data length, the reply name, the data; the answer is an i64.
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace platform {

struct CopyDataBlock {
  uint32_t tag = 0;
  std::string replyTo;  // the sender's endpoint name, may be empty
  std::string data;
};

// The longest block a taker reads; longer ones are refused.
constexpr uint32_t kCopyDataLimit = 1u << 20;

// An endpoint on the thread that creates it (which runs a Qt event loop):
// each block is handed to the handler there and its result sent back.
class CopyDataEndpoint : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<int64_t(const CopyDataBlock& block)>;

  // Binds `name` (an existing endpoint of that name that no longer answers
  // is replaced). Check Ok() afterwards.
  CopyDataEndpoint(std::string name, Handler handler);
  ~CopyDataEndpoint() override;

  bool Ok() const { return fd_ >= 0; }
  // Stops taking blocks at once: the endpoint is removed and its handler is
  // never called again (also not for blocks already waiting).
  void Close();
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_; }

  // Takes every block already waiting, on the owner thread (for a sender
  // that waits on that thread and must not stall those who send to it).
  void TakePending();
  // Takes the next waiting block, if any; false when none was waiting.
  bool TakeNext();
  // When set, the event loop calls `dispatcher` instead of TakePending when
  // blocks wait; it must call TakePending. An owner whose handler may end
  // the owner uses it to keep the endpoint alive until TakePending returns.
  void SetDispatcher(std::function<void()> dispatcher) { dispatcher_ = std::move(dispatcher); }

 private:
  void TakeOne(int connection);

  std::string name_;
  std::string path_;
  Handler handler_;
  std::function<void()> dispatcher_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

// The path of the endpoint `name`; empty when the user has no runtime folder
// or the name is not a plain file name.
std::string CopyDataEndpointPath(std::string_view name);

// Hands a block to the endpoint `name` and waits up to `timeout` for its
// result. While it waits, `whileWaiting` (when given) is an endpoint of the
// caller's own whose blocks are taken meanwhile. Nothing when there is no
// such endpoint, it belongs to another user, or it does not answer in time.
std::optional<int64_t> SendCopyData(std::string_view name, const CopyDataBlock& block,
                                    CopyDataEndpoint* whileWaiting, std::chrono::milliseconds timeout);

// Whether the process at the other end of a connected local socket runs as
// this user (tests may name another user as the trusted one).
bool PeerIsTrusted(int fd);
void SetTrustedPeerUidForTests(std::optional<uint32_t> uid);

}  // namespace platform
