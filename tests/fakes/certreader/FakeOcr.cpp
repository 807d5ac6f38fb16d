// Fake OCR engine of the certificate reader: scripted answers and result
// record; the straightened picture is the picture it was given.
#include <deque>

#include "FakeCertReader.h"
#include "FakeVendor.h"

namespace {

std::mutex gMutex;
std::deque<int> gAnswers;
std::vector<uint8_t> gResult(5232, 0);
bool gBadHeader = false;
// Thread-local, so each calling thread keeps its own returned picture until that thread's next
// call.
thread_local std::vector<uint8_t> tStraightened;

}  // namespace

extern "C" {

void FakeOcr_Answers(const int* answers, int count) {
  std::lock_guard lock(gMutex);
  gAnswers.assign(answers, answers + count);
}

void FakeOcr_Result(const unsigned char* record) {
  std::lock_guard lock(gMutex);
  gResult.assign(record, record + 5232);
}

void FakeOcr_BadHeader(int bad) {
  std::lock_guard lock(gMutex);
  gBadHeader = bad != 0;
}

void FakeOcr_Reset(void) {
  std::lock_guard lock(gMutex);
  gAnswers.clear();
  std::fill(gResult.begin(), gResult.end(), 0);
  gBadHeader = false;
}

int RecogPassportDib(const uint8_t*, uint8_t* result) {
  std::lock_guard lock(gMutex);
  // Once the scripted answers run out every call returns -1. The result record is copied only on
  // answer 0.
  const int answer = gAnswers.empty() ? -1 : gAnswers.front();
  if (!gAnswers.empty()) gAnswers.pop_front();
  if (answer == 0) std::memcpy(result, gResult.data(), gResult.size());
  return answer;
}

const uint8_t* isGetRegularDibFrom(const uint8_t* packed) {
  std::lock_guard lock(gMutex);
  int32_t width, height;
  std::memcpy(&width, packed + 4, 4);
  std::memcpy(&height, packed + 8, 4);
  // Reads the width and height from offsets 4 and 8 of the 40-byte header, and pads rows to 4
  // bytes. For example, width 5 gives 15 bytes padded to 16, and height 2 gives 40 + 32 = 72 bytes
  // copied.
  const size_t bytes = 40 + static_cast<size_t>((width * 3 + 3) & ~3) * height;
  tStraightened.assign(packed, packed + bytes);
  // Byte 14 holds the header's bits-per-pixel field.
  if (gBadHeader) tStraightened[14] = 32;  // claims 32 bits per pixel
  return tStraightened.data();
}

}  // extern "C"
