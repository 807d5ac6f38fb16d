// zvCapacitiveDriver: a capacitive sensor whose capture is a finger image
// record with the 152 x 200 pixels from byte 46.
#include <string>

#include "identity/VendorText.h"
#include "identity/collectors/FpCollectorFamily.h"

namespace tq {
namespace {

using GetDeviceNum = int (*)(int* count);
using GetIsoImage = int (*)(int device, unsigned char* record, int mode, int flags);
using GetDeviceVersion = int (*)(int device, char* text);

// The record size bounds the pixel window: 46 + 152 * 200 = 30446 bytes, within the 30454 bytes of
// the record.
constexpr size_t kRecordBytes = 30454;
constexpr size_t kPixelsAt = 46;
constexpr int32_t kWidth = 152, kHeight = 200;
constexpr size_t kVersionBytes = 100;

class ZvFamily : public FpCollectorFamily {
 public:
  using FpCollectorFamily::FpCollectorFamily;

  const FpFamilyTraits& Traits() const override {
    static const FpFamilyTraits traits{FpFamilyKind::kZv, L"FpCollectorMgr", "zvCapacitiveDriver.dll", "hidraw"};
    return traits;
  }

  // True only when the call succeeds and reports at least one device.
  bool Present() override {
    auto getNum = Entry<GetDeviceNum>("zvGetDeviceNum");
    int count = 0;
    return getNum && getNum(&count) == 0 && count >= 1;
  }

  // The record is read from device 0 into a buffer sized to kRecordBytes. This family does no
  // dark-pixel finger check; success is just the vendor call returning 0.
  bool Capture(FpCapture& capture, bool) override {
    capture.raw.resize(kRecordBytes);
    auto getImage = Entry<GetIsoImage>("zvGetISOImage");
    return getImage && getImage(0, capture.raw.data(), 1, 0) == 0;
  }

  // The pixels are read in place from byte 46 of the record, one 152-byte row after another.
  TqImageRec* MakeImage(const FpCapture& capture) const override {
    return GreyImage(capture.raw.data() + kPixelsAt, kWidth, kHeight, kWidth);
  }

  // Reports device 0's version text; false when the entry is missing or the call fails.
  bool Serial(std::wstring* text) override {
    auto getVersion = Entry<GetDeviceVersion>("zvGetDeviceVersion");
    // One byte beyond what the vendor is given keeps a full buffer terminated.
    char version[kVersionBytes + 1] = {};
    if (!getVersion || getVersion(0, version) != 0) return false;
    *text = VendorTextToWide(version, kVersionBytes - 1);
    return true;
  }
};

}  // namespace

std::unique_ptr<FpCollectorFamily> MakeZvFamily(FpFamilyShared& shared) { return std::make_unique<ZvFamily>(shared); }

}  // namespace tq
