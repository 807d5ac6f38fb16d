// GIF reading through giflib, record by record, so that every frame's size is
// checked before its pixels are taken.
#include "Image/files/GifComposer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tq {
namespace {

// giflib's read callback copies at most `size` bytes from the current offset and advances it. A
// short read at the end returns fewer bytes, or 0, so the offset never passes data.size(). A
// negative size reads nothing.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int size) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(size, 0)), input->data.size() - input->offset);
  std::memcpy(out, input->data.data() + input->offset, count);
  input->offset += count;
  return static_cast<int>(count);
}

void CloseGif(GifFileType* gif) {
  int error = 0;
  if (gif) Gif()->DGifCloseFile(gif, &error);
}

using GifHandle = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

// Rewinds the input to offset 0 before each open, so one GifInput can be reopened to start over.
// The handle is empty when giflib did not load or DGifOpen refused the data.
GifHandle OpenGif(GifInput& input) {
  input.offset = 0;
  int error = 0;
  const GifApi* giflib = Gif();
  return GifHandle(giflib ? giflib->DGifOpen(&input, ReadFromMemory, &error) : nullptr, CloseGif);
}

// The graphic control of the next frame.
struct PendingControl {
  // DrawNextFrame makes a fresh PendingControl for each frame, so one frame's transparency and
  // disposal never carry over to the next frame.
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
};

// Reads one extension: a graphic control into `control`, our resolution
// into `survey` when one is given.
bool ReadExtension(GifFileType* gif, PendingControl& control, GifSurvey* survey) {
  int code = 0;
  GifByteType* block = nullptr;
  if (Gif()->DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  // `first` marks the extension's first sub-block, the only one that graphic control fields and
  // application identifiers are read from. `resolution` carries from the identifier block to the
  // block after it.
  bool first = true, resolution = false;
  while (block) {
    // block[0] is the sub-block's length, and the graphic control fields need at least 4 bytes.
    if (code == GRAPHICS_EXT_FUNC_CODE && first && block[0] >= 4) {
      GraphicsControlBlock gcb{};
      if (Gif()->DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control.transparent = gcb.TransparentColor;
        control.disposal = gcb.DisposalMode;
      }
    } else if (code == APPLICATION_EXT_FUNC_CODE && first) {
      // A match needs a sub-block of exactly the identifier's 11 bytes.
      resolution =
          block[0] == sizeof kGifResolutionId && std::memcmp(block + 1, kGifResolutionId, sizeof kGifResolutionId) == 0;
    } else if (resolution && block[0] >= 8) {
      auto read32 = [&](int at) {
        return static_cast<int32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16 |
                                    static_cast<uint32_t>(block[at + 3]) << 24);
      };
      if (survey) survey->xDpi = DpiFromPerInch(read32(1)), survey->yDpi = DpiFromPerInch(read32(5));
      resolution = false;
    }
    first = false;
    // Every sub-block is consumed up to giflib's null, so the record stream stays in step even for
    // extensions that are not understood.
    if (Gif()->DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Reads the next image descriptor, the extensions before it included. False
// at the end of the data or on a damaged record; `ended` tells which.
bool NextImage(GifFileType* gif, PendingControl& control, GifSurvey* survey, bool& ended) {
  ended = false;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (Gif()->DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) {
      ended = true;
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif, control, survey)) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || Gif()->DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& desc = gif->Image;
    // A frame with no width, no height, or neither a local nor a global colour map is refused as
    // damaged, and `ended` stays false.
    return desc.Width > 0 && desc.Height > 0 && (desc.ColorMap || gif->SColorMap);
  }
}

bool ReadIndices(GifFileType* gif, int32_t width, int32_t height, bool interlaced, std::vector<uint8_t>& indices) {
  indices.resize(static_cast<size_t>(width) * height);
  // Rows land at their final place in each pass. For a height of 10, the passes fill rows 0 and 8,
  // then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
  static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const int passes = interlaced ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = interlaced ? kStart[pass] : 0, step = interlaced ? kStep[pass] : 1;
    for (int32_t y = start; y < height; y += step)
      if (Gif()->DGifGetLine(gif, &indices[static_cast<size_t>(y) * width], width) != GIF_OK) return false;
  }
  return true;
}

// Steps past a frame's compressed pixels without decoding them.
bool SkipPixels(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (Gif()->DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block)
    if (Gif()->DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  return true;
}

}  // namespace

GifSurvey SurveyGif(std::span<const uint8_t> data) {
  GifInput input{data};
  GifHandle gif = OpenGif(input);
  GifSurvey survey;
  if (!gif) return {};
  PendingControl control;
  bool ended = false;
  while (NextImage(gif.get(), control, &survey, ended)) {
    if (!SkipPixels(gif.get())) return {};
    ++survey.frames;
  }
  // Counting ends cleanly only at the terminator. A damaged record or unreadable pixels anywhere
  // gives an empty survey with frames 0, and the resolution found so far is dropped too.
  return ended ? survey : GifSurvey{};
}

// The part of the screen a frame covers, with what it held before the frame
// when the frame is to be put back.
struct GifComposer::Saved {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // clipped to the screen
  int disposal = DISPOSAL_UNSPECIFIED;
  // Filled only for DISPOSE_PREVIOUS: the covered rectangle's rows, packed with (right - left) * 4
  // bytes each.
  std::vector<uint8_t> before;
};

GifComposer::GifComposer(std::span<const uint8_t> data) : input_{data}, gif_(nullptr, CloseGif) {}

GifComposer::~GifComposer() = default;

// Does not clear the canvas. Because current_ is -1, the next frame drawn is treated as the first
// and reallocates the canvas.
bool GifComposer::Restart() {
  gif_ = OpenGif(input_);
  current_ = -1;
  last_.reset();
  if (!gif_) return false;
  width_ = gif_->SWidth;
  height_ = gif_->SHeight;
  return true;
}

void GifComposer::DisposeLast() {
  // There is nothing to undo before the first frame or for a frame clipped wholly off screen. This
  // check also keeps an empty `before` from being read.
  if (!last_ || last_->left >= last_->right || last_->top >= last_->bottom) return;
  const size_t rowBytes = static_cast<size_t>(last_->right - last_->left) * 4;
  for (int32_t y = last_->top; y < last_->bottom; ++y) {
    uint8_t* row = &canvas_[(static_cast<size_t>(y) * width_ + last_->left) * 4];
    // Background disposal clears to all-zero RGBA and previous disposal copies the saved rows
    // back. Any other disposal leaves the frame on the screen.
    if (last_->disposal == DISPOSE_BACKGROUND) {
      std::memset(row, 0, rowBytes);
    } else if (last_->disposal == DISPOSE_PREVIOUS) {
      std::memcpy(row, &last_->before[static_cast<size_t>(y - last_->top) * rowBytes], rowBytes);
      bytesRestored_ += static_cast<int64_t>(rowBytes);
    }
  }
}

void GifComposer::Draw(const GifImageDesc& desc, const ColorMapObject& map, int transparent) {
  // Both loops skip negative offsets and stop at the screen's edge, so a frame at Left -3 starts
  // drawing from its column 3.
  for (int32_t y = std::max(0, -desc.Top); y < desc.Height && desc.Top + y < height_; ++y) {
    const int32_t cy = desc.Top + y;
    for (int32_t x = std::max(0, -desc.Left); x < desc.Width && desc.Left + x < width_; ++x) {
      const int index = indices_[static_cast<size_t>(y) * desc.Width + x];
      if (index == transparent) continue;
      uint8_t* pixel = &canvas_[(static_cast<size_t>(cy) * width_ + desc.Left + x) * 4];
      // An index past ColorCount is drawn opaque black instead of reading beyond the map.
      if (index < map.ColorCount) {
        const GifColorType& c = map.Colors[index];
        pixel[0] = c.Red, pixel[1] = c.Green, pixel[2] = c.Blue;
      } else {
        pixel[0] = pixel[1] = pixel[2] = 0;
      }
      pixel[3] = 255;
    }
  }
}

bool GifComposer::DrawNextFrame() {
  PendingControl control;
  bool ended = false;
  if (!NextImage(gif_.get(), control, nullptr, ended)) return false;
  const GifImageDesc desc = gif_->Image;
  const ColorMapObject& map = desc.ColorMap ? *desc.ColorMap : *gif_->SColorMap;
  if (current_ < 0) {
    // Some writers leave the screen size 0; the first frame then sets it.
    if (width_ == 0 || height_ == 0) width_ = desc.Left + desc.Width, height_ = desc.Top + desc.Height;
    // The pixel count is computed in 64 bits so the product cannot overflow, and it is checked
    // before width*height*4 bytes are allocated.
    if (int64_t{width_} * height_ > DecodePixelLimit()) return false;
    canvas_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  } else {
    // The previous frame is disposed only after this frame's descriptor was read, and before this
    // frame's pixels are drawn.
    DisposeLast();
  }
  // indices_ takes width*height bytes even for a frame mostly off screen, so each frame's own size
  // is limited too.
  if (int64_t{desc.Width} * desc.Height > DecodePixelLimit()) return false;
  if (!ReadIndices(gif_.get(), desc.Width, desc.Height, desc.Interlace, indices_)) return false;

  auto saved = std::make_unique<Saved>();
  // With width_ 100, a frame at Left 90 and Width 20 covers 90..100. At Left 120 the clamps give
  // 100..100, an empty rectangle that DisposeLast skips.
  saved->left = std::clamp(desc.Left, 0, width_);
  saved->right = std::clamp(desc.Left + desc.Width, saved->left, width_);
  saved->top = std::clamp(desc.Top, 0, height_);
  saved->bottom = std::clamp(desc.Top + desc.Height, saved->top, height_);
  saved->disposal = control.disposal;
  // The covered rows are saved before drawing, so they can be put back when the next frame is
  // composed.
  if (control.disposal == DISPOSE_PREVIOUS) {
    const size_t rowBytes = static_cast<size_t>(saved->right - saved->left) * 4;
    saved->before.resize(rowBytes * static_cast<size_t>(saved->bottom - saved->top));
    for (int32_t y = saved->top; y < saved->bottom; ++y)
      std::memcpy(&saved->before[static_cast<size_t>(y - saved->top) * rowBytes],
                  &canvas_[(static_cast<size_t>(y) * width_ + saved->left) * 4], rowBytes);
    bytesRestored_ += static_cast<int64_t>(saved->before.size());
  }
  last_ = std::move(saved);
  Draw(desc, map, control.transparent);
  paletteBits_ = map.BitsPerPixel;
  palette_.resize(static_cast<size_t>(std::max(map.ColorCount, 0)));
  for (size_t i = 0; i < palette_.size(); ++i)
    palette_[i] = {map.Colors[i].Red, map.Colors[i].Green, map.Colors[i].Blue};
  ++current_;
  ++framesDrawn_;
  return true;
}

TqResult GifComposer::ComposeTo(int32_t frame) {
  if (frame < 0) return TQ_E_NOT_DECODABLE;
  try {
    // Starts over when nothing is open (the first call or after a failure) or when the wanted
    // frame lies behind. Asking for the frame already shown draws nothing.
    if ((!gif_ || current_ > frame) && !Restart()) return TQ_E_NOT_DECODABLE;
    while (current_ < frame) {
      if (!DrawNextFrame()) {
        // Dropping the handle makes the next call restart instead of continuing from a broken read
        // position.
        gif_.reset();
        return TQ_E_NOT_DECODABLE;
      }
    }
  } catch (const std::bad_alloc&) {
    gif_.reset();
    return TQ_E_NO_MEMORY;
  }
  return TQ_OK;
}

TqResult GifComposer::Deliver(PictureTarget& target, int32_t xDpi, int32_t yDpi) const {
  // A screen can be delivered only after some frame has been drawn.
  if (current_ < 0 || canvas_.empty()) return TQ_E_NOT_DECODABLE;
  const int32_t autoType = AutoTypeOfPalette(paletteBits_, palette_);
  if (TqResult r = target.Begin(width_, height_, PixelLayout::kRgba32, autoType, xDpi, yDpi)) return r;
  for (int32_t y = 0; y < height_; ++y) target.Put(y, &canvas_[static_cast<size_t>(y) * width_ * 4]);
  return TQ_OK;
}

}  // namespace tq
