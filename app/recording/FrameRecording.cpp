// The main window's side of recording: the microphone's sound reaches the
// recording from the SDK's events.
#include "app/FrameWnd.h"
#include "app/recording/RecordControl.h"

namespace scanner {

void FrameWnd::MikeVoice(Handle, TqVoice voice) {
  // Only the recording opens a microphone's stream, and it closes the
  // stream before it goes away.
  if (recording_) recording_->OnMikeVoice(voice);
}

}  // namespace scanner
