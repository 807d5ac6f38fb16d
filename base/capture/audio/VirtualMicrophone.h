#pragma once
// The virtual microphone: a quiet 440 Hz tone in any candidate format,
// delivered at the pace of real time.
#include <memory>

#include "capture/audio/AudioPorts.h"

namespace tq::capture {

std::unique_ptr<AudioCapturePort> MakeVirtualMicrophonePort();

}  // namespace tq::capture
