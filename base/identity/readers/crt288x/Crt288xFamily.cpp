// The CRT288x family: a card reader with an ID card module on a serial
// port; the library carries the six-byte read commands composed here.
#include <algorithm>
#include <array>
#include <cstring>

#include "identity/readers/IdReaderFamily.h"
#include "identity/readers/crt288x/Crt288xApi.h"

namespace tq {
namespace {

constexpr int kBaud = 921600;
// The library fills 64 bytes; the local buffer has one more zero byte, so the text is always
// terminated.
constexpr size_t kSamIdBytes = 64;
constexpr size_t kSerialBytes = 48;

// "C`8R" and two digits naming the block.
using ReadCommand = std::array<unsigned char, 6>;
constexpr ReadCommand kReadText = {0x43, 0x60, 0x38, 0x52, 0x31, 0x30};
constexpr ReadCommand kReadPhoto = {0x43, 0x60, 0x38, 0x52, 0x32, 0x30};
constexpr ReadCommand kReadFingerprints = {0x43, 0x60, 0x38, 0x52, 0x33, 0x30};

class Crt288xFamily final : public IdReaderFamily {
 public:
  using IdReaderFamily::IdReaderFamily;

  const IdReaderFamilyTraits& Traits() const override {
    static const IdReaderFamilyTraits traits{IdReaderFamilyKind::kCrt288x, L"IdReaderMgr5", "idreader5",
                                             "CRT288x_Drv.dll", true, kSerialBytes, "tty"};
    return traits;
  }

  bool Probe() override {
    // Probe finds a port and disconnects again, so the first Search connects anew.
    if (!Connect()) return false;
    Release(0);
    return true;
  }

  std::vector<int32_t> Search(const std::vector<int32_t>& held) override {
    // A single device, token 0: once it is held, or when no port opens, nothing new is found.
    if (!held.empty() || !Connect()) return {};
    return {0};
  }

  bool Alive(int32_t) override {
    // Alive is a SAM id query into a local buffer whose text is thrown away.
    char samId[kSerialBytes] = {};
    return QuerySamId(samId);
  }

  void Release(int32_t) override {
    if (!connected_) return;
    const auto close = TQ_VENDOR_ENTRY(CRT288x_CloseConnection);
    // If closing fails, connected_ stays true, so a later Release tries again and Connect still
    // refuses to reopen.
    if (close && close() == 0) connected_ = false;
  }

  // The reset entry returns 0 when a card is there; a missing entry gives -1, so no card.
  bool CardPresent(int32_t) override { return connected_ && ResetCard() == 0; }

  void FindAndSelect(int32_t) override {
    if (connected_) ResetCard();
  }

  // Text and photo must both arrive for a read to count; the fingerprint
  // block is there only on cards that carry one.
  bool ReadBlocks(int32_t, CardBlocks* blocks) override {
    // Lengths are zeroed first, so a read without a connection leaves empty blocks.
    blocks->textLength = blocks->photoLength = blocks->fingerprintLength = 0;
    if (!connected_) return false;
    const bool text = Run(kReadText, blocks->text, &blocks->textLength);
    const bool photo = Run(kReadPhoto, blocks->photo, &blocks->photoLength);
    Run(kReadFingerprints, blocks->fingerprints, &blocks->fingerprintLength);
    return text && photo;
  }

  bool QuerySerial(int32_t, char* buffer) override { return QuerySamId(buffer); }

 private:
  bool Connect() {
    // Refuses while connected, which is how Search reports nothing new.
    if (connected_) return false;
    const auto open = TQ_VENDOR_ENTRY(CRT288x_OpenConnection);
    // Tries ports 1 to 16 in order and keeps the first that opens. A missing open entry tries
    // none.
    for (int port = 1; open && port <= 16; ++port) {
      if (open(1, port, kBaud) == 0) return connected_ = true;
    }
    return false;
  }

  int ResetCard() {
    const auto reset = TQ_VENDOR_ENTRY(CRT288x_ResetIDCard);
    if (!reset) return -1;
    std::array<unsigned char, 1024> scratch{};
    // The length is preset to the buffer size for the library; the content is not used.
    unsigned int length = scratch.size();
    return reset(scratch.data(), &length);
  }

  // One read command into a block; false when it failed or brought nothing.
  template <size_t N>
  bool Run(const ReadCommand& command, uint8_t (&block)[N], uint32_t* length) {
    const auto execute = TQ_VENDOR_ENTRY(CRT288x_ExeCommand);
    if (!execute) return false;
    // The reply buffer has the block's own size N.
    std::array<unsigned char, N> reply{};
    std::array<unsigned char, 256> second{};
    unsigned int replyLength = 0;
    const int result = execute(static_cast<int>(command.size()), command.data(), &replyLength, reply.data(),
                               second.data());
    // The block is zeroed, then at most N reply bytes are copied, so a shorter reply leaves zeros
    // after it. A failed command still copies whatever length it reported.
    std::memset(block, 0, N);
    *length = std::min<uint32_t>(replyLength, N);
    std::memcpy(block, reply.data(), *length);
    return result == 0 && *length > 0;
  }

  bool QuerySamId(char* buffer) {
    if (!connected_) return false;
    const auto query = TQ_VENDOR_ENTRY(CRT288_GetIDCardSAMID);
    if (!query) return false;
    char samId[kSamIdBytes + 1] = {};
    if (query(samId) != 0) return false;
    // At most 47 characters are copied and then terminated, so the result fits the 48-byte serial
    // buffer; a 64-character id is cut to 47.
    const size_t length = strnlen(samId, kSerialBytes - 1);
    std::memcpy(buffer, samId, length);
    buffer[length] = '\0';
    return true;
  }

  bool connected_ = false;  // changed only under the family lock
};

}  // namespace

std::unique_ptr<IdReaderFamily> MakeCrt288xFamily(IdReaderFamilyShared& shared) {
  return std::make_unique<Crt288xFamily>(shared);
}

}  // namespace tq
