/*
 * Exercises the image and alpha-image handles of the SDK: creating them, wrapping or copying
 * caller pixels, cloning, bitmap sections, ROI and DPI setters, and the order in which errors are
 * reported. Most tests create a handle, read it back through the getters and compare with expected
 * strides, resolutions and bytes. Failing calls are checked to leave their out-handle, or the ROI,
 * exactly as it was, by seeding it with a sentinel first. Some tests cast handles to TqImageRec or
 * TqAlphaImageRec to read fields directly. The last test uses plain TEST so it can call the SDK
 * before TqInitSdk and after TqDeinitSdk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TqBase.h"
#include "base/SdkFixture.h"
#include "core/image/ImageRecord.h"

namespace {

// Tests on this fixture call the SDK straight away; the error-order test at the end needs the SDK
// down at its start, so it does not use it.
class ImageObject : public SdkTest {};

// Expected widthStep for an image of the given width, height and type.
struct StrideCase {
  int32_t width, height, type, stride;
};

TEST_F(ImageObject, NewImagesHaveDibStrideDefaultDpiAndWholeRoi) {
  // Rows are rounded up to a multiple of 4 bytes: 5 colour pixels are 15 bytes, giving 16; 5 grey
  // are 5, giving 8; 4 colour are exactly 12; 1 grey gives 4; 1001 colour are 3003, giving 3004.
  for (StrideCase c : {StrideCase{5, 3, 1, 16}, {5, 3, 2, 8}, {4, 2, 1, 12}, {1, 1, 2, 4}, {1001, 7, 1, 3004}}) {
    TqImage image = nullptr;
    ASSERT_EQ(TqCreateImage(c.width, c.height, c.type, &image), TQ_OK);
    int32_t step = 0, xDpi = 0, yDpi = 0, type = 0;
    ImageROI roi{};
    TqGetImageWidthStep(image, &step);
    TqGetImageXDPI(image, &xDpi);
    TqGetImageYDPI(image, &yDpi);
    TqGetImageType(image, &type);
    TqGetImageROI(image, &roi);
    EXPECT_EQ(step, c.stride) << c.width << "x" << c.height << " type " << c.type;
    EXPECT_EQ(type, c.type);
    // 96 dpi is 96 / 0.0254 ≈ 3779.5 pixels per metre, so the section below reports 3779.
    EXPECT_EQ(xDpi, 96);
    EXPECT_EQ(yDpi, 96);
    EXPECT_EQ(roi.right, c.width);
    EXPECT_EQ(roi.bottom, c.height);
    EXPECT_EQ(roi.left | roi.top, 0);
    TqBitmap bitmap = nullptr;
    TqBitmapInfo info{};
    ASSERT_EQ(TqGetHBITMAPOfImage(image, &bitmap), TQ_OK);
    ASSERT_EQ(TqGetBitmapInfo(bitmap, &info), TQ_OK);
    EXPECT_EQ(info.xPelsPerMeter, 3779);
    // Type 1 is stored as 24 bits per pixel and type 2 as 8.
    EXPECT_EQ(info.bitCount, c.type == 1 ? 24 : 8);
    unsigned char* bits = nullptr;
    TqGetImageBits(image, &bits);
    // The image's bits are the section's own memory, and a new image starts all zero over step ×
    // height bytes.
    EXPECT_EQ(bits, info.bits);
    EXPECT_EQ(std::vector<unsigned char>(bits, bits + step * c.height), std::vector<unsigned char>(step * c.height, 0));
    TqDestroyImage(image);
  }
  TqAlphaImage alpha = nullptr;
  ASSERT_EQ(TqCreateAlphaImage(5, 3, &alpha), TQ_OK);
  int32_t step = 0;
  TqGetAlphaImageWidthStep(alpha, &step);
  // Alpha images use 4 bytes per pixel: 5 × 4 = 20, already a multiple of 4.
  EXPECT_EQ(step, 20);
  TqDestroyAlphaImage(alpha);
}

TEST_F(ImageObject, BadShapesAreRefusedAndTheHandleUntouched) {
  struct Case {
    int32_t width, height, type;
  };
  // Zero or negative sizes and types other than 1 and 2 are argument errors.
  for (Case c : {Case{0, 3, 1}, {3, 0, 1}, {-1, 3, 1}, {3, -5, 2}, {3, 3, 3}, {3, 3, 0}}) {
    // The sentinel proves a failed call never writes the out-handle.
    TqImage image = reinterpret_cast<TqImage>(0x1);
    EXPECT_EQ(TqCreateImage(c.width, c.height, c.type, &image), TQ_E_BAD_ARGUMENT) << c.width << "x" << c.height;
    EXPECT_EQ(image, reinterpret_cast<TqImage>(0x1));
  }
  // Legal sizes whose pixels lie beyond 32-bit byte offsets: memory that
  // cannot be had, not a bad argument.
  for (Case c : {Case{100000, 100000, 1}, {INT32_MAX, 2, 2}, {30000, 30000, 1}}) {
    TqImage image = reinterpret_cast<TqImage>(0x1);
    // These overflow the byte count: 100000 × 100000 × 3 and 30000 × 30000 × 3 (2.7 × 10^9) both
    // pass 2^31 − 1, and INT32_MAX grey pixels rounded up to a multiple of 4 do too.
    EXPECT_EQ(TqCreateImage(c.width, c.height, c.type, &image), TQ_E_NO_MEMORY) << c.width << "x" << c.height;
    EXPECT_EQ(image, reinterpret_cast<TqImage>(0x1));
  }
  // A null out-pointer is an argument error, not a crash.
  EXPECT_EQ(TqCreateImage(4, 4, 1, nullptr), TQ_E_BAD_ARGUMENT);
  TqAlphaImage alpha = nullptr;
  EXPECT_EQ(TqCreateAlphaImage(0, 4, &alpha), TQ_E_BAD_ARGUMENT);
  // INT32_MAX / 2 pixels at 4 bytes each overflow, and the out-handle stays null.
  EXPECT_EQ(TqCreateAlphaImage(INT32_MAX / 2, 4, &alpha), TQ_E_NO_MEMORY);
  EXPECT_EQ(alpha, nullptr);
}

TEST_F(ImageObject, RoiIsCheckedAndKeptOnFailure) {
  TqImage image = nullptr;
  ASSERT_EQ(TqCreateImage(10, 8, 2, &image), TQ_OK);
  // ROI right and bottom are exclusive, so {0, 0, 10, 8} is the whole 10 × 8 image.
  const ImageROI whole{0, 0, 10, 8};
  EXPECT_EQ(TqSetImageROI(image, &whole), TQ_OK);
  const ImageROI inner{2, 3, 5, 7};
  ASSERT_EQ(TqSetImageROI(image, &inner), TQ_OK);
  // Refused: right past the width, zero width, negative left, zero height, bottom past the height.
  for (ImageROI bad : {ImageROI{0, 0, 11, 8}, {4, 0, 4, 8}, {-1, 0, 5, 5}, {0, 5, 5, 5}, {0, 0, 5, 9}}) {
    EXPECT_EQ(TqSetImageROI(image, &bad), TQ_E_BAD_ARGUMENT);
    ImageROI now{};
    TqGetImageROI(image, &now);
    // After every refusal the previously set inner ROI is still in force.
    EXPECT_EQ(std::memcmp(&now, &inner, sizeof now), 0);
  }
  EXPECT_EQ(TqSetImageROI(image, nullptr), TQ_E_BAD_ARGUMENT);
  // Reset brings the ROI back to the whole image.
  EXPECT_EQ(TqResetImageROI(image), TQ_OK);
  ImageROI now{};
  TqGetImageROI(image, &now);
  EXPECT_EQ(now.right, 10);
  EXPECT_EQ(now.bottom, 8);
  TqDestroyImage(image);
}

TEST_F(ImageObject, RawDataRowOrderDecidesWhichRowIsOnTop) {
  // Two rows of one pixel, 4-byte stride: red first, blue last.
  const unsigned char data[] = {0, 0, 255, 0, 255, 0, 0, 0};
  for (int32_t order : {TQ_ROWS_TOP_DOWN, TQ_ROWS_BOTTOM_UP}) {
    TqImage image = nullptr;
    ASSERT_EQ(TqCreateImageFromRawData(data, 1, 2, 4, 1, order, &image), TQ_OK);
    unsigned char* bits = nullptr;
    TqGetImageBits(image, &bits);
    // Memory row 0 is blue exactly when the input was top-down, so rows are stored bottom-up:
    // top-down input is turned over and bottom-up input lands as given.
    const bool memoryRow0IsBlue = bits[0] == 255 && bits[2] == 0;
    EXPECT_EQ(memoryRow0IsBlue, order == TQ_ROWS_TOP_DOWN);
    TqDestroyImage(image);
  }
  TqImage image = nullptr;
  EXPECT_EQ(TqCreateImageFromRawData(data, 1, 2, 2, 1, 1, &image), TQ_E_BAD_ARGUMENT);   // stride < row
  EXPECT_EQ(TqCreateImageFromRawData(data, 1, 2, 4, 1, 3, &image), TQ_E_BAD_ARGUMENT);   // row order
  EXPECT_EQ(TqCreateImageFromRawData(nullptr, 1, 2, 4, 1, 1, &image), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageFromRawData(data, 1, 2, -4, 1, 1, &image), TQ_E_BAD_ARGUMENT);  // negative as unsigned
  TqAlphaImage alpha = nullptr;
  // One alpha pixel per row needs 4 bytes, so stride 4 passes; two pixels need 8, and stride 4 is
  // refused.
  EXPECT_EQ(TqCreateAlphaImageFromRawData(data, 1, 2, 4, 2, &alpha), TQ_OK);
  TqDestroyAlphaImage(alpha);
  EXPECT_EQ(TqCreateAlphaImageFromRawData(data, 2, 1, 4, 2, &alpha), TQ_E_BAD_ARGUMENT);
}

TEST_F(ImageObject, WrappedPixelsAreSharedAndHaveNoSection) {
  std::vector<unsigned char> memory(15 * 3, 7);
  TqImage image = nullptr;
  // Wrapping keeps the caller's stride of 15 as given instead of rounding it to 16.
  ASSERT_EQ(TqCreateImageWithRawData(memory.data(), 5, 3, 15, 1, &image), TQ_OK);
  int32_t step = 0;
  TqGetImageWidthStep(image, &step);
  EXPECT_EQ(step, 15);
  TqBitmap bitmap = reinterpret_cast<TqBitmap>(0x1);
  EXPECT_EQ(TqGetHBITMAPOfImage(image, &bitmap), TQ_OK);
  // Wrapped pixels have no bitmap section, so the out-bitmap is set to null over the sentinel.
  EXPECT_EQ(bitmap, nullptr);
  unsigned char* bits = nullptr;
  TqGetImageBits(image, &bits);
  // The image works on the caller's own memory, not a copy.
  EXPECT_EQ(bits, memory.data());
  // A wrapped source with a wide stride clones row by row.
  TqImage clone = nullptr;
  ASSERT_EQ(TqCloneImage(image, &clone), TQ_OK);
  TqGetImageWidthStep(clone, &step);
  // The clone owns new memory laid out with the rounded stride, 16.
  EXPECT_EQ(step, 16);
  TqDestroyImage(clone);
  TqDestroyImage(image);

  // A stride of 14 is shorter than the 15 bytes of a 5-pixel colour row.
  EXPECT_EQ(TqCreateImageWithRawData(memory.data(), 5, 3, 14, 1, &image), TQ_E_BAD_ARGUMENT);
  // A grey row of 5 bytes with stride 5 is accepted; wrapped strides need not be multiples of 4.
  EXPECT_EQ(TqCreateImageWithRawData(memory.data(), 5, 3, 5, 2, &image), TQ_OK);
  TqDestroyImage(image);
  // Type 4 is not a known image type.
  EXPECT_EQ(TqCreateImageWithRawData(memory.data(), 5, 3, 15, 4, &image), TQ_E_BAD_ARGUMENT);
  // A legal shape beyond 32-bit offsets: not a bad argument, an image that
  // cannot be had.
  EXPECT_EQ(TqCreateImageWithRawData(memory.data(), 1 << 20, 1 << 12, 3 << 20, 1, &image), TQ_E_NO_MEMORY);
  TqAlphaImage alpha = nullptr;
  // Five alpha pixels need 20 bytes per row, so 19 is refused and 20 accepted.
  EXPECT_EQ(TqCreateAlphaImageWithRawData(memory.data(), 5, 2, 19, &alpha), TQ_E_BAD_ARGUMENT);
  ASSERT_EQ(TqCreateAlphaImageWithRawData(memory.data(), 5, 2, 20, &alpha), TQ_OK);
  TqDestroyAlphaImage(alpha);
}

// Each byte of a picture row encodes its position (byte x of picture row y).
unsigned char Code(int x, int y) { return static_cast<unsigned char>(x * 7 + y * 13); }

// Writes through PictureRow, so each code follows picture rows whatever order memory holds them
// in; BytesPerPixel bytes are coded per pixel.
template <typename Record>
void FillWithCodes(Record& image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * tq::BytesPerPixel(image); ++x) tq::PictureRow(image, y)[x] = Code(x, y);
}

// `cut` holds exactly the pixels of `roi` of an image filled by FillWithCodes.
template <typename Record>
void ExpectCodesOfRoi(const Record& cut, const ImageROI& roi) {
  // Byte x of cut row y must equal the code of source byte x + roi.left × bpp in row y + roi.top,
  // and the cut's own ROI must cover all of it.
  const int bytesPerPixel = tq::BytesPerPixel(cut);
  ASSERT_EQ(cut.width, roi.right - roi.left);
  ASSERT_EQ(cut.height, roi.bottom - roi.top);
  EXPECT_EQ(cut.roi.left | cut.roi.top, 0);
  EXPECT_EQ(cut.roi.right, cut.width);
  EXPECT_EQ(cut.roi.bottom, cut.height);
  for (int y = 0; y < cut.height; ++y)
    for (int x = 0; x < cut.width * bytesPerPixel; ++x)
      ASSERT_EQ(tq::PictureRow(cut, y)[x], Code(x + roi.left * bytesPerPixel, y + roi.top)) << x << "," << y;
}

TEST_F(ImageObject, CloneExCopiesTheRoiPixelsUpright) {
  TqImage image = nullptr;
  ASSERT_EQ(TqCreateImage(100, 80, 2, &image), TQ_OK);
  TqSetImageXDPI(image, 300);
  auto* record = reinterpret_cast<TqImageRec*>(image);
  FillWithCodes(*record);
  // This ROI is 20 pixels wide (10 to 30) and 30 tall (20 to 50).
  const ImageROI roi{10, 20, 30, 50};
  ASSERT_EQ(TqSetImageROI(image, &roi), TQ_OK);

  TqImage part = nullptr, whole = nullptr;
  // The Ex clone is cropped to the ROI; the plain clone keeps the full picture, the ROI and the
  // DPI, in new memory.
  ASSERT_EQ(TqCloneImageEx(image, &part), TQ_OK);
  ASSERT_EQ(TqCloneImage(image, &whole), TQ_OK);
  auto* cut = reinterpret_cast<TqImageRec*>(part);
  EXPECT_EQ(cut->width, 20);
  EXPECT_EQ(cut->height, 30);
  EXPECT_EQ(cut->xDpi, 300);
  ExpectCodesOfRoi(*cut, roi);

  auto* copy = reinterpret_cast<TqImageRec*>(whole);
  EXPECT_EQ(std::memcmp(&copy->roi, &roi, sizeof roi), 0);
  EXPECT_EQ(copy->xDpi, 300);
  // widthStep × 80 covers the whole buffer, row padding included.
  EXPECT_EQ(std::memcmp(copy->bits, record->bits, record->widthStep * 80), 0);
  EXPECT_NE(copy->bits, record->bits);

  TqImage none = nullptr;
  EXPECT_EQ(TqCloneImage(nullptr, &none), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCloneImageEx(nullptr, &none), TQ_E_BAD_ARGUMENT);
  TqDestroyImage(part);
  TqDestroyImage(whole);
  TqDestroyImage(image);
}

TEST_F(ImageObject, AlphaClonesCopyFourBytesPerPixel) {
  TqAlphaImage alpha = nullptr;
  ASSERT_EQ(TqCreateAlphaImage(6, 5, &alpha), TQ_OK);
  auto* record = reinterpret_cast<TqAlphaImageRec*>(alpha);
  FillWithCodes(*record);
  // A 3 × 3 ROI; each cut pixel carries 4 coded bytes.
  const ImageROI roi{1, 2, 4, 5};
  ASSERT_EQ(TqSetAlphaImageROI(alpha, &roi), TQ_OK);
  TqAlphaImage part = nullptr, whole = nullptr;
  ASSERT_EQ(TqCloneAlphaImageEx(alpha, &part), TQ_OK);
  ASSERT_EQ(TqCloneAlphaImage(alpha, &whole), TQ_OK);
  ExpectCodesOfRoi(*reinterpret_cast<TqAlphaImageRec*>(part), roi);
  auto* copy = reinterpret_cast<TqAlphaImageRec*>(whole);
  EXPECT_EQ(std::memcmp(&copy->roi, &roi, sizeof roi), 0);
  EXPECT_EQ(std::memcmp(copy->bits, record->bits, record->widthStep * 5), 0);
  TqAlphaImage none = nullptr;
  EXPECT_EQ(TqCloneAlphaImageEx(nullptr, &none), TQ_E_BAD_ARGUMENT);
  // A null out-pointer is refused even with a valid source.
  EXPECT_EQ(TqCloneAlphaImage(alpha, nullptr), TQ_E_BAD_ARGUMENT);
  TqDestroyAlphaImage(part);
  TqDestroyAlphaImage(whole);
  TqDestroyAlphaImage(alpha);
}

TEST_F(ImageObject, DetachedSectionOutlivesTheImage) {
  TqImage image = nullptr;
  ASSERT_EQ(TqCreateImage(3, 3, 1, &image), TQ_OK);
  TqBitmap bitmap = nullptr, second = reinterpret_cast<TqBitmap>(0x1);
  ASSERT_EQ(TqDetachHBITMAPOfImage(image, &bitmap), TQ_OK);
  ASSERT_NE(bitmap, nullptr);
  // The section has already been handed over, so a second detach succeeds but gives null.
  EXPECT_EQ(TqDetachHBITMAPOfImage(image, &second), TQ_OK);
  EXPECT_EQ(second, nullptr);
  unsigned char* bits = nullptr;
  TqGetImageBits(image, &bits);
  // The image is destroyed first; the detached bitmap must still answer with the same bits.
  TqDestroyImage(image);
  TqBitmapInfo info{};
  ASSERT_EQ(TqGetBitmapInfo(bitmap, &info), TQ_OK);
  EXPECT_EQ(info.bits, bits);
  info.bits[0] = 1;  // still the caller's memory
  EXPECT_EQ(TqDeleteBitmap(bitmap), TQ_OK);
}

TEST_F(ImageObject, DpiSettersStoreAnyValueAndTheSectionKeepsItsOwn) {
  TqAlphaImage alpha = nullptr;
  ASSERT_EQ(TqCreateAlphaImage(2, 2, &alpha), TQ_OK);
  // Zero and negative values are stored as given, with no range check.
  for (int32_t dpi : {0, -5, 600}) {
    ASSERT_EQ(TqSetAlphaImageXDPI(alpha, dpi), TQ_OK);
    ASSERT_EQ(TqSetAlphaImageYDPI(alpha, dpi + 1), TQ_OK);
    int32_t x = 1, y = 1;
    TqGetAlphaImageXDPI(alpha, &x);
    TqGetAlphaImageYDPI(alpha, &y);
    EXPECT_EQ(x, dpi);
    EXPECT_EQ(y, dpi + 1);
  }
  TqBitmap bitmap = nullptr;
  TqBitmapInfo info{};
  // Asked for after the DPI was set to 601, the section still reports 3779.
  TqGetHBITMAPOfAlphaImage(alpha, &bitmap);
  TqGetBitmapInfo(bitmap, &info);
  EXPECT_EQ(info.bitCount, 32);
  EXPECT_EQ(info.yPelsPerMeter, 3779);
  TqDestroyAlphaImage(alpha);
}

// Errors come in a fixed order: not-initialised before a null handle, a null handle before a bad
// argument, and no failing call writes its output.
TEST(ImageObjectChecks, GettersGiveNineteenThenFourThenThree) {
  // Not initialised: 19 even with null arguments, output untouched.
  int32_t value = 42;
  EXPECT_EQ(TqGetImageWidth(nullptr, nullptr), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(TqGetAlphaImageHeight(nullptr, &value), TQ_E_NOT_INITIALISED);
  // Even an impossible shape and a null out-pointer report not-initialised first.
  EXPECT_EQ(TqCreateImage(0, 0, 9, nullptr), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(TqCloneImage(nullptr, nullptr), TQ_E_NOT_INITIALISED);
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqImage image = nullptr;
  ASSERT_EQ(TqCreateImage(2, 2, 1, &image), TQ_OK);
  EXPECT_EQ(TqGetImageWidth(nullptr, nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqGetImageWidth(nullptr, &value), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqGetImageWidth(image, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageROI(image, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSetImageXDPI(nullptr, 3), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqDestroyImage(nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(value, 42);
  TqDestroyImage(image);
  TqDeinitSdk();
  // After deinit a destroyed handle still reports not-initialised, so that check comes before any
  // handle is looked at.
  EXPECT_EQ(TqGetImageWidth(image, &value), TQ_E_NOT_INITIALISED);
}

}  // namespace
