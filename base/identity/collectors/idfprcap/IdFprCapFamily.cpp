// ID_FprCap: a sensor with a LIVESCAN interface; every call is bracketed by
// LIVESCAN_Init and LIVESCAN_Close. The vendor does not say whether a finger
// lay on the sensor: the image's dark pixels decide.
#include "identity/collectors/FpCollectorFamily.h"

namespace tq {
namespace {

using Init = int (*)();
using Close = int (*)();
using Channel = int (*)(int channel);
using GetRawData = int (*)(int channel, unsigned char* data);

constexpr int32_t kWidth = 256, kHeight = 360;
// What a missing LIVESCAN_Init counts as.
constexpr int kInitMissing = -9;

class IdFprCapFamily : public FpCollectorFamily {
 public:
  using FpCollectorFamily::FpCollectorFamily;

  const FpFamilyTraits& Traits() const override {
    static const FpFamilyTraits traits{FpFamilyKind::kIdFprCap, L"FpCollectorMgr2", "ID_FprCap.dll", "usb"};
    return traits;
  }

  bool Present() override {
    const int ready = CallInit();
    CallClose();
    return ready >= 1;
  }

  bool Capture(FpCapture& capture, bool) override {
    capture.raw.resize(size_t{kWidth} * kHeight);
    CallInit();
    if (auto begin = Entry<Channel>("LIVESCAN_BeginCapture")) begin(0);
    auto getData = Entry<GetRawData>("LIVESCAN_GetFPRawData");
    const bool taken = getData && getData(0, capture.raw.data()) == 1;
    if (auto end = Entry<Channel>("LIVESCAN_EndCapture")) end(0);
    CallClose();
    return taken && HasFinger(capture.raw.data(), capture.raw.size());
  }

  TqImageRec* MakeImage(const FpCapture& capture) const override {
    return GreyImage(capture.raw.data(), kWidth, kHeight, kWidth);
  }

 private:
  int CallInit() {
    auto init = Entry<Init>("LIVESCAN_Init");
    return init ? init() : kInitMissing;
  }
  void CallClose() {
    if (auto close = Entry<Close>("LIVESCAN_Close")) close();
  }
};

}  // namespace

std::unique_ptr<FpCollectorFamily> MakeIdFprCapFamily(FpFamilyShared& shared) {
  return std::make_unique<IdFprCapFamily>(shared);
}

}  // namespace tq
