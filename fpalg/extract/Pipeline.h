#pragma once
// The extraction driver: scratch memory, stage order and the two quality
// gates. ExtractTzFromImage (fpalg/Extraction.h) is this with the heap and
// no observer.
#include <cstddef>
#include <cstdint>

#include "Canvas.h"

namespace zv {

enum class ExtractionStage {
  kResampled,   // canvas: sensor image at 500 dpi
  kSegmented,   // block map: foreground 1
  kNormalized,  // canvas inverted, levelled and smoothed (ridges bright)
  kEnhanced,    // canvas filtered along the ridges; block map: orientation codes
  kBinarized,   // canvas 0/1
  kCleaned,     // after smoothing and hole filling
  kSkeleton,    // thinned and pruned
};

// Lets a developer tool look at each stage; called with the work image as
// it stands after the stage.
struct StageObserver {
  void (*onStage)(void* context, ExtractionStage stage, const WorkImage& work) = nullptr;
  void* context = nullptr;
};

// Where the scratch area comes from; a test can count or refuse it.
struct ScratchAllocator {
  void* (*allocate)(void* context, size_t size) = nullptr;
  void (*release)(void* context, void* block) = nullptr;
  void* context = nullptr;
};

ScratchAllocator HeapScratchAllocator();

// Result of one extraction as told inside the library.
enum ExtractionResult : int {
  kExtractionOk = 0,
  kTooLittleFingerprint = 1,
  kNoUsableRecord = 2,
  kExtractionBadArguments = 3,
  kNoScratchMemory = 4,
};

constexpr int kForegroundGate = 40;  // percent of the block grid
constexpr int kRecordQualityGate = 20;

// ExtractTzFromImage with its allocator and an optional observer.
ExtractionResult ExtractTzWith(const uint8_t* pixels, uint8_t tz[256], const ScratchAllocator& allocator,
                               const StageObserver* observer);

}  // namespace zv
