// The speaker's ring over a device that takes blocks only when the test
// lets it, and its bytes through ALSA's file plugin.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "MediaTestSupport.h"
#include "capture/audio/Speaker.h"
#include "support/TestEnv.h"

using tq::capture::AudioPlaybackPort;

namespace {

// Takes a block only with a permit from the test; records what it took.
class GatedPort final : public AudioPlaybackPort {
 public:
  bool Play(const uint8_t* data, uint32_t bytes, int, const std::atomic<bool>& cancel) override {
    std::unique_lock<std::mutex> guard(lock);
    // The speaker sets `cancel` without telling this port: look again often.
    while (!(permits > 0 || cancel || refusals > 0)) changed.wait_for(guard, std::chrono::milliseconds(1));
    if (cancel) return false;
    if (refusals > 0) {
      --refusals;
      return false;
    }
    --permits;
    played.insert(played.end(), data, data + bytes);
    return true;
  }
  void Drop() override {
    std::lock_guard<std::mutex> guard(lock);
    ++drops;
  }
  void Permit(int count) {
    std::lock_guard<std::mutex> guard(lock);
    permits += count;
    changed.notify_all();
  }
  size_t PlayedBytes() {
    std::lock_guard<std::mutex> guard(lock);
    return played.size();
  }

  std::mutex lock;
  std::condition_variable changed;
  int permits = 0;
  int refusals = 0;  // blocks to refuse before taking any
  int drops = 0;
  std::vector<uint8_t> played;
};

struct RingState {
  uint32_t queued, ringIndex, filling;
  bool operator==(const RingState&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RingState& s) {
  return out << "{queued " << s.queued << ", index " << s.ringIndex << ", filling " << s.filling << "}";
}

class SpeakerTest : public mediatest::SdkTest {
 protected:
  void SetUp() override {
    mediatest::SdkTest::SetUp();
    auto owned = std::make_unique<GatedPort>();
    port = owned.get();
    speaker = tq::capture::CreateSpeakerOnPort({8000, 1, 16}, std::move(owned));
  }
  void TearDown() override {
    if (speaker) {
      EXPECT_EQ(TqDestroySpeaker(speaker), TQ_OK);
    }
    mediatest::SdkTest::TearDown();
  }
  RingState State() {
    std::lock_guard<std::mutex> guard(speaker->lock);
    return {speaker->queuedCount, speaker->ringIndex, speaker->ring[speaker->ringIndex].filled};
  }
  TqResult WriteBytes(uint32_t bytes) {
    TqVoice voice = mediatest::CountingVoice(bytes / 2, 1);
    const TqResult result = TqWriteVoiceToSpeaker(speaker, voice);
    TqDestroyVoice(voice);
    return result;
  }
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 5000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  GatedPort* port = nullptr;
  TqSpeaker speaker = nullptr;
};

TEST_F(SpeakerTest, WritesFillTheRingInWholeBlocks) {
  struct Step {
    uint32_t bytes;
    RingState after;
  };
  // 300 samples of 8 kHz mono 16-bit play nothing yet; a second such voice
  // queues one block and leaves 176 bytes filling; 1024 more queue exactly
  // one further block.
  const Step steps[] = {{600, {0, 0, 600}}, {600, {1, 1, 176}}, {848, {2, 2, 0}}, {1024, {3, 3, 0}}};
  for (const Step& step : steps) {
    ASSERT_EQ(WriteBytes(step.bytes), TQ_OK);
    EXPECT_EQ(State(), step.after) << step.bytes;
  }
  EXPECT_EQ(TqWriteVoiceToSpeaker(speaker, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqWriteVoiceToSpeaker(nullptr, nullptr), TQ_E_NULL_HANDLE);
}

TEST_F(SpeakerTest, AFullRingWaitsForTheDevice) {
  // 100,000 bytes: 64 blocks queue, then the write waits for the first to
  // be taken, and it returns with the last 672 bytes filling.
  std::atomic<bool> done{false};
  TqResult result = -1;
  std::thread writer([&] {
    result = WriteBytes(100000);
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return State().queued == 64; }));
  EXPECT_FALSE(done);
  port->Permit(1000);
  writer.join();
  EXPECT_EQ(result, TQ_OK);
  EXPECT_EQ(State().filling, 672u);
  ASSERT_TRUE(WaitFor([&] { return port->PlayedBytes() == 97 * 1024; }));
  // Blocks reach the device in the order written.
  TqVoice voice = mediatest::CountingVoice(50000, 1);
  unsigned char* bits = nullptr;
  TqGetVoiceBits(voice, &bits);
  EXPECT_TRUE(std::equal(port->played.begin(), port->played.end(), bits));
  TqDestroyVoice(voice);
}

TEST_F(SpeakerTest, ClearDropsEverythingAndStartsAtBlockZero) {
  ASSERT_EQ(WriteBytes(5 * 1024 + 100), TQ_OK);
  EXPECT_EQ(State(), (RingState{5, 5, 100}));
  EXPECT_EQ(TqClearSpeakerVoice(speaker), TQ_OK);
  EXPECT_EQ(State(), (RingState{0, 0, 0}));
  EXPECT_EQ(port->drops, 1);
  ASSERT_EQ(WriteBytes(1024), TQ_OK);
  EXPECT_EQ(State(), (RingState{1, 1, 0}));
  port->Permit(1);
  ASSERT_TRUE(WaitFor([&] { return port->PlayedBytes() == 1024; }));
}

TEST_F(SpeakerTest, ADeviceThatTakesNothingIsReportedAndARefusedBlockIsDropped) {
  speaker->stallLimitMs = 50;
  // The ring fills, then the write gives up instead of hanging.
  EXPECT_EQ(WriteBytes(70 * 1024), TQ_E_DEVICE);
  EXPECT_EQ(State().queued, 64u);
  EXPECT_EQ(TqClearSpeakerVoice(speaker), TQ_OK);
  // One block the device refuses is dropped; the writes after it go on and
  // the blocks after it play.
  {
    std::lock_guard<std::mutex> guard(port->lock);
    port->refusals = 1;
    port->changed.notify_all();
  }
  ASSERT_EQ(WriteBytes(1024), TQ_OK);
  ASSERT_TRUE(WaitFor([&] { return State().queued == 0; }));
  port->Permit(2);
  EXPECT_EQ(WriteBytes(2 * 1024 + 100), TQ_OK);
  ASSERT_TRUE(WaitFor([&] { return State().queued == 0; }));
  EXPECT_EQ(port->PlayedBytes(), 2 * 1024u);
  EXPECT_EQ(WriteBytes(100), TQ_OK);
}

TEST(SpeakerFormats, FormatsAreCheckedBeforeTheDevice) {
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqSpeaker speaker = nullptr;
  for (auto [rate, channels, bits] : {std::tuple{8000, 3, 16}, {8000, 0, 16}, {8000, 1, 0}, {0, 1, 16}, {8000, 1, 12}})
    EXPECT_EQ(TqCreateSpeaker(rate, channels, bits, &speaker), TQ_E_BAD_ARGUMENT) << channels << " " << bits;
  EXPECT_EQ(TqCreateSpeaker(8000, 1, 16, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(speaker, nullptr);
  TqDeinitSdk();
}

// ALSA's file plugin over the null device: what the speaker plays lands in
// a file.
TEST(SpeakerAlsa, PlayedBlocksReachTheDeviceUnchanged) {
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  const std::string output = tqtest::TestDir() + "/played.raw";
  const std::string config =
      "pcm.out { type file slave.pcm { type null } file \"" + output + "\" format raw }";
  std::unique_ptr<AudioPlaybackPort> port;
  ASSERT_EQ(tq::capture::OpenAlsaPlayback("out", {8000, 1, 16}, config, port), TQ_OK);
  TqSpeaker speaker = tq::capture::CreateSpeakerOnPort({8000, 1, 16}, std::move(port));
  TqVoice voice = mediatest::CountingVoice(10 * 512 + 100, 1);
  ASSERT_EQ(TqWriteVoiceToSpeaker(speaker, voice), TQ_OK);
  auto queued = [&] {
    std::lock_guard<std::mutex> guard(speaker->lock);
    return speaker->queuedCount;
  };
  for (int i = 0; i < 5000 && queued() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(queued(), 0u);
  EXPECT_EQ(TqDestroySpeaker(speaker), TQ_OK);
  const std::vector<uint8_t> played = mediatest::ReadFileBytes(output);
  unsigned char* bits = nullptr;
  TqGetVoiceBits(voice, &bits);
  ASSERT_EQ(played.size(), 10u * 1024);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), bits));
  TqDestroyVoice(voice);
  TqDeinitSdk();
}

}  // namespace
