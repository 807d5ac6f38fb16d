/*
 * Builds the face records and feature buffers that the face back-ends hand out, and rolls back
 * handed features when memory runs out. NewFeatureBuffer and ThrowIfNoMemory turn a TQ_E_NO_MEMORY
 * result into std::bad_alloc. HandedFeatures sees that exception unwind past it and frees every
 * feature it had already stored into a caller's pointer. FillFaceRecord turns the sixteen engine
 * values into the record layout.
 */
#include "recognition/face/FaceRecords.h"

#include <algorithm>
#include <new>

namespace tq {
namespace {

// Narrows an int64 to int32, saturating at the int32 limits instead of wrapping.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

TqBufferRec* NewFeatureBuffer(int32_t size) {
  TqBufferRec* feature = nullptr;
  // A size of zero or below never reaches CreateBufferRecord and yields null.
  const TqResult made = size > 0 ? CreateBufferRecord(nullptr, static_cast<uint32_t>(size), &feature) : TQ_E_BAD_ARGUMENT;
  if (made == TQ_E_NO_MEMORY) throw std::bad_alloc();
  return made == TQ_OK ? feature : nullptr;
}

TqResult ThrowIfNoMemory(TqResult made) {
  if (made == TQ_E_NO_MEMORY) throw std::bad_alloc();
  return made;
}

HandedFeatures::~HandedFeatures() {
  // A normal return (no exception in flight since construction) keeps every handed feature with
  // the caller.
  if (std::uncaught_exceptions() <= exceptions_) return;
  for (TqBufferRec** slot : slots_) {
    DeleteBufferRecord(*slot);
    *slot = nullptr;
  }
}

void HandedFeatures::Hand(TqBufferRec** slot, TqBufferRec* feature) noexcept {
  *slot = feature;
  // Slots are recorded only while reserved room remains, so push_back never reallocates and Hand
  // can stay noexcept.
  if (slots_.size() < slots_.capacity()) slots_.push_back(slot);
}

void FillFaceRecord(const FaceValues& face, int32_t width, int32_t height, FaceRecord& record) {
  const int32_t* e = face.e;
  // Quarter of the box width and height; int64 so that e2 + dw cannot overflow. Example: e0=100,
  // e1=80, e2=180, e3=200 in 640x480 gives dw=20, dh=30 and the box 80, 50, 200, 230.
  const int64_t dw = (int64_t{e[2]} - e[0]) / 4, dh = (int64_t{e[3]} - e[1]) / 4;
  const int64_t left = e[0] - dw, top = e[1] - dh;
  // A left or top that falls below zero (e0=10 with dw=20 gives -10) becomes 0.
  record.values[0] = left <= 0 ? 0 : Clamp32(left);
  record.values[1] = top <= 0 ? 0 : Clamp32(top);
  record.values[2] = Clamp32(std::min<int64_t>(e[2] + dw, width));
  record.values[3] = Clamp32(std::min<int64_t>(e[3] + dh, height));
  record.values[4] = e[12], record.values[5] = e[13], record.values[6] = e[14];
  for (int i = 0; i < 8; ++i) record.values[7 + i] = e[4 + i];
  record.values[15] = record.values[16] = -1;
  record.values[17] = e[15];
  record.values[18] = 0;
}

}  // namespace tq
