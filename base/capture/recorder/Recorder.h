#pragma once
// The record behind TqRecorder: one video file being written through
// FFmpeg, with at most one video and one audio stream, each encoded by the
// container's default codec.
//
// The file is written under a short hidden name in the same folder and
// renamed when the recorder closes; it gets the permission bits, and an
// existing file the caller may not write is refused, as for picture files.
// A recording refused at opening leaves no file and never touches a file
// already there.
//
// A full disk must not leave a file that is cut mid-packet: before a packet
// goes to the muxer, room on the disk is reserved (fallocate, beyond the
// file's end) for it, the container's share around it and the trailer. A
// packet that finds no room ends the recording there; the close then writes
// the trailer into the room kept for it, so the file is finished like any
// other and holds every packet accepted before. A write that fails all the
// same (a file system without reservations, an I/O error) leaves the file
// cut back to the size after the last complete write, as a fallback; MP4 is
// written in fragments so that such a cut file stays readable without the
// index the trailer would write.
//
// The muxer puts packets out in time order across the streams, holding one
// stream's packets until the other's catch up: a video encoder on a busy
// machine can hand out its pictures many seconds late, and sound written
// ahead of them would leave their stamps no place in the file (some
// muxers end the process on such stamps). A stream that is given nothing
// for 30 s (a camera or microphone that stopped) is left out of the rest of
// the file, so that what waits in memory stays bounded.
//
// Video and sound may be written from two threads at once (one each): each
// touches only its own stream, and the muxer is entered under `muxLock`.
// Close runs when every writer has stopped.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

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
  int64_t packetsWritten = 0;       // handed to the muxer (under muxLock)
  bool leftOut = false;             // given nothing for too long: no longer written (under muxLock)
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
  std::atomic<bool> writeFailed{false};  // a packet was refused or not written (sticky; both writers set it)
  std::atomic<uint64_t> videoInputNs{0};  // clock at the last picture or sound given, or at the opening
  std::atomic<uint64_t> audioInputNs{0};
  bool writeBroken = false;  // a write reached the file and failed: it can only be cut back (under muxLock)
  std::atomic<int> failureErrno{0};  // the system's reason for the refusal, left in errno with every 15
  int workingFd = -1;        // the working file, for the reservation and the final sync
  bool reserving = true;     // false when the file system takes no reservation
  int64_t plannedBytes = 0;  // what the file may need with the trailer (under muxLock)
  int64_t reservedBytes = 0; // the room reserved for it so far (under muxLock)
  int64_t headerBytes = 0;  // the file's size once the header was written
  int64_t keptBytes = 0;    // the file's size after the last complete write (under muxLock)
  std::string path;          // where the file goes
  std::string workingPath;   // where it is written until it closes
  mode_t mode = 0600;        // the file's permission bits once it is finished
};

namespace tq::capture {

// Opens a recorder on a loaded manager (taking one count of it). 3 no
// container for the name, or neither stream could be made; 15 the path is
// a folder or a file the caller may not write, or the file could not be
// created, its header written or room for its trailer reserved; 18 the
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
// recorder. 15 when a packet was refused or a write failed: the file then
// holds the packets written before, finished with its trailer (cut back to
// the last complete write when even a write failed), under its name; no
// file when it holds no packet of its first stream (video when there is
// one); left under the working name when the rename fails.
TqResult CloseRecorder(TqRecorderRec* recorder);

}  // namespace tq::capture
