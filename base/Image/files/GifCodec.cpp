// GIF through giflib (GifLibrary). Frames compose over the ones before them (with their
// disposal, see GifComposer.h); transparent parts are black in colour and
// grey images and transparent in alpha images. GIF stores no resolution of
// its own, so ours travels in an application extension that other readers
// skip.

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "Image/files/FormatCodecs.h"
#include "Image/files/GifComposer.h"

namespace tq {
namespace {

// ---- writing ------------------------------------------------------------

struct Palette {
  // The palette of the whole picture, padded to a power of two of at least 4 entries.
  std::vector<GifColorType> colours;
  std::vector<uint8_t> indices;  // top-down
  // Index of the entry for pixels with alpha below 128, or NO_TRANSPARENT_COLOR when there are
  // none.
  int transparent = NO_TRANSPARENT_COLOR;
};

// The smallest power of two not below `count`, and never under 2; for example, 5 gives 8 and 0
// gives 2.
int PowerOfTwoAtLeast(size_t count) {
  int size = 2;
  while (static_cast<size_t>(size) < count) size *= 2;
  return size;
}

// Packs an RGB colour into one key for the exact-colour map.
uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

// Six levels of red and blue and seven of green, for pictures of more colours
// than a palette holds.
constexpr int kCubeR = 6, kCubeG = 7, kCubeB = 6;
// Rounds each channel to its nearest level and numbers the 6 * 7 * 6 = 252 cube entries in the
// order BuildPalette pushes them. For example, (255, 128, 0) gives levels 5, 3, 0 and index (5 * 7
// + 3) * 6 + 0 = 228.
uint8_t CubeIndex(uint8_t r, uint8_t g, uint8_t b) {
  const int ri = (r * (kCubeR - 1) + 127) / 255, gi = (g * (kCubeG - 1) + 127) / 255,
            bi = (b * (kCubeB - 1) + 127) / 255;
  return static_cast<uint8_t>((ri * kCubeG + gi) * kCubeB + bi);
}

bool IsGreyRamp(const std::vector<GifColorType>& colours) {
  if (colours.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (colours[i].Red != i || colours[i].Green != i || colours[i].Blue != i) return false;
  return true;
}

// Grey pictures take the 256 greys, and their bytes serve as indices. Colour pictures collect
// their distinct opaque colours in order of first appearance; once there are more than fit, every
// pixel is rounded into the colour cube instead. Pixels with alpha below 128 all map to one black
// entry added at the end.
void BuildPalette(const PixelSource& source, Palette& palette) {
  const size_t count = static_cast<size_t>(source.width) * source.height;
  palette.indices.resize(count);
  if (source.layout == PixelLayout::kGrey8) {
    for (int i = 0; i < 256; ++i)
      palette.colours.push_back(GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)});
    for (int32_t y = 0; y < source.height; ++y)
      std::memcpy(&palette.indices[static_cast<size_t>(y) * source.width], source.Row(y), source.width);
    return;
  }
  const int bytes = BytesPerPixel(source.layout);
  const bool alpha = source.layout == PixelLayout::kBgra32;
  bool anyTransparent = false;
  std::unordered_map<uint32_t, uint8_t> exact;
  // With alpha, one entry is kept back for the transparent colour, so 255 colours plus that entry
  // still fit in 256.
  const size_t room = alpha ? 255 : 256;
  bool fits = true;
  // Breaking the inner loop on overflow also ends the outer one through `fits`.
  for (int32_t y = 0; y < source.height && fits; ++y) {
    const uint8_t* row = source.Row(y);
    for (int32_t x = 0; x < source.width; ++x) {
      const uint8_t* p = row + x * bytes;
      if (alpha && p[3] < 128) {
        anyTransparent = true;
        continue;
      }
      const uint32_t key = Key(p[2], p[1], p[0]);
      if (exact.count(key)) continue;
      if (exact.size() == room) {
        fits = false;
        break;
      }
      exact.emplace(key, static_cast<uint8_t>(exact.size()));
      palette.colours.push_back(GifColorType{p[2], p[1], p[0]});
    }
  }
  if (!fits) {
    palette.colours.clear();
    for (int r = 0; r < kCubeR; ++r)
      for (int g = 0; g < kCubeG; ++g)
        for (int b = 0; b < kCubeB; ++b)
          palette.colours.push_back(GifColorType{uint8_t(r * 255 / (kCubeR - 1)), uint8_t(g * 255 / (kCubeG - 1)),
                                                 uint8_t(b * 255 / (kCubeB - 1))});
  }
  if (anyTransparent) {
    palette.transparent = static_cast<int>(palette.colours.size());
    palette.colours.push_back(GifColorType{0, 0, 0});
  }
  // A colour picture must not come back grey: its palette may be neither
  // black-then-white alone nor the 256 greys in order.
  const int size = std::max(PowerOfTwoAtLeast(palette.colours.size()), 4);
  palette.colours.resize(static_cast<size_t>(size), GifColorType{0, 0, 0});
  std::array<uint8_t, 256> remap{};
  for (int i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(i);
  // Only a full 256-entry palette can be the ramp. Swapping its first two entries breaks the ramp,
  // and the remap keeps each pixel pointing at its own colour.
  if (IsGreyRamp(palette.colours)) {
    std::swap(palette.colours[0], palette.colours[1]);
    std::swap(remap[0], remap[1]);
  }
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = source.Row(y);
    uint8_t* out = &palette.indices[static_cast<size_t>(y) * source.width];
    for (int32_t x = 0; x < source.width; ++x) {
      const uint8_t* p = row + x * bytes;
      if (alpha && p[3] < 128)
        out[x] = static_cast<uint8_t>(palette.transparent);
      else
        out[x] = remap[fits ? exact[Key(p[2], p[1], p[0])] : CubeIndex(p[2], p[1], p[0])];
    }
  }
  if (palette.transparent != NO_TRANSPARENT_COLOR) palette.transparent = remap[palette.transparent];
}

struct EncodeOutput {
  ByteSink* sink;
  bool failed = false;
};

// The giflib output callback. A refused write returns 0 bytes and sets `failed`, so EncodeGif can
// return the sink's own failure code.
int WriteToSink(GifFileType* gif, const GifByteType* data, int size) {
  auto* output = static_cast<EncodeOutput*>(gif->UserData);
  if (size < 0 || !output->sink->Write(data, static_cast<size_t>(size))) {
    output->failed = true;
    return 0;
  }
  return size;
}

// An application extension holding the resolution id and eight bytes: x then y dots per inch, each
// a 32-bit little-endian value.
bool PutResolution(GifFileType* gif, const PixelSource& source) {
  uint8_t payload[8];
  for (int i = 0; i < 4; ++i) {
    payload[i] = static_cast<uint8_t>(static_cast<uint32_t>(source.xDpi) >> (8 * i));
    payload[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(source.yDpi) >> (8 * i));
  }
  const GifApi& giflib = *Gif();
  return giflib.EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         giflib.EGifPutExtensionBlock(gif, sizeof kGifResolutionId, kGifResolutionId) == GIF_OK &&
         giflib.EGifPutExtensionBlock(gif, sizeof payload, payload) == GIF_OK &&
         giflib.EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

int32_t CountGifFrames(std::span<const uint8_t> data) { return SurveyGif(data).frames; }

TqResult DecodeGif(std::span<const uint8_t> data, int32_t frame, PictureTarget& target) {
  // Every record is read first: a GIF damaged after the frame is refused too.
  const GifSurvey survey = SurveyGif(data);
  if (frame < 0 || frame >= survey.frames) return TQ_E_NOT_DECODABLE;
  // Composes frames 0 to `frame` in order, each drawn over the ones before it.
  GifComposer composer(data);
  if (TqResult r = composer.ComposeTo(frame)) return r;
  return composer.Deliver(target, survey.xDpi, survey.yDpi);
}

TqResult EncodeGif(const PixelSource& source, ByteSink& out) {
  // GIF stores sizes in 16-bit fields.
  if (source.width > 65535 || source.height > 65535) return TQ_E_IO;
  Palette palette;
  try {
    BuildPalette(source, palette);
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  const GifApi* api = Gif();
  // Without giflib at hand the encode fails as an encoder failure.
  if (!api) return TQ_E_IO;
  const GifApi& giflib = *api;
  EncodeOutput output{&out};
  int error = 0;
  GifFileType* gif = giflib.EGifOpen(&output, WriteToSink, &error);
  if (!gif) return TQ_E_IO;
  giflib.EGifSetGifVersion(gif, true);
  ColorMapObject* map = giflib.GifMakeMapObject(static_cast<int>(palette.colours.size()), palette.colours.data());
  // The palette becomes the global colour map, with colour resolution 8 and background index 0.
  bool ok = map && giflib.EGifPutScreenDesc(gif, source.width, source.height, 8, 0, map) == GIF_OK &&
            PutResolution(gif, source);
  if (ok && palette.transparent != NO_TRANSPARENT_COLOR) {
    // The transparent index goes in a graphic control block before the image, with no disposal, no
    // user input and no delay.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, palette.transparent};
    GifByteType extension[4];
    const size_t length = giflib.EGifGCBToExtension(&gcb, extension);
    ok = giflib.EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  // One image covers the whole screen, is not interlaced and has no local map, so the global
  // palette applies; rows then go out top-down.
  ok = ok && giflib.EGifPutImageDesc(gif, 0, 0, source.width, source.height, false, nullptr) == GIF_OK;
  for (int32_t y = 0; ok && y < source.height; ++y)
    ok = giflib.EGifPutLine(gif, &palette.indices[static_cast<size_t>(y) * source.width], source.width) == GIF_OK;
  giflib.GifFreeMapObject(map);
  // EGifCloseFile runs even after an earlier failure, and its own failure also fails the encode.
  ok = giflib.EGifCloseFile(gif, &error) == GIF_OK && ok;
  // A failed sink write takes precedence over giflib's own errors.
  if (output.failed) return out.Failure();
  return ok ? TQ_OK : TQ_E_IO;
}

}  // namespace tq
