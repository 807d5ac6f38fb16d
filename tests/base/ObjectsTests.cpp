// Buffers, streams and voices through their exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TqBase.h"
#include "base/SdkFixture.h"

namespace {

class Objects : public SdkTest {};

TEST_F(Objects, BuffersOwnTheirCopiesAndWrapCallerMemory) {
  TqBuffer buffer = nullptr;
  EXPECT_EQ(TqCreateBuffer(0, &buffer), TQ_E_BAD_ARGUMENT);
  uint8_t caller[4] = {1, 2, 3, 4};
  EXPECT_EQ(TqCreateBufferWithRawData(caller, 0, &buffer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateBufferWithRawData(nullptr, 4, &buffer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(buffer, nullptr);

  ASSERT_EQ(TqCreateBufferWithRawData(caller, 4, &buffer), TQ_OK);
  unsigned char* bits = nullptr;
  ASSERT_EQ(TqGetBufferBits(buffer, &bits), TQ_OK);
  EXPECT_EQ(bits, caller);
  TqBuffer copy = nullptr;
  ASSERT_EQ(TqCloneBuffer(buffer, &copy), TQ_OK);
  uint32_t size = 0;
  ASSERT_EQ(TqGetBufferSize(copy, &size), TQ_OK);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(TqGetBufferBits(copy, &bits), TQ_OK);
  EXPECT_NE(bits, caller);
  EXPECT_EQ(std::memcmp(bits, caller, 4), 0);
  EXPECT_EQ(TqDestroyBuffer(copy), TQ_OK);
  EXPECT_EQ(TqDestroyBuffer(buffer), TQ_OK);
  EXPECT_EQ(caller[3], 4);  // wrapped memory is left alone

  EXPECT_EQ(TqCloneBuffer(nullptr, &copy), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyBuffer(nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqGetBufferSize(nullptr, &size), TQ_E_NULL_HANDLE);
}

struct VoiceShape {
  uint32_t samples;
  int32_t channels, bits;
  TqResult expected;
};

TEST_F(Objects, VoiceShapesAreCheckedAndTheirSizeDoesNotWrap) {
  const VoiceShape shapes[] = {
      {1000, 2, 16, TQ_OK},
      {0, 1, 8, TQ_E_BAD_ARGUMENT},
      {10, 3, 8, TQ_E_BAD_ARGUMENT},
      {10, 1, 24, TQ_E_BAD_ARGUMENT},
      // 2^30 frames x 2 channels x 2 bytes is 4 GiB: wraps to 0 in 32 bits.
      {1u << 30, 2, 16, TQ_E_BAD_ARGUMENT},
      {0x80000000u, 2, 8, TQ_E_BAD_ARGUMENT},
  };
  for (const VoiceShape& s : shapes) {
    TqVoice voice = nullptr;
    EXPECT_EQ(TqCreateVoice(s.samples, s.channels, s.bits, &voice), s.expected)
        << s.samples << " x " << s.channels << " x " << s.bits;
    EXPECT_EQ(voice != nullptr, s.expected == TQ_OK);
    if (voice) TqDestroyVoice(voice);
  }
  int16_t samples[8] = {1, -1, 2, -2, 3, -3, 4, -4};
  TqVoice voice = nullptr;
  EXPECT_EQ(TqCreateVoiceWithRawData(samples, 1u << 30, 2, 16, &voice), TQ_E_BAD_ARGUMENT);
  ASSERT_EQ(TqCreateVoiceWithRawData(samples, 4, 2, 16, &voice), TQ_OK);
  TqVoice copy = nullptr;
  ASSERT_EQ(TqCloneVoice(voice, &copy), TQ_OK);
  unsigned char* bits = nullptr;
  uint32_t frames = 0;
  int32_t channels = 0, width = 0;
  TqGetVoiceBits(copy, &bits);
  TqGetVoiceSamples(copy, &frames);
  TqGetVoiceChannels(copy, &channels);
  TqGetVoiceBitsPerSample(copy, &width);
  EXPECT_EQ(frames, 4u);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(std::memcmp(bits, samples, sizeof samples), 0);
  EXPECT_NE(static_cast<void*>(bits), static_cast<void*>(samples));
  TqDestroyVoice(copy);
  TqDestroyVoice(voice);
}

TEST_F(Objects, StreamSizePositionAndSeekFollowTheRules) {
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  const char ten[] = "0123456789";
  uint32_t written = 0;
  EXPECT_EQ(TqWriteStream(stream, ten, 0, &written), TQ_E_BAD_ARGUMENT);
  ASSERT_EQ(TqWriteStream(stream, ten, 10, &written), TQ_OK);
  EXPECT_EQ(written, 10u);
  uint64_t size = 0, position = 0;
  TqGetStreamSize(stream, &size);
  TqGetStreamPointer(stream, &position);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(position, 10u);  // measuring does not move the position

  EXPECT_EQ(TqSetStreamPointer(stream, 10), TQ_OK);
  EXPECT_EQ(TqSetStreamPointer(stream, 11), TQ_E_BAD_ARGUMENT);
  char out[16] = {};
  uint32_t read = 99;
  EXPECT_EQ(TqReadStream(stream, out, sizeof out, &read), TQ_OK);
  EXPECT_EQ(read, 0u);  // at the end

  ASSERT_EQ(TqSetStreamPointer(stream, 4), TQ_OK);
  TqGetStreamPointer(stream, &position);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(TqReadStream(stream, out, 3, &read), TQ_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(out, 3), "456");

  // Cutting below the position leaves the position where it was.
  ASSERT_EQ(TqSetStreamPointer(stream, 10), TQ_OK);
  ASSERT_EQ(TqSetStreamSize(stream, 4), TQ_OK);
  TqGetStreamPointer(stream, &position);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(TqReadStream(stream, out, 3, &read), TQ_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(TqSetStreamPointer(stream, 10), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyStream(stream), TQ_OK);
}

TEST_F(Objects, StreamClonesShareContentsWithTheirOwnPositions) {
  TqStream first = nullptr, second = nullptr;
  ASSERT_EQ(TqCreateStream(&first), TQ_OK);
  ASSERT_EQ(TqWriteStream(first, "abcdefghij", 10, nullptr), TQ_OK);
  ASSERT_EQ(TqCloneStream(first, &second), TQ_OK);
  uint64_t size = 0, position = 0;
  TqGetStreamSize(second, &size);
  TqGetStreamPointer(second, &position);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(TqWriteStream(first, "KL", 2, nullptr), TQ_OK);
  ASSERT_EQ(TqSetStreamPointer(second, 10), TQ_OK);
  char out[2] = {};
  uint32_t read = 0;
  ASSERT_EQ(TqReadStream(second, out, 2, &read), TQ_OK);
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(std::string(out, 2), "KL");
  // The contents outlive the first stream.
  TqDestroyStream(first);
  TqGetStreamSize(second, &size);
  EXPECT_EQ(size, 12u);
  TqDestroyStream(second);
}

TEST_F(Objects, StdioViewActsOnTheStreamItself) {
  TqStream stream = nullptr;
  ASSERT_EQ(TqCreateStream(&stream), TQ_OK);
  FILE* file = nullptr;
  ASSERT_EQ(TqGetIStreamOfStream(stream, &file), TQ_OK);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fputs("hello", file), 1);
  uint64_t size = 0, position = 0;
  TqGetStreamSize(stream, &size);
  TqGetStreamPointer(stream, &position);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(position, 5u);
  ASSERT_EQ(TqSetStreamPointer(stream, 1), TQ_OK);
  EXPECT_EQ(std::fgetc(file), 'e');
  ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
  TqGetStreamPointer(stream, &position);
  EXPECT_EQ(position, 5u);
  // Seeks before the start, past the end or past the 64-bit range are
  // refused and leave the position alone.
  for (const auto& [offset, whence] : {std::pair<off_t, int>{-6, SEEK_END}, {1, SEEK_END}, {INT64_MAX, SEEK_END}}) {
    EXPECT_NE(fseeko(file, offset, whence), 0) << offset;
    TqGetStreamPointer(stream, &position);
    EXPECT_EQ(position, 5u) << offset;
  }
  FILE* again = nullptr;
  ASSERT_EQ(TqGetIStreamOfStream(stream, &again), TQ_OK);
  EXPECT_EQ(again, file);
  TqDestroyStream(stream);
}

TEST_F(Objects, ExportsAnswerNineteenBeforeInitialisation) {
  TqDeinitSdk();
  TqBuffer buffer = nullptr;
  TqStream stream = nullptr;
  TqVoice voice = nullptr;
  EXPECT_EQ(TqCreateBuffer(4, &buffer), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(TqCreateStream(&stream), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(TqCreateVoice(4, 1, 8, &voice), TQ_E_NOT_INITIALISED);
  TqInitSdk();
}

}  // namespace
