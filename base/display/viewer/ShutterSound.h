#pragma once
// The shutter sound of a capture: a WAVE resource of the library played in
// the background. The player is a seam: tests put a recording one in its
// place so that no sound device is needed.
#include <QByteArray>

namespace tq::display {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts playing the WAVE file's bytes and returns at once. A sound that
  // cannot be played is dropped without a fallback sound.
  virtual void PlayAsync(const QByteArray& wave) = 0;
};

// The player in use (ALSA on the default device unless replaced).
SoundPlayer& ShutterPlayer();
// Replaces the player; null puts the ALSA player back. The caller keeps
// ownership and keeps it alive while it is installed.
void SetShutterPlayer(SoundPlayer* player);

// Plays resource 125 through the player in use.
void PlayShutterSound();

}  // namespace tq::display
