// Fake ZOvuderi client library: one scripted reader.
#include "zovuderi/FakeZOvuderi.h"

#include <string>

#include "FakeVendor.h"
#include "identity/readers/zovuderi/ZOvuderiApi.h"

namespace {

// Guards the fake's state. Every HD_ entry point and every control except FakeHd_CallLog locks it,
// so the code under test and the test thread can call in from different threads.
std::mutex gMutex;
// gAttachedPort is the port the reader answers on, set by FakeHd_Attach. gOpenPort is the port
// HD_InitComm opened and HD_CloseComm resets. A value of 0 means none in both.
int gAttachedPort = 0, gOpenPort = 0;
bool gRefuseFingerprints = false;
fake::Card gCard;
std::string gSamId;
fake::CallLog gLog;

// The nonzero check keeps a closed port from matching when no reader is attached, since both are
// then 0. Example: after Attach(3) and InitComm(3) the reader answers; after CloseComm, gOpenPort
// is 0 and every later call gets its failure code.
bool Answers() { return gOpenPort != 0 && gOpenPort == gAttachedPort; }

}  // namespace

extern "C" {

int HD_InitComm(int port) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_InitComm " + std::to_string(port));
  // Opening a port other than the attached one fails with -1 and keeps the port opened before.
  if (port != gAttachedPort) return -1;
  gOpenPort = port;
  return 0;
}

int HD_CloseComm(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_CloseComm");
  gOpenPort = 0;
  return 0;
}

int HD_Get_SAMStatus(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_Get_SAMStatus");
  return Answers() ? 0 : -1;
}

int HD_Authenticate(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_Authenticate");
  // Authentication needs both a responding reader and a placed card; either missing gives -2.
  return Answers() && gCard.present ? 0 : -2;
}

int HD_Read_IDFPInfo(unsigned char* fingerprint, unsigned char* photo, unsigned char* text) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_Read_IDFPInfo");
  // The reader and card are checked before the refusal flag, so with no card the answer is -3 even
  // when fingerprints are refused. The output buffers are left as they were on both failures.
  if (!Answers() || !gCard.present) return -3;
  if (gRefuseFingerprints) return -12;
  std::memcpy(text, gCard.text, 256);
  fake::CopyOut(photo, gCard.photo, 1024);
  fake::CopyOut(fingerprint, gCard.fingerprints, 1024);
  return 0;
}

int HD_Read_IDInfo(unsigned char* photo, unsigned char* text) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_Read_IDInfo");
  if (!Answers() || !gCard.present) return -3;
  std::memcpy(text, gCard.text, 256);
  fake::CopyOut(photo, gCard.photo, 1024);
  return 0;
}

int HD_Get_SAMIDToStr(char* samId) {
  std::lock_guard lock(gMutex);
  gLog.Add("HD_Get_SAMIDToStr");
  if (!Answers()) return -1;
  // Copies at most 48 bytes and adds no terminator, so a shorter id leaves the rest of the
  // caller's buffer as it was.
  std::memcpy(samId, gSamId.data(), std::min<size_t>(gSamId.size(), 48));
  return 0;
}

}  // extern "C"

FAKE_EXPORT void FakeHd_Attach(int port) {
  std::lock_guard lock(gMutex);
  gAttachedPort = port;
}

FAKE_EXPORT void FakeHd_PlaceCard(const unsigned char* text, const unsigned char* photo,
                                  const unsigned char* fingerprints) {
  std::lock_guard lock(gMutex);
  // Without fingerprints the card is placed with a fingerprint length of 0.
  gCard.Place(text, photo, 1024, fingerprints, fingerprints ? 1024 : 0);
}

FAKE_EXPORT void FakeHd_LiftCard(void) {
  std::lock_guard lock(gMutex);
  gCard.present = false;
}

FAKE_EXPORT void FakeHd_RefuseFingerprints(int refuse) {
  std::lock_guard lock(gMutex);
  gRefuseFingerprints = refuse != 0;
}

FAKE_EXPORT void FakeHd_SetSamId(const char* bytes, unsigned size) {
  std::lock_guard lock(gMutex);
  gSamId.assign(bytes, size);
}

FAKE_EXPORT const char* FakeHd_CallLog(void) { return gLog.Text(); }

FAKE_EXPORT void FakeHd_Reset(void) {
  {
    std::lock_guard lock(gMutex);
    // With both ports at 0, nothing answers until the test attaches a port again and the code
    // under test opens it.
    gAttachedPort = gOpenPort = 0;
    gRefuseFingerprints = false;
    gCard = fake::Card();
    gSamId.clear();
  }
  // The log is cleared after the lock block has ended.
  gLog.Clear();
}
