// Fake termb library: one scripted reader that hands cards over as files.
#include "termb_idreader/FakeTermbIdReader.h"

#include <string>

#include "FakeVendor.h"
#include "identity/readers/termb/TermbApi.h"

namespace {

// Guards every global below; gLog is cleared outside it in FakeTermb_Reset.
std::mutex gMutex;
// gAttachedPort is set by the test and gOpenPort by InitComm; 0 means none.
int gAttachedPort = 0, gOpenPort = 0;
fake::Card gCard;
unsigned gTextFileBytes = 256;
// gFolderSnapshot keeps the string FakeTermb_TempDir returns alive after the lock is released.
std::string gSamId, gFolder, gFolderSnapshot;
fake::CallLog gLog;

// After Attach(2) and InitComm(2), Attach(0) makes the reader stop answering, although gOpenPort
// still holds 2.
bool Answers() { return gOpenPort != 0 && gOpenPort == gAttachedPort; }

}  // namespace

extern "C" {

int InitComm(int port) {
  std::lock_guard lock(gMutex);
  gLog.Add("InitComm " + std::to_string(port));
  // A port without a reader returns 0 and leaves the port that was open before unchanged.
  if (port != gAttachedPort) return 0;
  gOpenPort = port;
  return 1;
}

int CloseComm(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("CloseComm");
  gOpenPort = 0;
  return 1;
}

int GetSAMStatus(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("GetSAMStatus");
  return Answers() ? 1 : 0;
}

int Authenticate(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("Authenticate");
  return Answers() && gCard.present ? 1 : 0;
}

int Read_Content(int active) {
  std::lock_guard lock(gMutex);
  gLog.Add("Read_Content " + std::to_string(active));
  if (!Answers() || !gCard.present || gFolder.empty()) return 0;
  // The card's 256 text bytes are cut or padded with spaces: a size of 300 appends 44 spaces, and
  // a size of 100 keeps the first 100 bytes.
  std::vector<uint8_t> text(gCard.text, gCard.text + 256);
  text.resize(gTextFileBytes, ' ');
  fake::WriteFile(gFolder + "wz.txt", text.data(), text.size());
  fake::WriteFile(gFolder + "xp.wlt", gCard.photo.data(), gCard.photo.size());
  if (!gCard.fingerprints.empty())
    fake::WriteFile(gFolder + "fp.dat", gCard.fingerprints.data(), gCard.fingerprints.size());
  // Returns 3 when the card carries fingerprints, 1 otherwise.
  return gCard.fingerprints.empty() ? 1 : 3;
}

int GetBmpPhotoExt(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("GetBmpPhotoExt");
  // Works from the file Read_Content left in the folder, without checking the reader; if that file
  // is missing or empty, it returns 0.
  const std::vector<uint8_t> photo = fake::ReadFile(gFolder + "xp.wlt");
  if (photo.empty()) return 0;
  return fake::WriteBmp(gFolder + "zp.bmp", photo.data(), photo.size()) ? 1 : 0;
}

int GetSAMID(char* samId) {
  std::lock_guard lock(gMutex);
  gLog.Add("GetSAMID");
  if (!Answers()) return 0;
  // Copies at most 64 bytes and adds no terminator.
  std::memcpy(samId, gSamId.data(), std::min<size_t>(gSamId.size(), 64));
  return 1;
}

int SetTempDir(const char* folder) {
  std::lock_guard lock(gMutex);
  gLog.Add("SetTempDir");
  gFolder = folder;
  return 1;
}

}  // extern "C"

FAKE_EXPORT void FakeTermb_Attach(int port) {
  std::lock_guard lock(gMutex);
  gAttachedPort = port;
}

FAKE_EXPORT void FakeTermb_PlaceCard(const unsigned char* text, const unsigned char* photo,
                                     const unsigned char* fingerprints) {
  std::lock_guard lock(gMutex);
  // The photo is always passed as 1024 bytes, and fingerprints as 1024 bytes or none.
  gCard.Place(text, photo, 1024, fingerprints, fingerprints ? 1024 : 0);
}

FAKE_EXPORT void FakeTermb_LiftCard(void) {
  std::lock_guard lock(gMutex);
  gCard.present = false;
}

FAKE_EXPORT void FakeTermb_SetTextFileBytes(unsigned size) {
  std::lock_guard lock(gMutex);
  gTextFileBytes = size;
}

FAKE_EXPORT void FakeTermb_SetSamId(const char* bytes, unsigned size) {
  std::lock_guard lock(gMutex);
  gSamId.assign(bytes, size);
}

FAKE_EXPORT const char* FakeTermb_TempDir(void) {
  std::lock_guard lock(gMutex);
  gFolderSnapshot = gFolder;
  return gFolderSnapshot.c_str();
}

FAKE_EXPORT const char* FakeTermb_CallLog(void) { return gLog.Text(); }

FAKE_EXPORT void FakeTermb_Reset(void) {
  {
    std::lock_guard lock(gMutex);
    gAttachedPort = gOpenPort = 0;
    gCard = fake::Card();
    gTextFileBytes = 256;
    gSamId.clear();
    gFolder.clear();
  }
  gLog.Clear();
}
