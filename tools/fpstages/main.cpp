// fpstages: runs one extraction and writes every stage as a PNG picture, so
// a person can see what each stage does.
//
//   fpstages [--seed N] [--phase] [--impression M] [--fir FILE] --out DIR
//
// Without --fir the print is synthetic: a grown master (or, with --phase, a
// phase-modelled one whose true minutiae are drawn as yellow crosses),
// impression M of it (0 = clean placement).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FirRecord.h"
#include "Impression.h"
#include "MasterPrint.h"
#include "Pipeline.h"
#include "PhasePrint.h"
#include "RgbCanvas.h"
#include "fpalg/Record.h"

namespace {

// Each canvas or sensor pixel becomes a kScale by kScale block in the pictures, and every overlay
// coordinate is multiplied by it.
constexpr int kScale = 3;

// One entry per reported stage, in report order; the three vectors share that index.
struct Capture {
  std::vector<std::vector<uint8_t>> canvases;
  std::vector<std::vector<uint8_t>> maps;
  std::vector<zv::ExtractionStage> stages;
};

// Copies the work canvas and block map at the time of the call, so each entry keeps the pixels as
// they were at that stage.
void OnStage(void* context, zv::ExtractionStage stage, const zv::WorkImage& work) {
  auto* capture = static_cast<Capture*>(context);
  capture->stages.push_back(stage);
  capture->canvases.emplace_back(work.pixels, work.pixels + zv::kCanvasPixels);
  capture->maps.emplace_back(work.blockMap, work.blockMap + zv::kBlockCols * zv::kBlockRows);
}

Rgb Grey(int v) { return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)}; }

// Nearest-neighbour enlargement: picture pixel (x, y) reads canvas pixel (x/kScale, y/kScale). In
// binary stages any non-zero value is drawn black and zero is drawn white.
RgbCanvas Picture(const std::vector<uint8_t>& canvas, bool binary) {
  RgbCanvas picture(zv::kCanvasWidth * kScale, zv::kCanvasHeight * kScale);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int v = canvas[static_cast<size_t>(y / kScale) * zv::kCanvasWidth + x / kScale];
      picture.set(x, y, Grey(binary ? (v != 0 ? 0 : 255) : v));
    }
  }
  return picture;
}

// Outlines each block whose map entry is non-zero, inset 2 picture pixels so neighbouring outlines
// stay apart.
void DrawForeground(RgbCanvas& picture, const std::vector<uint8_t>& map) {
  const Rgb edge{40, 160, 255};
  for (int row = 0; row < zv::kBlockRows; ++row) {
    for (int col = 0; col < zv::kBlockCols; ++col) {
      if (map[static_cast<size_t>(row) * zv::kBlockCols + col] == 0) continue;
      const double s = zv::kBlockSize * kScale;
      picture.square(col * s + s / 2, row * s + s / 2, s / 2 - 2, edge);
    }
  }
}

void DrawOrientation(RgbCanvas& picture, const std::vector<uint8_t>& map) {
  const Rgb colour{0, 170, 0};
  for (int row = 0; row < zv::kBlockRows; ++row) {
    for (int col = 0; col < zv::kBlockCols; ++col) {
      const int code = map[static_cast<size_t>(row) * zv::kBlockCols + col];
      if (code == 0) continue;
      // Codes are steps of 22.5 degrees: code 1 gives 180, code 5 gives 90 and code 9 gives 0.
      // Code 0 has no orientation and was skipped above. The line passes through the block centre
      // and is 0.8 block long.
      const double a = (9 - code) * 22.5 * 3.14159265358979 / 180.0;
      const double s = zv::kBlockSize * kScale;
      const double cx = col * s + s / 2;
      const double cy = row * s + s / 2;
      const double r = s * 0.4;
      picture.line(cx - r * std::cos(a), cy - r * std::sin(a), cx + r * std::cos(a), cy + r * std::sin(a), colour);
    }
  }
}

void DrawRecord(RgbCanvas& picture, const uint8_t* record) {
  // A record unit is two canvas pixels. Adding kScale below moves a minutia to the middle of its
  // two-pixel cell, so record x 10 lands at 10*6+3 = 63 with kScale 3.
  const double s = 2.0 * kScale;  // record units to picture pixels
  for (int i = 0; i < record[zv::tz::kCount]; ++i) {
    const zv::MinutiaWordFields m = zv::UnpackMinutiaWord(zv::ReadMinutiaWord(record, i));
    // typeBit 0 is drawn red and 1 blue. The direction in degrees is used unchanged in picture
    // coordinates, unlike the singular point angle below.
    const Rgb colour = m.typeBit == 0 ? Rgb{230, 0, 0} : Rgb{0, 60, 255};
    const double x = m.x * s + kScale;
    const double y = m.y * s + kScale;
    const double a = m.direction * 3.14159265358979 / 180.0;
    picture.circle(x, y, 4.0 * kScale / 2, colour);
    picture.line(x, y, x + 9 * kScale * std::cos(a), y + 9 * kScale * std::sin(a), colour);
  }
  // At most two singular points are read, three bytes apart; a zero first byte ends the list.
  for (int i = 0; i < 2; ++i) {
    const uint8_t* e = record + zv::tz::kSingularPoints + 3 * i;
    if (e[0] == 0) break;
    const zv::SingularPointFields p = zv::UnpackSingularPoint(e);
    const Rgb colour{255, 0, 255};
    const double x = p.x * s;
    const double y = p.y * s;
    // Code 1 is 0 degrees and each further code adds 22.5. The angle is negated because the record
    // has y pointing up, so code 5 draws straight up in the picture.
    const double a = -(p.directionCode - 1) * 22.5 * 3.14159265358979 / 180.0;  // y up in the record
    picture.square(x, y, 5.0 * kScale, colour);
    picture.line(x, y, x + 14 * kScale * std::cos(a), y + 14 * kScale * std::sin(a), colour);
  }
}

// Always maps through the clean placement, whatever impression was rendered. Each cross is 12
// picture pixels across.
void DrawTruth(RgbCanvas& picture, const fpsynth::PhasePrint& print) {
  const Rgb colour{240, 200, 0};
  for (const fpsynth::TrueMinutia& m : print.minutiae) {
    double sx = 0, sy = 0;
    fpsynth::MasterToSensor(fpsynth::CleanImpression(), m.x, m.y, sx, sy);
    const double x = (fpsynth::kCanvasLeft + sx * fpsynth::kSensorToCanvas) * kScale;
    const double y = (fpsynth::kCanvasTop + sy * fpsynth::kSensorToCanvas) * kScale;
    picture.line(x - 6, y, x + 6, y, colour);
    picture.line(x, y - 6, x, y + 6, colour);
  }
}

// The numeric prefixes keep the files in stage order when listed by name; a value outside the
// switch is named "stage".
const char* StageName(zv::ExtractionStage stage) {
  switch (stage) {
    case zv::ExtractionStage::kResampled: return "1-resampled";
    case zv::ExtractionStage::kSegmented: return "2-segmented";
    case zv::ExtractionStage::kNormalized: return "3-normalised";
    case zv::ExtractionStage::kEnhanced: return "4-enhanced";
    case zv::ExtractionStage::kBinarized: return "5-binary";
    case zv::ExtractionStage::kCleaned: return "6-cleaned";
    case zv::ExtractionStage::kSkeleton: return "7-skeleton";
  }
  return "stage";
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  int impression = 0;
  bool phase = false;
  std::string fir;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Each option takes its value from the next argument. An option without a value, or any
    // unknown word, prints the usage and exits with 2.
    if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--impression" && i + 1 < argc) impression = std::atoi(argv[++i]);
    else if (a == "--phase") phase = true;
    else if (a == "--fir" && i + 1 < argc) fir = argv[++i];
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else {
      std::fprintf(stderr, "usage: fpstages [--seed N] [--phase] [--impression M] [--fir FILE] --out DIR\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "fpstages: --out DIR is required\n");
    return 2;
  }

  std::vector<uint8_t> pixels;
  fpsynth::PhasePrint phasePrint;
  if (!fir.empty()) {
    std::ifstream in(fir, std::ios::binary);
    std::vector<uint8_t> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable file gives an empty record and fails the size check. Bytes 41..44 must hold
    // width 152 and height 200, as big-endian 16-bit numbers.
    if (record.size() < fpsynth::kFirRecordSize || std::memcmp(record.data(), "FIR", 3) != 0 ||
        record[41] != 0 || record[42] != 152 || record[43] != 0 || record[44] != 200) {
      std::fprintf(stderr, "fpstages: %s is not a 152 x 200 FIR record\n", fir.c_str());
      return 1;
    }
    // Only the pixels between the header and kFirRecordSize are kept; any trailing bytes are
    // ignored.
    pixels.assign(record.begin() + fpsynth::kFirHeaderSize, record.begin() + fpsynth::kFirRecordSize);
  } else {
    const fpsynth::ImpressionParams params =
        impression == 0 ? fpsynth::CleanImpression() : fpsynth::RandomImpression(seed * 1000 + impression);
    if (phase) {
      phasePrint = fpsynth::MakePhasePrint(seed);
      // The render seed is seed + M, separate from the placement seed above.
      pixels = fpsynth::RenderImpression(phasePrint.master, params, seed + impression);
    } else {
      pixels = fpsynth::RenderImpression(fpsynth::RandomMasterPrint(seed), params, seed + impression);
    }
  }

  Capture capture;
  zv::StageObserver observer{OnStage, &capture};
  // Zero-filled, so any field extraction leaves unwritten reads as zero in the summary below.
  uint8_t tz[256] = {};
  const zv::ExtractionResult result = zv::ExtractTzWith(pixels.data(), tz, zv::HeapScratchAllocator(), &observer);

  RgbCanvas sensor(fpsynth::kSensorWidth * kScale, fpsynth::kSensorHeight * kScale);
  for (int y = 0; y < sensor.height(); ++y) {
    // Rows are read with a stride of 152, the sensor width the FIR check above insists on.
    for (int x = 0; x < sensor.width(); ++x) sensor.set(x, y, Grey(pixels[static_cast<size_t>(y / kScale) * 152 + x / kScale]));
  }
  bool ok = sensor.savePng(out + "/0-sensor.png");
  for (size_t i = 0; i < capture.stages.size(); ++i) {
    const zv::ExtractionStage stage = capture.stages[i];
    // These three stages hold on/off pixels and are drawn in pure black and white.
    const bool binary = stage == zv::ExtractionStage::kBinarized || stage == zv::ExtractionStage::kCleaned ||
                        stage == zv::ExtractionStage::kSkeleton;
    RgbCanvas picture = Picture(capture.canvases[i], binary);
    if (stage == zv::ExtractionStage::kSegmented) DrawForeground(picture, capture.maps[i]);
    if (stage == zv::ExtractionStage::kSkeleton) {
      DrawOrientation(picture, capture.maps[i]);
      DrawRecord(picture, tz);
      // The true minutiae exist only for a synthetic phase print; with --fir, phasePrint stays
      // default-constructed.
      if (phase && fir.empty()) DrawTruth(picture, phasePrint);
    }
    // The save is evaluated before ok, so every picture is still attempted after one fails.
    ok = picture.savePng(out + "/" + StageName(stage) + ".png") && ok;
  }
  // The pattern byte is printed as its high and low nibbles; bytes 4 and 7 decide between no, one
  // and two singular points.
  std::printf("result %d: %d minutiae, quality %d, pattern %d/%d, %s singular point(s)\n", static_cast<int>(result),
              tz[zv::tz::kCount], tz[zv::tz::kQuality], tz[zv::tz::kPattern] >> 4, tz[zv::tz::kPattern] & 15,
              tz[4] == 0 ? "no" : (tz[7] == 0 ? "one" : "two"));
  if (!ok) std::fprintf(stderr, "fpstages: could not write every picture into %s\n", out.c_str());
  // The exit status reflects only the picture writes; the extraction result is printed but does
  // not change it.
  return ok ? 0 : 1;
}
