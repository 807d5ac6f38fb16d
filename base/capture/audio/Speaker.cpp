#include "capture/audio/Speaker.h"

#include <cstring>

namespace tq::capture {
namespace {

// The longest the player waits for the device to take one block.
constexpr int kPlayTimeoutMs = 2000;

void RunPlayer(TqSpeakerRec& s) {
  std::unique_lock<std::mutex> lock(s.lock);
  for (;;) {
    s.changed.wait(lock, [&] { return s.quit || (s.queuedCount > 0 && !s.cancel); });
    if (s.quit) return;
    const uint32_t index = s.playHead;
    s.playing = true;
    lock.unlock();
    const bool played = s.port->Play(s.ring[index].bytes.data(), kSpeakerBlockBytes, kPlayTimeoutMs, s.cancel);
    lock.lock();
    s.playing = false;
    if (!s.cancel) {
      // A block the device refused is dropped all the same, so the ring
      // never stops moving; the writes go on as if it had played.
      (void)played;
      s.ring[index].queued = false;
      s.playHead = (s.playHead + 1) % kSpeakerBlocks;
      --s.queuedCount;
    }
    s.changed.notify_all();
  }
}

// Under s.lock, with the player outside the port.
void ResetRing(TqSpeakerRec& s) {
  for (SpeakerBlock& block : s.ring) {
    block.filled = 0;
    block.queued = false;
  }
  s.ringIndex = s.playHead = s.queuedCount = 0;
}

// Takes the player out of the port and keeps it out until `cancel` is
// cleared.
void StopPlayer(TqSpeakerRec& s, std::unique_lock<std::mutex>& lock) {
  s.cancel = true;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return !s.playing; });
}

}  // namespace

TqResult CreateSpeaker(const PcmFormat& format, TqSpeakerRec** out) {
  if (!IsUsablePcm(format)) return TQ_E_BAD_ARGUMENT;
  std::unique_ptr<AudioPlaybackPort> port;
  if (TqResult r = OpenAlsaPlayback("default", format, {}, port)) return r;
  *out = CreateSpeakerOnPort(format, std::move(port));
  return TQ_OK;
}

TqSpeakerRec* CreateSpeakerOnPort(const PcmFormat& format, std::unique_ptr<AudioPlaybackPort> port) {
  auto speaker = std::make_unique<TqSpeakerRec>();
  speaker->format = format;
  speaker->port = std::move(port);
  TqSpeakerRec* s = speaker.get();
  s->player = std::thread([s] { RunPlayer(*s); });
  return speaker.release();
}

void DestroySpeaker(TqSpeakerRec* s) {
  {
    std::unique_lock<std::mutex> lock(s->lock);
    StopPlayer(*s, lock);
    s->quit = true;
    s->changed.notify_all();
  }
  s->player.join();
  s->port->Drop();
  delete s;
}

TqResult WriteSpeaker(TqSpeakerRec& s, const uint8_t* data, uint64_t bytes) {
  std::unique_lock<std::mutex> lock(s.lock);
  while (bytes > 0) {
    SpeakerBlock& block = s.ring[s.ringIndex];
    // The block is still waiting for the device: wait for it, but a device
    // that takes nothing (pulled out, hung) must not hang the caller.
    if (!s.changed.wait_for(lock, std::chrono::milliseconds(s.stallLimitMs),
                            [&] { return !block.queued; }))
      return TQ_E_DEVICE;
    const uint32_t room = kSpeakerBlockBytes - block.filled;
    if (bytes < room) {
      std::memcpy(block.bytes.data() + block.filled, data, bytes);
      block.filled += static_cast<uint32_t>(bytes);
      return TQ_OK;
    }
    std::memcpy(block.bytes.data() + block.filled, data, room);
    data += room;
    bytes -= room;
    block.filled = 0;
    block.queued = true;
    ++s.queuedCount;
    s.ringIndex = (s.ringIndex + 1) % kSpeakerBlocks;
    s.changed.notify_all();
  }
  return TQ_OK;
}

void ClearSpeaker(TqSpeakerRec& s) {
  std::unique_lock<std::mutex> lock(s.lock);
  StopPlayer(s, lock);
  s.port->Drop();
  ResetRing(s);
  s.cancel = false;
  s.changed.notify_all();
}

}  // namespace tq::capture
