// GIF frames: how each frame's disposal shapes the next page, whatever order
// the pages are read in, and what a page costs on a large screen.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <string>
#include <vector>

#include "Image/document/ImageDocument.h"
#include "Image/files/GifComposer.h"
#include "Image/files/ImageCodec.h"
#include "base/ImageTestSupport.h"
#include "base/SdkFixture.h"

namespace {

using namespace imgtest;

class ImageGif : public SdkTest {};

struct Frame {
  int left, top, width, height;
  int disposal;
  int colour;  // palette index for every pixel of the frame
};

// Palette: 0 black, 1 red, 2 green, 3 blue.
std::vector<uint8_t> MakeGif(int width, int height, const std::vector<Frame>& frames) {
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, [](GifFileType* g, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
    out->insert(out->end(), data, data + size);
    return size;
  }, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  for (const Frame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, 0, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
    const std::vector<GifByteType> line(static_cast<size_t>(f.width), static_cast<GifByteType>(f.colour));
    for (int y = 0; y < f.height; ++y) EGifPutLine(gif, const_cast<GifByteType*>(line.data()), f.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// A page as letters, rows from the top: K black, R red, G green, B blue.
std::string Letters(const TqImageRec& page) {
  std::string out;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* p = Pixel(page, x, y);
      out += p[2] ? 'R' : p[1] ? 'G' : p[0] ? 'B' : 'K';
    }
    out += '|';
  }
  return out;
}

// 4 x 2: red ground; a green bar put back afterwards; a blue dot cleared
// afterwards; a last green dot.
const std::vector<Frame> kDisposals = {
    {0, 0, 4, 2, DISPOSE_DO_NOT, 1},
    {1, 0, 2, 1, DISPOSE_PREVIOUS, 2},
    {0, 1, 1, 1, DISPOSE_BACKGROUND, 3},
    {3, 1, 1, 1, DISPOSAL_UNSPECIFIED, 2},
};
const char* const kDisposalPages[] = {"RRRR|RRRR|", "RGGR|RRRR|", "RRRR|BRRR|", "RRRR|KRRG|"};

TEST_F(ImageGif, DisposalShapesEveryPageInAnyReadingOrder) {
  const std::vector<uint8_t> gif = MakeGif(4, 2, kDisposals);
  TqImageReaderRec* reader = nullptr;
  ASSERT_EQ(tq::OpenImageReaderBytes(gif, &reader), TQ_OK);
  ASSERT_EQ(reader->pages, 4);
  for (const std::vector<int>& order : {std::vector<int>{0, 1, 2, 3}, {3, 1, 2, 0}, {2, 2, 3, 1}}) {
    for (int index : order) {
      TqImageRec* page = nullptr;
      ASSERT_EQ(tq::LoadImageReaderPage(*reader, index, TQ_IMAGE_COLOR, &page), TQ_OK) << index;
      EXPECT_EQ(Letters(*page), kDisposalPages[index]) << "page " << index << " through the reader";
      tq::DeleteImageRecord(page);
      ASSERT_EQ(tq::DecodeImagePage(gif, index, TQ_IMAGE_COLOR, &page), TQ_OK);
      EXPECT_EQ(Letters(*page), kDisposalPages[index]) << "page " << index << " alone";
      tq::DeleteImageRecord(page);
    }
  }
  delete reader;
}

// Many one-pixel frames that are put back afterwards, on a large screen: a
// page must not cost a copy of the screen per earlier frame, and pages read
// in order must not draw the earlier frames again.
TEST_F(ImageGif, PageCostDoesNotGrowWithScreenOrEarlierFrames) {
  constexpr int kFrames = 40;
  std::vector<Frame> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back({k, k, 1, 1, DISPOSE_PREVIOUS, 1 + k % 3});
  const std::vector<uint8_t> gif = MakeGif(1024, 1024, frames);

  tq::GifComposer composer(gif);
  ASSERT_EQ(composer.ComposeTo(kFrames - 1), TQ_OK);
  EXPECT_EQ(composer.FramesDrawn(), kFrames);
  EXPECT_LE(composer.BytesRestored(), 2 * 4 * kFrames);  // each pixel kept, then put back

  TqImageReaderRec* reader = nullptr;
  ASSERT_EQ(tq::OpenImageReaderBytes(gif, &reader), TQ_OK);
  for (int index = 0; index < kFrames; ++index) {
    TqImageRec* page = nullptr;
    ASSERT_EQ(tq::LoadImageReaderPage(*reader, index, TQ_IMAGE_AUTO, &page), TQ_OK);
    // Only this frame's pixel is lit: the earlier ones were put back.
    const auto lit = [&](int at) {
      const uint8_t* p = Pixel(*page, at, at);
      return p[0] || p[1] || p[2];
    };
    EXPECT_TRUE(lit(index)) << index;
    if (index > 0) {
      EXPECT_FALSE(lit(index - 1)) << index;
    }
    tq::DeleteImageRecord(page);
  }
  EXPECT_EQ(reader->gif->FramesDrawn(), kFrames);
  EXPECT_LE(reader->gif->BytesRestored(), 2 * 4 * kFrames);
  delete reader;
}

}  // namespace
