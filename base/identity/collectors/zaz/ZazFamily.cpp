// ZAZAPIt: a fingerprint module with a ZAZ interface, opened and closed
// around every presence test and capture. The module uploads 256 x 288
// bottom-up rows; the finger is the 208 x 276 window from row 6, column 24.
#include "identity/collectors/FpCollectorFamily.h"

namespace tq {
namespace {

using OpenDeviceEx = int (*)(void** handle, int type, int port, int baud, int packet, int device);
using CloseDeviceEx = int (*)(void* handle);
using SetImgLen = int (*)(int width, int height);
using GetImage = int (*)(void* handle, unsigned address);
using UpImage = int (*)(void* handle, unsigned address, unsigned char* data, int* length);

constexpr int kBufferWidth = 256, kBufferHeight = 288;
constexpr int32_t kWidth = 208, kHeight = 276;
constexpr int kFirstRow = 6, kFirstColumn = 24;
constexpr unsigned kAnyAddress = 0xFFFFFFFF;

class ZazFamily : public FpCollectorFamily {
 public:
  using FpCollectorFamily::FpCollectorFamily;

  const FpFamilyTraits& Traits() const override {
    static const FpFamilyTraits traits{FpFamilyKind::kZaz, L"FpCollectorMgr3", "ZAZAPIt.dll", "usb"};
    return traits;
  }

  void Prepare() override {
    if (auto setLength = Entry<SetImgLen>("ZAZSetIMGLen")) setLength(kBufferWidth, kBufferHeight);
  }

  bool Present() override {
    void* handle = nullptr;
    if (!Open(&handle)) return false;
    Close(handle);
    return true;
  }

  bool Capture(FpCapture& capture, bool) override {
    capture.raw.assign(size_t{kBufferWidth} * kBufferHeight, 0);
    void* handle = nullptr;
    if (!Open(&handle)) return false;
    auto getImage = Entry<GetImage>("ZAZGetImage");
    auto upImage = Entry<UpImage>("ZAZUpImage");
    int length = 0;
    const bool taken = getImage && getImage(handle, kAnyAddress) == 0 && upImage &&
                       upImage(handle, kAnyAddress, capture.raw.data(), &length) == 0;
    Close(handle);
    return taken;
  }

  // Buffer rows run bottom-up: the picture's top row is buffer row
  // kFirstRow + kHeight - 1, its bottom row buffer row kFirstRow.
  TqImageRec* MakeImage(const FpCapture& capture) const override {
    const uint8_t* top = capture.raw.data() + size_t{kFirstRow + kHeight - 1} * kBufferWidth + kFirstColumn;
    return GreyImage(top, kWidth, kHeight, -kBufferWidth);
  }

 private:
  bool Open(void** handle) {
    auto open = Entry<OpenDeviceEx>("ZAZOpenDeviceEx");
    return open && open(handle, 2, 0, 0, 2, 0) == 0;
  }
  void Close(void* handle) {
    if (auto close = Entry<CloseDeviceEx>("ZAZCloseDeviceEx")) close(handle);
  }
};

}  // namespace

std::unique_ptr<FpCollectorFamily> MakeZazFamily(FpFamilyShared& shared) { return std::make_unique<ZazFamily>(shared); }

}  // namespace tq
