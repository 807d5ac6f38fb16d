#pragma once
// Pictures handed to engines: the image's ROI as plain top-down rows in the
// layout an engine reads, or the whole image written to a private temporary
// file that is removed again on every path.
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/ImageRecord.h"
#include "Image/files/ImageCodec.h"

namespace tq {

// Rows top-down, `stride` bytes apart, no padding beyond it.
struct PixelBlock {
  std::vector<uint8_t> bytes;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// The ROI in 8-bit grey (colour converted as the SDK's grey copies do). The
// block's memory is reused when it is large enough already.
TqResult GreyRoiTopDown(const TqImageRec& image, PixelBlock& out);
// The ROI in 24-bit B, G, R (grey spread to all three).
TqResult ColourRoiTopDown(const TqImageRec& image, PixelBlock& out);
// The ROI in grey, scaled (bilinear) to width x height.
TqResult ScaledGreyTopDown(const TqImageRec& image, int32_t width, int32_t height, PixelBlock& out);

// A file in the engine folder made for one call and deleted when the object
// goes, whatever happened in between.
class EngineTempFile {
 public:
  EngineTempFile() = default;
  ~EngineTempFile();
  EngineTempFile(const EngineTempFile&) = delete;
  EngineTempFile& operator=(const EngineTempFile&) = delete;

  // Creates a new empty file, exclusively, named with `suffix`
  // (".bmp", ".jpg", "" ...). False when it cannot be made.
  bool Create(const std::string& suffix);
  // Writes the whole image (ROI ignored) in `format` into the file. 15 when
  // it cannot be written; encoding failures as the image files give them.
  TqResult WriteImage(const TqImageRec& image, ImageFormat format);
  // The file's bytes; false when it cannot be read whole.
  bool Read(std::string& bytes) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tq
