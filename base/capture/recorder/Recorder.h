#pragma once
// The record behind TqRecorder: one video file being written through
// FFmpeg, with at most one video and one audio stream, each encoded by the
// container's default codec.
//
// The file is written under a temporary name beside the final one and
// renamed when the recorder closes. A recording refused at opening leaves no
// file and never touches a file already there. A recording cut short by a
// refused write (a full disk) keeps what reached the disk: every packet is
// pushed to the file as soon as the muxer hands it out, the size after the
// last complete write is remembered, and at close the file is cut back to
// it and still given its name. MP4 is written in fragments so that such a
// cut file stays readable without the index the trailer would write.
//
// Video and sound may be written from two threads at once (one each): each
// touches only its own stream, and the muxer is entered under `muxLock`.
// Close runs when every writer has stopped.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "TqBase.h"
#include "capture/recorder/FfmpegApi.h"
#include "capture/recorder/RecorderClock.h"

struct TqMediaMgrRec;

namespace tq::capture {

struct RecorderStream {
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;    // video: BGR rows to the encoder's pixels
  SwrContext* resampler = nullptr;  // audio: interleaved 16-bit to the encoder's samples
  bool started = false;             // video: a frame has been accepted
  uint64_t startNs = 0;             // video: clock at the first accepted frame
  int64_t nextStamp = 0;            // in the encoder's time base
};

}  // namespace tq::capture

struct TqRecorderRec {
  TqMediaMgrRec* manager = nullptr;  // holds one count of it while the recorder lives
  const tq::capture::FfmpegApi* api = nullptr;
  tq::capture::RecorderClock clock;
  std::mutex muxLock;
  AVFormatContext* context = nullptr;
  tq::capture::RecorderStream video;
  tq::capture::RecorderStream audio;
  bool hasVideo = false;
  bool hasAudio = false;
  int32_t frameWidth = 0;  // the region every image must have
  int32_t frameHeight = 0;
  int32_t channels = 0;
  int32_t audioFrameSamples = 0;  // the encoder's frame, in sample frames
  std::vector<uint8_t> carry;     // sound short of one encoder frame
  int32_t carryCount = 0;
  std::atomic<bool> writeFailed{false};  // a packet could not be written (sticky; both writers set it)
  int64_t headerBytes = 0;  // the file's size once the header was written
  int64_t keptBytes = 0;    // the file's size after the last complete write (under muxLock)
  std::string path;          // where the file goes
  std::string workingPath;   // where it is written until it closes
};

namespace tq::capture {

// Opens a recorder on a loaded manager (taking one count of it). 3 no
// container for the name, or neither stream could be made; 15 the path is
// a folder, or the file could not be created or its header written; 18 the
// manager is not loaded.
TqResult OpenRecorder(TqMediaMgrRec& manager, const std::string& path, const RecorderVideoParams* video,
                      const RecorderAudioParams* audio, TqRecorderRec** out);
// 1 no video stream or the frame is too early; 3 bad image; 15 the file
// could not be written, now or by an earlier write (nothing more is
// encoded).
TqResult WriteRecorderImage(TqRecorderRec& recorder, const TqImageRec* image);
// 1 no audio stream; 3 bad voice; 15 the file could not be written.
TqResult WriteRecorderVoice(TqRecorderRec& recorder, const TqVoiceRec* voice);
// Flushes the encoders, finishes the file, gives it its name and frees the
// recorder. 15 when a write failed: the file then holds what was complete on
// the disk before the failure, under its name (removed when that is nothing
// beyond the header; left under the working name when the rename fails).
TqResult CloseRecorder(TqRecorderRec* recorder);

}  // namespace tq::capture
