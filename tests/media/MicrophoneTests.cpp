// Microphones: formats and the capture life cycle over a scripted port,
// bytes through ALSA's file plugin, and the virtual microphone of a device
// manager.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <set>
#include <vector>

#include "MediaTestSupport.h"
#include "capture/CaptureTestSupport.h"
#include "capture/audio/Microphone.h"
#include "core/objects/BufferRecord.h"
#include "support/TestEnv.h"

using tq::capture::AudioCapturePort;
using tq::capture::PcmFormat;

namespace {

// A device that takes the formats it is given and produces a counting
// pattern as fast as it is read.
class ScriptedPort final : public AudioCapturePort {
 public:
  // The set holds the (rate, channels, bits) triples the device accepts; Supports answers from it
  // alone.
  explicit ScriptedPort(std::set<std::tuple<uint32_t, uint32_t, uint32_t>> takes) : takes_(std::move(takes)) {}
  bool Supports(const PcmFormat& f) override { return takes_.count({f.rate, f.channels, f.bits}) > 0; }
  // Failing while refuseStart is set lets a test make opening the capture fail with TQ_E_DEVICE.
  bool Start(const PcmFormat&, uint32_t) override { return !refuseStart; }
  int64_t Read(uint8_t* data, uint32_t frames, int) override {
    std::memset(data, 0x11, frames);
    return frames;
  }
  void Stop() override {}
  bool refuseStart = false;

 private:
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> takes_;
};

// Collects what the callback receives.
struct Received {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<uint8_t> bytes;
  int voices = 0;
  int nullVoices = 0;
  std::vector<uint32_t> samples;
  // -1 until a callback tries to close its own stream, then that attempt's result.
  TqResult closeFromCallback = -1;
  bool closeInside = false;

  static void Proc(TqMike mike, TqVoice voice, void* user) {
    auto* self = static_cast<Received*>(user);
    // The close is tried before the lock is taken, and its result stored under the lock, so the
    // test thread reads it under the same lock.
    const TqResult closed = self->closeInside ? TqCloseMikeStream(mike) : -1;
    std::lock_guard<std::mutex> guard(self->lock);
    if (self->closeInside) self->closeFromCallback = closed;
    ++self->voices;
    if (!voice) {
      ++self->nullVoices;
    } else {
      self->samples.push_back(voice->samplesPerChannel);
      // Voices are appended whole, so all of them form one byte stream that the file-plugin test
      // compares with its input.
      self->bytes.insert(self->bytes.end(), voice->samples, voice->samples + tq::VoiceByteSize(*voice));
    }
    self->changed.notify_all();
  }

  size_t Size() {
    std::lock_guard<std::mutex> guard(lock);
    return bytes.size();
  }

  // Waits up to 20 s for at least count bytes in total; false on timeout, which the tests turn
  // into a failed assertion.
  bool WaitForBytes(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(20), [&] { return bytes.size() >= count; });
  }
};

class MicrophoneTest : public mediatest::SdkTest {
 protected:
  // The microphone takes ownership of the port; the raw pointer handed back stays valid only while
  // the microphone lives, and lets a test flip refuseStart.
  TqMike Scripted(std::set<std::tuple<uint32_t, uint32_t, uint32_t>> takes, ScriptedPort** port = nullptr) {
    auto owned = std::make_unique<ScriptedPort>(std::move(takes));
    if (port) *port = owned.get();
    return tq::capture::CreateMikeOnPort(std::move(owned), L"Scripted", L"test:scripted");
  }
};

TEST_F(MicrophoneTest, FormatsAreTheCandidatesTheDeviceTakesInRateChannelBitsOrder) {
  // Four accepted formats given out of order; the caps list must come back sorted by rate, then
  // channels, then bits, each with pcmFlag 1.
  TqMike mike = Scripted({{48000, 2, 16}, {8000, 1, 8}, {8000, 2, 16}, {22050, 1, 16}});
  MikeFormat formats[TQ_MIKE_FORMAT_MAX];
  int32_t count = 0;
  ASSERT_EQ(TqGetMikeFormatCaps(mike, formats, &count), TQ_OK);
  const std::vector<std::vector<int32_t>> expected = {
      {1, 8000, 1, 8}, {1, 8000, 2, 16}, {1, 22050, 1, 16}, {1, 48000, 2, 16}};
  ASSERT_EQ(count, static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < count; ++i)
    EXPECT_EQ((std::vector<int32_t>{formats[i].pcmFlag, formats[i].sampleRate, formats[i].channels,
                                    formats[i].bitsPerSample}),
              expected[i]);
  // Without 44100 Hz stereo the first listed format is the one in use.
  MikeFormat current{};
  ASSERT_EQ(TqGetMikeFormat(mike, &current), TQ_OK);
  EXPECT_EQ(current.sampleRate, 8000);
  EXPECT_EQ(current.bitsPerSample, 8);
  // The count is optional.
  EXPECT_EQ(TqGetMikeFormatCaps(mike, formats, nullptr), TQ_OK);
  // The format array, unlike the count, is required.
  EXPECT_EQ(TqGetMikeFormatCaps(mike, nullptr, &count), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
}

TEST_F(MicrophoneTest, SetFormatChecksTheFormatThenTheCaptureThenTheDevice) {
  TqMike mike = Scripted({{44100, 2, 16}, {16000, 1, 16}});
  struct Case {
    MikeFormat format;
    TqResult expected;
  };
  // Each case breaks one thing: argument checks answer TQ_E_BAD_ARGUMENT before the device is
  // asked, and only a well-formed format the device refuses gets TQ_E_DEVICE.
  const Case cases[] = {
      {{0, 16000, 1, 16}, TQ_E_BAD_ARGUMENT},  // not PCM
      {{1, 16000, 0, 16}, TQ_E_BAD_ARGUMENT},  // no channels: no frame size
      {{1, 16000, 1, 0}, TQ_E_BAD_ARGUMENT},   // no bits
      {{1, 0, 1, 16}, TQ_E_BAD_ARGUMENT},      // no rate
      {{1, 16000, 3, 16}, TQ_E_BAD_ARGUMENT},  // a voice holds 1 or 2 channels
      {{1, 8000, 1, 16}, TQ_E_DEVICE},         // not taken by the device
      {{1, 16000, 1, 16}, TQ_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(TqSetMikeFormat(mike, &c.format), c.expected) << c.format.channels;
  EXPECT_EQ(TqSetMikeFormat(mike, nullptr), TQ_E_BAD_ARGUMENT);
  MikeFormat current{};
  ASSERT_EQ(TqGetMikeFormat(mike, &current), TQ_OK);
  EXPECT_EQ(current.sampleRate, 16000);

  Received received;
  ASSERT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_OK);
  const MikeFormat stereo{1, 44100, 2, 16};
  // A format the device accepts is still refused with TQ_E_BUSY while capturing; destroying the
  // microphone with its stream open succeeds.
  EXPECT_EQ(TqSetMikeFormat(mike, &stereo), TQ_E_BUSY);
  EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
}

TEST_F(MicrophoneTest, CaptureLifeCycle) {
  ScriptedPort* port = nullptr;
  TqMike mike = Scripted({{16000, 1, 16}}, &port);
  Received received;
  // Closing when not capturing is not an error.
  EXPECT_EQ(TqCloseMikeStream(mike), TQ_OK);  // not capturing
  EXPECT_EQ(TqOpenMikeStream(mike, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  port->refuseStart = true;
  EXPECT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_E_DEVICE);
  port->refuseStart = false;
  ASSERT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_OK);
  EXPECT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_E_BUSY);
  // A voice of 800 samples at 16-bit mono is 1600 bytes, so 4800 bytes means at least three voices
  // arrived.
  ASSERT_TRUE(received.WaitForBytes(3 * 1600));
  ASSERT_EQ(TqCloseMikeStream(mike), TQ_OK);
  {
    std::lock_guard<std::mutex> guard(received.lock);
    // 50 ms of 16 kHz mono per voice, and never a null voice.
    EXPECT_EQ(received.nullVoices, 0);
    for (uint32_t samples : received.samples) EXPECT_EQ(samples, 800u);
  }
  // A callback that closes its own capture is refused rather than waiting
  // for itself.
  received.closeInside = true;
  ASSERT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_OK);
  // Waits for one more voice beyond what is collected, so at least one callback ran with
  // closeInside set.
  ASSERT_TRUE(received.WaitForBytes(received.Size() + 1600));
  {
    std::lock_guard<std::mutex> guard(received.lock);
    EXPECT_EQ(received.closeFromCallback, TQ_E_DEVICE);
  }
  EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
}

// A callback that asks for the format and the format list at every voice.
struct FormatAsker {
  std::atomic<int> voices{0};
  std::atomic<int> wrong{0};

  static void Proc(TqMike mike, TqVoice, void* user) {
    auto* self = static_cast<FormatAsker*>(user);
    MikeFormat current{};
    MikeFormat formats[TQ_MIKE_FORMAT_MAX];
    int32_t count = 0;
    // Only 16 kHz mono 16-bit is scripted, so any other answer from inside the callback counts as
    // wrong.
    if (TqGetMikeFormat(mike, &current) != TQ_OK || current.sampleRate != 16000 ||
        TqGetMikeFormatCaps(mike, formats, &count) != TQ_OK || count != 1)
      ++self->wrong;
    ++self->voices;
  }
};

// Runs `work` on a thread of its own. False when it has not finished within
// `limit`: the thread is then left behind, stuck, and the test fails rather
// than hanging.
bool FinishesWithin(std::function<void()> work, std::chrono::seconds limit) {
  // The promise is shared with the detached thread, so it outlives this function when the work
  // never finishes.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([work = std::move(work), done] {
    work();
    done->set_value();
  }).detach();
  return finished.wait_for(limit) == std::future_status::ready;
}

TEST_F(MicrophoneTest, CallbacksMayAskForTheFormatWhileAnotherThreadClosesOrDestroys) {
  // Alternating close and destroy over 40 rounds repeats the race between a callback inside the
  // format getters and the other thread's teardown.
  for (int round = 0; round < 40; ++round) {
    const bool destroy = round % 2 == 1;
    TqMike mike = Scripted({{16000, 1, 16}});
    // Left behind with a stuck thread when the test fails.
    auto* asker = new FormatAsker;
    ASSERT_EQ(TqOpenMikeStream(mike, &FormatAsker::Proc, asker), TQ_OK);
    // At least three callbacks have run, so callbacks are active when teardown starts.
    ASSERT_TRUE(tqtest::PumpUntil([&] { return asker->voices.load() >= 3; }, std::chrono::seconds(10)));
    const bool finished = FinishesWithin(
        [mike, destroy] { EXPECT_EQ(destroy ? TqDestroyMike(mike) : TqCloseMikeStream(mike), TQ_OK); },
        std::chrono::seconds(10));
    ASSERT_TRUE(finished) << "round " << round << ": the " << (destroy ? "destroy" : "close")
                          << " waits for a callback that waits for it";
    // After a close the microphone still exists and is destroyed here; after a destroy it is gone.
    if (!destroy) {
      EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
    }
    EXPECT_EQ(asker->wrong.load(), 0);
    delete asker;
  }
}

// ALSA's file plugin over the null device: capture reads the bytes of a
// file, so what reaches the callback can be compared byte for byte.
TEST_F(MicrophoneTest, FilePluginBytesReachTheCallbackUnchanged) {
  const std::string input = tqtest::TestDir() + "/input.raw";
  // 44100 frames per second times 4 bytes per stereo 16-bit frame, halved: 88200 bytes.
  std::vector<uint8_t> bytes(44100 * 4 / 2);  // half a second of 44.1 kHz stereo 16-bit
  // The pattern shifts by one every 251 bytes, so it has no short period and a shifted or dropped
  // chunk changes the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xff);
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Capture reads infile; playback writes to /dev/null over the null slave, and format raw means
  // the file has no header.
  const std::string config = "pcm.mic { type file slave.pcm { type null } file \"/dev/null\" infile \"" + input +
                             "\" format raw }";
  TqMike mike = tq::capture::CreateMikeOnPort(tq::capture::OpenAlsaCapture("mic", config), L"File", L"test:file");
  MikeFormat current{};
  ASSERT_EQ(TqGetMikeFormat(mike, &current), TQ_OK);
  EXPECT_EQ(current.sampleRate, 44100);
  EXPECT_EQ(current.channels, 2);
  Received received;
  ASSERT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_OK);
  ASSERT_TRUE(received.WaitForBytes(bytes.size()));
  ASSERT_EQ(TqCloseMikeStream(mike), TQ_OK);
  std::lock_guard<std::mutex> guard(received.lock);
  ASSERT_GE(received.bytes.size(), bytes.size());
  // Only the first bytes.size() received bytes are compared; anything received after the file's
  // bytes is ignored.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), received.bytes.begin()));
  // 50 ms periods: 8820 bytes, 2205 sample frames.
  EXPECT_EQ(received.samples.front(), 2205u);
  EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
}

TEST_F(MicrophoneTest, VirtualMicrophoneOfADeviceManagerDeliversAQuietTone) {
  // The variable is set only while the manager is created; the virtual devices are expected to
  // stay listed after it is unset.
  setenv("TQ_VIRTUAL_DEVICES", "1", 1);
  TqDeviceMgr manager = nullptr;
  ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
  unsetenv("TQ_VIRTUAL_DEVICES");
  int32_t count = 0, index = -1;
  ASSERT_EQ(TqGetDeviceCount(manager, TQ_DEVICE_AUDIO, &count), TQ_OK);
  for (int32_t i = 0; i < count; ++i) {
    wchar_t name[TQ_DEVICE_TEXT_MAX];
    if (TqGetDeviceMikeName(manager, i, name, nullptr) == TQ_OK && std::wstring(name) == L"Virtual Microphone") index = i;
  }
  ASSERT_GE(index, 0);
  TqMike mike = nullptr;
  // Indexes run from 0 to count - 1, so count is one past the end.
  EXPECT_EQ(TqCreateMike(manager, count, &mike), TQ_E_BAD_ARGUMENT);
  ASSERT_EQ(TqCreateMike(manager, index, &mike), TQ_OK);
  int32_t read = -2;
  EXPECT_EQ(TqGetMikeIndex(mike, &read), TQ_OK);
  EXPECT_EQ(read, index);
  wchar_t name[TQ_DEVICE_TEXT_MAX];
  int32_t length = 0;
  EXPECT_EQ(TqGetMikeName(mike, name, &length), TQ_OK);
  EXPECT_EQ(length, 19);
  // The manager is refused while a microphone made from it exists; the same call succeeds at the
  // end, after the microphone is destroyed.
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_E_CHILDREN_OPEN);

  Received received;
  ASSERT_EQ(TqOpenMikeStream(mike, &Received::Proc, &received), TQ_OK);
  ASSERT_TRUE(received.WaitForBytes(2 * 8820));
  ASSERT_EQ(TqCloseMikeStream(mike), TQ_OK);
  {
    std::lock_guard<std::mutex> guard(received.lock);
    int peak = 0;
    const auto* samples = reinterpret_cast<const int16_t*>(received.bytes.data());
    // The bytes are read as 16-bit samples; promoting to int keeps the magnitude of -32768 in
    // range for std::abs.
    for (size_t i = 0; i < received.bytes.size() / 2; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    // Between 100 and 3000 of 32768: a tone is present but quiet, neither silence nor near full
    // scale.
    EXPECT_GT(peak, 100);
    EXPECT_LT(peak, 3000);
  }
  EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

TEST_F(MicrophoneTest, AnUnpluggedMicrophoneReadsIndexMinusOneAndStillDestroys) {
  captest::FakeMachine machine;
  machine.AddMicrophone("First", "2-1");
  const platform::DeviceInfo second = machine.AddMicrophone("Second", "2-2");
  TqDeviceMgr manager = nullptr;
  ASSERT_EQ(TqCreateDeviceMgr(nullptr, nullptr, &manager), TQ_OK);
  TqMike mike = nullptr;
  // Microphones are added in order, so index 1 is "Second", the one unplugged below.
  ASSERT_EQ(TqCreateMike(manager, 1, &mike), TQ_OK);
  int32_t index = -2;
  wchar_t name[TQ_DEVICE_TEXT_MAX];
  EXPECT_EQ(TqGetMikeName(mike, name, nullptr), TQ_OK);
  EXPECT_EQ(std::wstring(name), L"Second");
  machine.Unplug(second);
  // PumpUntil repeats the check until the unplug has been noticed and the index reads -1.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return TqGetMikeIndex(mike, &index) == TQ_OK && index == -1; }));
  EXPECT_EQ(TqGetMikeName(mike, name, nullptr), TQ_OK);  // still answers
  EXPECT_EQ(TqDestroyMike(mike), TQ_OK);
  EXPECT_EQ(TqDestroyDeviceMgr(manager), TQ_OK);
}

}  // namespace
