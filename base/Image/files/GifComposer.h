#pragma once
// The frames of a GIF drawn one after another onto its screen, as a viewer
// shows them: each frame composes over the ones before it, after the
// previous frame's disposal (left, cleared to transparent, or put back as it
// was before that frame).
//
// A composer can go on from where it stands, so pages read in order cost
// one frame each; going back starts over from the first frame. "Put back"
// keeps only the rectangle the frame covers, never the whole screen.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Image/files/FormatCodecs.h"
#include "Image/files/GifLibrary.h"

namespace tq {

// The application extension our GIF resolution travels in (other readers
// skip it): this identifier, then x and y dots per inch, 32-bit little-endian.
inline constexpr char kGifResolutionId[11] = {'R', 'E', 'S', 'O', 'L', 'U', 'T', 'N', 'D', 'P', 'I'};

// What reading every record of a GIF (pixels skipped) tells.
struct GifSurvey {
  int32_t frames = 0;  // 0: not a readable GIF
  int32_t xDpi = kDefaultDpi;
  int32_t yDpi = kDefaultDpi;
};
GifSurvey SurveyGif(std::span<const uint8_t> data);

// Encoded bytes as giflib reads them, from an offset on.
struct GifInput {
  std::span<const uint8_t> data;
  size_t offset = 0;
};

class GifComposer {
 public:
  // `data` is not copied and must outlive the composer.
  explicit GifComposer(std::span<const uint8_t> data);
  ~GifComposer();
  GifComposer(const GifComposer&) = delete;
  GifComposer& operator=(const GifComposer&) = delete;

  // Brings the screen to the moment frame `frame` (0-based) is drawn. 5: the
  // data ends or is damaged before that frame, or a size is refused; 7
  // memory. After a failure the next call starts over.
  TqResult ComposeTo(int32_t frame);
  // The screen as it stands into a target (straight-alpha RGBA rows), with
  // the resolution given.
  TqResult Deliver(PictureTarget& target, int32_t xDpi, int32_t yDpi) const;

  // Cost so far, for callers that must not pay twice: frames decoded and
  // drawn, and screen bytes kept and put back for "restore previous".
  int64_t FramesDrawn() const { return framesDrawn_; }
  int64_t BytesRestored() const { return bytesRestored_; }

 private:
  struct Saved;
  bool Restart();
  bool DrawNextFrame();
  void DisposeLast();
  void Draw(const GifImageDesc& desc, const ColorMapObject& map, int transparent);

  GifInput input_;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif_;
  int32_t current_ = -1;  // the frame last drawn
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> canvas_;  // R, G, B, A top-down, straight alpha
  std::vector<uint8_t> indices_;
  std::unique_ptr<Saved> last_;  // the frame last drawn and its disposal
  int32_t paletteBits_ = 8;
  std::vector<PaletteEntry> palette_;
  int64_t framesDrawn_ = 0;
  int64_t bytesRestored_ = 0;
};

}  // namespace tq
