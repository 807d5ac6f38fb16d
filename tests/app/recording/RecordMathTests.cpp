// The numbers of a recording and the sound conversion, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/recording/RecordMath.h"
#include "app/recording/SoundConverter.h"

namespace scannertest {
namespace {

using scanner::Sdk;

// Formats 1 to 4 each have their own extension; 0 and anything outside that range, such as 5 or
// -1, fall back to ".avi".
TEST(RecordMath, FileTypesFrameIntervalsAndElapsedTimes) {
  const std::pair<int32_t, const wchar_t*> extensions[] = {
      {0, L".avi"}, {1, L".mp4"}, {2, L".wmv"}, {3, L".flv"}, {4, L".mkv"}, {5, L".avi"}, {-1, L".avi"}};
  for (const auto& [format, extension] : extensions) EXPECT_EQ(scanner::RecordExtension(format), extension) << format;

  // A camera without a frame rate records at 25 instead of dividing by 0.
  const std::pair<int32_t, uint32_t> intervals[] = {{30, 33}, {25, 40}, {60, 16}, {0, 40}, {-5, 40}, {1000, 1}};
  // Intervals are whole milliseconds rounded down: 1000 / 30 is 33.3, giving 33, and 1000 / 60
  // gives 16. A rate of 0 or below counts as 25, giving 40.
  for (const auto& [rate, interval] : intervals) EXPECT_EQ(scanner::FrameIntervalMs(rate), interval) << rate;
  EXPECT_EQ(scanner::RecordFrameRate(0), 25);
  EXPECT_EQ(scanner::RecordFrameRate(15), 15);

  // The milliseconds are dropped, so 999 still shows 00:00:00. The hours field is not capped at
  // two digits: 360000000 ms is 100 hours.
  const std::pair<uint64_t, const char*> times[] = {{0, "00:00:00"},          {999, "00:00:00"},
                                                    {59999, "00:00:59"},      {3599000, "00:59:59"},
                                                    {3605000, "01:00:05"},    {360000000, "100:00:00"}};
  for (const auto& [ms, text] : times) EXPECT_EQ(scanner::ElapsedText(ms), QString(text)) << ms;
}

TEST(RecordMath, BitRatesFollowTheQualityWithoutOverflowing) {
  struct Case {
    int32_t width, height, rate, quality;
    int64_t expected;
  };
  // Each expected rate is width × height × 24 × frame rate divided by a divisor that falls as
  // quality rises: 1000 at 10000, 554 at 500000 and 100 at 1000000. At 120 fps, 1920 × 1080 × 24 ×
  // 120 is 5971968000, past 2^32, and / 100 gives 59719680. At 5000 fps the result would be
  // 2488320000, so it is held to the int32 maximum.
  const Case cases[] = {
      {1920, 1080, 30, 500000, 1920LL * 1080 * 24 * 30 / 554},  // the default quality: divisor 554
      {1920, 1080, 30, 10000, 1920LL * 1080 * 24 * 30 / 1000},  // exactly 1000, not 999
      {1920, 1080, 30, 1000000, 1920LL * 1080 * 24 * 30 / 100},
      {1920, 1080, 120, 1000000, 59719680},  // the product passes 2^32
      {1280, 720, 0, 500000, 1280LL * 720 * 24 * 25 / 554},  // no frame rate: 25
      {1920, 1080, 5000, 1000000, std::numeric_limits<int32_t>::max()},  // held to what the recorder takes
      {0, 0, 30, 500000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scanner::VideoBitRate(c.width, c.height, c.rate, c.quality), c.expected)
        << c.width << "x" << c.height << "@" << c.rate << " q" << c.quality;
}

TEST(SoundConverter, TheRecordersFormatIsChosenFirstThenSixteenBitsThenTheNearestRate) {
  struct Case {
    std::vector<MikeFormat> offered;
    bool found;
    MikeFormat expected;
  };
  // The cases set the order of preference. 44100 Hz stereo 16-bit wins outright. Otherwise 16 bits
  // beat 8: 22050 mono 16 beats 44100 stereo 8. Among 16-bit formats the nearest rate wins: 48000
  // is 3900 away against 12100 for 32000. At equal rates, stereo beats mono. Each entry of the
  // refused list breaks one condition: first field 0, three channels, rate 0 or 24 bits.
  const Case cases[] = {
      {{{1, 8000, 1, 16}, {1, 44100, 1, 16}, {1, 44100, 2, 16}, {1, 48000, 2, 16}}, true, {1, 44100, 2, 16}},
      {{{1, 48000, 1, 16}, {1, 48000, 2, 16}, {1, 8000, 2, 16}}, true, {1, 48000, 2, 16}},
      {{{1, 44100, 2, 8}, {1, 22050, 1, 16}}, true, {1, 22050, 1, 16}},
      {{{1, 32000, 2, 16}, {1, 48000, 1, 16}}, true, {1, 48000, 1, 16}},
      {{{1, 11025, 1, 8}}, true, {1, 11025, 1, 8}},
      {{{0, 44100, 2, 16}, {1, 44100, 3, 16}, {1, 0, 2, 16}, {1, 44100, 2, 24}}, false, {}},
      {{}, false, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The chosen format is only compared when one was found.
    MikeFormat chosen{};
    ASSERT_EQ(scanner::ChooseMikeFormat(cases[i].offered, &chosen), cases[i].found) << i;
    if (!cases[i].found) continue;
    EXPECT_EQ(chosen.sampleRate, cases[i].expected.sampleRate) << i;
    EXPECT_EQ(chosen.channels, cases[i].expected.channels) << i;
    EXPECT_EQ(chosen.bitsPerSample, cases[i].expected.bitsPerSample) << i;
  }
}

// Two seconds of a 440 Hz tone in `format`, in 50 ms buffers, through the
// converter.
std::vector<int16_t> ConvertTone(const MikeFormat& format, bool* passedThrough) {
  scanner::SoundConverter converter;
  EXPECT_TRUE(converter.Start(format));
  const uint32_t bytesPerSample = format.bitsPerSample / 8;
  std::vector<int16_t> out;
  uint64_t produced = 0;
  *passedThrough = true;
  for (int buffer = 0; buffer < 40; ++buffer) {
    // Rates such as 22050 do not split into whole 50 ms buffers: the
    // buffer lengths vary as a device's would.
    const uint64_t due = static_cast<uint64_t>(format.sampleRate) * (buffer + 1) / 20;
    const auto frames = static_cast<uint32_t>(due - produced);
    std::vector<uint8_t> bytes(size_t{frames} * format.channels * bytesPerSample);
    for (uint32_t i = 0; i < frames; ++i) {
      // The phase uses the absolute frame index (produced + i), so the tone runs on unbroken
      // across buffer edges.
      const double value = 8000 * std::sin(2 * M_PI * 440 * static_cast<double>(produced + i) / format.sampleRate);
      for (int32_t c = 0; c < format.channels; ++c) {
        uint8_t* at = bytes.data() + (size_t{i} * format.channels + c) * bytesPerSample;
        // Eight-bit sound is unsigned around 128, and value / 256 scales ±8000 to about ±31.
        // Sixteen-bit sound is written little-endian, low byte first.
        if (bytesPerSample == 1) {
          *at = static_cast<uint8_t>(128 + std::lround(value / 256));
        } else {
          const auto sample = static_cast<int16_t>(std::lround(value));
          at[0] = static_cast<uint8_t>(sample & 0xff);
          at[1] = static_cast<uint8_t>((sample >> 8) & 0xff);
        }
      }
    }
    produced = due;
    const Sdk::PcmView pcm{bytes.data(), frames, format.channels, format.bitsPerSample};
    const int16_t* samples = nullptr;
    uint32_t converted = 0;
    EXPECT_TRUE(converter.Convert(pcm, &samples, &converted));
    // Pass-through is detected by pointer identity: the converter handed back the caller's own
    // bytes.
    if (reinterpret_cast<const uint8_t*>(samples) != bytes.data()) *passedThrough = false;
    // `converted` counts stereo frames, two samples each.
    out.insert(out.end(), samples, samples + size_t{converted} * 2);
  }
  return out;
}

TEST(SoundConverter, EveryFormatBecomesTwoSecondsOfTheSameToneAt44100HzStereo) {
  const MikeFormat formats[] = {{1, 44100, 2, 16}, {1, 48000, 1, 16}, {1, 48000, 2, 16},
                                {1, 22050, 2, 8},  {1, 8000, 1, 16},  {1, 11025, 1, 8}};
  for (const MikeFormat& format : formats) {
    SCOPED_TRACE(testing::Message() << format.sampleRate << " Hz " << format.channels << " ch "
                                    << format.bitsPerSample << " bit");
    bool passedThrough = false;
    const std::vector<int16_t> out = ConvertTone(format, &passedThrough);
    // Only the recorder's own format, 44100 Hz stereo 16-bit, may come back as the input buffer
    // itself.
    EXPECT_EQ(passedThrough, format.sampleRate == 44100 && format.channels == 2 && format.bitsPerSample == 16);
    const size_t frames = out.size() / 2;
    // Right speed: two seconds of output, and the tone keeps its pitch.
    // (output frames past the last input frame wait for the next buffer)
    EXPECT_NEAR(static_cast<double>(frames), 2 * 44100.0, 44100.0 / format.sampleRate + 1);
    int crossings = 0;
    double energy = 0;
    int maxStep = 0;
    for (size_t i = 0; i < frames; ++i) {
      const int16_t left = out[2 * i], right = out[2 * i + 1];
      ASSERT_EQ(left, right) << i;
      energy += static_cast<double>(left) * left;
      if (i > 0) {
        const int16_t before = out[2 * i - 2];
        crossings += (before < 0) != (left < 0);
        maxStep = std::max(maxStep, std::abs(left - before));
      }
    }
    // A sine crosses zero twice a cycle, so two seconds at 440 Hz give about 1760 crossings, and
    // 1760 / 2 / 2 is 440.
    EXPECT_NEAR(crossings / 2.0 / 2.0, 440, 3);
    // Audible at the level it came in, and no seams between buffers (a
    // 440 Hz tone of 8000 moves at most ~500 per sample at 44100 Hz).
    EXPECT_NEAR(std::sqrt(energy / frames), 8000 / std::sqrt(2.0), 200);
    // The largest step of the tone is 2π × 440 × 8000 / 44100, about 501 per sample.
    EXPECT_LT(maxStep, 700);
  }
}

TEST(SoundConverter, BuffersOfAnotherShapeAndUnusableFormatsAreRefused) {
  scanner::SoundConverter converter;
  // Three channels, a rate of 0 and 12 bits are each refused.
  EXPECT_FALSE(converter.Start({1, 44100, 3, 16}));
  EXPECT_FALSE(converter.Start({1, 0, 2, 16}));
  EXPECT_FALSE(converter.Start({1, 44100, 2, 12}));
  const int16_t* samples = nullptr;
  uint32_t frames = 0;
  uint8_t bytes[8] = {};
  // No Start has succeeded yet, so conversion fails.
  EXPECT_FALSE(converter.Convert({bytes, 2, 2, 16}, &samples, &frames));  // never started
  ASSERT_TRUE(converter.Start({1, 48000, 1, 16}));
  // After a mono start, a two-channel buffer has the wrong shape and is refused.
  EXPECT_FALSE(converter.Convert({bytes, 2, 2, 16}, &samples, &frames));
  // Null data with a nonzero frame count is refused.
  EXPECT_FALSE(converter.Convert({nullptr, 2, 1, 16}, &samples, &frames));
  // An empty buffer succeeds and yields zero frames.
  EXPECT_TRUE(converter.Convert({bytes, 0, 1, 16}, &samples, &frames));
  EXPECT_EQ(frames, 0u);
}

}  // namespace
}  // namespace scannertest
