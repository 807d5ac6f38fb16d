// Image files: round trips through every format, resolution and type rules,
// extensions, streams, resources, multi-page TIFF and camera JPEG frames.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <tiffio.h>

#include <QString>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "Image/files/ImageCodec.h"
#include "Image/files/JpegHuffmanTables.h"
#include "Image/files/TiffCodec.h"
#include "TqBase.h"
#include "base/ImageTestSupport.h"
#include "core/objects/StreamRecord.h"
#include "base/SdkFixture.h"
#include "platform/Resources.h"
#include "support/TestEnv.h"

namespace {

using namespace imgtest;

// Each test here uses the SdkTest fixture and writes its files under TestPath and NarrowTestPath,
// which name the same files in wide and narrow form.
class ImageFiles : public SdkTest {};

// One saveable format: the extension picks it for TqSaveImage, streamFormat picks it for stream
// saves, and lossless decides whether a round trip must return every pixel exactly or only close
// to it.
struct FormatCase {
  const char* extension;
  int32_t streamFormat;
  bool lossless;
};

// Five formats, each tried through a file and through a stream; JPEG is the only lossy one, so
// only its pixels are compared by mean difference.
const FormatCase kFormats[] = {
    {".bmp", TQ_STREAM_BMP, true}, {".jpg", TQ_STREAM_JPEG, false}, {".png", TQ_STREAM_PNG, true},
    {".tif", TQ_STREAM_TIFF, true}, {".gif", TQ_STREAM_GIF, true},
};

// At most 256 colours (so GIF keeps them), none of them grey.
Image MakeRoundTripPicture(int type) {
  // The 300 x 200 dpi set here is what ExpectSameImage requires back, so every format must keep
  // the two axes apart.
  Image image = MakeImage(61, 37, type, 300, 200);
  for (int y = 0; y < image->height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int x = 0; x < image->width; ++x) {
      if (type == TQ_IMAGE_GRAY) {
        row[x] = CodedGrey(x, y);
      } else {
        // Blue takes 16 levels from x, green 16 from y, and red follows blue, so there are at most
        // 16 x 16 = 256 colours. Green is always 3 above a multiple of 16 while blue is a multiple
        // of 16, so no pixel has equal channels; e.g. x=8, y=4 gives B 32, G 19, R 218.
        row[3 * x] = static_cast<uint8_t>(16 * (x / 4 % 16));
        row[3 * x + 1] = static_cast<uint8_t>(16 * (y / 4 % 16) + 3);
        row[3 * x + 2] = static_cast<uint8_t>(250 - 16 * (x / 4 % 16));
      }
    }
  }
  return image;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // A size mismatch or empty buffers give 1e9, so the lossy check (mean under 3.0) fails instead
  // of passing on nothing.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  // Mean absolute difference per byte: e.g. {10, 20} against {12, 17} gives (2 + 3) / 2 = 2.5.
  return sum / a.size();
}

void ExpectSameImage(const TqImageRec& saved, const TqImageRec* loaded, const FormatCase& format, int type,
                     const char* how) {
  // A fatal failure here returns from this helper only; the calling loop goes on with the next
  // case.
  ASSERT_NE(loaded, nullptr) << format.extension << " " << how;
  SCOPED_TRACE(std::string(format.extension) + " type " + std::to_string(type) + " " + how);
  EXPECT_EQ(loaded->type, type);
  EXPECT_EQ(loaded->width, saved.width);
  EXPECT_EQ(loaded->height, saved.height);
  EXPECT_EQ(loaded->xDpi, 300);
  EXPECT_EQ(loaded->yDpi, 200);
  if (format.lossless) {
    EXPECT_EQ(Pixels(*loaded), Pixels(saved));
  } else {
    // JPEG at quality 95 may change pixels, but by less than 3 levels per byte on average.
    EXPECT_LT(MeanDifference(Pixels(*loaded), Pixels(saved)), 3.0);
  }
}

// Both loads use TQ_IMAGE_AUTO, so the saved type must come back without being asked for, from a
// file and from a stream alike.
TEST_F(ImageFiles, EveryFormatKeepsTypeResolutionAndPixelsThroughFilesAndStreams) {
  for (int type : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    Image picture = MakeRoundTripPicture(type);
    for (const FormatCase& format : kFormats) {
      const std::wstring path = TestPath(std::string("round") + std::to_string(type) + format.extension);
      ASSERT_EQ(TqSaveImage(picture.get(), path.c_str(), 95), TQ_OK) << format.extension;
      TqImage loaded = nullptr;
      ASSERT_EQ(TqLoadImage(path.c_str(), TQ_IMAGE_AUTO, &loaded), TQ_OK) << format.extension;
      ExpectSameImage(*picture, loaded, format, type, "file");
      TqDestroyImage(loaded);

      // A fresh stream per format, destroyed at the end of the iteration.
      TqStream stream = nullptr;
      ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
      ASSERT_EQ(TqSaveImageToStream(picture.get(), stream, format.streamFormat, 95), TQ_OK);
      loaded = nullptr;
      ASSERT_EQ(TqLoadImageFromStream(stream, TQ_IMAGE_AUTO, &loaded), TQ_OK) << format.extension;
      ExpectSameImage(*picture, loaded, format, type, "stream");
      TqDestroyImage(loaded);
      TqDestroyStream(stream);
    }
  }
}

// What a save into a stream holds is byte for byte what a save into a file
// writes, also over an earlier, larger content of the stream, and for a
// picture whose encoding runs past one buffer of the encoder.
TEST_F(ImageFiles, StreamsHoldTheBytesOfTheFile) {
  // 3 MiB of filler, written into the stream before each save so the save must replace content far
  // larger than itself.
  std::vector<uint8_t> junk(3 << 20, 0xEE);
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  // Checks that the pointer stands at the end, as each save must leave it, then rewinds to 0 and
  // reads the whole content.
  const auto streamBytes = [&] {
    uint64_t size = 0, position = 0;
    TqGetStreamSize(stream, &size);
    TqGetStreamPointer(stream, &position);
    EXPECT_EQ(position, size);
    std::vector<uint8_t> bytes(size);
    uint32_t read = 0;
    TqSetStreamPointer(stream, 0);
    TqReadStream(stream, bytes.data(), static_cast<uint32_t>(size), &read);
    EXPECT_EQ(read, size);
    return bytes;
  };
  for (int type : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    Image picture = MakeImage(900, 700, type, 300, 200);
    for (int y = 0; y < picture->height; ++y) {
      uint8_t* row = tq::PictureRow(*picture, y);
      // Filling widthStep bytes also writes any row padding; the x*y term keeps the encoding
      // large, checked below to exceed 64 KiB.
      for (int x = 0; x < picture->widthStep; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
    }
    for (const FormatCase& format : kFormats) {
      SCOPED_TRACE(std::string(format.extension) + " type " + std::to_string(type));
      const std::string name = std::string("parity") + std::to_string(type) + format.extension;
      ASSERT_EQ(TqSaveImage(picture.get(), TestPath(name).c_str(), 90), TQ_OK);
      // Rewinding and writing the filler makes the stream 3 MiB long before the save.
      ASSERT_EQ(TqSetStreamPointer(stream, 0), TQ_OK);
      ASSERT_EQ(TqWriteStream(stream, junk.data(), static_cast<uint32_t>(junk.size()), nullptr), TQ_OK);
      ASSERT_EQ(TqSaveImageToStream(picture.get(), stream, format.streamFormat, 90), TQ_OK);
      const std::vector<uint8_t> file = ReadFile(NarrowTestPath(name));
      // Over 64 KiB, so the encoding needs more than one buffer of the encoder.
      EXPECT_GT(file.size(), 64u << 10);
      // Equal bytes mean the save cut away what was left of the filler and wrote nothing besides
      // the file's bytes.
      EXPECT_TRUE(streamBytes() == file) << "stream and file differ";
    }
  }
  // The same check for a four-channel alpha image at 120 dpi.
  TqAlphaImageRec* record = nullptr;
  ASSERT_EQ(tq::CreateAlphaImageRecord(300, 200, 120, 120, &record), TQ_OK);
  AlphaImage alpha(record);
  for (int y = 0; y < alpha->height; ++y) {
    uint8_t* row = tq::PictureRow(*alpha, y);
    // Four bytes per pixel, so 4 * width covers every channel including alpha.
    for (int x = 0; x < 4 * alpha->width; ++x) row[x] = static_cast<uint8_t>(x * y + x / 3);
  }
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(std::string("alpha ") + format.extension);
    const std::string name = std::string("parity-alpha") + format.extension;
    ASSERT_EQ(TqSaveAlphaImage(alpha.get(), TestPath(name).c_str(), 90), TQ_OK);
    // The pointer is not rewound here, so the filler goes wherever the previous read left it;
    // either way the save must leave exactly the file's bytes.
    ASSERT_EQ(TqWriteStream(stream, junk.data(), static_cast<uint32_t>(junk.size()), nullptr), TQ_OK);
    ASSERT_EQ(TqSaveAlphaImageToStream(alpha.get(), stream, format.streamFormat, 90), TQ_OK);
    EXPECT_TRUE(streamBytes() == ReadFile(NarrowTestPath(name))) << "stream and file differ";
  }
  TqDestroyStream(stream);
}

// A stream saved into again and again, as a caller sending frame after frame
// keeps one, keeps its room: the same picture again, or a smaller one, is
// written into the bytes the first save left (no new block whose pages are
// touched afresh), and the stream holds what a save into a file writes. The
// picture is a smooth one with a busy band, which every format packs well
// below its pixels' size and still beyond what a stream keeps as its room.
TEST_F(ImageFiles, AStreamSavedIntoAgainKeepsItsRoom) {
  // The top quarter is busy and the rest a gentle ramp, so the encoding is well below the pixel
  // size yet still large.
  const auto patterned = [](int width, int height) {
    Image picture = MakeImage(width, height, TQ_IMAGE_COLOR, 300, 200);
    for (int y = 0; y < picture->height; ++y) {
      uint8_t* row = tq::PictureRow(*picture, y);
      for (int x = 0; x < picture->widthStep; ++x)
        row[x] = static_cast<uint8_t>(y < height / 4 ? (x * 7 + y * 13) ^ (x * y) : (x / 3 + y) / 8);
    }
    return picture;
  };
  // Both sizes are saved to files first, to compare each stream save against.
  Image large = patterned(900, 700);
  Image small = patterned(450, 350);
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.extension);
    const std::string largeName = std::string("kept-large") + format.extension;
    const std::string smallName = std::string("kept-small") + format.extension;
    ASSERT_EQ(TqSaveImage(large.get(), TestPath(largeName).c_str(), 90), TQ_OK);
    ASSERT_EQ(TqSaveImage(small.get(), TestPath(smallName).c_str(), 90), TQ_OK);
    TqStream stream = nullptr;
    ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
    ASSERT_EQ(TqSaveImageToStream(large.get(), stream, format.streamFormat, 90), TQ_OK);
    // Reaches into the stream's own byte buffer so the test can watch its address and capacity,
    // not only its content.
    const tq::ByteBuffer& bytes = stream->contents->bytes;
    const uint8_t* const block = bytes.data();
    // The capacity after the first save is the room every later save must keep.
    const size_t room = bytes.capacity();
    // The first save may leave at most as much spare capacity as content.
    EXPECT_LE(room, 2 * bytes.size()) << "room beyond what it holds is given back";
    const std::pair<TqImage, const std::string*> saves[] = {
        {large.get(), &largeName}, {small.get(), &smallName}, {large.get(), &largeName}};
    for (const auto& [picture, name] : saves) {
      ASSERT_EQ(TqSaveImageToStream(picture, stream, format.streamFormat, 90), TQ_OK) << *name;
      // An unchanged data pointer means no reallocation, including the large save that follows the
      // small one.
      EXPECT_EQ(bytes.data(), block) << *name << ": the contents moved";
      EXPECT_EQ(bytes.capacity(), room) << *name;
      uint64_t position = 0;
      TqGetStreamPointer(stream, &position);
      // The pointer ends at the content's end, as after any save.
      EXPECT_EQ(position, bytes.size()) << *name;
      // Only the content, not the capacity, must equal the file; the small picture changes size
      // but keeps the room.
      EXPECT_TRUE(std::vector<uint8_t>(bytes.begin(), bytes.end()) == ReadFile(NarrowTestPath(*name)))
          << *name << ": stream and file differ";
    }
    TqDestroyStream(stream);
  }
}

TEST_F(ImageFiles, ResolutionStoredPerMetreReadsBackAsWholeDotsPerInch) {
  // BMP and PNG store resolution as whole dots per metre: 300 dpi is 11811.02 per metre, stored as
  // 11811, which is 299.9994 dpi, and must still read back as 300.
  for (int dpi : {72, 96, 150, 200, 254, 300, 600, 1200}) {
    Image picture = MakeImage(4, 4, TQ_IMAGE_COLOR, dpi, dpi);
    for (const char* extension : {".bmp", ".png"}) {
      const std::wstring path = TestPath(std::string("dpi") + extension);
      // Quality 0, which the save rules test shows is accepted.
      ASSERT_EQ(TqSaveImage(picture.get(), path.c_str(), 0), TQ_OK);
      TqImage loaded = nullptr;
      ASSERT_EQ(TqLoadImage(path.c_str(), TQ_IMAGE_AUTO, &loaded), TQ_OK);
      EXPECT_EQ(loaded->xDpi, dpi) << extension;
      EXPECT_EQ(loaded->yDpi, dpi) << extension;
      // Saved again, the resolution does not drift.
      ASSERT_EQ(TqSaveImage(loaded, path.c_str(), 0), TQ_OK);
      TqDestroyImage(loaded);
      ASSERT_EQ(TqLoadImage(path.c_str(), TQ_IMAGE_AUTO, &loaded), TQ_OK);
      EXPECT_EQ(loaded->xDpi, dpi) << extension;
      TqDestroyImage(loaded);
    }
  }
}

// TIFF stores dots per inch directly as a fraction, and the fraction is dropped: 299.99 reads as
// 299 and 150.5 as 150.
TEST_F(ImageFiles, FractionalDotsPerInchAreTruncated) {
  const std::string path = NarrowTestPath("fraction.tif");
  // Written with libtiff so the file holds exactly these fractional resolutions.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  // One sample, min-is-black, 8 bits: a grey picture, which TQ_IMAGE_AUTO must load as
  // TQ_IMAGE_GRAY.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 299.99f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.5f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  uint8_t row[2] = {10, 20};
  TIFFWriteScanline(tif, row, 0, 0);
  TIFFClose(tif);
  TqImage loaded = nullptr;
  ASSERT_EQ(TqLoadImage(TestPath("fraction.tif").c_str(), TQ_IMAGE_AUTO, &loaded), TQ_OK);
  EXPECT_EQ(loaded->xDpi, 299);
  EXPECT_EQ(loaded->yDpi, 150);
  EXPECT_EQ(loaded->type, TQ_IMAGE_GRAY);
  TqDestroyImage(loaded);
}

TEST_F(ImageFiles, RequestedTypesConvertWithTheGreyFormula) {
  Image colour = MakeImage(3, 1, TQ_IMAGE_COLOR);
  const uint8_t pixels[9] = {0, 0, 255, 0, 255, 0, 255, 255, 255};  // red, green, white (B, G, R)
  std::memcpy(tq::PictureRow(*colour, 0), pixels, 9);
  const std::wstring path = TestPath("colours.png");
  ASSERT_EQ(TqSaveImage(colour.get(), path.c_str(), 0), TQ_OK);
  TqImage grey = nullptr;
  ASSERT_EQ(TqLoadImage(path.c_str(), TQ_IMAGE_GRAY, &grey), TQ_OK);
  EXPECT_EQ(grey->type, TQ_IMAGE_GRAY);
  // The grey values the conversion must give: red 75, green 149, white 255.
  EXPECT_EQ(Pixels(*grey), (std::vector<uint8_t>{75, 149, 255}));
  TqImage back = nullptr;
  const std::wstring greyPath = TestPath("grey.bmp");
  ASSERT_EQ(TqSaveImage(grey, greyPath.c_str(), 0), TQ_OK);
  ASSERT_EQ(TqLoadImage(greyPath.c_str(), TQ_IMAGE_COLOR, &back), TQ_OK);
  // Grey to colour copies each grey value into all three channels.
  EXPECT_EQ(Pixels(*back), (std::vector<uint8_t>{75, 75, 75, 149, 149, 149, 255, 255, 255}));
  TqDestroyImage(back);
  TqDestroyImage(grey);
  TqImage bad = nullptr;
  // 3 is refused as a type, and the output stays null.
  EXPECT_EQ(TqLoadImage(path.c_str(), 3, &bad), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(bad, nullptr);
}

// A hand-made 4 x 2 BMP with a two-entry palette (black and white in either
// order) at 1, 4 or 8 bits per pixel; top row indices 0 1 0 1, bottom row
// 1 0 1 0.
std::vector<uint8_t> TwoColourBmp(int bits, bool blackFirst) {
  // A 14-byte file header, 40-byte info header, two 4-byte palette entries and two 4-byte rows: 70
  // bytes.
  std::vector<uint8_t> file(14 + 40 + 8 + 8, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  // Pixel data starts right after the palette, at 62.
  put32(10, 14 + 40 + 8);
  put32(14, 40);
  put32(18, 4);
  // A positive height, so rows are stored bottom row first.
  put32(22, 2);
  // One plane; bits per pixel from bits.
  file[26] = 1, file[28] = static_cast<uint8_t>(bits);
  // Palette count two, each entry blue, green, red, reserved.
  put32(46, 2);
  const uint8_t white[4] = {255, 255, 255, 0};
  // White goes in entry 1 when blackFirst, else entry 0; the other entry stays zeros, which is
  // black.
  std::memcpy(&file[54 + (blackFirst ? 4 : 0)], white, 4);
  // Rows of 4 bytes each, bottom row first.
  const std::vector<uint8_t> bottom = bits == 1 ? std::vector<uint8_t>{0xA0}
                                      : bits == 4 ? std::vector<uint8_t>{0x10, 0x10}
                                                  : std::vector<uint8_t>{1, 0, 1, 0};
  // Top row indices 0 1 0 1: at 1 bit 0x50 is 0101 in the highest bits, at 4 bits each 0x01 holds
  // 0 then 1, at 8 bits one byte each; the bottom bytes above give 1 0 1 0.
  const std::vector<uint8_t> top = bits == 1 ? std::vector<uint8_t>{0x50}
                                   : bits == 4 ? std::vector<uint8_t>{0x01, 0x01}
                                               : std::vector<uint8_t>{0, 1, 0, 1};
  // Offset 62 holds the bottom row and 66 the top; the zeros already there pad each row to 4
  // bytes.
  std::copy(bottom.begin(), bottom.end(), file.begin() + 62);
  std::copy(top.begin(), top.end(), file.begin() + 66);
  return file;
}

// One palette layout and the type TQ_IMAGE_AUTO must give for it.
struct PaletteCase {
  int bits;
  bool blackFirst;
  int autoType;
};

// Under TQ_IMAGE_AUTO, only the 1-bit black-then-white palette loads grey; white first, or 4 and 8
// bits, load colour.
TEST_F(ImageFiles, OnlyOneBitBlackThenWhiteOrTheEightBitGreysLoadGrey) {
  // Black then white is grey only at one bit per pixel; the same two entries
  // in a 4- or 8-bit picture are an ordinary palette.
  const PaletteCase cases[] = {
      {1, true, TQ_IMAGE_GRAY}, {1, false, TQ_IMAGE_COLOR}, {4, true, TQ_IMAGE_COLOR}, {8, true, TQ_IMAGE_COLOR},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.blackFirst ? " bits, black first" : " bits, white first"));
    WriteFile(NarrowTestPath("two.bmp"), TwoColourBmp(c.bits, c.blackFirst));
    // Top row black white black white, then the bottom row reversed, when entry 0 is black;
    // whiteBlack swaps the entries.
    const std::vector<uint8_t> blackWhite = {0, 255, 0, 255, 255, 0, 255, 0};
    const std::vector<uint8_t> whiteBlack = {255, 0, 255, 0, 0, 255, 0, 255};
    // Whatever the type, the pixels are the palette's colours.
    for (int type : {TQ_IMAGE_AUTO, TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
      TqImage image = nullptr;
      ASSERT_EQ(TqLoadImage(TestPath("two.bmp").c_str(), type, &image), TQ_OK);
      // A requested type is always honoured; only AUTO depends on the palette.
      EXPECT_EQ(image->type, type == TQ_IMAGE_AUTO ? c.autoType : type);
      std::vector<uint8_t> greys;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) greys.push_back(Pixel(*image, x, y)[0]);
      EXPECT_EQ(greys, c.blackFirst ? blackWhite : whiteBlack) << "type " << type;
      TqDestroyImage(image);
    }
  }
}

// One grey TIFF depth: a packed row of two pixels, black then white, and the type AUTO must give.
struct GreyDepthCase {
  int bits;
  std::vector<uint8_t> row;  // black then white, packed at this depth
  int autoType;
};

TEST_F(ImageFiles, GreyPicturesWithoutPaletteLoadGreyAtEightOrOneBit) {
  // At 1 bit 0x40 holds 0 then 1, at 4 bits 0x0F holds 0 then 15, at 16 bits 0 then 65535; only 8
  // and 1 bit load grey, but every depth must map black to 0 and white to 255.
  const GreyDepthCase cases[] = {
      {8, {0, 255}, TQ_IMAGE_GRAY},
      {1, {0x40}, TQ_IMAGE_GRAY},
      {4, {0x0F}, TQ_IMAGE_COLOR},
      {16, {0, 0, 0xFF, 0xFF}, TQ_IMAGE_COLOR},
  };
  for (const GreyDepthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits");
    const std::string path = NarrowTestPath("depth.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Copied because TIFFWriteScanline takes a non-const buffer.
    std::vector<uint8_t> row = c.row;
    TIFFWriteScanline(tif, row.data(), 0, 0);
    TIFFClose(tif);
    TqImage loaded = nullptr;
    ASSERT_EQ(TqLoadImage(TestPath("depth.tif").c_str(), TQ_IMAGE_AUTO, &loaded), TQ_OK);
    EXPECT_EQ(loaded->type, c.autoType);
    EXPECT_EQ(Pixel(*loaded, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(*loaded, 1, 0)[0], 255);
    TqDestroyImage(loaded);
  }
}

TEST_F(ImageFiles, GreyBmpIsAnEightBitPaletteOfTheGreys) {
  Image grey = MakeCoded(5, 3, TQ_IMAGE_GRAY);
  ASSERT_EQ(TqSaveImage(grey.get(), TestPath("g.bmp").c_str(), 0), TQ_OK);
  const std::vector<uint8_t> file = ReadFile(NarrowTestPath("g.bmp"));
  ASSERT_GT(file.size(), 54u + 1024);
  // Offset 28 is the info header's bits-per-pixel field, which must be 8.
  EXPECT_EQ(file[28], 8);
  for (int i = 0; i < 256; ++i) {
    // Palette entries start at 54, four bytes each (blue, green, red, reserved); entry i must have
    // blue and red equal to i, a full ramp of greys.
    EXPECT_EQ(file[54 + 4 * i], i);
    EXPECT_EQ(file[54 + 4 * i + 2], i);
  }
}

TEST_F(ImageFiles, SaveRulesForQualityExtensionsAndRoi) {
  Image picture = MakeCoded(40, 30, TQ_IMAGE_COLOR);
  // Quality outside 0..100 is refused before anything is written, so no file appears.
  EXPECT_EQ(TqSaveImage(picture.get(), TestPath("q.jpg").c_str(), 101), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSaveImage(picture.get(), TestPath("q.jpg").c_str(), -1), TQ_E_BAD_ARGUMENT);
  EXPECT_FALSE(std::filesystem::exists(NarrowTestPath("q.jpg")));
  // Quality 0 must give exactly the bytes of quality 75.
  ASSERT_EQ(TqSaveImage(picture.get(), TestPath("q0.jpg").c_str(), 0), TQ_OK);
  ASSERT_EQ(TqSaveImage(picture.get(), TestPath("q75.jpg").c_str(), 75), TQ_OK);
  EXPECT_EQ(ReadFile(NarrowTestPath("q0.jpg")), ReadFile(NarrowTestPath("q75.jpg")));

  // Extensions match in any case, and .jpeg, .jfif and .jpe also save JPEG; each file must start
  // with the JPEG start marker FF D8.
  for (const char* name : {"a.JPG", "b.jpeg", "c.jfif", "d.Jpe"}) {
    ASSERT_EQ(TqSaveImage(picture.get(), TestPath(name).c_str(), 0), TQ_OK) << name;
    const std::vector<uint8_t> file = ReadFile(NarrowTestPath(name));
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[0], 0xff);
    EXPECT_EQ(file[1], 0xd8);
  }
  // No extension, an unknown one, or a ".png" that names a folder earlier in the path: all
  // refused.
  for (const char* name : {"noextension", "odd.xyz", "dir.png/inside"}) {
    EXPECT_EQ(TqSaveImage(picture.get(), TestPath(name).c_str(), 0), TQ_E_BAD_ARGUMENT) << name;
  }

  // A region of interest is set, yet the save must write the whole 40-pixel-wide picture.
  const ImageROI part{5, 5, 10, 10};
  ASSERT_EQ(TqSetImageROI(picture.get(), &part), TQ_OK);
  ASSERT_EQ(TqSaveImage(picture.get(), TestPath("whole.png").c_str(), 0), TQ_OK);
  TqImage loaded = nullptr;
  ASSERT_EQ(TqLoadImage(TestPath("whole.png").c_str(), TQ_IMAGE_AUTO, &loaded), TQ_OK);
  EXPECT_EQ(loaded->width, 40);
  EXPECT_EQ(Pixels(*loaded), Pixels(*picture));
  TqDestroyImage(loaded);
}

// A failed save must leave the target as it was and add nothing to the folder.
TEST_F(ImageFiles, FailedSaveLeavesTheOldFileAndNoLeftovers) {
  namespace fs = std::filesystem;
  const std::string folder = NarrowTestPath("keep");
  fs::create_directories(folder);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteFile(folder + "/picture.gif", old);
  // GIF cannot hold a picture this wide: the encoder fails.
  Image wide = MakeImage(70000, 1, TQ_IMAGE_GRAY);
  const std::string target = folder + "/picture.gif";
  // Each byte of the narrow path becomes one wide character.
  EXPECT_EQ(TqSaveImage(wide.get(), std::wstring(target.begin(), target.end()).c_str(), 0), TQ_E_IO);
  EXPECT_EQ(ReadFile(target), old);
  // A folder in the way cannot be replaced: the write fails after encoding.
  fs::create_directories(folder + "/busy.png/child");
  Image small = MakeCoded(8, 8, TQ_IMAGE_COLOR);
  const std::string busy = folder + "/busy.png";
  EXPECT_EQ(TqSaveImage(small.get(), std::wstring(busy.begin(), busy.end()).c_str(), 0), TQ_E_IO);
  EXPECT_TRUE(fs::is_directory(busy + "/child"));
  size_t entries = 0;
  // Counts the folder's entries after both failures.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u);  // picture.gif and busy.png, no temporary files
}

// Loads read from byte 0 whatever the pointer says and leave the pointer where it was; saves
// replace the whole content.
TEST_F(ImageFiles, StreamsDecodeFromTheStartAndSavingReplacesTheirData) {
  Image picture = MakeCoded(16, 9, TQ_IMAGE_GRAY);
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  std::vector<uint8_t> junk(100000, 0xEE);
  // 100000 bytes of filler, far more than the PNG will need.
  ASSERT_EQ(TqWriteStream(stream, junk.data(), static_cast<uint32_t>(junk.size()), nullptr), TQ_OK);
  ASSERT_EQ(TqSaveImageToStream(picture.get(), stream, TQ_STREAM_PNG, 0), TQ_OK);
  uint64_t size = 0, position = 0;
  TqGetStreamSize(stream, &size);
  TqGetStreamPointer(stream, &position);
  // Smaller than the filler, so the save dropped the old content instead of writing over its
  // start.
  EXPECT_LT(size, junk.size());
  EXPECT_EQ(position, size);
  // With the pointer at 7, inside the PNG's signature, the load must still succeed.
  ASSERT_EQ(TqSetStreamPointer(stream, 7), TQ_OK);
  TqImage loaded = nullptr;
  ASSERT_EQ(TqLoadImageFromStream(stream, TQ_IMAGE_AUTO, &loaded), TQ_OK);
  EXPECT_EQ(Pixels(*loaded), Pixels(*picture));
  TqGetStreamPointer(stream, &position);
  // Loading must not move the pointer.
  EXPECT_EQ(position, 7u);
  TqDestroyImage(loaded);
  // Stream formats 6 and 0 are refused, as are a null picture and a null stream.
  EXPECT_EQ(TqSaveImageToStream(picture.get(), stream, 6, 0), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSaveImageToStream(picture.get(), stream, 0, 0), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSaveImageToStream(nullptr, stream, 1, 0), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqLoadImageFromStream(nullptr, 0, &loaded), TQ_E_BAD_ARGUMENT);
  TqDestroyStream(stream);
}

// PNG, TIFF and BMP must return every channel, alpha included, exactly; GIF keeps transparency
// only as on or off.
TEST_F(ImageFiles, AlphaImagesKeepStraightAlphaWhereTheFormatCan) {
  TqAlphaImageRec* record = nullptr;
  ASSERT_EQ(tq::CreateAlphaImageRecord(6, 4, 120, 120, &record), TQ_OK);
  AlphaImage alpha(record);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t* p = tq::PictureRow(*alpha, y) + 4 * x;
      p[0] = static_cast<uint8_t>(40 * x), p[1] = static_cast<uint8_t>(60 * y), p[2] = 200;
      // Column 0 is fully clear; other columns rise by 50 from 55, so column 5 is 255, fully
      // opaque.
      p[3] = static_cast<uint8_t>(x == 0 ? 0 : 50 * x + 5);
    }
  for (const char* extension : {".png", ".tif", ".bmp"}) {
    const std::wstring path = TestPath(std::string("alpha") + extension);
    ASSERT_EQ(TqSaveAlphaImage(alpha.get(), path.c_str(), 0), TQ_OK) << extension;
    TqAlphaImage loaded = nullptr;
    ASSERT_EQ(TqLoadAlphaImage(path.c_str(), &loaded), TQ_OK) << extension;
    // Straight alpha: colour channels come back unchanged even where alpha is 0.
    EXPECT_EQ(Pixels(*loaded), Pixels(*alpha)) << extension;
    EXPECT_EQ(loaded->xDpi, 120) << extension;
    TqDestroyAlphaImage(loaded);
    // As a colour image the picture lies over black.
    TqImage colour = nullptr;
    ASSERT_EQ(TqLoadImage(path.c_str(), TQ_IMAGE_COLOR, &colour), TQ_OK);
    const uint8_t* opaque = Pixel(*colour, 5, 1);
    // As colour, the picture is blended over black; column 5 is opaque, so red 200 gives (200 *
    // 255 + 127) / 255 = 200.
    EXPECT_EQ(opaque[2], (200 * 255 + 127) / 255) << extension;
    const uint8_t* clear = Pixel(*colour, 0, 2);
    // Column 0 is fully clear, so over black all three channels are 0.
    EXPECT_EQ(clear[0] | clear[1] | clear[2], 0) << extension;
    TqDestroyImage(colour);
  }
  // GIF keeps transparency as on or off.
  ASSERT_EQ(TqSaveAlphaImage(alpha.get(), TestPath("alpha.gif").c_str(), 0), TQ_OK);
  TqAlphaImage loaded = nullptr;
  ASSERT_EQ(TqLoadAlphaImage(TestPath("alpha.gif").c_str(), &loaded), TQ_OK);
  // Column 0 (alpha 0) comes back clear and column 5 (alpha 255) opaque.
  EXPECT_EQ(tq::PictureRow(*loaded, 0)[3], 0);
  EXPECT_EQ(tq::PictureRow(*loaded, 0)[4 * 5 + 3], 255);
  TqDestroyAlphaImage(loaded);
}

// Resource 7 is registered as a valid PNG, 8 as three bytes that are no picture.
TEST_F(ImageFiles, ResourcesAreFoundByModuleAndShortId) {
  Image picture = MakeCoded(7, 5, TQ_IMAGE_COLOR);
  ASSERT_EQ(TqSaveImage(picture.get(), TestPath("resource.png").c_str(), 0), TQ_OK);
  WriteFile(NarrowTestPath("broken.png"), {1, 2, 3});
  platform::RegisterResource("ImageTests", 7, QString::fromStdString(NarrowTestPath("resource.png")));
  platform::RegisterResource("ImageTests", 8, QString::fromStdString(NarrowTestPath("broken.png")));
  TqImage image = nullptr;
  // The id 0x30007 must reach the resource registered as 7.
  ASSERT_EQ(TqLoadImageFromResource("ImageTests", 0x30007, L"PNG", TQ_IMAGE_AUTO, &image), TQ_OK);
  EXPECT_EQ(Pixels(*image), Pixels(*picture));
  TqDestroyImage(image);
  image = nullptr;
  // 9 is not registered, a bad argument; 8 is registered but does not decode, an I/O error.
  EXPECT_EQ(TqLoadImageFromResource("ImageTests", 9, L"PNG", TQ_IMAGE_AUTO, &image), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqLoadImageFromResource("ImageTests", 8, L"PNG", TQ_IMAGE_AUTO, &image), TQ_E_IO);
  TqAlphaImage alpha = nullptr;
  // With a null resource type the load still works; the opaque PNG gives alpha 255.
  ASSERT_EQ(TqLoadAlphaImageFromResource("ImageTests", 7, nullptr, &alpha), TQ_OK);
  EXPECT_EQ(tq::PictureRow(*alpha, 0)[3], 255);
  TqDestroyAlphaImage(alpha);
  // Neither failed load wrote to image.
  EXPECT_EQ(image, nullptr);
}

TEST_F(ImageFiles, MultiPageTiffKeepsEachPagesTypeAndResolution) {
  Image first = MakeCoded(30, 20, TQ_IMAGE_COLOR);
  Image second = MakeCoded(11, 13, TQ_IMAGE_GRAY);
  // Only the grey page gets 300 dpi, so resolution must be kept per page.
  second->xDpi = 300, second->yDpi = 300;
  const std::string path = NarrowTestPath("pages.tif");
  tq::TiffWriter writer;
  ASSERT_EQ(writer.OpenFile(path), TQ_OK);
  ASSERT_EQ(writer.AppendPage(*first), TQ_OK);
  ASSERT_EQ(writer.AppendPage(*second), TQ_OK);
  ASSERT_EQ(writer.AppendPage(*first), TQ_OK);
  // Nothing exists at the path until Finish.
  EXPECT_FALSE(std::filesystem::exists(path));  // appears whole, at the end
  ASSERT_EQ(writer.Finish(), TQ_OK);
  tq::TiffReader reader;
  ASSERT_EQ(reader.OpenFile(path), TQ_OK);
  ASSERT_EQ(reader.PageCount(), 3);
  TqImageRec* page = nullptr;
  // Pages are numbered from 0, so page 1 is the grey one.
  ASSERT_EQ(reader.DecodePage(1, TQ_IMAGE_AUTO, &page), TQ_OK);
  EXPECT_EQ(page->type, TQ_IMAGE_GRAY);
  EXPECT_EQ(page->xDpi, 300);
  EXPECT_EQ(Pixels(*page), Pixels(*second));
  tq::DeleteImageRecord(page);
  ASSERT_EQ(reader.DecodePage(2, TQ_IMAGE_AUTO, &page), TQ_OK);
  EXPECT_EQ(Pixels(*page), Pixels(*first));
  tq::DeleteImageRecord(page);
  // With three pages, 3 and -1 are both out of range.
  EXPECT_EQ(reader.DecodePage(3, TQ_IMAGE_AUTO, &page), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(reader.DecodePage(-1, TQ_IMAGE_AUTO, &page), TQ_E_BAD_ARGUMENT);

  // Into a stream, page by page.
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  // Five stale bytes the stream writer must replace.
  ASSERT_EQ(TqWriteStream(stream, "stale", 5, nullptr), TQ_OK);
  tq::TiffWriter streamWriter;
  ASSERT_EQ(streamWriter.OpenStream(stream), TQ_OK);
  ASSERT_EQ(streamWriter.AppendPage(*second), TQ_OK);
  ASSERT_EQ(streamWriter.AppendPage(*first), TQ_OK);
  ASSERT_EQ(streamWriter.Finish(), TQ_OK);
  // Only the two appended pages are found in the stream.
  EXPECT_EQ(tq::CountImagePages(tq::StreamBytes(*stream)), 2);
  TqDestroyStream(stream);

  // A document whose folder does not exist is refused at once.
  tq::TiffWriter nowhere;
  // OpenFile fails at once when the folder is missing, and later appends report not open.
  EXPECT_EQ(nowhere.OpenFile(NarrowTestPath("missing/pages.tif")), TQ_E_IO);
  EXPECT_EQ(nowhere.AppendPage(*first), TQ_E_NOT_OPEN);
}

// A writer destroyed without Finish must leave the old file alone and no file named with an
// "old.tif." prefix.
TEST_F(ImageFiles, AnUnfinishedTiffDocumentLeavesTheOldFile) {
  const std::string path = NarrowTestPath("old.tif");
  WriteFile(path, {'o', 'l', 'd'});
  Image page = MakeCoded(10, 10, TQ_IMAGE_GRAY);
  {
    tq::TiffWriter writer;
    ASSERT_EQ(writer.OpenFile(path), TQ_OK);
    ASSERT_EQ(writer.AppendPage(*page), TQ_OK);
  }
  EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  for (const auto& entry : std::filesystem::directory_iterator(tqtest::TestDir()))
    EXPECT_EQ(entry.path().filename().string().find("old.tif."), std::string::npos) << entry.path();
}

// The write callback appends each chunk giflib produces to the vector passed as user data.
std::vector<uint8_t> TwoFrameGif() {
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, [](GifFileType* g, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
    out->insert(out->end(), data, data + size);
    return size;
  }, &error);
  // Index 0 black, 1 red, 2 green, 3 blue.
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // A 4 x 2 screen using the four-colour global map.
  EGifPutScreenDesc(gif, 4, 2, 8, 0, map);
  // The first frame covers the whole screen with index 1, red.
  GifByteType first[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr);
  for (int y = 0; y < 2; ++y) EGifPutLine(gif, first + 4 * y, 4);
  GifByteType second[2] = {2, 3};
  // The second frame is 2 x 1 at (1, 1), green then blue, covering only part of row 1.
  EGifPutImageDesc(gif, 1, 1, 2, 1, false, nullptr);
  EGifPutLine(gif, second, 2);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

TEST_F(ImageFiles, GifFramesComposeOverTheOnesBefore) {
  const std::vector<uint8_t> gif = TwoFrameGif();
  EXPECT_EQ(tq::CountImagePages(gif), 2);
  TqImageRec* page = nullptr;
  ASSERT_EQ(tq::DecodeImagePage(gif, 1, TQ_IMAGE_AUTO, &page), TQ_OK);
  EXPECT_EQ(page->type, TQ_IMAGE_COLOR);
  // Pixels are blue, green, red in memory, so [2] is red; (0, 1) lies outside the second frame.
  EXPECT_EQ(Pixel(*page, 0, 1)[2], 255);  // red from the first frame
  EXPECT_EQ(Pixel(*page, 1, 1)[1], 255);  // green from the second
  EXPECT_EQ(Pixel(*page, 2, 1)[0], 255);  // blue from the second
  tq::DeleteImageRecord(page);
  // Only pages 0 and 1 exist.
  EXPECT_EQ(tq::DecodeImagePage(gif, 2, TQ_IMAGE_AUTO, &page), TQ_E_NOT_DECODABLE);
}

// The Huffman tables (DHT segments) of a JPEG, keyed by class and slot.
std::map<int, std::vector<uint8_t>> HuffmanSegments(const std::vector<uint8_t>& jpeg) {
  // Keys are each table's class-and-slot byte: 0x00 DC 0, 0x10 AC 0, 0x01 DC 1, 0x11 AC 1.
  std::map<int, std::vector<uint8_t>> tables;
  // Walks marker segments from offset 2, past the start marker, while each begins with FF and its
  // length bytes lie inside the data.
  for (size_t i = 2; i + 4 < jpeg.size() && jpeg[i] == 0xff;) {
    const uint8_t marker = jpeg[i + 1];
    // Big-endian length covering its own two bytes and the payload, not the marker.
    const size_t length = jpeg[i + 2] << 8 | jpeg[i + 3];
    if (marker == 0xc4) {
      // One DHT segment can hold several tables, each a key byte, 16 code counts, then as many
      // values as the counts add up to.
      for (size_t at = i + 4; at < i + 2 + length;) {
        const int key = jpeg[at];
        size_t count = 0;
        for (int n = 1; n <= 16; ++n) count += jpeg[at + n];
        // Stored without the key byte: the 16 counts, then the values.
        tables[key] = std::vector<uint8_t>(jpeg.begin() + at + 1, jpeg.begin() + at + 17 + count);
        at += 17 + count;
      }
    }
    // Start of scan: entropy-coded data follows, not more segments.
    if (marker == 0xda) break;
    i += 2 + length;
  }
  return tables;
}

std::vector<uint8_t> WithoutHuffmanTables(const std::vector<uint8_t>& jpeg) {
  // Keeps the start marker, copies every header segment except DHT, then everything from start of
  // scan on unchanged.
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  size_t i = 2;
  while (i + 4 < jpeg.size() && jpeg[i] == 0xff && jpeg[i + 1] != 0xda) {
    const size_t length = jpeg[i + 2] << 8 | jpeg[i + 3];
    if (jpeg[i + 1] != 0xc4) out.insert(out.end(), jpeg.begin() + i, jpeg.begin() + i + 2 + length);
    i += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + i, jpeg.end());
  return out;
}

// An Exif block (APP1 segment) whose first directory holds XResolution
// x / divisor, YResolution y / divisor and ResolutionUnit `unit`.
std::vector<uint8_t> ExifSegment(bool bigEndian, uint32_t x, uint32_t y, uint32_t divisor, uint16_t unit) {
  // An 8-byte header, a directory of three 12-byte entries at 8 ending at 8 + 2 + 36 + 4 = 50,
  // then the two rationals at 50 and 58.
  std::vector<uint8_t> tiff;
  auto put16 = [&](uint32_t v) {
    const uint8_t hi = static_cast<uint8_t>(v >> 8), lo = static_cast<uint8_t>(v);
    tiff.push_back(bigEndian ? hi : lo), tiff.push_back(bigEndian ? lo : hi);
  };
  auto put32 = [&](uint32_t v) {
    put16(bigEndian ? v >> 16 : v & 0xffff);
    put16(bigEndian ? v & 0xffff : v >> 16);
  };
  tiff.push_back(bigEndian ? 'M' : 'I'), tiff.push_back(bigEndian ? 'M' : 'I');
  // Magic 42, then offset 8 of the first directory.
  put16(42), put32(8);
  put16(3);
  // Tag 282 XResolution, type 5 (rational), count 1, value at 50; tag 283 YResolution likewise at
  // 58.
  put16(282), put16(5), put32(1), put32(50);
  put16(283), put16(5), put32(1), put32(58);
  // Tag 296 ResolutionUnit, type 3 (short), count 1; the short fills the first half of the 4-byte
  // value field and a zero short the rest.
  put16(296), put16(3), put32(1), put16(unit), put16(0);
  // No next directory.
  put32(0);
  put32(x), put32(divisor), put32(y), put32(divisor);
  // The APP1 length counts itself (2), "Exif" and two zeros (6) and the TIFF data: 2 + 6 + 66 =
  // 74, so the high byte is 0.
  std::vector<uint8_t> segment = {0xff, 0xe1, 0, static_cast<uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  return segment;
}

struct ExifCase {
  bool bigEndian, keepJfif;
  uint32_t x, y, divisor;
  uint16_t unit;
  int32_t xDpi, yDpi;
};

TEST_F(ImageFiles, JpegResolutionComesFromExifWhenJfifGivesNone) {
  // Units are 2 for inches, 3 for centimetres, 1 for none. 11811 / 100 = 118.11 per cm is 299.9994
  // dpi and must read as 300; unit 1 gives 96; with keepJfif the JFIF density of 300 x 200 wins
  // over Exif's 72.
  const ExifCase cases[] = {
      {true, false, 72, 144, 1, 2, 72, 144},        // inches, big-endian
      {false, false, 11811, 11811, 100, 3, 300, 300},  // 118.11 per centimetre
      {false, false, 300, 300, 1, 1, 96, 96},       // no unit: no resolution
      {false, true, 72, 72, 1, 2, 300, 200},        // JFIF's density in inches wins
  };
  Image picture = MakeImage(8, 8, TQ_IMAGE_COLOR, 300, 200);
  std::vector<uint8_t> jfif;
  ASSERT_EQ(tq::EncodeJpeg(*picture, 80, jfif), TQ_OK);
  ASSERT_EQ(jfif[3], 0xe0);
  // End of APP0: 2 bytes of start marker, 2 of marker, plus its length, which counts its own two
  // bytes.
  const size_t app0End = 4 + (size_t{jfif[4]} << 8 | jfif[5]);
  for (const ExifCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " / " + std::to_string(c.divisor) + " unit " + std::to_string(c.unit));
    // The start marker alone, or with APP0 when keepJfif; then Exif, then the rest after APP0, so
    // without keepJfif there is no JFIF header.
    std::vector<uint8_t> jpeg(jfif.begin(), jfif.begin() + (c.keepJfif ? app0End : 2));
    const std::vector<uint8_t> exif = ExifSegment(c.bigEndian, c.x, c.y, c.divisor, c.unit);
    jpeg.insert(jpeg.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.end(), jfif.begin() + app0End, jfif.end());
    TqImageRec* loaded = nullptr;
    ASSERT_EQ(tq::DecodeImageMemory(jpeg, TQ_IMAGE_AUTO, &loaded), TQ_OK);
    EXPECT_EQ(loaded->xDpi, c.xDpi);
    EXPECT_EQ(loaded->yDpi, c.yDpi);
    tq::DeleteImageRecord(loaded);
  }
}

TEST_F(ImageFiles, CameraFramesWithoutHuffmanTablesGetTheStandardOnes) {
  Image picture = MakeCoded(64, 48, TQ_IMAGE_COLOR);
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(tq::EncodeJpeg(*picture, 80, jpeg), TQ_OK);
  // Our tables are the ones encoders use by default.
  const auto written = HuffmanSegments(jpeg);
  using tq::jpegtables::HuffmanTable;
  const std::pair<int, const HuffmanTable*> expected[] = {{0x00, &tq::jpegtables::kDcLuminance},
                                                          {0x10, &tq::jpegtables::kAcLuminance},
                                                          {0x01, &tq::jpegtables::kDcChrominance},
                                                          {0x11, &tq::jpegtables::kAcChrominance}};
  for (const auto& [key, table] : expected) {
    ASSERT_TRUE(written.count(key)) << key;
    // Counts bits[1] to bits[16], then the values, in HuffmanSegments' layout.
    std::vector<uint8_t> ours(table->bits + 1, table->bits + 17);
    ours.insert(ours.end(), table->values, table->values + table->count);
    EXPECT_EQ(written.at(key), ours) << key;
  }
  const std::vector<uint8_t> frame = WithoutHuffmanTables(jpeg);
  // Stripping must have removed at least one segment.
  ASSERT_LT(frame.size(), jpeg.size());
  EXPECT_TRUE(HuffmanSegments(frame).empty());
  TqImageRec* reference = nullptr;
  TqImageRec* decoded = nullptr;
  ASSERT_EQ(tq::DecodeImageMemory(jpeg, TQ_IMAGE_AUTO, &reference), TQ_OK);
  ASSERT_EQ(tq::DecodeJpegFrame(frame, TQ_IMAGE_AUTO, &decoded), TQ_OK);
  EXPECT_EQ(Pixels(*decoded), Pixels(*reference));
  // Into a fixed frame buffer: same pixels, no new image.
  Image buffer = MakeImage(64, 48, TQ_IMAGE_COLOR);
  // Decodes into an existing image of the frame's size; below, 48 x 64, with width and height
  // swapped, is refused.
  ASSERT_EQ(tq::DecodeJpegFrameInto(frame, *buffer), TQ_OK);
  EXPECT_EQ(Pixels(*buffer), Pixels(*reference));
  Image wrongSize = MakeImage(48, 64, TQ_IMAGE_COLOR);
  EXPECT_EQ(tq::DecodeJpegFrameInto(frame, *wrongSize), TQ_E_BAD_ARGUMENT);
  tq::DeleteImageRecord(decoded);
  tq::DeleteImageRecord(reference);

  tq::JpegHeader header;
  // The header probe works on the stripped frame.
  ASSERT_TRUE(tq::ProbeJpegHeader(frame, &header));
  EXPECT_EQ(header.width, 64);
  EXPECT_EQ(header.height, 48);
  EXPECT_EQ(header.components, 3);
  // Four bytes that end at APP0's marker give no header.
  EXPECT_FALSE(tq::ProbeJpegHeader(std::vector<uint8_t>{0xff, 0xd8, 0xff, 0xe0}, &header));
}

TEST_F(ImageFiles, LoadArgumentsAndMissingFiles) {
  TqImage image = nullptr;
  // A null path or null output is a bad argument; an absent file is not decodable and leaves image
  // null.
  EXPECT_EQ(TqLoadImage(nullptr, 0, &image), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqLoadImage(TestPath("x.png").c_str(), 0, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqLoadImage(TestPath("absent.png").c_str(), 0, &image), TQ_E_NOT_DECODABLE);
  EXPECT_EQ(image, nullptr);
  // Only regular files are read: a pipe with no writer would block the
  // open, a folder or a device never gives a picture.
  ASSERT_EQ(mkfifo(NarrowTestPath("pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directory(NarrowTestPath("folder.png"));
  WriteFile(NarrowTestPath("empty.png"), {});
  for (const std::wstring& path : {TestPath("pipe.png"), TestPath("folder.png"), TestPath("empty.png"),
                                   std::wstring(L"/dev/zero")}) {
    EXPECT_EQ(TqLoadImage(path.c_str(), 0, &image), TQ_E_NOT_DECODABLE);
    TqAlphaImage alpha = nullptr;
    EXPECT_EQ(TqLoadAlphaImage(path.c_str(), &alpha), TQ_E_NOT_DECODABLE);
    tq::TiffReader reader;
    // TiffReader gets the same path in narrow form and must refuse it too.
    EXPECT_EQ(reader.OpenFile(QString::fromStdWString(path).toStdString()), TQ_E_NOT_DECODABLE);
  }
  EXPECT_EQ(image, nullptr);
  // After shutdown a load reports not initialised, even for an absent file.
  TqDeinitSdk();
  EXPECT_EQ(TqLoadImage(TestPath("absent.png").c_str(), 0, &image), TQ_E_NOT_INITIALISED);
  // Initialised again so the SDK is running when the test ends.
  TqInitSdk();
}

}  // namespace
