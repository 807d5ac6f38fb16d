#pragma once
// The virtual microphone: a quiet 440 Hz tone in any candidate format (or
// the one format TQ_VIRTUAL_MIKE_FORMAT names),
// delivered at the pace of real time.
#include <memory>

#include "capture/audio/AudioPorts.h"

namespace tq::capture {

std::unique_ptr<AudioCapturePort> MakeVirtualMicrophonePort();

}  // namespace tq::capture
