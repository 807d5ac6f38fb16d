// The CH9326 bridge family: one ID card module behind a USB HID to serial
// bridge; the bridge library moves the bytes, the frames are built here.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "identity/readers/IdReaderFamily.h"
#include "identity/readers/ch9326/Ch9326Api.h"
#include "identity/readers/ch9326/Ch9326Frames.h"
#include "platform/HidVendor.h"

namespace tq {
namespace {

// The vendor id that OpenBridge requires of a bridge's device before opening it.
constexpr uint16_t kBridgeVendor = 0x1A86;
constexpr int kPathBytes = 1024;
// Bridges asked for at most, should a library never say it has no more.
constexpr int kMaxBridges = 64;

// The event of one exchange, closed on every path.
class ExchangeEvent {
 public:
  // The initial count of 1 leaves the event signalled. If eventfd fails, fd_ is -1, the destructor
  // skips it, and -1 is passed to the library as it is.
  ExchangeEvent() : fd_(eventfd(1, EFD_CLOEXEC)) {}
  ~ExchangeEvent() {
    if (fd_ >= 0) close(fd_);
  }
  ExchangeEvent(const ExchangeEvent&) = delete;
  ExchangeEvent& operator=(const ExchangeEvent&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

class Ch9326Family final : public IdReaderFamily {
 public:
  using IdReaderFamily::IdReaderFamily;

  const IdReaderFamilyTraits& Traits() const override {
    static const IdReaderFamilyTraits traits{IdReaderFamilyKind::kCh9326, L"IdReaderMgr4", "idreader4",
                                             "CH9326DLL.dll", true, 48, "hidraw"};
    return traits;
  }

  bool Probe() override {
    // Probe only checks that a bridge opens, then closes it again so handle_ is -1 for the first
    // Search.
    if (!OpenBridge()) return false;
    Release(0);
    return true;
  }

  std::vector<int32_t> Search(const std::vector<int32_t>& held) override {
    // The family holds at most one device, token 0. Once a device is held, or when no bridge
    // opens, nothing new is found.
    if (!held.empty() || !OpenBridge()) return {};
    return {0};
  }

  bool Alive(int32_t) override {
    std::array<uint8_t, kBridgeChunkBytes> reply{};
    // Asks the module for its identity; a failed write, a failed read or a wrong status counts as
    // removed.
    return Exchange(kSamIdExchange, reply);
  }

  void Release(int32_t) override {
    // handle_ becomes -1 even when the close entry is missing, so OpenBridge can run again.
    if (handle_ == -1) return;
    if (const auto closeDevice = TQ_VENDOR_ENTRY(CH9326CloseDevice)) closeDevice(handle_);
    handle_ = -1;
  }

  bool CardPresent(int32_t) override {
    std::array<uint8_t, kBridgeChunkBytes> reply{};
    // A card counts as present only when find and then select both succeed.
    return Exchange(kFindCardExchange, reply) && Exchange(kSelectCardExchange, reply);
  }

  void FindAndSelect(int32_t) override {
    std::array<uint8_t, kBridgeChunkBytes> reply{};
    if (Exchange(kFindCardExchange, reply)) Exchange(kSelectCardExchange, reply);
  }

  bool ReadBlocks(int32_t, CardBlocks* blocks) override {
    const auto write = TQ_VENDOR_ENTRY(CH9326WriteData);
    const auto read = TQ_VENDOR_ENTRY(CH9326ReadData);
    if (handle_ == -1 || !write || !read) return false;
    ExchangeEvent event;
    if (!write(handle_, kReadRequest.data(), kReadRequest.size(), event.fd())) return false;
    // The 2400-byte gatherer is kept on the heap rather than on the stack.
    auto gathered = std::make_unique<ReadReplyGatherer>();
    for (;;) {
      std::array<uint8_t, kBridgeChunkBytes> chunk{};
      unsigned int length = 0;
      // Reads chunks until a read fails or Append sees a chunk shorter than 31 bytes. The length
      // is clamped to 32 so a larger reported count cannot overrun the chunk.
      if (!read(handle_, chunk.data(), &length, event.fd())) break;
      const size_t received = std::min<size_t>(length, chunk.size());
      if (!gathered->Append(std::span(chunk.data(), received))) break;
    }
    return gathered->Blocks(blocks);
  }

  bool QuerySerial(int32_t, char* buffer) override {
    std::array<uint8_t, kBridgeChunkBytes> reply{};
    if (!Exchange(kSamIdExchange, reply)) return false;
    const std::string text = SamIdText(reply);
    std::memcpy(buffer, text.data(), text.size());  // 24 characters into the zeroed 48 bytes
    return true;
  }

 private:
  // Opens the first bridge whose device carries the bridge maker's vendor id.
  bool OpenBridge() {
    // Refuses while a bridge is already open, which is how Search reports nothing new.
    if (handle_ != -1) return false;
    const auto getPath = TQ_VENDOR_ENTRY(CH9326GetDevicePath);
    const auto openPath = TQ_VENDOR_ENTRY(CH9326OpenDevicePath);
    if (!getPath || !openPath) return false;
    std::string chosen;
    // Stops at the first bridge with the required vendor id, after 64 indexes, or when the path
    // call sets ENOENT.
    for (int index = 0; index < kMaxBridges && chosen.empty(); ++index) {
      char path[kPathBytes] = {};
      // Cleared so that a stale ENOENT from an earlier call is not taken as the end of the list.
      errno = 0;
      const bool written = getPath(index, path, kPathBytes) != 0;
      const bool noMore = errno == ENOENT;
      if (written) {
        // At most size−1 bytes are taken, so a path without a terminator stays bounded.
        const std::string candidate(path, strnlen(path, sizeof path - 1));
        const int fd = open(candidate.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
          // This descriptor only reads the vendor id and is closed again; the library opens the
          // path on its own.
          if (platform::HidVendorId(fd, candidate) == kBridgeVendor) chosen = candidate;
          close(fd);
        }
      }
      if (noMore) break;
    }
    handle_ = openPath(chosen.c_str());
    if (handle_ == -1) return false;
    if (const auto rate = TQ_VENDOR_ENTRY(CH9326SetRate)) rate(handle_, 13, 4, 1, 4, 48);
    // Read and write timeouts of 3000 ms bound each exchange.
    if (const auto timeouts = TQ_VENDOR_ENTRY(CH9326SetTimeOut)) timeouts(handle_, 3000, 3000);
    return true;
  }

  bool Exchange(const SamExchange& exchange, std::array<uint8_t, kBridgeChunkBytes>& reply) {
    const auto write = TQ_VENDOR_ENTRY(CH9326WriteData);
    const auto read = TQ_VENDOR_ENTRY(CH9326ReadData);
    if (handle_ == -1 || !write || !read) return false;
    ExchangeEvent event;
    const SamFrame frame = SamCommandFrame(exchange.command, exchange.parameter);
    if (!write(handle_, frame.data(), frame.size(), event.fd())) return false;
    // Cleared so that bytes not received read as zero.
    reply.fill(0);
    unsigned int length = 0;
    if (!read(handle_, reply.data(), &length, event.fd())) return false;
    return SamReplyOk(reply, length, exchange.expectedStatus);
  }

  int handle_ = -1;  // the bridge; changed only under the family lock
};

}  // namespace

std::unique_ptr<IdReaderFamily> MakeCh9326Family(IdReaderFamilyShared& shared) {
  return std::make_unique<Ch9326Family>(shared);
}

}  // namespace tq
