// Fake CH9326 bridge with an ID card module behind it that answers the
// module frames byte by byte.
#include "ch9326/FakeCh9326.h"

#include <fcntl.h>

#include <cerrno>
#include <deque>
#include <string>

#include "FakeVendor.h"
#include "identity/readers/ch9326/Ch9326Api.h"

namespace {

// The handle every successful open returns. gOpenHandle is -1 while no device is open.
constexpr int kHandle = 7;

std::mutex gMutex;
std::vector<std::string> gPaths;
bool gAttached = true;
int gOpenHandle = -1;
fake::Card gCard;
unsigned char gSamId[16] = {};
unsigned gChunkBytes = 32;
unsigned char gReadStatus = 0x90;
// Every write replaces these chunks, and every read takes one of them.
std::deque<std::vector<uint8_t>> gReplies;  // chunks waiting to be read
fake::CallLog gLog;

// Each data call gets the exchange's event, open.
bool EventOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// A 32-byte reply that starts with AA AA AA 96 69 and carries the status byte at offset 9.
std::vector<uint8_t> ShortReply(uint8_t status) {
  std::vector<uint8_t> reply(32, 0);
  reply[0] = reply[1] = reply[2] = 0xAA;
  reply[3] = 0x96;
  reply[4] = 0x69;
  reply[9] = status;
  return reply;
}

// Builds a 21-byte header, with the status at offset 14 and 0x04 (fingerprints present) or 0x01 at
// offset 19, followed by 256 text bytes, the photo and any fingerprints. It is split into
// gChunkBytes pieces: 21 + 256 + 1024 = 1301 bytes gives 40 chunks of 32 bytes and one of 21.
void QueueReadReply() {
  std::vector<uint8_t> reply(21, 0);
  reply[14] = gReadStatus;
  const bool fingerprints = !gCard.fingerprints.empty();
  reply[19] = fingerprints ? 0x04 : 0x01;
  reply.insert(reply.end(), gCard.text, gCard.text + 256);
  reply.insert(reply.end(), gCard.photo.begin(), gCard.photo.end());
  if (fingerprints) reply.insert(reply.end(), gCard.fingerprints.begin(), gCard.fingerprints.end());
  for (size_t at = 0; at < reply.size(); at += gChunkBytes)
    gReplies.emplace_back(reply.begin() + at, reply.begin() + std::min(reply.size(), at + gChunkBytes));
}

// The module's answer to a frame it was sent.
void Answer(const uint8_t* data, unsigned count) {
  // Unread chunks are dropped first. A frame this code does not recognise leaves nothing queued,
  // so the next read fails.
  gReplies.clear();
  // The 19-byte frame with 0x30 0x10 at offsets 13 and 14 asks for the card's contents. With no
  // card present nothing is queued.
  if (count == 19 && data[13] == 0x30 && data[14] == 0x10) {
    if (gCard.present) QueueReadReply();
    return;
  }
  if (count != 10) return;
  const uint8_t command = data[7], parameter = data[8];
  // 0x12/0xFF answers with the SAM id at offsets 11 to 26. 0x20/0x01 gives status 0x9F with a card
  // and 0x80 without one. 0x20/0x02 gives 0x90 with a card and 0x81 without one.
  if (command == 0x12 && parameter == 0xFF) {
    std::vector<uint8_t> reply = ShortReply(0x90);
    std::memcpy(reply.data() + 11, gSamId, 16);
    gReplies.push_back(reply);
  } else if (command == 0x20 && parameter == 0x01) {
    gReplies.push_back(ShortReply(gCard.present ? 0x9F : 0x80));
  } else if (command == 0x20 && parameter == 0x02) {
    gReplies.push_back(ShortReply(gCard.present ? 0x90 : 0x81));
  }
}

}  // namespace

extern "C" {

int CH9326GetDevicePath(int index, char* path, int size) {
  std::lock_guard lock(gMutex);
  gLog.Add("CH9326GetDevicePath " + std::to_string(index) + " " + std::to_string(size));
  // An index out of range sets errno to ENOENT and returns 0.
  if (index < 0 || static_cast<size_t>(index) >= gPaths.size()) {
    errno = ENOENT;
    return 0;
  }
  // snprintf cuts the path to size and always terminates it when size is positive.
  std::snprintf(path, static_cast<size_t>(size), "%s", gPaths[static_cast<size_t>(index)].c_str());
  return 1;
}

int CH9326OpenDevicePath(const char* path) {
  std::lock_guard lock(gMutex);
  gLog.Add(std::string("CH9326OpenDevicePath ") + path);
  // Fails when the device is detached or the path is empty.
  if (!gAttached || !*path) return -1;
  gOpenHandle = kHandle;
  return kHandle;
}

int CH9326SetRate(int handle, int rate, int check, int stop, int data, int interval) {
  gLog.Add("CH9326SetRate " + std::to_string(handle) + " " + std::to_string(rate) + " " + std::to_string(check) +
           " " + std::to_string(stop) + " " + std::to_string(data) + " " + std::to_string(interval));
  return 1;
}

int CH9326SetTimeOut(int handle, int readTimeoutMs, int writeTimeoutMs) {
  gLog.Add("CH9326SetTimeOut " + std::to_string(handle) + " " + std::to_string(readTimeoutMs) + " " +
           std::to_string(writeTimeoutMs));
  return 1;
}

int CH9326WriteData(int handle, const void* data, unsigned int count, int event) {
  std::lock_guard lock(gMutex);
  // The write is logged before any check, so rejected writes still appear in the log.
  gLog.Add("CH9326WriteData " + fake::Hex(data, count));
  if (!EventOpen(event)) return 0;
  if (handle != gOpenHandle || !gAttached) return 0;
  Answer(static_cast<const uint8_t*>(data), count);
  return 1;
}

int CH9326ReadData(int handle, void* buffer, unsigned int* length, int event) {
  std::lock_guard lock(gMutex);
  // Each read hands out one queued chunk. The read fails when the event is closed, the handle is
  // wrong, the device is detached or no chunk is waiting.
  if (!EventOpen(event) || handle != gOpenHandle || !gAttached || gReplies.empty()) {
    gLog.Add("CH9326ReadData failed");
    return 0;
  }
  const std::vector<uint8_t> chunk = gReplies.front();
  gReplies.pop_front();
  // The buffer must hold a whole chunk: up to gChunkBytes bytes for a card read, or 32 bytes for a
  // short reply.
  std::memcpy(buffer, chunk.data(), chunk.size());
  *length = static_cast<unsigned>(chunk.size());
  gLog.Add("CH9326ReadData " + std::to_string(chunk.size()));
  return 1;
}

int CH9326CloseDevice(int handle) {
  std::lock_guard lock(gMutex);
  gLog.Add("CH9326CloseDevice " + std::to_string(handle));
  // Closing any other handle leaves the open one in place.
  if (handle == gOpenHandle) gOpenHandle = -1;
  return 1;
}

}  // extern "C"

FAKE_EXPORT void FakeCh_AddDevicePath(const char* path) {
  std::lock_guard lock(gMutex);
  gPaths.emplace_back(path);
}

FAKE_EXPORT void FakeCh_SetAttached(int attached) {
  std::lock_guard lock(gMutex);
  gAttached = attached != 0;
}

FAKE_EXPORT void FakeCh_PlaceCard(const unsigned char* text, const unsigned char* photo,
                                  const unsigned char* fingerprints) {
  std::lock_guard lock(gMutex);
  // The photo is always 1024 bytes. Fingerprints are 1024 bytes when given and none otherwise.
  gCard.Place(text, photo, 1024, fingerprints, fingerprints ? 1024 : 0);
}

FAKE_EXPORT void FakeCh_LiftCard(void) {
  std::lock_guard lock(gMutex);
  gCard.present = false;
}

FAKE_EXPORT void FakeCh_SetSamId(const unsigned char* bytes16) {
  std::lock_guard lock(gMutex);
  std::memcpy(gSamId, bytes16, 16);
}

FAKE_EXPORT void FakeCh_SetChunkBytes(unsigned size) {
  std::lock_guard lock(gMutex);
  gChunkBytes = size;
}

FAKE_EXPORT void FakeCh_SetReadStatus(unsigned char status) {
  std::lock_guard lock(gMutex);
  gReadStatus = status;
}

FAKE_EXPORT const char* FakeCh_CallLog(void) { return gLog.Text(); }
FAKE_EXPORT void FakeCh_ClearLog(void) { gLog.Clear(); }

// Restores every control to its start-up value: no paths, attached, nothing open, no card, zero
// SAM id, 32-byte chunks and read status 0x90.
FAKE_EXPORT void FakeCh_Reset(void) {
  {
    std::lock_guard lock(gMutex);
    gPaths.clear();
    gAttached = true;
    gOpenHandle = -1;
    gCard = fake::Card();
    std::memset(gSamId, 0, sizeof gSamId);
    gChunkBytes = 32;
    gReadStatus = 0x90;
    gReplies.clear();
  }
  gLog.Clear();
}
