/*
 * Plays the capture shutter sound. PlayShutterSound registers the WAVE resource once, loads it and
 * hands it to ShutterPlayer, which returns the installed replacement or else a lazily made ALSA
 * player. AlsaPlayer plays each sound on a detached thread: ParseWave checks the RIFF layout, and
 * PlayBlocking feeds the PCM frames to the default ALSA device. The replacement pointer is atomic,
 * and the playing_ flag lets at most one ALSA sound run at a time.
 */
#include "display/viewer/ShutterSound.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "capture/audio/AlsaLibrary.h"
#include "platform/Resources.h"

namespace tq::display {
namespace {

// Resource id used both to register and to load the sound, so the two calls must agree.
constexpr uint32_t kShutterSoundId = 125;

struct PcmShape {
  int channels = 0;
  unsigned rate = 0;
  int bits = 0;
  const char* samples = nullptr;
  size_t bytes = 0;
};

// memcpy avoids an unaligned read at an arbitrary chunk offset; the bytes are taken in host order.
uint32_t Le32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Le16(const char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Walks the RIFF chunks for "fmt " and "data"; every length is bounded by
// the file. Only plain PCM of 8 or 16 bits, one or two channels.
bool ParseWave(const QByteArray& wave, PcmShape* shape) {
  const char* base = wave.constData();
  const size_t size = static_cast<size_t>(wave.size());
  if (size < 12 || std::memcmp(base, "RIFF", 4) || std::memcmp(base + 8, "WAVE", 4)) return false;
  bool haveFormat = false;
  // Each chunk needs an 8-byte header (4-byte id, 4-byte length), so the walk stops once fewer
  // than 8 bytes remain.
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = Le32(base + at + 4);
    const size_t body = at + 8;
    // Compares against the bytes left after the header rather than computing body + length, which
    // could wrap for a huge length.
    if (length > size - body) return false;
    if (!std::memcmp(base + at, "fmt ", 4) && length >= 16) {
      // Format tag 1 is uncompressed PCM in the WAVE layout; channels sit at +2, sample rate at +4
      // and bits per sample at +14 of the fmt body.
      if (Le16(base + body) != 1) return false;
      shape->channels = Le16(base + body + 2);
      shape->rate = Le32(base + body + 4);
      shape->bits = Le16(base + body + 14);
      haveFormat = true;
    } else if (!std::memcmp(base + at, "data", 4)) {
      // Only a pointer into the QByteArray is kept, so the bytes must outlive the shape; a later
      // data chunk replaces an earlier one.
      shape->samples = base + body;
      shape->bytes = length;
    }
    // Chunk bodies are padded to even length: a 5-byte chunk at 12 puts the next header at 12 + 8
    // + 5 + 1 = 26.
    at = body + length + (length & 1);
  }
  return haveFormat && shape->samples && (shape->channels == 1 || shape->channels == 2) &&
         (shape->bits == 8 || shape->bits == 16) && shape->rate >= 1000 && shape->rate <= 192000;
}

void PlayBlocking(const QByteArray& wave) {
  PcmShape shape;
  if (!ParseWave(wave, &shape)) return;
  snd_pcm_t* pcm = nullptr;
  // No ALSA library or no openable default device means the sound is silently dropped.
  if (!Alsa() || Alsa()->pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return;
  const snd_pcm_format_t format = shape.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  // Soft resampling is allowed, and 500000 µs is the requested latency; a failed setup skips
  // straight to close.
  if (Alsa()->pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, shape.channels, shape.rate, 1, 500000) == 0) {
    const size_t frameBytes = static_cast<size_t>(shape.channels) * (shape.bits / 8);
    // Whole frames only: 2 channels of 16 bits give 4 bytes per frame, so 8002 data bytes play as
    // 2000 frames and the last 2 bytes are dropped.
    snd_pcm_uframes_t left = shape.bytes / frameBytes;
    const char* at = shape.samples;
    while (left > 0) {
      snd_pcm_sframes_t written = Alsa()->pcm_writei(pcm, at, left);
      // pcm_recover tries to get past an underrun or suspend; if it too fails, playback stops
      // early.
      if (written < 0) written = Alsa()->pcm_recover(pcm, static_cast<int>(written), 1);
      if (written < 0) break;
      left -= static_cast<snd_pcm_uframes_t>(written);
      at += static_cast<size_t>(written) * frameBytes;
    }
    // Drain blocks until the queued frames have played, so the thread lives as long as the sound.
    Alsa()->pcm_drain(pcm);
  }
  Alsa()->pcm_close(pcm);
}

class AlsaPlayer : public SoundPlayer {
 public:
  void PlayAsync(const QByteArray& wave) override {
    // One sound at a time: a capture while the last sound still plays stays
    // silent rather than piling up players.
    if (playing_.exchange(true)) return;
    // The lambda captures the QByteArray by value, so the caller's buffer may go away at once.
    std::thread([this, wave] {
      PlayBlocking(wave);
      playing_ = false;
    }).detach();
  }

 private:
  std::atomic<bool> playing_{false};
};

// Null means the ALSA player is used.
std::atomic<SoundPlayer*> replacement{nullptr};

}  // namespace

SoundPlayer& ShutterPlayer() {
  static auto* alsa = new AlsaPlayer;  // never freed: a detached sound may outlive main
  SoundPlayer* player = replacement.load();
  return player ? *player : *alsa;
}

void SetShutterPlayer(SoundPlayer* player) { replacement = player; }

void PlayShutterSound() {
  // A function-local static initialiser runs once even with concurrent callers, so the resource is
  // registered a single time.
  static const bool registered = [] {
    platform::RegisterResource(platform::kTqBaseModule, kShutterSoundId, QStringLiteral(":/TqBase/viewer/125.wav"));
    return true;
  }();
  (void)registered;
  QByteArray wave;
  // If loading fails nothing plays and no error is reported.
  if (platform::LoadResource(platform::kTqBaseModule, kShutterSoundId, &wave)) ShutterPlayer().PlayAsync(wave);
}

}  // namespace tq::display
