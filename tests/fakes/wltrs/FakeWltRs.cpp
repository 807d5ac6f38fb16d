// Fake card-photo decoder: reads the photo file and writes a BMP beside it.
#include "wltrs/FakeWltRs.h"

#include <atomic>
#include <string>

#include "FakeVendor.h"
#include "identity/WltRsApi.h"

namespace {
// The value GetBmp returns; it is atomic, so tests set it without a lock.
std::atomic<int> gResult{1};
fake::CallLog gLog;
std::mutex gPhotoMutex;
std::vector<uint8_t> gLastPhoto;
}  // namespace

extern "C" int GetBmp(const char* wltPath, int mode) {
  gLog.Add("GetBmp " + std::to_string(mode) + " " + wltPath);
  const std::string path(wltPath);
  // The file is read and kept even when the result is a failure, so FakeWlt_LastPhoto reflects
  // every call.
  const std::vector<uint8_t> photo = fake::ReadFile(path);
  {
    std::lock_guard lock(gPhotoMutex);
    gLastPhoto = photo;
  }
  const int result = gResult.load();
  // A path not ending in ".wlt" returns 1 without writing anything; "/tmp/a.wlt" writes
  // "/tmp/a.bmp".
  if (result != 1 || path.size() < 4 || path.compare(path.size() - 4, 4, ".wlt") != 0) return result;
  fake::WriteBmp(path.substr(0, path.size() - 4) + ".bmp", photo.data(), photo.size());
  return 1;
}

FAKE_EXPORT void FakeWlt_SetResult(int result) { gResult = result; }
FAKE_EXPORT const char* FakeWlt_CallLog(void) { return gLog.Text(); }
// The pointer stays valid only until the next GetBmp or FakeWlt_Reset.
FAKE_EXPORT const unsigned char* FakeWlt_LastPhoto(unsigned* size) {
  std::lock_guard lock(gPhotoMutex);
  *size = static_cast<unsigned>(gLastPhoto.size());
  return gLastPhoto.data();
}

FAKE_EXPORT void FakeWlt_Reset(void) {
  gResult = 1;
  gLog.Clear();
  std::lock_guard lock(gPhotoMutex);
  gLastPhoto.clear();
}
