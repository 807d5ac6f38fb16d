// Fake sdtapi: scripted readers on ports, each with an optional card.
#include "sdtapi/FakeSdtapi.h"

#include <map>
#include <set>
#include <string>

#include "FakeVendor.h"
#include "identity/readers/sdtapi/SdtApi.h"

namespace {

// StartFindIDCard reports a card with kCardFound, not kSuccess; every other entry point uses
// kSuccess.
constexpr int kSuccess = 0x90, kCardFound = 0x9F, kFailure = 0x01, kNoCard = 0x80;

std::mutex gMutex;
// A port answers only while it is in both sets. Opening requires it to be attached, and detaching
// drops it from both.
std::set<int> gAttached, gOpen;
// Indexed with operator[], so asking about an unknown port inserts a card that is not present;
// callers hold gMutex.
std::map<int, fake::Card> gCards;
// Reads still to fail per port; FakeSdt_FailReads overwrites the count rather than adding to it.
std::map<int, int> gFailReads;
// -1 reports each block's real stored size; any other value is reported instead, whatever was
// actually copied.
int gPhotoLength = -1, gFingerprintLength = -1;
std::string gSamId;
fake::CallLog gLog;

void Log(const char* entry, int port) { gLog.Add(std::string(entry) + " " + std::to_string(port)); }
bool Answers(int port) { return gAttached.count(port) && gOpen.count(port); }
bool HasCard(int port) { return Answers(port) && gCards[port].present; }

}  // namespace

extern "C" {

int SDT_OpenPort(int port) {
  std::lock_guard lock(gMutex);
  Log("SDT_OpenPort", port);
  // Fails for unattached ports. Opening an already open port succeeds again, since the set ignores
  // duplicates.
  if (!gAttached.count(port)) return kFailure;
  gOpen.insert(port);
  return kSuccess;
}

int SDT_ClosePort(int port) {
  std::lock_guard lock(gMutex);
  Log("SDT_ClosePort", port);
  gOpen.erase(port);
  return kSuccess;
}

int SDT_GetSAMStatus(int port, int) {
  std::lock_guard lock(gMutex);
  Log("SDT_GetSAMStatus", port);
  return Answers(port) ? kSuccess : kFailure;
}

int SDT_StartFindIDCard(int port, unsigned char* manageInfo, int) {
  std::lock_guard lock(gMutex);
  Log("SDT_StartFindIDCard", port);
  // The first 4 bytes of manageInfo are zeroed whether or not a card is found.
  std::memset(manageInfo, 0, 4);
  return HasCard(port) ? kCardFound : kNoCard;
}

int SDT_SelectIDCard(int port, unsigned char* manageInfo, int) {
  std::lock_guard lock(gMutex);
  Log("SDT_SelectIDCard", port);
  std::memset(manageInfo, 0, 8);
  return HasCard(port) ? kSuccess : kNoCard;
}

int SDT_ReadBaseFPMsg(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                      unsigned int* photoLength, unsigned char* fingerprint, unsigned int* fingerprintLength, int) {
  std::lock_guard lock(gMutex);
  Log("SDT_ReadBaseFPMsg", port);
  if (!HasCard(port)) return kNoCard;
  // Failures are spent only when a card is present. For example, FakeSdt_FailReads(1, 2) makes the
  // next two reads on port 1 with a card fail and the third succeed.
  if (gFailReads[port] > 0) {
    --gFailReads[port];
    return kFailure;
  }
  const fake::Card& card = gCards[port];
  std::memcpy(text, card.text, 256);
  *textLength = 256;
  // The photo and fingerprint copies stop at 1024 bytes, while the reported lengths follow the
  // stored sizes or the override.
  fake::CopyOut(photo, card.photo, 1024);
  *photoLength = gPhotoLength >= 0 ? static_cast<unsigned>(gPhotoLength) : static_cast<unsigned>(card.photo.size());
  fake::CopyOut(fingerprint, card.fingerprints, 1024);
  *fingerprintLength = gFingerprintLength >= 0 ? static_cast<unsigned>(gFingerprintLength)
                                               : static_cast<unsigned>(card.fingerprints.size());
  return kSuccess;
}

int SDT_GetSAMIDToStr(int port, char* samId, int) {
  std::lock_guard lock(gMutex);
  Log("SDT_GetSAMIDToStr", port);
  if (!Answers(port)) return kFailure;
  // Copies at most 48 bytes with no terminator added.
  std::memcpy(samId, gSamId.data(), std::min<size_t>(gSamId.size(), 48));
  return kSuccess;
}

}  // extern "C"

FAKE_EXPORT void FakeSdt_Attach(int port) {
  std::lock_guard lock(gMutex);
  gAttached.insert(port);
}

FAKE_EXPORT void FakeSdt_Detach(int port) {
  std::lock_guard lock(gMutex);
  gAttached.erase(port);
  gOpen.erase(port);
}

FAKE_EXPORT void FakeSdt_PlaceCard(int port, const unsigned char* text, const unsigned char* photo,
                                   unsigned photoLength, const unsigned char* fingerprints,
                                   unsigned fingerprintLength) {
  std::lock_guard lock(gMutex);
  // Replaces any earlier card on the port. Placing does not require the port to be attached.
  gCards[port].Place(text, photo, photoLength, fingerprints, fingerprintLength);
}

FAKE_EXPORT void FakeSdt_LiftCard(int port) {
  std::lock_guard lock(gMutex);
  gCards[port].present = false;
}

FAKE_EXPORT void FakeSdt_FailReads(int port, int count) {
  std::lock_guard lock(gMutex);
  gFailReads[port] = count;
}

FAKE_EXPORT void FakeSdt_ReportLengths(int photoLength, int fingerprintLength) {
  std::lock_guard lock(gMutex);
  gPhotoLength = photoLength;
  gFingerprintLength = fingerprintLength;
}

FAKE_EXPORT void FakeSdt_SetSamId(const char* bytes, unsigned size) {
  std::lock_guard lock(gMutex);
  gSamId.assign(bytes, size);
}

FAKE_EXPORT const char* FakeSdt_CallLog(void) { return gLog.Text(); }
FAKE_EXPORT void FakeSdt_ClearLog(void) { gLog.Clear(); }

FAKE_EXPORT void FakeSdt_Reset(void) {
  {
    std::lock_guard lock(gMutex);
    gAttached.clear();
    gOpen.clear();
    gCards.clear();
    gFailReads.clear();
    gPhotoLength = gFingerprintLength = -1;
    gSamId.clear();
  }
  // The log is cleared outside gMutex because CallLog locks on its own.
  gLog.Clear();
}
