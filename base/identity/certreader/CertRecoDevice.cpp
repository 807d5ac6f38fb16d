/*
 * Runs the certificate reader. Open loads the camera, chip and OCR libraries, picks the camera
 * with the wanted vendor and product ids, opens and starts it, and registers the device in a
 * process-wide table under a fresh cookie. The camera's thread calls OnPicture once per file, and
 * Picture gathers three files, parses them and queues events. Drain delivers those events on the
 * opening thread when the event target's message arrives. ReadInfo starts a capture, and Close
 * stops the camera, unregisters it, delivers what is left and unloads. The table's active flag
 * allows only one open device at a time.
 */
#include "identity/certreader/CertRecoDevice.h"

#include <cstring>
#include <filesystem>
#include <map>

#include "core/sdk/SdkState.h"
#include "identity/certreader/CertRecoInfo.h"
#include "identity/certreader/CertRecoParse.h"
#include "platform/KnownFolders.h"

namespace tq {
namespace {

using namespace certreco;

constexpr uint32_t kEventMessage = platform::kUserMessage + 100;
constexpr uint16_t kCameraVendor = 0x1BCF, kCameraProduct = 0x0B15;
constexpr int kMaxDevices = 16, kMaxResolutions = 32;
constexpr int kChipPort = 3001;
constexpr int kCaptureStart = 1, kCaptureStop = 4;
// Where the camera's record carries the file's UTF-8 path, and the most of
// it that is read.
constexpr size_t kPathAt = 12, kMaxPathBytes = 4096;
constexpr size_t kPicturesPerCapture = 3;

// The open device, found by the cookie the camera hands back.
struct DeviceTable {
  std::mutex lock;
  std::map<uint32_t, TqCertRecoDeviceRec*> devices;
  uint32_t nextCookie = 0;
  bool active = false;
};

DeviceTable& Table() {
  static DeviceTable table;
  return table;
}

// Returns null when the library is not loaded, so every call site can skip an entry point instead
// of failing.
template <typename Function>
Function Resolve(const platform::SharedLibrary& library, const char* name) {
  return library.IsOpen() ? library.Resolve<Function>(name) : nullptr;
}

// Copies at most capacity-1 bytes into an already zeroed buffer, so the last byte stays zero. For
// example, a 600-byte folder in a 512-byte slot gives 511 bytes plus a terminator.
void PutText(uint8_t* at, size_t capacity, const std::string& text) {
  std::memcpy(at, text.data(), std::min(text.size(), capacity - 1));
}

// Writes `value` byte for byte in native order at any offset, so no alignment is needed inside the
// parameter block.
template <typename T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace
}  // namespace tq

using namespace tq;
using namespace tq::certreco;

TqCertRecoDeviceRec::TqCertRecoDeviceRec() = default;

TqCertRecoDeviceRec::~TqCertRecoDeviceRec() {
  if (camera_.IsOpen()) Close();
}

TqResult TqCertRecoDeviceRec::Open(CertRecoCallback callback, void* user) {
  if (!callback) return TQ_E_BAD_ARGUMENT;
  DeviceTable& table = Table();
  {
    std::lock_guard lock(table.lock);
    if (table.active) return TQ_E_BUSY;
    table.active = true;
  }
  // Any failure after the flag is set must go through `fail`, which unloads what was loaded and
  // clears `active` so a later Open can try again.
  const auto fail = [&](TqResult result) {
    Unload();
    std::lock_guard lock(table.lock);
    table.active = false;
    return result;
  };
  // Loaded by full path: the libraries find their companions through their
  // own run paths, and the process's current folder is never changed.
  const std::string folder = LibraryFolder(L"CertReco") + "certReco/";
  if (!camera_.Open(platform::LibraryFileName(folder + "SPHCam_Com.dll")) ||
      !chip_.Open(platform::LibraryFileName(folder + "termb.dll")) ||
      !ocr_.Open(platform::LibraryFileName(folder + "IDCardOCR.dll")))
    return fail(TQ_E_NO_LIBRARY);

  // The chip library gets the temporary folder as its output folder. The parse later reads the
  // chip photo from this same folder.
  chipFolder_ = platform::TempFolder();
  if (auto init = Resolve<InitCommOutput>(chip_, "CIT_InitComm_Output"))
    init(kChipPort, chipFolder_.c_str(), static_cast<int>(chipFolder_.size()));
  // The handler runs on the thread that opened the device. It only drains the queue, so a posted
  // message with nothing queued does no harm.
  target_ = std::make_unique<platform::EventTarget>([this](uint32_t message, uintptr_t, intptr_t) {
    if (message == kEventMessage) Drain();
    return intptr_t{0};
  });

  auto list = Resolve<GetDeviceList>(camera_, "SPHCam_GetDeviceList");
  std::vector<uint8_t> entries(kDeviceEntryBytes * kMaxDevices, 0);
  // The library's answer is clamped to the buffer's 16 entries. A negative or zero answer skips
  // the loop and Open fails with TQ_E_FAILED.
  const int count = list ? std::min<int>(list(entries.data(), kMaxDevices), kMaxDevices) : 0;
  const uint8_t* chosen = nullptr;
  for (int i = 0; i < count && !chosen; ++i) {
    const uint8_t* entry = entries.data() + i * kDeviceEntryBytes;
    uint16_t vendor, product;
    // Each 1040-byte entry starts with the vendor id and then the product id as native-order
    // 16-bit values.
    std::memcpy(&vendor, entry, 2);
    std::memcpy(&product, entry + 2, 2);
    if (vendor == kCameraVendor && product == kCameraProduct) chosen = entry;
  }
  if (!chosen) return fail(TQ_E_FAILED);
  // Keeps its own copy because `entries` is freed when Open returns, while every later camera call
  // takes the entry by address.
  std::memcpy(entry_, chosen, kDeviceEntryBytes);

  {
    std::lock_guard lock(table.lock);
    cookie_ = ++table.nextCookie;
    // If the counter wraps, 0 is skipped, so no registered device gets the cookie a device holds
    // before Open assigns one.
    if (cookie_ == 0) cookie_ = ++table.nextCookie;
  }
  // The window and callback of the camera's own protocol are 32-bit values:
  // the device travels as its cookie, the callback's address in 64 bits
  // across the unused word after it.
  std::vector<uint8_t> parameters(kOpenParametersBytes, 0);
  const std::string temp = chipFolder_;
  Put<uint32_t>(&parameters[0], 1);
  Put<uint16_t>(&parameters[8], 1);
  Put<uint16_t>(&parameters[10], 75);
  PutText(&parameters[12], 512, temp);
  PutText(&parameters[524], 512, "SPHCam");
  Put<uint16_t>(&parameters[1038], 96);
  Put<uint32_t>(&parameters[1040], cookie_);
  Put<uint64_t>(&parameters[1044], reinterpret_cast<uint64_t>(&TqCertRecoDeviceRec::OnPicture));
  Put<uint32_t>(&parameters[1052], 1);
  PutText(&parameters[1060], 512, temp);
  PutText(&parameters[1572], 512, "SPHCam");
  auto open = Resolve<OpenDevice>(camera_, "SPHCam_OpenDevice");
  if (!open || open(entry_, parameters.data()) == 0) return fail(TQ_E_FAILED);

  std::vector<Resolution> resolutions(kMaxResolutions);
  auto getResolutions = Resolve<GetResolutionList>(camera_, "SPHCam_GetResolutionList");
  // The first listed resolution is set only when the camera lists at least one. Otherwise the
  // camera keeps its own setting.
  if (getResolutions && getResolutions(entry_, resolutions.data(), kMaxResolutions, 0) >= 1)
    if (auto set = Resolve<SetResolution>(camera_, "SPHCam_SetResolution")) set(entry_, resolutions[0], 0);

  {
    // Registered before the start, so the first picture finds the device.
    std::lock_guard lock(table.lock);
    table.devices[cookie_] = this;
  }
  auto control = Resolve<CaptureControl>(camera_, "SPHCam_CaptureControl");
  // When the start fails, the device is closed and removed from the table before `fail` unloads
  // the libraries, so no later picture can reach it. The last-error answer is fetched but not
  // used.
  if (!control || control(entry_, kCaptureStart) == 0) {
    if (auto lastError = Resolve<GetLastErr>(camera_, "SPHCam_GetLastErr")) lastError();
    if (auto close = Resolve<CloseDevice>(camera_, "SPHCam_CloseDevice")) close(entry_);
    {
      std::lock_guard lock(table.lock);
      table.devices.erase(cookie_);
    }
    return fail(TQ_E_FAILED);
  }
  // Set only on success. Drain reads these on the opening thread.
  callback_ = callback;
  user_ = user;
  return TQ_OK;
}

TqResult TqCertRecoDeviceRec::Close() {
  // A device whose Open never succeeded has no camera loaded, so Close reports TQ_E_FAILED and
  // leaves the table alone.
  if (!camera_.IsOpen()) return TQ_E_FAILED;
  if (target_ && !target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  // Stopping and closing the camera comes before unregistering, so no new capture callbacks start
  // after the erase below.
  if (auto control = Resolve<CaptureControl>(camera_, "SPHCam_CaptureControl")) control(entry_, kCaptureStop);
  if (auto close = Resolve<CloseDevice>(camera_, "SPHCam_CloseDevice")) close(entry_);
  DeviceTable& table = Table();
  {
    // Waits for a capture callback that is still running.
    std::lock_guard lock(table.lock);
    table.devices.erase(cookie_);
  }
  // The events already made still reach the caller; their records are
  // freed after their callback.
  Drain();
  // Unload follows Drain, so the event target still exists while the remaining events are
  // delivered.
  Unload();
  {
    std::lock_guard lock(lock_);
    captured_.clear();
  }
  // The flag is cleared last, so a new Open cannot start until this device has fully unloaded.
  std::lock_guard lock(table.lock);
  table.active = false;
  return TQ_OK;
}

void TqCertRecoDeviceRec::Unload() {
  // The chip connection is closed while the chip library is still loaded. The event target is
  // dropped before the libraries so that nothing is posted to it afterwards.
  if (auto close = Resolve<NoArguments>(chip_, "CIT_CloseComm")) close();
  target_.reset();
  ocr_.Close();
  chip_.Close();
  camera_.Close();
}

TqResult TqCertRecoDeviceRec::ReadInfo() {
  auto capture = Resolve<CapturePhoto>(camera_, "SPHCam_CapturePhoto");
  {
    // Files of a capture that never finished belong to no record: they
    // would otherwise be merged with this capture's.
    std::lock_guard lock(lock_);
    std::error_code ignored;
    for (const std::string& path : captured_) std::filesystem::remove(path, ignored);
    captured_.clear();
  }
  // Returns as soon as the camera accepts the request. The pictures and the record arrive later as
  // callback events.
  return capture && capture(entry_) != 0 ? TQ_OK : TQ_E_FAILED;
}

void TqCertRecoDeviceRec::OnPicture(uint32_t cookie, const void* record, uint32_t) {
  if (!record) return;
  const char* text = static_cast<const char*>(record) + kPathAt;
  // The path is read from byte 12 and at most 4096 bytes are taken, so an unterminated record is
  // not overrun.
  const std::string path(text, strnlen(text, kMaxPathBytes));
  DeviceTable& table = Table();
  // The table lock stays held through Picture and its parse. This is what makes Close's erase wait
  // for a running callback.
  std::lock_guard lock(table.lock);
  const auto found = table.devices.find(cookie);
  if (found == table.devices.end()) return;  // closed meanwhile
  found->second->Picture(path);
}

void TqCertRecoDeviceRec::Picture(const std::string& path) {
  std::vector<std::string> files;
  size_t count;
  {
    std::lock_guard lock(lock_);
    captured_.push_back(path);
    count = captured_.size();
    // On the third file the list is swapped out, which leaves `captured_` empty for the next
    // capture while `files` holds the three paths.
    if (count == kPicturesPerCapture) files.swap(captured_);
  }
  // The first file of a capture is reported at once. The parse runs only on the third, then the
  // files are deleted, and the result event is followed by the done event.
  if (count == 1) Queue(TQ_CERTRECO_FIRST_PICTURE, nullptr);
  if (count != kPicturesPerCapture) return;
  Queue(TQ_CERTRECO_RESULT, ParseCertRecoResult(*this, files));
  std::error_code ignored;
  for (const std::string& file : files) std::filesystem::remove(file, ignored);
  Queue(TQ_CERTRECO_DONE, nullptr);
}

void TqCertRecoDeviceRec::Queue(int32_t event, CertRecoInfoRec* info) {
  {
    std::lock_guard lock(lock_);
    // The queue owns `info` until Drain delivers it.
    events_.push_back({event, info});
  }
  target_->Post(kEventMessage);
}

void TqCertRecoDeviceRec::Drain() {
  for (;;) {
    Event next;
    {
      std::lock_guard lock(lock_);
      if (events_.empty()) return;
      next = events_.front();
      events_.pop_front();
    }
    // The callback runs outside `lock_`, so it may call back into the SDK. The record is deleted
    // right after it returns, so a callback that wants to keep it must clone it.
    if (callback_) callback_(this, next.event, next.info, user_);
    delete next.info;
  }
}
