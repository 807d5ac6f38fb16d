#pragma once
// The face records handed out by every face back-end.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "TqBase.h"
#include "core/objects/BufferRecord.h"

namespace tq {

// Values e0..e15 of a detected face: e0..e3 its box in pixels of the
// picture, the rest the engine's.
struct FaceValues {
  int32_t e[16];
};

// The record of a face: its box enlarged by a quarter of its size on every
// side and cut to the picture (width x height), then e12..e14, e4..e11,
// -1, -1, e15 and 0.
void FillFaceRecord(const FaceValues& face, int32_t width, int32_t height, FaceRecord& record);

// A buffer of `size` bytes for an engine to write a feature into. Memory
// that cannot be had throws std::bad_alloc, so that the detection gives 7
// instead of a face without its feature; null for any other refusal.
TqBufferRec* NewFeatureBuffer(int32_t size);

// A result of making a work image of a picture that memory could not hold
// is thrown as std::bad_alloc; any other is given back.
TqResult ThrowIfNoMemory(TqResult made);

// Features handed to the caller's pointers while one detection runs. When
// the detection ends by an exception (memory that ran out) they are freed
// and the pointers cleared, so that a detection that gives 7 hands none
// over.
class HandedFeatures {
 public:
  // Room for as many as the detection can hand over.
  explicit HandedFeatures(size_t most) : exceptions_(std::uncaught_exceptions()) { slots_.reserve(most); }
  ~HandedFeatures();
  HandedFeatures(const HandedFeatures&) = delete;
  HandedFeatures& operator=(const HandedFeatures&) = delete;

  // *slot = feature; not beyond the room asked for.
  void Hand(TqBufferRec** slot, TqBufferRec* feature) noexcept;

 private:
  int exceptions_;
  std::vector<TqBufferRec**> slots_;
};

}  // namespace tq
