// The sdtapi family: several readers at once, one per port, through the
// SDT_ calls.
#include <algorithm>

#include "identity/readers/IdReaderFamily.h"
#include "identity/readers/sdtapi/SdtApi.h"

namespace tq {
namespace {

// The SDT_ open, select, read, status and serial calls count as done only on this code; any other
// result, or a missing entry point, is treated as failure.
constexpr int kSuccess = 0x90;
// Only the find call is compared with this code; a find that returns kSuccess still means no card.
constexpr int kCardFound = 0x9F;

// Ports in the order they are tried and numbered.
std::vector<int32_t> Ports() {
  std::vector<int32_t> ports;
  // Sixteen plain ports first, then sixteen from 1001, 32 in all; Probe stops at the first one
  // that opens, and Search reports ports in this order.
  for (int32_t port = 1; port <= 16; ++port) ports.push_back(port);
  for (int32_t port = 1001; port <= 1016; ++port) ports.push_back(port);
  return ports;
}

class SdtapiFamily final : public IdReaderFamily {
 public:
  using IdReaderFamily::IdReaderFamily;

  const IdReaderFamilyTraits& Traits() const override {
    static const IdReaderFamilyTraits traits{IdReaderFamilyKind::kSdtapi, L"IdReaderMgr", "", "sdtapi.dll", true, 48,
                                             "usb"};
    return traits;
  }

  // Closes the first port that opens at once, so a probe holds no port afterwards; the ports after
  // it are not tried.
  bool Probe() override {
    for (int32_t port : Ports()) {
      if (Open(port)) {
        Release(port);
        return true;
      }
    }
    return false;
  }

  // Every port that opens is kept open and returned, so several readers can be found at once.
  // Example: held {1} with readers on 1 and 1001 gives {1001}.
  std::vector<int32_t> Search(const std::vector<int32_t>& held) override {
    std::vector<int32_t> found;
    for (int32_t port : Ports()) {
      // The held check comes first, so a held port is never reopened; the && skips Open for it.
      if (std::find(held.begin(), held.end(), port) == held.end() && Open(port)) found.push_back(port);
    }
    return found;
  }

  bool Alive(int32_t port) override {
    const auto status = TQ_VENDOR_ENTRY(SDT_GetSAMStatus);
    return status && status(port, 0) == kSuccess;
  }

  void Release(int32_t port) override {
    if (const auto close = TQ_VENDOR_ENTRY(SDT_ClosePort)) close(port);
  }

  // A card counts as present only when it is found and then selected; Select is not called when
  // Find fails.
  bool CardPresent(int32_t port) override { return Find(port) && Select(port); }

  void FindAndSelect(int32_t port) override {
    if (Find(port)) Select(port);
  }

  bool ReadBlocks(int32_t port, CardBlocks* blocks) override {
    const auto read = TQ_VENDOR_ENTRY(SDT_ReadBaseFPMsg);
    if (!read) return false;
    // Zeroed before each read, as the call requires; when the entry point is missing, false is
    // returned before they are touched.
    blocks->textLength = blocks->photoLength = blocks->fingerprintLength = 0;
    return read(port, blocks->text, &blocks->textLength, blocks->photo, &blocks->photoLength, blocks->fingerprints,
                &blocks->fingerprintLength, 0) == kSuccess;
  }

  // The buffer goes straight to the library, so it must already be the zeroed 48 bytes the call
  // fills.
  bool QuerySerial(int32_t port, char* buffer) override {
    const auto query = TQ_VENDOR_ENTRY(SDT_GetSAMIDToStr);
    return query && query(port, buffer, 0) == kSuccess;
  }

 private:
  // On success the port is left open; Probe closes it through Release, and Search returns it open.
  bool Open(int32_t port) {
    const auto open = TQ_VENDOR_ENTRY(SDT_OpenPort);
    return open && open(port) == kSuccess;
  }
  // The manage info buffers are zeroed for each call and never read back.
  bool Find(int32_t port) {
    unsigned char manageInfo[4] = {};
    const auto find = TQ_VENDOR_ENTRY(SDT_StartFindIDCard);
    return find && find(port, manageInfo, 0) == kCardFound;
  }
  bool Select(int32_t port) {
    unsigned char manageInfo[8] = {};
    const auto select = TQ_VENDOR_ENTRY(SDT_SelectIDCard);
    return select && select(port, manageInfo, 0) == kSuccess;
  }
};

}  // namespace

std::unique_ptr<IdReaderFamily> MakeSdtapiFamily(IdReaderFamilyShared& shared) {
  return std::make_unique<SdtapiFamily>(shared);
}

}  // namespace tq
