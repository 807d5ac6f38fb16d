/*
 * Turns a TqImageRec's ROI into top-down PixelBlocks for the engines and manages per-call
 * temporary files. When the image is already of the wanted type, its rows are copied directly.
 * Other types go through ImagingServices into a fresh record that OwnedImage deletes on every
 * return path. Colour-to-grey conversion writes straight into the block. EngineTempFile unlinks
 * its file in the destructor.
 */
#include "recognition/common/EngineImages.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "core/ImagingServices.h"
#include "recognition/common/EngineFolders.h"

namespace tq {
namespace {

struct RecordDeleter {
  // The deleter only ever sees records that CreateImageRecord produced, because MakeImage resets
  // only after it succeeds.
  void operator()(TqImageRec* image) const { DeleteImageRecord(image); }
};
using OwnedImage = std::unique_ptr<TqImageRec, RecordDeleter>;

TqResult MakeImage(int32_t width, int32_t height, int32_t type, OwnedImage& out) {
  TqImageRec* image = nullptr;
  if (TqResult r = CreateImageRecord(width, height, type, kDefaultDpi, kDefaultDpi, &image)) return r;
  out.reset(image);
  return TQ_OK;
}

// Calls row(y) for every ROI row y (0 = top of the ROI), bottom row first:
// the picture's rows are stored bottom-up, so this walks the pixels in
// rising addresses, which the processor's prefetch streams well (on a
// megapixel frame the top-down walk takes about twice as long).
template <typename Row>
void EachRoiRowInMemoryOrder(int32_t height, Row row) {
  for (int32_t y = height - 1; y >= 0; --y) row(y);
}

// Copies the ROI rows of `image` (already of the wanted type) top-down.
void TakeRoiRows(const TqImageRec& image, PixelBlock& out) {
  const ImageROI& roi = image.roi;
  const int32_t bytesPerPixel = BytesPerPixel(image);
  out.width = RoiWidth(roi);
  out.height = RoiHeight(roi);
  out.stride = out.width * bytesPerPixel;
  // The stride has no padding: a colour ROI 100 pixels wide gives 300 bytes per row and 300 *
  // height bytes in all.
  out.bytes.resize(static_cast<size_t>(out.stride) * out.height);
  EachRoiRowInMemoryOrder(out.height, [&](int32_t y) {
    // Output row y comes from picture row roi.top + y, shifted by roi.left pixels; the callback
    // order changes only the memory walk, not where rows land.
    std::memcpy(out.bytes.data() + static_cast<size_t>(y) * out.stride,
                PictureRow(image, roi.top + y) + static_cast<size_t>(roi.left) * bytesPerPixel, out.stride);
  });
}

TqResult RoiOfType(const TqImageRec& image, int32_t type, PixelBlock& out) {
  // A matching type needs no imaging library, so this path works even when ImagingServicesOrLoad
  // returns null.
  if (image.type == type) {
    TakeRoiRows(image, out);
    return TQ_OK;
  }
  const ImagingServices* imaging = ImagingServicesOrLoad();
  if (!imaging) return TQ_E_NO_LIBRARY;
  OwnedImage converted;
  if (TqResult r = MakeImage(RoiWidth(image.roi), RoiHeight(image.roi), type, converted)) return r;
  // The conversion fills a record sized to the ROI, whose rows TakeRoiRows then copies.
  if (TqResult r = imaging->copyImageRoi(&image, converted.get())) return r;
  TakeRoiRows(*converted, out);
  return TQ_OK;
}

}  // namespace

TqResult GreyRoiTopDown(const TqImageRec& image, PixelBlock& out) {
  if (image.type == TQ_IMAGE_GRAY) return RoiOfType(image, TQ_IMAGE_GRAY, out);
  // Colour frames are converted straight into the top-down rows: one pass
  // over the pixels, sixteen at a time, as the decoders are fed every frame.
  const ImagingServices* imaging = ImagingServicesOrLoad();
  if (!imaging) return TQ_E_NO_LIBRARY;
  const ImageROI& roi = image.roi;
  out.width = out.stride = RoiWidth(roi);
  out.height = RoiHeight(roi);
  out.bytes.resize(static_cast<size_t>(out.stride) * out.height);
  EachRoiRowInMemoryOrder(out.height, [&](int32_t y) {
    // Non-grey input is read at 3 bytes per pixel, so an ROI with left 10 starts at byte 30 of the
    // row.
    imaging->greyBytesOfColour(PictureRow(image, roi.top + y) + static_cast<size_t>(roi.left) * 3,
                               out.bytes.data() + static_cast<size_t>(y) * out.stride, out.width);
  });
  return TQ_OK;
}

TqResult ColourRoiTopDown(const TqImageRec& image, PixelBlock& out) { return RoiOfType(image, TQ_IMAGE_COLOR, out); }

TqResult ScaledGreyTopDown(const TqImageRec& image, int32_t width, int32_t height, PixelBlock& out) {
  const ImagingServices* imaging = ImagingServicesOrLoad();
  if (!imaging) return TQ_E_NO_LIBRARY;
  OwnedImage target;
  if (TqResult r = MakeImage(width, height, TQ_IMAGE_GRAY, target)) return r;
  // Grey input is resized directly; other input first goes through a grey copy of its ROI, so that
  // the resize only has to scale.
  if (image.type == TQ_IMAGE_GRAY) {
    if (TqResult r = imaging->resizeImage(&image, target.get())) return r;
  } else {
    OwnedImage grey;
    if (TqResult r = MakeImage(RoiWidth(image.roi), RoiHeight(image.roi), TQ_IMAGE_GRAY, grey)) return r;
    if (TqResult r = imaging->copyImageRoi(&image, grey.get())) return r;
    if (TqResult r = imaging->resizeImage(grey.get(), target.get())) return r;
  }
  TakeRoiRows(*target, out);
  return TQ_OK;
}

EngineTempFile::~EngineTempFile() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool EngineTempFile::Create(const std::string& suffix) {
  const std::string folder = EngineTempFolder();
  if (folder.empty()) return false;
  std::string path = folder + "call-XXXXXX" + suffix;
  // mkostemps keeps the last suffix.size() characters and replaces the XXXXXX before them, so the
  // engine sees the wanted extension.
  const int fd = mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  // path_ is set only once the file exists, so after a failed Create the destructor unlinks
  // nothing.
  path_ = path;
  return true;
}

TqResult EngineTempFile::WriteImage(const TqImageRec& image, ImageFormat format) {
  std::vector<uint8_t> encoded;
  if (TqResult r = EncodeImageMemory(image, format, 0, encoded)) return r;
  std::ofstream file(path_, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
  file.close();
  // The stream state after close reflects failures in opening, writing and flushing alike.
  return file ? TQ_OK : TQ_E_IO;
}

bool EngineTempFile::Read(std::string& bytes) const {
  std::ifstream file(path_, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  // Only a hard error on the input stream counts as a failure; an empty file gives empty bytes.
  if (file.bad()) return false;
  bytes = content.str();
  return true;
}

}  // namespace tq
