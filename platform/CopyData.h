#pragma once
// Data blocks handed between programs of one user: the stand-in for
// WM_COPYDATA between top-level windows. A program that takes blocks owns an
// endpoint, a local (AF_UNIX) socket named after its window in the user's
// runtime folder; a sender connects, hands over one block with the name of
// its own endpoint (where answers that come later should go) and waits for
// the taker's 64-bit result. Both sides check with SO_PEERCRED that the
// other is a process of the same user and refuse anyone else.
//
// A taker reads each sender's block piece by piece as it arrives, on its own
// thread and without waiting: a sender that stalls halfway holds up nobody
// else, and is dropped after a short time.
//
// Wire form of one block, little-endian: u32 tag, u32 reply-name length,
// u32 data length, the reply name, the data; the answer is an i64.
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace platform {

struct CopyDataBlock {
  uint32_t tag = 0;
  std::string replyTo;  // the sender's endpoint name, may be empty
  std::string data;
};

// The longest block a taker reads; longer ones are refused.
constexpr uint32_t kCopyDataLimit = 1u << 20;
// The longest reply name a taker reads.
constexpr uint32_t kCopyDataReplyNameLimit = 4096;
// How many senders a taker reads from at once; when one more connects, the
// one that has been sending longest is dropped.
constexpr size_t kCopyDataPendingLimit = 32;
// How long a taker waits for the rest of a sender's block, unless told.
constexpr std::chrono::milliseconds kCopyDataReadTimeout{2000};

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
  // Stops taking blocks at once: the endpoint is removed, its senders are
  // dropped and its handler is never called again (also not for blocks
  // already waiting).
  void Close();
  const std::string& Name() const { return name_; }
  // The sockets a sender waiting on the owner thread watches: when one is
  // readable, TakeNext has something to read.
  std::vector<int> WatchedFds() const;

  // Takes every block that has fully arrived, on the owner thread (for a
  // sender that waits on that thread and must not stall those who send to it).
  void TakePending();
  // Reads what has arrived without waiting and hands over at most one whole
  // block; false when no block was complete.
  bool TakeNext();
  // When set, the event loop calls `dispatcher` instead of TakePending when
  // blocks wait; it must call TakePending. An owner whose handler may end
  // the owner uses it to keep the endpoint alive until TakePending returns.
  void SetDispatcher(std::function<void()> dispatcher) { dispatcher_ = std::move(dispatcher); }
  // How long a sender may take to send its block; for senders that connect
  // afterwards.
  void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }

 private:
  struct Sender;

  void OnReadable();
  void AcceptWaiting();
  void Drop(std::unique_ptr<Sender> sender);
  void DropExpired();
  void ScheduleExpiry();
  void Answer(std::unique_ptr<Sender> sender);

  std::string name_;
  std::string path_;
  Handler handler_;
  std::function<void()> dispatcher_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<std::unique_ptr<Sender>> senders_;  // oldest first
  QTimer* expiry_ = nullptr;
  std::chrono::milliseconds readTimeout_ = kCopyDataReadTimeout;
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
