#pragma once
// The numbers of a recording: file type, frame pacing, video bit rate and
// the elapsed time shown on the badge.
#include <QString>
#include <cstdint>
#include <string>

namespace scanner {

// Largest displayed picture that is recorded (a 1920 x 1080 picture fits).
inline constexpr uint64_t kMaxRecordPixels = 2100000;

// ".avi", ".mp4", ".wmv", ".flv" or ".mkv" for RecordFormat 0..4; ".avi" for
// anything else. The recorder picks the container from it.
std::wstring RecordExtension(int32_t recordFormat);

// The frame rate a recording runs at: the camera's, or 25 when the camera
// reports none (0 or less), so the frame interval and the recorder's stamps
// are always defined.
int32_t RecordFrameRate(int32_t cameraFrameRate);

// Milliseconds between two frames of the recording worker at `frameRate`
// (above 0).
uint32_t FrameIntervalMs(int32_t frameRate);

// The video bit rate for a picture of width x height at `frameRate` and the
// RecordQuality setting (10000..1000000; higher is better): width x height x
// 24 x frameRate / divisor, with divisor 1009.09 - 0.000909 x quality cut to
// a whole number (1000 at 10000, 554 at 500000, 100 at 1000000). Worked out
// in 64 bits and held to what the recorder takes.
int32_t VideoBitRate(int32_t width, int32_t height, int32_t frameRate, int32_t quality);

// "hh:mm:ss" of the elapsed milliseconds (hours keep counting past 99).
QString ElapsedText(uint64_t milliseconds);

}  // namespace scanner
