// GIF through giflib, read record by record so that every frame's size is
// checked before its pixels are taken. Frames compose over the ones before
// them (with their disposal); transparent parts are black in colour and grey
// images and transparent in alpha images. GIF stores no resolution of its
// own, so ours travels in an application extension that other readers skip.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "Image/files/FormatCodecs.h"

namespace tq {
namespace {

constexpr char kResolutionId[11] = {'R', 'E', 'S', 'O', 'L', 'U', 'T', 'N', 'D', 'P', 'I'};

struct MemoryInput {
  std::span<const uint8_t> data;
  size_t offset;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int size) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(size, 0)), input->data.size() - input->offset);
  std::memcpy(out, input->data.data() + input->offset, count);
  input->offset += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// What scanning a GIF gives: its frame count and, when one was asked for, the
// picture as it stands once that frame is drawn.
struct Scan {
  int32_t frames = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> canvas;  // R, G, B, A top-down, straight alpha
  std::vector<PaletteEntry> palette;
  int32_t paletteBits = 8;
  int32_t xDpi = kDefaultDpi;
  int32_t yDpi = kDefaultDpi;
};

struct PendingControl {
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
};

struct DrawnFrame {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int disposal = DISPOSAL_UNSPECIFIED;
  std::vector<uint8_t> before;  // canvas before the frame, for "restore previous"
};

void ClearRect(Scan& scan, const DrawnFrame& frame) {
  for (int32_t y = std::max(frame.top, 0); y < std::min(frame.top + frame.height, scan.height); ++y)
    for (int32_t x = std::max(frame.left, 0); x < std::min(frame.left + frame.width, scan.width); ++x)
      std::memset(&scan.canvas[(static_cast<size_t>(y) * scan.width + x) * 4], 0, 4);
}

bool ReadIndices(GifFileType* gif, int32_t width, int32_t height, bool interlaced, std::vector<uint8_t>& indices) {
  indices.resize(static_cast<size_t>(width) * height);
  static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const int passes = interlaced ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = interlaced ? kStart[pass] : 0, step = interlaced ? kStep[pass] : 1;
    for (int32_t y = start; y < height; y += step)
      if (DGifGetLine(gif, &indices[static_cast<size_t>(y) * width], width) != GIF_OK) return false;
  }
  return true;
}

bool SkipPixels(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  return true;
}

bool ReadExtension(GifFileType* gif, PendingControl& control, Scan& scan) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  bool first = true, resolution = false;
  while (block) {
    if (code == GRAPHICS_EXT_FUNC_CODE && first && block[0] >= 4) {
      GraphicsControlBlock gcb{};
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control.transparent = gcb.TransparentColor;
        control.disposal = gcb.DisposalMode;
      }
    } else if (code == APPLICATION_EXT_FUNC_CODE && first) {
      resolution = block[0] == sizeof kResolutionId && std::memcmp(block + 1, kResolutionId, sizeof kResolutionId) == 0;
    } else if (resolution && block[0] >= 8) {
      auto read32 = [&](int at) {
        return static_cast<int32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 |
                                    static_cast<uint32_t>(block[at + 3]) << 24);
      };
      scan.xDpi = DpiFromPerInch(read32(1));
      scan.yDpi = DpiFromPerInch(read32(5));
      resolution = false;
    }
    first = false;
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

void Draw(Scan& scan, const GifImageDesc& desc, const ColorMapObject* map, const std::vector<uint8_t>& indices,
          int transparent) {
  for (int32_t y = 0; y < desc.Height; ++y) {
    const int32_t cy = desc.Top + y;
    if (cy < 0 || cy >= scan.height) continue;
    for (int32_t x = 0; x < desc.Width; ++x) {
      const int32_t cx = desc.Left + x;
      if (cx < 0 || cx >= scan.width) continue;
      const int index = indices[static_cast<size_t>(y) * desc.Width + x];
      if (index == transparent) continue;
      uint8_t* pixel = &scan.canvas[(static_cast<size_t>(cy) * scan.width + cx) * 4];
      if (index < map->ColorCount) {
        const GifColorType& c = map->Colors[index];
        pixel[0] = c.Red, pixel[1] = c.Green, pixel[2] = c.Blue;
      } else {
        pixel[0] = pixel[1] = pixel[2] = 0;
      }
      pixel[3] = 255;
    }
  }
}

// Reads every record; composes frames up to `wanted` (-1: count only).
bool ScanGif(std::span<const uint8_t> data, int32_t wanted, Scan& scan) {
  MemoryInput input{data, 0};
  int error = 0;
  GifHandle gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif) return false;
  scan.width = gif->SWidth;
  scan.height = gif->SHeight;
  PendingControl control;
  DrawnFrame previous;
  std::vector<uint8_t> indices;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif.get(), control, scan)) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK) return false;
    const GifImageDesc desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (desc.Width <= 0 || desc.Height <= 0 || !map) return false;
    const int32_t index = scan.frames++;
    if (wanted < 0 || index > wanted) {
      if (!SkipPixels(gif.get())) return false;
      control = PendingControl{};
      continue;
    }
    if (index == 0) {
      // Some writers leave the screen size 0; the first frame then sets it.
      if (scan.width == 0 || scan.height == 0)
        scan.width = desc.Left + desc.Width, scan.height = desc.Top + desc.Height;
      if (int64_t{scan.width} * scan.height > DecodePixelLimit()) return false;
      scan.canvas.assign(static_cast<size_t>(scan.width) * scan.height * 4, 0);
    } else if (previous.disposal == DISPOSE_BACKGROUND) {
      ClearRect(scan, previous);
    } else if (previous.disposal == DISPOSE_PREVIOUS && !previous.before.empty()) {
      scan.canvas.swap(previous.before);
    }
    if (int64_t{desc.Width} * desc.Height > DecodePixelLimit()) return false;
    if (!ReadIndices(gif.get(), desc.Width, desc.Height, desc.Interlace, indices)) return false;
    previous = DrawnFrame{desc.Left, desc.Top, desc.Width, desc.Height, control.disposal, {}};
    if (control.disposal == DISPOSE_PREVIOUS && index < wanted) previous.before = scan.canvas;
    Draw(scan, desc, map, indices, control.transparent);
    if (index == wanted) {
      scan.paletteBits = map->BitsPerPixel;
      scan.palette.resize(static_cast<size_t>(map->ColorCount));
      for (int i = 0; i < map->ColorCount; ++i)
        scan.palette[i] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue};
    }
    control = PendingControl{};
  }
  return scan.frames > 0 && (wanted < 0 || wanted < scan.frames);
}

// ---- writing ------------------------------------------------------------

struct Palette {
  std::vector<GifColorType> colours;
  std::vector<uint8_t> indices;  // top-down
  int transparent = NO_TRANSPARENT_COLOR;
};

int PowerOfTwoAtLeast(size_t count) {
  int size = 2;
  while (static_cast<size_t>(size) < count) size *= 2;
  return size;
}

uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

// Six levels of red and blue and seven of green, for pictures of more colours
// than a palette holds.
constexpr int kCubeR = 6, kCubeG = 7, kCubeB = 6;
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
  const size_t room = alpha ? 255 : 256;
  bool fits = true;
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
  std::vector<uint8_t>* out;
  bool failed = false;
};

int WriteToVector(GifFileType* gif, const GifByteType* data, int size) {
  auto* output = static_cast<EncodeOutput*>(gif->UserData);
  try {
    output->out->insert(output->out->end(), data, data + size);
  } catch (const std::exception&) {
    output->failed = true;
    return 0;
  }
  return size;
}

bool PutResolution(GifFileType* gif, const PixelSource& source) {
  uint8_t payload[8];
  for (int i = 0; i < 4; ++i) {
    payload[i] = static_cast<uint8_t>(static_cast<uint32_t>(source.xDpi) >> (8 * i));
    payload[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(source.yDpi) >> (8 * i));
  }
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kResolutionId, kResolutionId) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof payload, payload) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

int32_t CountGifFrames(std::span<const uint8_t> data) {
  Scan scan;
  return ScanGif(data, -1, scan) ? scan.frames : 0;
}

TqResult DecodeGif(std::span<const uint8_t> data, int32_t frame, PictureTarget& target) {
  Scan scan;
  try {
    if (!ScanGif(data, frame, scan) || scan.canvas.empty()) return TQ_E_NOT_DECODABLE;
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  const int32_t autoType = AutoTypeOfPalette(scan.paletteBits, scan.palette);
  if (TqResult r = target.Begin(scan.width, scan.height, PixelLayout::kRgba32, autoType, scan.xDpi, scan.yDpi))
    return r;
  for (int32_t y = 0; y < scan.height; ++y) target.Put(y, &scan.canvas[static_cast<size_t>(y) * scan.width * 4]);
  return TQ_OK;
}

TqResult EncodeGif(const PixelSource& source, std::vector<uint8_t>& out) {
  if (source.width > 65535 || source.height > 65535) return TQ_E_IO;
  Palette palette;
  try {
    BuildPalette(source, palette);
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  out.clear();
  EncodeOutput output{&out};
  int error = 0;
  GifFileType* gif = EGifOpen(&output, WriteToVector, &error);
  if (!gif) return TQ_E_IO;
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.colours.size()), palette.colours.data());
  bool ok = map && EGifPutScreenDesc(gif, source.width, source.height, 8, 0, map) == GIF_OK &&
            PutResolution(gif, source);
  if (ok && palette.transparent != NO_TRANSPARENT_COLOR) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, palette.transparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, source.width, source.height, false, nullptr) == GIF_OK;
  for (int32_t y = 0; ok && y < source.height; ++y)
    ok = EGifPutLine(gif, &palette.indices[static_cast<size_t>(y) * source.width], source.width) == GIF_OK;
  GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (output.failed) return TQ_E_NO_MEMORY;
  return ok ? TQ_OK : TQ_E_IO;
}

}  // namespace tq
