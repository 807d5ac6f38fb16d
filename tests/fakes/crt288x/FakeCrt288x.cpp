// Fake CRT288x driver: one reader on a serial port whose ID card module
// answers the three six-byte read commands.
#include "crt288x/FakeCrt288x.h"

#include <string>

#include "FakeVendor.h"
#include "identity/readers/crt288x/Crt288xApi.h"

namespace {

// Guards every piece of reader state below. The call log has its own lock, so FakeCrt_CallLog and
// FakeCrt_ClearLog read and clear it without taking this one.
std::mutex gMutex;
int gPort = 0;
bool gConnected = false;
fake::Card gCard;
std::string gSamId;
fake::CallLog gLog;

// The reader answers only while a connection is open and a nonzero port is set. Setting the port
// to 0 therefore silences a connection that was opened earlier.
bool Answers() { return gConnected && gPort != 0; }

void Reply(const std::vector<uint8_t>& block, unsigned int* length, unsigned char* reply) {
  fake::CopyOut(reply, block, block.size());
  *length = static_cast<unsigned>(block.size());
}

}  // namespace

extern "C" {

int CRT288x_OpenConnection(int mode, int port, int baud) {
  std::lock_guard lock(gMutex);
  gLog.Add("CRT288x_OpenConnection " + std::to_string(mode) + " " + std::to_string(port) + " " + std::to_string(baud));
  // Opening succeeds only for mode 1, 921600 baud and exactly the port that was set. A mismatch
  // returns 1 but leaves an earlier connection open. With no port set, port 0 still connects, yet
  // Answers stays false.
  if (port != gPort || baud != 921600 || mode != 1) return 1;
  gConnected = true;
  return 0;
}

int CRT288x_CloseConnection(void) {
  std::lock_guard lock(gMutex);
  gLog.Add("CRT288x_CloseConnection");
  gConnected = false;
  return 0;
}

int CRT288x_ResetIDCard(unsigned char*, unsigned int* length) {
  std::lock_guard lock(gMutex);
  // Only logs the length the caller passes in; the reset buffer is never written.
  gLog.Add("CRT288x_ResetIDCard " + std::to_string(*length));
  return Answers() && gCard.present ? 0 : 1;
}

int CRT288x_ExeCommand(int commandLength, const unsigned char* command, unsigned int* replyLength,
                       unsigned char* reply, unsigned char*) {
  std::lock_guard lock(gMutex);
  gLog.Add("CRT288x_ExeCommand " + fake::Hex(command, static_cast<size_t>(commandLength)));
  *replyLength = 0;
  // The reply length is zeroed first, so every failure reports an empty reply.
  if (!Answers() || !gCard.present || commandLength != 6) return 1;
  // Command bytes 4 and 5, read as two characters, choose the block. "10" returns the 256 text
  // bytes and "20" the photo. "30" returns the fingerprints only if the card has them; anything
  // else fails.
  const std::string digits(reinterpret_cast<const char*>(command) + 4, 2);
  if (digits == "10") Reply(std::vector<uint8_t>(gCard.text, gCard.text + 256), replyLength, reply);
  else if (digits == "20") Reply(gCard.photo, replyLength, reply);
  else if (digits == "30" && !gCard.fingerprints.empty()) Reply(gCard.fingerprints, replyLength, reply);
  else return 1;
  return 0;
}

int CRT288_GetIDCardSAMID(char* samId) {
  std::lock_guard lock(gMutex);
  gLog.Add("CRT288_GetIDCardSAMID");
  if (!Answers()) return 1;
  // Copies at most 64 bytes and adds no terminator, so bytes past a shorter SAM id stay as the
  // caller left them.
  std::memcpy(samId, gSamId.data(), std::min<size_t>(gSamId.size(), 64));
  return 0;
}

}  // extern "C"

FAKE_EXPORT void FakeCrt_SetPort(int port) {
  std::lock_guard lock(gMutex);
  gPort = port;
}

FAKE_EXPORT void FakeCrt_PlaceCard(const unsigned char* text, const unsigned char* photo,
                                   const unsigned char* fingerprints) {
  std::lock_guard lock(gMutex);
  // Always stores 1024 photo bytes, and 1024 fingerprint bytes only when given. With no
  // fingerprints, command "30" fails.
  gCard.Place(text, photo, 1024, fingerprints, fingerprints ? 1024 : 0);
}

FAKE_EXPORT void FakeCrt_LiftCard(void) {
  std::lock_guard lock(gMutex);
  gCard.present = false;
}

FAKE_EXPORT void FakeCrt_SetSamId(const char* bytes, unsigned size) {
  std::lock_guard lock(gMutex);
  gSamId.assign(bytes, size);
}

FAKE_EXPORT const char* FakeCrt_CallLog(void) { return gLog.Text(); }
FAKE_EXPORT void FakeCrt_ClearLog(void) { gLog.Clear(); }

FAKE_EXPORT void FakeCrt_Reset(void) {
  {
    std::lock_guard lock(gMutex);
    gPort = 0;
    gConnected = false;
    gCard = fake::Card();
    gSamId.clear();
  }
  gLog.Clear();
}
