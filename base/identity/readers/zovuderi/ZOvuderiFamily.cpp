// The ZOvuderi family: one reader, found on ports 1001 to 1016, through the
// HD_ calls of another maker's client library.
#include "identity/readers/IdReaderFamily.h"
#include "identity/readers/zovuderi/ZOvuderiApi.h"

namespace tq {
namespace {

// HD_Read_IDFPInfo returns this for a card without fingerprint data; ReadBlocks then reads again
// with HD_Read_IDInfo.
constexpr int kNoFingerprints = -12;
// Stands in for a result when an entry point is missing: it is neither 0 nor -12, so the read
// fails without a fallback.
constexpr int kMissingEntry = -999;

class ZOvuderiFamily final : public IdReaderFamily {
 public:
  using IdReaderFamily::IdReaderFamily;

  const IdReaderFamilyTraits& Traits() const override {
    static const IdReaderFamilyTraits traits{IdReaderFamilyKind::kZOvuderi, L"IdReaderMgr2", "idreader2",
                                             "ZOvuderi.dll", true, 48, "usb"};
    return traits;
  }

  // Release ignores its argument, because the library keeps the one open port itself; Release(0)
  // closes whatever is open.
  bool Probe() override {
    if (!OpenFirstPort()) return false;
    Release(0);
    return true;
  }

  // Only one reader at a time: once any port is held, nothing is searched. Otherwise the first
  // port that opens is returned and left open.
  std::vector<int32_t> Search(const std::vector<int32_t>& held) override {
    if (!held.empty()) return {};
    const int32_t port = OpenFirstPort();
    if (port == 0) return {};
    return {port};
  }

  // Here 0 means the module answers, unlike sdtapi's 0x90.
  bool Alive(int32_t) override {
    const auto status = TQ_VENDOR_ENTRY(HD_Get_SAMStatus);
    return status && status() == 0;
  }

  void Release(int32_t) override {
    if (const auto close = TQ_VENDOR_ENTRY(HD_CloseComm)) close();
  }

  bool CardPresent(int32_t) override {
    const auto authenticate = TQ_VENDOR_ENTRY(HD_Authenticate);
    return authenticate && authenticate() == 0;
  }

  void FindAndSelect(int32_t device) override { CardPresent(device); }

  // Text and photo lengths are always reported at full size. The fingerprint length becomes 1024
  // only when the full read returns 0. Example: a result of -12 leads to HD_Read_IDInfo, which
  // writes the photo and text again, and fingerprintLength stays 0.
  bool ReadBlocks(int32_t, CardBlocks* blocks) override {
    blocks->textLength = kCardTextBytes;
    blocks->photoLength = kCardPhotoBytes;
    blocks->fingerprintLength = 0;
    const auto readAll = TQ_VENDOR_ENTRY(HD_Read_IDFPInfo);
    const int result = readAll ? readAll(blocks->fingerprints, blocks->photo, blocks->text) : kMissingEntry;
    if (result == 0) {
      blocks->fingerprintLength = kCardFingerprintBytes;
      return true;
    }
    // Any other failure, kMissingEntry included, fails the read without the base read.
    if (result != kNoFingerprints) return false;
    const auto readBase = TQ_VENDOR_ENTRY(HD_Read_IDInfo);
    return (readBase ? readBase(blocks->photo, blocks->text) : kMissingEntry) == 0;
  }

  // The buffer goes to the library unchanged; the call writes no terminator, so the caller's
  // buffer must already be zeroed.
  bool QuerySerial(int32_t, char* buffer) override {
    const auto query = TQ_VENDOR_ENTRY(HD_Get_SAMIDToStr);
    return query && query(buffer) == 0;
  }

 private:
  // The first of ports 1001 to 1016 that opens, left open; 0 for none.
  int32_t OpenFirstPort() {
    const auto open = TQ_VENDOR_ENTRY(HD_InitComm);
    // The loop stops at once when the entry point is missing, and 0 is returned.
    for (int32_t port = 1001; open && port <= 1016; ++port) {
      if (open(port) == 0) return port;
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<IdReaderFamily> MakeZOvuderiFamily(IdReaderFamilyShared& shared) {
  return std::make_unique<ZOvuderiFamily>(shared);
}

}  // namespace tq
