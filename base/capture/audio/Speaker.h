#pragma once
// The record behind TqSpeaker: a ring of 64 blocks of 1024 bytes in front
// of the sound device. Writers fill the block at the ring index and queue it
// when it is full; a player thread hands queued blocks to the device in ring
// order. A writer that reaches a block still queued waits for it, but not
// without limit: a device that takes nothing for stallLimitMs has failed.
// A block the device refuses is dropped and the ring moves on; the writes
// are not told.
//
// `lock` guards the ring; the player reads a queued block's bytes without
// it (nobody writes a queued block). The device port is used by the player,
// and by Clear and destruction only while the player is outside it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "TqBase.h"
#include "capture/audio/AudioPorts.h"

namespace tq::capture {

inline constexpr uint32_t kSpeakerBlocks = 64;
inline constexpr uint32_t kSpeakerBlockBytes = 1024;

struct SpeakerBlock {
  std::array<uint8_t, kSpeakerBlockBytes> bytes{};
  uint32_t filled = 0;  // bytes in the block while it is filling
  bool queued = false;  // handed to the player and not yet taken by the device
};

}  // namespace tq::capture

struct TqSpeakerRec {
  tq::capture::PcmFormat format;
  std::unique_ptr<tq::capture::AudioPlaybackPort> port;
  int stallLimitMs = 3000;  // how long a write waits for a device that takes nothing

  std::mutex lock;
  std::condition_variable changed;
  std::array<tq::capture::SpeakerBlock, tq::capture::kSpeakerBlocks> ring;
  uint32_t ringIndex = 0;  // the block being filled
  uint32_t playHead = 0;   // the oldest queued block
  uint32_t queuedCount = 0;
  bool playing = false;  // the player is inside the port
  bool quit = false;
  std::atomic<bool> cancel{false};
  std::thread player;
};

namespace tq::capture {

// TqCreateSpeaker after the common checks: the system's default sound
// output. 3 a format no voice has, or one the device refuses; 13 no device.
TqResult CreateSpeaker(const PcmFormat& format, TqSpeakerRec** out);
// A speaker on a port of the caller's.
TqSpeakerRec* CreateSpeakerOnPort(const PcmFormat& format, std::unique_ptr<AudioPlaybackPort> port);
// Drops what is queued and frees the speaker.
void DestroySpeaker(TqSpeakerRec* speaker);
// Copies the bytes into the ring. 13 the device takes nothing.
TqResult WriteSpeaker(TqSpeakerRec& speaker, const uint8_t* data, uint64_t bytes);
// Stops playback at once: every queued block and the filling one are
// dropped, and filling starts again at block 0.
void ClearSpeaker(TqSpeakerRec& speaker);

}  // namespace tq::capture
