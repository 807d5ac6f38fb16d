// Fake camera library: lists scripted devices and, per capture, copies the
// test's picture files into the temp folder it was given and reports each
// from a thread of its own.
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "FakeCertReader.h"
#include "FakeVendor.h"

namespace {

using Callback = void (*)(uint32_t cookie, const void* record, uint32_t unused);

// Guards the state below, which is shared by the test controls, the camera entry points and the
// capture thread.
std::mutex gMutex;
std::condition_variable gWake;
fake::CallLog gLog;
std::vector<unsigned short> gIds;
bool gRefuseOpen = false, gRefuseStart = false;
std::vector<std::string> gSources;
std::string gFolder;
uint32_t gCookie = 0;
Callback gCallback = nullptr;
std::thread gThread;
bool gRunning = false;
// gRequested counts CapturePhoto calls since the last start, and gDone counts requests that have
// been fully reported. gFileNumber is never reset, so file names keep counting up across starts.
int gRequested = 0, gDone = 0, gFileNumber = 0;

// The capture thread. It sleeps until a request is pending or capture stops. For each request it
// copies every source into the folder as sphcam_<n>.bmp and passes the path to the callback.
void Run() {
  std::unique_lock lock(gMutex);
  for (;;) {
    gWake.wait(lock, [] { return !gRunning || gRequested > gDone; });
    if (!gRunning) return;
    // Works on a copy, so a test that replaces the pictures while the lock is released cannot
    // disturb the loop.
    const std::vector<std::string> sources = gSources;
    for (const std::string& source : sources) {
      const std::string target = gFolder + "sphcam_" + std::to_string(++gFileNumber) + ".bmp";
      std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
      // The record is 12 zero bytes followed by the zero-terminated path at offset 12.
      std::vector<char> record(12 + target.size() + 1, 0);
      std::memcpy(record.data() + 12, target.c_str(), target.size());
      const Callback callback = gCallback;
      const uint32_t cookie = gCookie;
      // The lock is released around the callback, so the callback can call back into the library
      // (for example CapturePhoto) without deadlocking.
      lock.unlock();
      callback(cookie, record.data(), 0);
      lock.lock();
    }
    // A request counts as done only after all of its pictures are reported. FakeCam_WaitIdle waits
    // on this count.
    ++gDone;
    gWake.notify_all();
  }
}

}  // namespace

extern "C" {

void FakeCam_Devices(const unsigned short* ids, int count) {
  std::lock_guard lock(gMutex);
  // ids holds count vendor/product pairs, so 2 * count values are copied.
  gIds.assign(ids, ids + 2 * count);
}

void FakeCam_Refuse(int open, int start) {
  std::lock_guard lock(gMutex);
  gRefuseOpen = open, gRefuseStart = start;
}

void FakeCam_Pictures(const char* const* sources, int count) {
  std::lock_guard lock(gMutex);
  gSources.assign(sources, sources + count);
}

void FakeCam_WaitIdle(void) {
  std::unique_lock lock(gMutex);
  // Returns at once when nothing is pending, including when capture was never started.
  gWake.wait(lock, [] { return gDone >= gRequested; });
}

const char* FakeCam_CallLog(void) { return gLog.Text(); }

void FakeCam_Reset(void) {
  std::lock_guard lock(gMutex);
  gIds.clear();
  gRefuseOpen = gRefuseStart = false;
  gSources.clear();
  gLog.Clear();
}

uint16_t SPHCam_GetDeviceList(uint8_t* entries, int capacity) {
  std::lock_guard lock(gMutex);
  gLog.Add("SPHCam_GetDeviceList " + std::to_string(capacity));
  // Limited to capacity. Each entry is 1040 bytes, with the vendor at offset 0 and the product at
  // offset 2.
  const int count = std::min<int>(static_cast<int>(gIds.size() / 2), capacity);
  for (int i = 0; i < count; ++i) {
    std::memcpy(entries + i * 1040, &gIds[2 * i], 2);
    std::memcpy(entries + i * 1040 + 2, &gIds[2 * i + 1], 2);
  }
  return static_cast<uint16_t>(count);
}

int SPHCam_OpenDevice(const uint8_t*, const uint8_t* parameters) {
  std::lock_guard lock(gMutex);
  gLog.Add("SPHCam_OpenDevice");
  if (gRefuseOpen) return 0;
  // Reads the folder string from offset 12 of the parameters, the cookie from offset 1040 and the
  // callback address from the 8 bytes at offset 1044.
  gFolder = reinterpret_cast<const char*>(parameters + 12);
  std::memcpy(&gCookie, parameters + 1040, 4);
  uint64_t address;
  std::memcpy(&address, parameters + 1044, 8);
  gCallback = reinterpret_cast<Callback>(address);
  return 1;
}

int SPHCam_GetResolutionList(const uint8_t*, uint8_t* list, int capacity, int) {
  std::lock_guard lock(gMutex);
  gLog.Add("SPHCam_GetResolutionList " + std::to_string(capacity));
  // Fills the first 152 bytes with a marker pattern and reports 2.
  std::memset(list, 0x5A, 152);
  return 2;
}

struct Resolution {
  uint8_t bytes[152];
};

int SPHCam_SetResolution(const uint8_t*, Resolution resolution, int) {
  std::lock_guard lock(gMutex);
  // The record arrives by value. Logging its first and last bytes lets tests check that all 152
  // bytes came through.
  gLog.Add("SPHCam_SetResolution " + std::to_string(resolution.bytes[0]) + " " + std::to_string(resolution.bytes[151]));
  return 1;
}

int SPHCam_CaptureControl(const uint8_t*, int command) {
  std::unique_lock lock(gMutex);
  gLog.Add("SPHCam_CaptureControl " + std::to_string(command));
  // Command 1 starts capture: counts are reset and the thread begins. Command 4 stops capture only
  // while it is running, and the mutex is released before the join, because Run needs the lock to
  // see the cleared flag and return.
  if (command == 1) {
    if (gRefuseStart) return 0;
    gRunning = true;
    gRequested = gDone = 0;
    gThread = std::thread(Run);
  } else if (command == 4 && gRunning) {
    gRunning = false;
    gWake.notify_all();
    lock.unlock();
    gThread.join();
  }
  return 1;
}

int SPHCam_CapturePhoto(const uint8_t*) {
  std::lock_guard lock(gMutex);
  gLog.Add("SPHCam_CapturePhoto");
  // A photo is refused unless capture has been started.
  if (!gRunning) return 0;
  ++gRequested;
  gWake.notify_all();
  return 1;
}

int SPHCam_GetLastErr(void) {
  gLog.Add("SPHCam_GetLastErr");
  return 7;
}

int SPHCam_CloseDevice(const uint8_t*) {
  gLog.Add("SPHCam_CloseDevice");
  return 1;
}

int SPHCam_VideoPropGet(const uint8_t*, int property, uint8_t* record) {
  gLog.Add("SPHCam_VideoPropGet " + std::to_string(property));
  // Fills the 24-byte property record with 0xEE.
  std::memset(record, 0xEE, 24);
  return 1;
}

int SPHCam_VideoPropSet(const uint8_t*, int property, const uint8_t* record) {
  int32_t value;
  // The value comes from offset 16 of the record and is logged with the record's first byte.
  std::memcpy(&value, record + 16, 4);
  gLog.Add("SPHCam_VideoPropSet " + std::to_string(property) + " " + std::to_string(value) + " " +
           std::to_string(record[0]));
  return 1;
}

}  // extern "C"
