#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

#include "capture/CaptureTestSupport.h"
#include "capture/frames/FramePipeline.h"
#include "capture/frames/Yuy2ToBgr.h"

using namespace captest;

namespace {

// Every Y, U and V value appears: the clamping at both ends is exercised.
std::vector<uint8_t> AllValuesYuy2(int width, int height, int stride) {
  std::vector<uint8_t> frame(static_cast<size_t>(stride) * height, 0xEE);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 2; ++x) {
      state = state * 1103515245u + 12345u;
      frame[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(state >> 16);
    }
  return frame;
}

// The conversion as it was before it went through OpenCV's vector code: one
// pixel pair at a time in 20-bit fixed point. Kept only to compare against.
void EarlierYuy2Row(const uint8_t* in, int pairs, uint8_t* out) {
  constexpr int kShift = 20, kHalf = 1 << (kShift - 1);
  constexpr int kY = 1220542, kUB = 2116026, kUG = -409993, kVG = -852492, kVR = 1673527;
  const auto clamp = [](int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
  for (int i = 0; i < pairs; ++i, in += 4, out += 6) {
    const int y0 = std::max(0, in[0] - 16) * kY, y1 = std::max(0, in[2] - 16) * kY;
    const int u = in[1] - 128, v = in[3] - 128;
    const int blue = kHalf + kUB * u, green = kHalf + kUG * u + kVG * v, red = kHalf + kVR * v;
    out[0] = clamp((y0 + blue) >> kShift);
    out[1] = clamp((y0 + green) >> kShift);
    out[2] = clamp((y0 + red) >> kShift);
    out[3] = clamp((y1 + blue) >> kShift);
    out[4] = clamp((y1 + green) >> kShift);
    out[5] = clamp((y1 + red) >> kShift);
  }
}

// Every (Y, U, V) triple once as the first pixel of a pair (and every Y as
// the second): a frame's pixels stay exactly what they were.
TEST(FrameConversionTest, Yuy2PixelsStayWhatTheEarlierConversionMade) {
  constexpr int kWidth = 4096, kHeight = 8192;  // 2^24 pixel pairs
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * 2 * kHeight);
  for (size_t pair = 0; pair < frame.size() / 4; ++pair) {
    uint8_t* p = &frame[pair * 4];
    p[0] = static_cast<uint8_t>(pair);
    p[1] = static_cast<uint8_t>(pair >> 8);
    p[2] = static_cast<uint8_t>(255 - p[0]);
    p[3] = static_cast<uint8_t>(pair >> 16);
  }
  const size_t rowBytes = static_cast<size_t>(kWidth) * 3;
  std::vector<uint8_t> converted(rowBytes * kHeight);
  tq::capture::ConvertYuy2ToBgrBottomUp(frame.data(), kWidth * 2, kWidth, kHeight, converted.data(),
                                        static_cast<int32_t>(rowBytes));
  std::vector<uint8_t> earlier(rowBytes);
  size_t differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    EarlierYuy2Row(&frame[static_cast<size_t>(y) * kWidth * 2], kWidth / 2, earlier.data());
    const uint8_t* row = &converted[rowBytes * (kHeight - 1 - y)];
    differing += static_cast<size_t>(std::mismatch(earlier.begin(), earlier.end(), row).first != earlier.end());
  }
  EXPECT_EQ(differing, 0u) << "rows with a changed pixel";
}

TEST(FrameConversionTest, Yuy2MatchesOpenCvWithRowsTurnedBottomUp) {
  const struct {
    int width, height, stride;
  } cases[] = {{2, 1, 4}, {64, 48, 128}, {642, 11, 1300}, {1920, 1080, 3840}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> frame = AllValuesYuy2(c.width, c.height, c.stride);
    const int targetStride = (c.width * 3 + 3) & ~3;
    std::vector<uint8_t> target(static_cast<size_t>(targetStride) * c.height);
    tq::capture::ConvertYuy2ToBgrBottomUp(frame.data(), c.stride, c.width, c.height, target.data(), targetStride);

    cv::Mat expected;
    cv::cvtColor(cv::Mat(c.height, c.width, CV_8UC2, const_cast<uint8_t*>(frame.data()), c.stride), expected,
                 cv::COLOR_YUV2BGR_YUY2);
    cv::Mat bottomUp(c.height, c.width, CV_8UC3, target.data(), targetStride), topDown;
    cv::flip(bottomUp, topDown, 0);
    cv::Mat difference;
    cv::absdiff(topDown, expected, difference);
    double most = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &most);
    EXPECT_EQ(most, 0.0) << c.width << "x" << c.height;
  }
}

TEST(FrameConversionTest, PipelineRefusesWhatItCannotTurnIntoPictures) {
  tq::capture::FramePipeline pipeline;
  tq::capture::CurrentFormat format;
  format.format = {TQ_CAMERA_SUBTYPE_YUY2, 30, 64, 48};
  format.fourcc = V4L2_PIX_FMT_YUYV;
  format.bytesPerLine = 0;  // drivers may leave it out: 2 x width
  ASSERT_EQ(pipeline.Configure(format, 0, 0), TQ_OK);
  const std::vector<uint8_t> whole = AllValuesYuy2(64, 48, 128);
  EXPECT_NE(pipeline.Convert(whole.data(), whole.size()), nullptr);
  EXPECT_EQ(pipeline.Convert(whole.data(), whole.size() - 1), nullptr);
  EXPECT_EQ(pipeline.Convert(nullptr, whole.size()), nullptr);

  // A callback that changed the image's ROI does not leave it for the next frame.
  TqImageRec* image = pipeline.Convert(whole.data(), whole.size());
  ASSERT_NE(image, nullptr);
  image->roi = {1, 1, 2, 2};
  image = pipeline.Convert(whole.data(), whole.size());
  EXPECT_EQ(image->roi.right, 64);

  format.fourcc = V4L2_PIX_FMT_RGB24;
  EXPECT_EQ(pipeline.Configure(format, 0, 0), TQ_E_DEVICE);
  format.fourcc = V4L2_PIX_FMT_YUYV;
  format.format.width = 63;  // YUY2 comes in pixel pairs
  EXPECT_EQ(pipeline.Configure(format, 0, 0), TQ_E_DEVICE);

  // A frame of another size than the stream's is dropped.
  format.fourcc = V4L2_PIX_FMT_MJPEG;
  format.format = {TQ_CAMERA_SUBTYPE_MJPG, 30, 64, 48};
  ASSERT_EQ(pipeline.Configure(format, 128, 96), TQ_OK);
  const std::vector<uint8_t> right = ToJpeg(TestPicture(64, 48, 1), true);
  const std::vector<uint8_t> wrong = ToJpeg(TestPicture(32, 24, 1), true);
  image = pipeline.Convert(right.data(), right.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 128);
  EXPECT_EQ(image->height, 96);
  EXPECT_EQ(pipeline.Convert(wrong.data(), wrong.size()), nullptr);
}

}  // namespace
