#pragma once
// Pieces the three matchers share: argument checks and feature buffers.
#include <cstdint>
#include <cstring>

#include "core/objects/BufferRecord.h"

namespace tq {

// A threshold the matchers accept: a number in [0, 1] (NaN is not).
inline bool ThresholdValid(double threshold) { return threshold >= 0.0 && threshold <= 1.0; }

// Both features present and holding at least `bytes` bytes (the length the
// engine reads).
inline bool FeaturesHold(const TqBufferRec* feature1, const TqBufferRec* feature2, uint32_t bytes) {
  return feature1 && feature2 && feature1->data && feature2->data && feature1->size >= bytes &&
         feature2->size >= bytes;
}

// A new owned buffer of `size` bytes, or null.
inline TqBufferRec* NewFeatureBuffer(uint32_t size) {
  TqBufferRec* buffer = nullptr;
  return CreateBufferRecord(nullptr, size, &buffer) == TQ_OK ? buffer : nullptr;
}

}  // namespace tq
