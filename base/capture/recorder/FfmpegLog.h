#pragma once
// FFmpeg's own log, routed into the SDK log: lines at warning level and
// above go to the channel "Description" prefixed "FFmpeg: ", the rest
// (the encoders' information lines among them) are dropped, and nothing
// reaches standard error. FFmpeg keeps one callback for the whole process:
// the media manager installs this one when it loads the libraries and puts
// FFmpeg's default back before it frees them.
#include "capture/recorder/FfmpegApi.h"

namespace tq::capture {

void RouteFfmpegLog(const FfmpegApi& api);
void RestoreFfmpegLog(const FfmpegApi& api);

}  // namespace tq::capture
