// libzkfp: a reader whose library opens the device once for the family,
// captures an image of the size the device reports together with its own
// template, and scores two templates in its database.
#include <algorithm>

#include "identity/collectors/FpCollectorFamily.h"

namespace tq {
namespace {

using Init = int (*)();
using Terminate = int (*)();
using OpenDevice = void* (*)(int index);
using CloseDevice = int (*)(void* device);
using DbInit = void* (*)();
using DbFree = int (*)(void* database);
using GetParameters = int (*)(void* device, int code, unsigned char* value, unsigned* size);
using AcquireFingerprint = int (*)(void* device, unsigned char* image, unsigned imageSize, unsigned char* tmpl,
                                   unsigned* tmplLength);
using DbMatch = int (*)(void* database, const unsigned char* template1, unsigned length1,
                        const unsigned char* template2, unsigned length2);

// Parameter codes passed to ZKFPM_GetParameters to ask for the image width and height.
constexpr int kWidthParameter = 1, kHeightParameter = 2;
// Larger than any reader's image: a device that reports more is not trusted.
constexpr int32_t kMaxSide = 2048;

// The device and database handles live in shared_, so every collector of the family works through
// the single device that Load opened. Unload releases that device, and Present only tells whether
// a device is still held.
class ZkfpFamily : public FpCollectorFamily {
 public:
  using FpCollectorFamily::FpCollectorFamily;

  const FpFamilyTraits& Traits() const override {
    static const FpFamilyTraits traits{FpFamilyKind::kZkfp, L"FpCollectorMgr4", "libzkfp.dll", "usb"};
    return traits;
  }

  // The steps are: open the library, initialise it, open device 0, then create the match database.
  // A failure at any step undoes the finished steps in reverse order, so a failed Load leaves no
  // handle in shared_.
  TqResult Load(const std::string& path, bool) override {
    if (!shared_.vendor.Open(path)) return TQ_E_NO_LIBRARY;
    auto init = Entry<Init>("ZKFPM_Init");
    if (!init || init() != 0) {
      shared_.vendor.Close();
      return TQ_E_NOT_INITIALISED;
    }
    auto open = Entry<OpenDevice>("ZKFPM_OpenDevice");
    shared_.device = open ? open(0) : nullptr;
    if (!shared_.device) {
      // The library session is terminated while the library is still open, before it is closed.
      Terminate_();
      shared_.vendor.Close();
      return TQ_E_FAILED;
    }
    auto dbInit = Entry<DbInit>("ZKFPM_DBInit");
    shared_.database = dbInit ? dbInit() : nullptr;
    if (!shared_.database) {
      CloseDevice_();
      Terminate_();
      shared_.vendor.Close();
      return TQ_E_FAILED;
    }
    return TQ_OK;
  }

  // Releases in the reverse order of Load: database, device, library session, then the library.
  void Unload() override {
    if (auto dbFree = Entry<DbFree>("ZKFPM_DBFree")) dbFree(shared_.database);
    shared_.database = nullptr;
    CloseDevice_();
    Terminate_();
    shared_.vendor.Close();
  }

  // Load fails without device 0, so a successful Load already establishes the sensor.
  bool PresentFromLoad() const override { return true; }
  bool Present() override { return shared_.device != nullptr; }

  // The template is cleared first so a failed capture never hands back an earlier one. The shape
  // is queried on every capture; a 300 x 400 reader, for example, gets a 120000-byte buffer, and
  // that size is passed to the library.
  bool Capture(FpCapture& capture, bool wantTemplate) override {
    capture.deviceTemplate.clear();
    if (!shared_.device) return false;
    int32_t width = 0, height = 0;
    // An image whose shape the device does not give cannot be read safely.
    if (!Parameter(kWidthParameter, &width) || !Parameter(kHeightParameter, &height)) return false;
    // With both sides at most 2048, the pixel count is at most 4194304, which fits the unsigned
    // size handed to the library.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    capture.width = width;
    capture.height = height;
    capture.raw.assign(static_cast<size_t>(width) * height, 0);
    auto acquire = Entry<AcquireFingerprint>("ZKFPM_AcquireFingerprint");
    // `length` goes in as the buffer size and comes back as the template's length.
    uint8_t tmpl[kFpTemplateBytes] = {};
    unsigned length = kFpTemplateBytes;
    if (!acquire ||
        acquire(shared_.device, capture.raw.data(), static_cast<unsigned>(capture.raw.size()), tmpl, &length) != 0)
      return false;
    // The library may succeed on an image with no finger; HasFinger decides, and then no template
    // is kept either.
    if (!HasFinger(capture.raw.data(), capture.raw.size())) return false;
    // A length beyond the buffer the reader was given is not believed.
    if (wantTemplate && length > 0 && length <= kFpTemplateBytes) capture.deviceTemplate.assign(tmpl, tmpl + length);
    return true;
  }

  TqImageRec* MakeImage(const FpCapture& capture) const override {
    return GreyImage(capture.raw.data(), capture.width, capture.height, capture.width);
  }

  // Returns -1 when the entry, the database, the captured template or the stored one is missing.
  // Otherwise it returns the library's result unchanged.
  int32_t MatchScore(const std::vector<uint8_t>& deviceTemplate, const uint8_t* stored, uint32_t length) override {
    auto match = Entry<DbMatch>("ZKFPM_DBMatch");
    if (!match || !shared_.database || deviceTemplate.empty() || !stored) return -1;
    return match(shared_.database, deviceTemplate.data(), static_cast<unsigned>(deviceTemplate.size()), stored,
                 length);
  }

 private:
  // `size` tells the library that four bytes are available at `value`.
  bool Parameter(int code, int32_t* value) {
    auto get = Entry<GetParameters>("ZKFPM_GetParameters");
    unsigned size = sizeof *value;
    return get && get(shared_.device, code, reinterpret_cast<unsigned char*>(value), &size) == 0;
  }
  // The device is forgotten even when the close entry is missing, so Present reports false
  // afterwards.
  void CloseDevice_() {
    if (auto close = Entry<CloseDevice>("ZKFPM_CloseDevice"); close && shared_.device) close(shared_.device);
    shared_.device = nullptr;
  }
  void Terminate_() {
    if (auto terminate = Entry<Terminate>("ZKFPM_Terminate")) terminate();
  }
};

}  // namespace

std::unique_ptr<FpCollectorFamily> MakeZkfpFamily(FpFamilyShared& shared) {
  return std::make_unique<ZkfpFamily>(shared);
}

}  // namespace tq
