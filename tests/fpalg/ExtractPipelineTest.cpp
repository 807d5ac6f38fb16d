// The whole extraction: refusals, determinism and the scratch area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Impression.h"
#include "MasterPrint.h"
#include "Minutiae.h"
#include "Pipeline.h"
#include "fpalg/Extraction.h"
#include "fpalg/Record.h"

namespace {

using Pixels = std::vector<uint8_t>;

// The print is rendered once, with seed 3 and a clean impression, into a function-local static.
// Every test and the threads below read the same bytes, and C++ initialises such a static exactly
// once even under concurrent first calls.
const Pixels& GoodPrint() {
  static const Pixels pixels =
      fpsynth::RenderImpression(fpsynth::RandomMasterPrint(3), fpsynth::CleanImpression(), 3);
  return pixels;
}

// A 152 × 200 buffer is the raw sensor size that every entry point here takes.
Pixels Flat(uint8_t v) { return Pixels(152 * 200, v); }

// The ramp 40 + x + y / 4 peaks at 40 + 151 + 49 = 240, so it never wraps. It gives a smooth slope
// with no ridge structure.
Pixels Gradient() {
  Pixels p(152 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 152; ++x) p[static_cast<size_t>(y) * 152 + x] = static_cast<uint8_t>(40 + x + y / 4);
  }
  return p;
}

// Texture only in a corner: far too little fingerprint.
Pixels SmallPatch() {
  // On white, 3-row stripes of 40 and 200 fill only columns 10 to 49 and rows 10 to 59.
  Pixels p = Flat(240);
  for (int y = 10; y < 60; ++y) {
    for (int x = 10; x < 50; ++x) p[static_cast<size_t>(y) * 152 + x] = (y / 3) % 2 ? 40 : 200;
  }
  return p;
}

// Counts what the extraction takes and gives back; can refuse.
struct CountingAllocator {
  int allocations = 0;
  int releases = 0;
  size_t lastSize = 0;
  bool refuse = false;

  zv::ScratchAllocator get() {
    return zv::ScratchAllocator{
        [](void* c, size_t size) -> void* {
          auto* self = static_cast<CountingAllocator*>(c);
          if (self->refuse) return nullptr;
          ++self->allocations;
          self->lastSize = size;
          return std::malloc(size);
        },
        [](void* c, void* block) {
          ++static_cast<CountingAllocator*>(c)->releases;
          std::free(block);
        },
        this};
  }
};

// The record is prefilled with 0xEE, so the zero checks on byte 19 and on bytes 128 to 255 prove
// that the extraction wrote them. tz[1] is the minutia count and tz[2] the quality. Each unpacked
// minutia must lie inside 108 × 144 with a direction below 360.
TEST(ExtractPipeline, GoodPrintGivesAValidFeature) {
  std::array<uint8_t, 256> tz;
  tz.fill(0xEE);
  ASSERT_EQ(zv::ExtractTzFromImage(GoodPrint().data(), tz.data()), 0);
  EXPECT_EQ(tz[0], 5);
  EXPECT_GE(tz[1], 10);
  EXPECT_LE(tz[1], 27);
  EXPECT_GE(tz[2], 20);
  EXPECT_TRUE(zv::CheckTzRecordSum(tz.data()));
  EXPECT_EQ(tz[19], 0);
  EXPECT_TRUE(std::all_of(tz.begin() + 128, tz.end(), [](uint8_t b) { return b == 0; }));
  for (int i = 0; i < tz[1]; ++i) {
    const zv::MinutiaWordFields m = zv::UnpackMinutiaWord(zv::ReadMinutiaWord(tz.data(), i));
    EXPECT_LT(m.x, 108);
    EXPECT_LT(m.y, 144);
    EXPECT_LT(m.direction, 360);
  }
}

// Each image goes through both entry points: ExtractTzWith must return the named refusal, and
// ExtractTzFromImage only has to be nonzero. The zero check runs after the second call, so it
// shows that call clearing the bytes the first one left.
TEST(ExtractPipeline, EmptyAndFeaturelessImagesAreRefused) {
  struct Case {
    const char* name;
    Pixels pixels;
    zv::ExtractionResult result;
  };
  // A uniformly grey sensor still has the white border round it on the
  // canvas; whatever the blocks there give, nothing inside is a print.
  const std::vector<Case> cases = {
      {"white", Flat(255), zv::kTooLittleFingerprint},
      {"grey", Flat(128), zv::kTooLittleFingerprint},
      {"black", Flat(0), zv::kTooLittleFingerprint},
      {"gradient", Gradient(), zv::kTooLittleFingerprint},
      {"small patch", SmallPatch(), zv::kTooLittleFingerprint},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 256> tz;
    tz.fill(0xEE);
    EXPECT_EQ(zv::ExtractTzWith(c.pixels.data(), tz.data(), zv::HeapScratchAllocator(), nullptr), c.result)
        << c.name;
    EXPECT_NE(zv::ExtractTzFromImage(c.pixels.data(), tz.data()), 0) << c.name;
    // Refused extractions leave a zero record.
    EXPECT_TRUE(std::all_of(tz.begin(), tz.end(), [](uint8_t b) { return b == 0; })) << c.name;
  }
}

// Diagonal stripes over a rectangle of the sensor, rows 20 .. 20 + height.
Pixels StripedPatch(int height) {
  // On a white sensor of 235, 3-pixel diagonal stripes cover columns 16 to 135, so the height
  // alone sets how much of the canvas becomes foreground.
  Pixels p = Flat(235);
  for (int y = 20; y < 20 + height; ++y) {
    for (int x = 16; x < 136; ++x) p[static_cast<size_t>(y) * 152 + x] = ((x + y) / 3) % 2 ? 40 : 210;
  }
  return p;
}

// What the stages hand on: the foreground share, and what the minutiae
// tracer makes of the final skeleton.
struct GateProbe {
  int foregroundPercent = -1;
  int traced = -1;  // quality x 256 + count
};

// The foreground share is read at kSegmented. At kSkeleton the tracer runs on copies of the
// skeleton and block map, so the pipeline's own work image stays as it was whatever the tracer
// does with its input. Because traced is set only here, it stays -1 when extraction stops before
// kSkeleton.
void ProbeStage(void* context, zv::ExtractionStage stage, const zv::WorkImage& work) {
  auto* probe = static_cast<GateProbe*>(context);
  if (stage == zv::ExtractionStage::kSegmented) probe->foregroundPercent = work.foregroundPercent;
  if (stage != zv::ExtractionStage::kSkeleton) return;
  std::vector<uint8_t> skeleton(work.pixels, work.pixels + zv::kCanvasPixels);
  std::vector<uint8_t> blocks(work.blockMap, work.blockMap + zv::kMaxBlocks);
  zv::Minutia out[zv::kMaxKeptMinutiae];
  probe->traced = zv::TraceMinutiae(zv::ImageView{skeleton.data(), zv::kCanvasWidth, zv::kCanvasHeight},
                                    zv::BlockMap{blocks.data(), zv::kBlockCols, zv::kBlockRows}, out);
}

// The probe's own trace predicts the record. A usable trace must give kExtractionOk with tz[1] and
// tz[2] equal to its count and quality. A non-empty trace below kRecordQualityGate must give
// kNoUsableRecord and a zero count and quality.
TEST(ExtractPipeline, GatesOnForegroundShareAndRecordQuality) {
  struct Case {
    int height;
    int percent;  // foreground share after segmentation
  };
  // 38 % is refused, 40 % goes on; further up the records decide: too few
  // surviving candidates (quality under 20) refuse the print as well.
  bool sawLowQuality = false;
  // Heights 100 and 104 both land on 38 %, and 128 and 132 both land on 49 %. The gate check is
  // therefore made on the measured share, not on the height. 38 falls below kForegroundGate and 40
  // passes.
  for (const Case c : {Case{100, 38}, Case{104, 38}, Case{108, 40}, Case{112, 42}, Case{128, 49}, Case{132, 49}}) {
    GateProbe probe;
    const zv::StageObserver observer{ProbeStage, &probe};
    std::array<uint8_t, 256> tz;
    tz.fill(0xEE);
    const zv::ExtractionResult r =
        zv::ExtractTzWith(StripedPatch(c.height).data(), tz.data(), zv::HeapScratchAllocator(), &observer);
    EXPECT_EQ(probe.foregroundPercent, c.percent) << c.height;
    if (c.percent < zv::kForegroundGate) {
      EXPECT_EQ(r, zv::kTooLittleFingerprint) << c.height;
      EXPECT_EQ(probe.traced, -1) << c.height;  // no stage after segmentation ran
    } else {
      ASSERT_GE(probe.traced, 0) << c.height;
      const int quality = probe.traced >> 8;
      const int count = probe.traced & 0xFF;
      const bool usable = count > 0 && quality >= zv::kRecordQualityGate;
      sawLowQuality = sawLowQuality || (count > 0 && !usable);
      EXPECT_EQ(r, usable ? zv::kExtractionOk : zv::kNoUsableRecord) << c.height;
      EXPECT_EQ(tz[2], usable ? quality : 0) << c.height;
      EXPECT_EQ(tz[1], usable ? count : 0) << c.height;
    }
    EXPECT_TRUE(std::all_of(tz.begin() + 128, tz.end(), [](uint8_t b) { return b == 0; })) << c.height;
  }
  // Without this check a set of heights that all traced well would leave the kNoUsableRecord
  // branch untested.
  EXPECT_TRUE(sawLowQuality);
}

// Two sequential runs must give equal records. Four threads, each running the extraction three
// times, must also end with that record, so concurrent calls may share no mutable state that
// changes the result.
TEST(ExtractPipeline, SameImageGivesTheSameRecordEverywhere) {
  std::array<uint8_t, 256> first{};
  ASSERT_EQ(zv::ExtractTzFromImage(GoodPrint().data(), first.data()), 0);
  std::array<uint8_t, 256> again{};
  ASSERT_EQ(zv::ExtractTzFromImage(GoodPrint().data(), again.data()), 0);
  EXPECT_EQ(first, again);

  std::vector<std::array<uint8_t, 256>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) {
    threads.emplace_back([&r] {
      for (int i = 0; i < 3; ++i) zv::ExtractTzFromImage(GoodPrint().data(), r.data());
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, first);
}

// Success and every refusal path alike take exactly one scratch block of 102400 bytes and return
// it once.
TEST(ExtractPipeline, ScratchIsTakenOnceAndGivenBackOnEveryPath) {
  const std::vector<Pixels> inputs = {GoodPrint(), Flat(255), Flat(128), Gradient(), SmallPatch()};
  for (size_t i = 0; i < inputs.size(); ++i) {
    CountingAllocator counter;
    std::array<uint8_t, 256> tz{};
    zv::ExtractTzWith(inputs[i].data(), tz.data(), counter.get(), nullptr);
    EXPECT_EQ(counter.allocations, 1) << i;
    EXPECT_EQ(counter.releases, 1) << i;
    EXPECT_EQ(counter.lastSize, 102400u) << i;
  }
}

// When the one allocation is refused, nothing is released and the record keeps its 0xEE fill.
// Unlike the other refusals, it is not zeroed.
TEST(ExtractPipeline, NoScratchMemoryIsAFailureThatTouchesNothing) {
  CountingAllocator counter;
  counter.refuse = true;
  std::array<uint8_t, 256> tz;
  tz.fill(0xEE);
  EXPECT_EQ(zv::ExtractTzWith(GoodPrint().data(), tz.data(), counter.get(), nullptr), zv::kNoScratchMemory);
  EXPECT_EQ(counter.releases, 0);
  EXPECT_TRUE(std::all_of(tz.begin(), tz.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(ExtractPipeline, AnyPixelsGiveAValidRecordOrARefusal) {
  // Sensor pixels are outside input: noise, stripes and harsh touches must
  // come out as a checked record or a plain refusal.
  std::vector<Pixels> inputs;
  // A 64-bit linear congruential step fills each buffer. The shift 56 - 8 × (n % 3) takes the
  // state's top, second or third byte, giving three different byte streams that repeat twice.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int n = 0; n < 6; ++n) {
    Pixels p(152 * 200);
    for (uint8_t& v : p) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      v = static_cast<uint8_t>(state >> (56 - 8 * (n % 3)));
    }
    inputs.push_back(p);
  }
  // Diagonal black and white stripes with periods 2, 3, 5 and 17 pixels. The last input is an
  // impression rendered with heavy noise, low contrast and a cropped top.
  for (int period : {2, 3, 5, 17}) {
    Pixels p(152 * 200);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 152; ++x) p[static_cast<size_t>(y) * 152 + x] = ((x + y) / period) % 2 ? 0 : 255;
    }
    inputs.push_back(p);
  }
  fpsynth::ImpressionParams harsh = fpsynth::RandomImpression(5, 40.0);
  harsh.noise = 60;
  harsh.contrast = 0.2;
  harsh.cropTop = 0.5;
  inputs.push_back(fpsynth::RenderImpression(fpsynth::RandomMasterPrint(5), harsh, 5));
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::array<uint8_t, 256> tz{};
    const int r = zv::ExtractTzFromImage(inputs[i].data(), tz.data());
    // Success must bring a record with a valid checksum, at least one minutia and quality 20 or
    // more. Anything else must leave all 256 bytes zero.
    if (r == 0) {
      EXPECT_TRUE(zv::CheckTzRecordSum(tz.data())) << i;
      EXPECT_GE(tz[1], 1) << i;
      EXPECT_GE(tz[2], 20) << i;
    } else {
      EXPECT_TRUE(std::all_of(tz.begin(), tz.end(), [](uint8_t b) { return b == 0; })) << i;
    }
  }
}

// The observer only appends each stage it is told of, so the list shows both the order and that no
// stage is reported twice.
TEST(ExtractPipeline, ObserverSeesEveryStageInOrder) {
  std::vector<zv::ExtractionStage> seen;
  zv::StageObserver observer{[](void* c, zv::ExtractionStage s, const zv::WorkImage&) {
                               static_cast<std::vector<zv::ExtractionStage>*>(c)->push_back(s);
                             },
                             &seen};
  std::array<uint8_t, 256> tz{};
  ASSERT_EQ(zv::ExtractTzWith(GoodPrint().data(), tz.data(), zv::HeapScratchAllocator(), &observer), 0);
  const std::vector<zv::ExtractionStage> expected = {
      zv::ExtractionStage::kResampled, zv::ExtractionStage::kSegmented, zv::ExtractionStage::kNormalized,
      zv::ExtractionStage::kEnhanced,  zv::ExtractionStage::kBinarized, zv::ExtractionStage::kCleaned,
      zv::ExtractionStage::kSkeleton};
  EXPECT_EQ(seen, expected);
}

}  // namespace
