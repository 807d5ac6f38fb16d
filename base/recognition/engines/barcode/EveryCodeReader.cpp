#include "EveryCodeReader.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstring>

namespace tq::engines {
namespace {

using ZXing::BarcodeFormat;

constexpr ZXing::BarcodeFormats kLinear =
    BarcodeFormat::Code39 | BarcodeFormat::Code128 | BarcodeFormat::Code93 | BarcodeFormat::Codabar |
    BarcodeFormat::EAN13 | BarcodeFormat::EAN8 | BarcodeFormat::UPCA | BarcodeFormat::ITF;
constexpr ZXing::BarcodeFormats kMatrix = BarcodeFormat::PDF417 | BarcodeFormat::QRCode;

// A linear code painted out grows by this much on every side, so that the
// quiet zone's edge left behind crosses no bars.
constexpr int32_t kPaintMargin = 4;

ZXing::DecodeHints Hints(ZXing::BarcodeFormats formats, int maxCount) {
  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryDownscale(true);
  hints.setMaxNumberOfSymbols(static_cast<uint8_t>(std::clamp(maxCount, 1, 255)));
  return hints;
}

PixelBox BoxOf(const ZXing::Position& corners) {
  PixelBox box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const auto& p : corners) {
    box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
  }
  ++box.right, ++box.bottom;
  return box;
}

bool Holds(const PixelBox& box, int32_t x, int32_t y) {
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

bool SameCode(const ReadCode& a, const ReadCode& b) {
  return a.format == b.format && a.text == b.text &&
         (Holds(a.box, (b.box.left + b.box.right) / 2, (b.box.top + b.box.bottom) / 2) ||
          Holds(b.box, (a.box.left + a.box.right) / 2, (a.box.top + a.box.bottom) / 2));
}

// Whether corner i shares its point with another corner.
bool Repeated(const ZXing::Position& corners, size_t i) {
  for (size_t j = 0; j < corners.size(); ++j)
    if (j != i && corners[i].x == corners[j].x && corners[i].y == corners[j].y) return true;
  return false;
}

// The decoder now and then locates a stacked code from one side only: the
// corners of the side it missed come back as one point (the origin of the
// image it searched), far from the code.
bool PartlyLocated(const ZXing::Position& corners) {
  for (size_t i = 0; i < corners.size(); ++i)
    if (Repeated(corners, i)) return true;
  return false;
}

// Whether every corner of `partial` that was found lies in `whole`'s box
// widened by a tenth of its smaller side.
bool FoundCornersWithin(const ZXing::Position& partial, const PixelBox& whole) {
  const int32_t margin = std::min(whole.right - whole.left, whole.bottom - whole.top) / 10;
  const PixelBox near{whole.left - margin, whole.top - margin, whole.right + margin, whole.bottom + margin};
  for (size_t i = 0; i < partial.size(); ++i)
    if (!Repeated(partial, i) && !Holds(near, partial[i].x, partial[i].y)) return false;
  return true;
}

// The matrix codes of one decoder call, each once: a reading with the same
// format and text as another is the same symbol when the centre of one
// lies in the other (two symbols cannot overlap), or when it is partly
// located and the corners it found lie on the other; a second symbol with
// the same text anywhere else on the page stays.
std::vector<ReadCode> DistinctMatrixCodes(const ZXing::Results& results, int maxCount) {
  std::vector<const ZXing::Result*> valid;
  for (const auto& r : results)
    if (r.isValid()) valid.push_back(&r);
  auto whollyLocatedHolds = [&](const ZXing::Result& partial) {
    return std::any_of(valid.begin(), valid.end(), [&](const ZXing::Result* other) {
      return other->format() == partial.format() && other->text() == partial.text() &&
             !PartlyLocated(other->position()) && FoundCornersWithin(partial.position(), BoxOf(other->position()));
    });
  };
  std::vector<ReadCode> found;
  for (const ZXing::Result* r : valid) {
    if (static_cast<int>(found.size()) >= maxCount) break;
    if (PartlyLocated(r->position()) && whollyLocatedHolds(*r)) continue;
    ReadCode code{r->format(), r->text(), BoxOf(r->position())};
    if (std::none_of(found.begin(), found.end(), [&](const ReadCode& k) { return SameCode(k, code); }))
      found.push_back(std::move(code));
  }
  return found;
}

// A private copy of the picture that linear codes are painted out of.
class PaintedCopy {
 public:
  explicit PaintedCopy(const GreyView& picture) : picture_(picture) {}
  const GreyView& View() const { return copied_ ? copy_ : picture_; }
  void PaintWhite(const PixelBox& box) {
    if (!copied_) Copy();
    const int32_t left = std::max(0, box.left - kPaintMargin), right = std::min(copy_.width, box.right + kPaintMargin);
    const int32_t top = std::max(0, box.top - kPaintMargin), bottom = std::min(copy_.height, box.bottom + kPaintMargin);
    if (right <= left) return;
    for (int32_t y = top; y < bottom; ++y) std::memset(bytes_.data() + static_cast<size_t>(y) * copy_.stride + left, 255, right - left);
  }

 private:
  void Copy() {
    copy_ = GreyView{nullptr, picture_.width, picture_.height, picture_.width};
    // Appended row by row into reserved room: the megabytes are written
    // once, not zeroed first.
    bytes_.reserve(static_cast<size_t>(copy_.stride) * copy_.height);
    for (int32_t y = 0; y < copy_.height; ++y) {
      const uint8_t* row = picture_.pixels + static_cast<size_t>(y) * picture_.stride;
      bytes_.insert(bytes_.end(), row, row + copy_.width);
    }
    copy_.pixels = bytes_.data();
    copied_ = true;
  }

  GreyView picture_;
  GreyView copy_;
  std::vector<uint8_t> bytes_;
  bool copied_ = false;
};

ZXing::ImageView ViewOf(const GreyView& picture) {
  return ZXing::ImageView(picture.pixels, picture.width, picture.height, ZXing::ImageFormat::Lum, picture.stride);
}

}  // namespace

std::vector<ReadCode> ReadEveryCode(const GreyView& picture, int maxCount) {
  if (maxCount < 1) return {};
  std::vector<ReadCode> found = DistinctMatrixCodes(ZXing::ReadBarcodes(ViewOf(picture), Hints(kMatrix, maxCount)), maxCount);
  // One linear code per call; a code read again (a part its painting left)
  // widens the first reading instead of counting twice. Every call paints
  // out at least the lines it read, so the loop ends; the bound keeps a
  // page of endless repeats short.
  PaintedCopy copy(picture);
  const size_t matrixCount = found.size();
  for (int calls = 0; static_cast<int>(found.size()) < maxCount && calls < maxCount + 16; ++calls) {
    const auto results = ZXing::ReadBarcodes(ViewOf(copy.View()), Hints(kLinear, 1));
    if (results.empty() || !results.front().isValid()) break;
    const auto& r = results.front();
    ReadCode code{r.format(), r.text(), LinearCodeExtent(copy.View(), BoxOf(r.position()))};
    copy.PaintWhite(code.box);
    const auto known = std::find_if(found.begin() + static_cast<std::ptrdiff_t>(matrixCount), found.end(),
                                     [&](const ReadCode& k) { return SameCode(k, code); });
    if (known == found.end()) {
      found.push_back(std::move(code));
    } else {
      known->box = PixelBox{std::min(known->box.left, code.box.left), std::min(known->box.top, code.box.top),
                            std::max(known->box.right, code.box.right), std::max(known->box.bottom, code.box.bottom)};
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const ReadCode& a, const ReadCode& b) {
    return a.box.top != b.box.top ? a.box.top < b.box.top : a.box.left < b.box.left;
  });
  return found;
}

}  // namespace tq::engines
