#pragma once
// The per-format coders behind ImageCodec.h. Decoders read a whole encoded
// picture from memory into a PictureTarget and return 0, 5 (not decodable)
// or the target's codes; encoders write a PixelSource into a ByteSink as
// they go and return 0, 7 (memory), 15 (encoder failure) or the sink's
// failure code.
#include <cstdint>
#include <span>
#include <vector>

#include "Image/files/ByteSink.h"
#include "Image/files/PictureFileReader.h"
#include "Image/files/PictureTarget.h"
#include "core/image/ImageRecord.h"

namespace tq {

// Read-only pixels of a whole image as an encoder sees them.
struct PixelSource {
  const uint8_t* bits = nullptr;  // bottom row first, as images store them
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  PixelLayout layout = PixelLayout::kBgr24;  // kGrey8, kBgr24 or kBgra32
  int32_t xDpi = kDefaultDpi;
  int32_t yDpi = kDefaultDpi;

  // Picture row y, counted from the top.
  const uint8_t* Row(int32_t y) const { return bits + static_cast<int64_t>(height - 1 - y) * stride; }
};

PixelSource SourceOf(const TqImageRec& image);
PixelSource SourceOf(const TqAlphaImageRec& image);

TqResult DecodeBmp(std::span<const uint8_t> data, PictureTarget& target);
// The same from a file, reading rows as they are decoded (run-length coded
// pictures are read whole first).
TqResult DecodeBmpFile(PictureFileReader& file, PictureTarget& target);
TqResult EncodeBmp(const PixelSource& source, ByteSink& out);

TqResult DecodeJpeg(std::span<const uint8_t> data, PictureTarget& target);
// The same from a file, read a buffer at a time as the decoder asks.
TqResult DecodeJpegFile(PictureFileReader& file, PictureTarget& target);
TqResult EncodeJpeg(const PixelSource& source, int32_t quality, ByteSink& out);

TqResult DecodePng(std::span<const uint8_t> data, PictureTarget& target);
TqResult EncodePng(const PixelSource& source, ByteSink& out);

// Frames compose over the ones before them; frame 0 is the first picture.
int32_t CountGifFrames(std::span<const uint8_t> data);
TqResult DecodeGif(std::span<const uint8_t> data, int32_t frame, PictureTarget& target);
// Grey pictures get the 256 greys as palette; colour pictures their own
// colours when there are at most 256, otherwise a fixed colour cube.
TqResult EncodeGif(const PixelSource& source, ByteSink& out);

int32_t CountTiffPages(std::span<const uint8_t> data);
TqResult DecodeTiff(std::span<const uint8_t> data, int32_t page, PictureTarget& target);

// The automatic type, shared by every format: 2 for an indexed picture of
// 8 bits per pixel whose palette is exactly the 256 greys in order, or of
// 1 bit per pixel whose palette is exactly black then white; 1 for anything
// else. A palette's size alone does not decide: an 8-bit picture with only
// black and white in its palette is colour.
struct PaletteEntry {
  uint8_t r, g, b;
};
int32_t AutoTypeOfPalette(int32_t bitsPerPixel, std::span<const PaletteEntry> palette);
// Grey pictures without a palette count as indexed by their own grey levels:
// 2 for 8 and 1 bits per sample, 1 for other depths.
int32_t AutoTypeOfGrey(int32_t bitsPerSample);

}  // namespace tq
