#pragma once
// What differs between the fingerprint collector families: how the vendor
// library is loaded and unloaded, how a sensor is found, how one raw image
// is captured and turned into a TqImage, and the serial text. The manager,
// collector and detection-loop logic they share is in FpCollectorManager and
// FpCollector and calls these operations.
//
// Operations marked "locked" are called with the family lock held, so no
// two of them run at once for one family; Load and Unload run under the
// family registry lock instead (no other call of the family can run then).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TqBase.h"
#include "platform/Library.h"

namespace tq {

enum class FpFamilyKind { kZv, kIdFprCap, kZaz, kZkfp };

// Longest template a vendor may hand back (the size of the buffer it gets).
constexpr uint32_t kFpTemplateBytes = 2048;

// Process-wide state of one family, shared by all its managers and
// collectors.
struct FpFamilyShared {
  std::mutex lock;  // the family lock, held around every vendor call
  platform::SharedLibrary vendor;
  int managers = 0;  // open managers (guarded by the registry lock)
  void* device = nullptr;    // libzkfp: the reader opened at load
  void* database = nullptr;  // libzkfp: its template database
};

// One capture: the raw bytes as the vendor wrote them and, for libzkfp, the
// image's shape and the reader's own template.
struct FpCapture {
  std::vector<uint8_t> raw;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> deviceTemplate;  // empty when none was asked for or given
};

struct FpFamilyTraits {
  FpFamilyKind kind;
  const wchar_t* section;        // section of TqBase.ini with its "LibPath"
  const char* library;           // the vendor library, as the vendor names it
  const char* hotplugSubsystem;  // kernel subsystem whose changes trigger a presence check
};

class FpCollectorFamily {
 public:
  explicit FpCollectorFamily(FpFamilyShared& shared) : shared_(shared) {}
  virtual ~FpCollectorFamily() = default;
  FpCollectorFamily(const FpCollectorFamily&) = delete;
  FpCollectorFamily& operator=(const FpCollectorFamily&) = delete;

  virtual const FpFamilyTraits& Traits() const = 0;

  // Loads the library from `path` for the family's first manager. 18: it
  // cannot be loaded; 19: a required device does not answer; libzkfp also 1.
  virtual TqResult Load(const std::string& path, bool requireDevice);
  // Run after loading (also when no device was required).
  virtual void Prepare() {}
  // Undoes Load for the family's last manager.
  virtual void Unload() { shared_.vendor.Close(); }
  // Whether a new manager is present from the start without a test (libzkfp,
  // whose reader is opened by Load); such a family follows no removals.
  virtual bool PresentFromLoad() const { return false; }

  // Locked. Whether the sensor answers.
  virtual bool Present() = 0;
  // Locked. One capture into `capture` (its raw buffer sized by the family).
  // True when a finger image was taken. `wantTemplate`: libzkfp also keeps
  // the reader's template.
  virtual bool Capture(FpCapture& capture, bool wantTemplate) = 0;
  // The captured finger as a new 8-bit grey image; null without memory.
  virtual TqImageRec* MakeImage(const FpCapture& capture) const = 0;
  // Locked. The serial text; false when the sensor does not answer.
  virtual bool Serial(std::wstring* text) {
    *text = L"00000000";
    return true;
  }
  // Locked. libzkfp: the database's score of two templates (negative on
  // failure); -1 for the others, which have no database.
  virtual int32_t MatchScore(const std::vector<uint8_t>&, const uint8_t*, uint32_t) { return -1; }

 protected:
  // The vendor library's entry point `name`, looked up at each use; null
  // when the library lacks it (the call then counts as failed).
  template <typename Function>
  Function Entry(const char* name) const {
    return shared_.vendor.Resolve<Function>(name);
  }
  // Whether a finger lies on a raw grey image: more than 2000 of its bytes
  // are darker than 200.
  static bool HasFinger(const uint8_t* pixels, size_t count);
  // A grey image of `width` x `height` copied from rows of `stride` bytes
  // starting at `first`, picture row y taken from first + y * rowStep
  // (rowStep negative for bottom-up sources).
  static TqImageRec* GreyImage(const uint8_t* first, int32_t width, int32_t height, ptrdiff_t rowStep);

  FpFamilyShared& shared_;
};

std::unique_ptr<FpCollectorFamily> MakeFpCollectorFamily(FpFamilyKind kind, FpFamilyShared& shared);
FpFamilyShared& FpFamilyState(FpFamilyKind kind);
// Guards every family's manager count and its loading and unloading.
std::mutex& FpFamilyRegistryLock();

}  // namespace tq
