/*
 * Runs one extraction. ExtractTzWith checks its arguments, takes a scratch area from the
 * allocator, copies the sensor image to its start and releases it afterwards. PrepareExtraction
 * adds the block map and period histogram on its own stack and maps the run's code to an
 * ExtractionResult. RunExtraction drives the stages in order, each rewriting the canvas and block
 * map in place, and shows the observer the work image after each. Two gates stop a run: too small
 * a foreground share and too low a record quality.
 */
#include "Pipeline.h"

#include <cstdlib>
#include <cstring>

#include "BinaryCleanup.h"
#include "Contrast.h"
#include "Orientation.h"
#include "PatternClass.h"
#include "RecordPacking.h"
#include "Resample.h"
#include "RidgeFilter.h"
#include "RidgePeriod.h"
#include "Segmentation.h"
#include "SingularPoints.h"
#include "Thinning.h"
#include "fpalg/Extraction.h"
#include "fpalg/Record.h"

namespace zv {
namespace {

// Codes of the stage sequence itself, mapped to ExtractionResult by
// PrepareExtraction.
enum RunCode : int {
  kRunOk = 0,
  // kRunOutputTooSmall reaches the caller as kExtractionBadArguments.
  kRunOutputTooSmall = 3,
  kRunTooLittleFingerprint = 4,
  kRunNoUsableRecord = 5,
};

// Either the observer or its callback may be null.
void Notify(const StageObserver* observer, ExtractionStage stage, const WorkImage& work) {
  if (observer != nullptr && observer->onStage != nullptr) observer->onStage(observer->context, stage, work);
}

RunCode RunExtraction(WorkImage& work, uint8_t* out, size_t outSize, int foregroundGate, int recordGate,
                      const StageObserver* observer) {
  // Views over the work buffers taken once; every stage writes through them.
  const ImageView image = work.image();
  const BlockMap map = work.blocks();

  ResampleSensorImage(work.pixels);
  Notify(observer, ExtractionStage::kResampled, work);
  if (!SegmentForeground(work)) return kRunTooLittleFingerprint;
  Notify(observer, ExtractionStage::kSegmented, work);
  // Example: with the gate at 40, a print covering 35 percent of the block grid is refused here.
  if (work.foregroundPercent < foregroundGate) return kRunTooLittleFingerprint;

  InvertImage(image);
  // Checked before out is first written, though the canvas is already inverted.
  if (outSize < kTzRecordSize) return kRunOutputTooSmall;
  std::memset(out, 0, kTzRecordSize);
  if (!NormalizeContrast(image)) return kRunNoUsableRecord;
  SmoothImage(image);
  Notify(observer, ExtractionStage::kNormalized, work);

  // Foreground flags in the map become orientation codes here, which EnhanceRidges and
  // BinarizeRidges read per pixel, so this step must come first.
  ComputeOrientationField(image, map);
  EnhanceRidges(image, map);
  Notify(observer, ExtractionStage::kEnhanced, work);
  ComputeRidgePeriod(image, map, work.periodHistogram);
  BinarizeRidges(image, map);
  Notify(observer, ExtractionStage::kBinarized, work);

  SmoothBinaryRidges(image, map);
  FillSmallHoles(image);
  Notify(observer, ExtractionStage::kCleaned, work);

  SingularPoint points[2];
  const int pointCount = FindSingularPoints(map, points);
  // Classification needs the binary ridges before ThinSkeleton reduces them.
  const PatternClass pattern = ClassifyPattern(image, map, pointCount, points);

  ThinSkeleton(image);
  PruneSpurs(image);
  Notify(observer, ExtractionStage::kSkeleton, work);

  const int packed = PackTzRecord(work, out, pattern);
  // The low byte is the minutia count and the rest the quality percentage. Example: 18 x 256 + 12
  // has quality 18, below the gate of 20, and is refused.
  if ((packed & 0xFF) == 0 || (packed >> 8) < recordGate) {
    // A refused record is not handed out, not even in part.
    std::memset(out, 0, kTzRecordSize);
    return kRunNoUsableRecord;
  }
  return kRunOk;
}

ExtractionResult PrepareExtraction(uint8_t* scratch, uint8_t* out, size_t outSize, int foregroundGate,
                                   int recordGate, const StageObserver* observer) {
  // These live only for this call, and the work image points into them.
  uint8_t blockMap[kMaxBlocks] = {};
  uint8_t histogram[tz::kPeriodBins] = {};
  WorkImage work;
  work.pixels = scratch;
  work.blockMap = blockMap;
  work.periodHistogram = histogram;
  // A run that stops before RunExtraction's own clear still leaves a zero record.
  if (outSize >= kTzRecordSize) std::memset(out, 0, kTzRecordSize);
  switch (RunExtraction(work, out, outSize, foregroundGate, recordGate, observer)) {
    case kRunOk: return kExtractionOk;
    case kRunNoUsableRecord: return kNoUsableRecord;
    case kRunTooLittleFingerprint: return kTooLittleFingerprint;
    default: return kExtractionBadArguments;
  }
}

// The context is ignored.
void* HeapAllocate(void*, size_t size) { return std::malloc(size); }
void HeapRelease(void*, void* block) { std::free(block); }

}  // namespace

ScratchAllocator HeapScratchAllocator() { return ScratchAllocator{HeapAllocate, HeapRelease, nullptr}; }

ExtractionResult ExtractTzWith(const uint8_t* pixels, uint8_t tz[256], const ScratchAllocator& allocator,
                               const StageObserver* observer) {
  if (pixels == nullptr || tz == nullptr) return kExtractionBadArguments;
  // Nothing is written to tz when no scratch area is given.
  auto* scratch = static_cast<uint8_t*>(allocator.allocate(allocator.context, kScratchSize));
  if (scratch == nullptr) return kNoScratchMemory;
  std::memset(tz, 0, kTzDataSize);
  // Only the prefix is cleared; the sensor pixels then go to the start of scratch, where
  // ResampleSensorImage expects them.
  std::memset(scratch, 0, kScratchZeroedPrefix);
  std::memcpy(scratch, pixels, kSensorPixels);
  const ExtractionResult result =
      PrepareExtraction(scratch, tz, kTzDataSize, kForegroundGate, kRecordQualityGate, observer);
  // Once obtained, the scratch area is released whatever the result.
  allocator.release(allocator.context, scratch);
  return result;
}

int ExtractTzFromImage(const uint8_t* pixels, uint8_t tz[256]) {
  return ExtractTzWith(pixels, tz, HeapScratchAllocator(), nullptr);
}

}  // namespace zv
