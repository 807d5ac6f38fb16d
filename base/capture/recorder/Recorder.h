#pragma once
// The record behind TqRecorder: one video file being written through
// FFmpeg, with at most one video and one audio stream, each encoded by the
// container's default codec.
//
// The file is written under a short hidden name beside the file it becomes
// and renamed when the recorder closes, through the one replacement every
// file the SDK writes takes (platform/AtomicFile.h): a link at the path is
// followed, a replaced file keeps its owner, bits, ACL and attributes, a
// new one gets what the folder gives a new file, and an existing file the
// caller may not write is refused. A FIFO or device at the path gets the
// finished file copied into it when the recorder closes (opening it waits
// for a FIFO's reader, as a shell's redirection does).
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
// Pictures are stamped by the clock, sound by its samples, placed on the
// same clock by when it arrives: a block given at a moment is the sound up
// to that moment. It follows on from the sound before while that keeps it
// within a block (its own length, at least kSoundToleranceMs) of where its
// arrival puts it; further behind (a microphone that paused, or one slower
// than its rate) the gap is filled with silence, further ahead (one faster
// than its rate) the block's first samples are dropped, and once sound is
// being dropped it is dropped until it is at its time again. So the sound
// has no holes, whatever the container keeps of its stamps, and never
// drifts from the pictures by more than a block. A backlog handed over at once after a
// stall is sound faster than its rate: its first block is placed as the
// sound up to that moment and what follows within a block of it, the rest
// is dropped (the stall's time already holds silence), with a line in the
// SDK log that says how much; the writes return 0 all the same.
//
// Packets go to the file in time order across the streams (PacketOrder.h):
// a stream's packets wait in memory only while the other stream could
// still hand out an earlier one. A camera given nothing for a second is
// drained by the sound's writer: its encoder gives up the input it holds
// and is opened afresh, and the stream counts as being at the present
// moment, since its next picture is stamped by the clock. Sound given
// nothing for kSoundBlockNs (4 s: a microphone may hand over blocks of up
// to 3 s, and one may come a second late) is carried on with silence by the
// pictures' writer, up to that long before the present moment, so that a
// block still to come lands at its time, never after silence given its
// place. So every picture, and every sound block not ahead of its time, is
// written, and while one stream pauses what waits stays within about two
// seconds of the sound's packets (the camera paused) or five of the
// pictures' (the sound paused); a stream's waiting packets never pass
// waitingBound (only a writer that stays inside a write lets them reach
// it).
//
// Video and sound may be written from two threads at once (one each): each
// uses its stream's encoder under the stream's lock (`videoLock`, `audioLock`), which the other
// writer takes too (never waiting for it) to drain a paused camera or carry
// silent sound on; the
// order of packets, the stamps the other writer reads and the muxer are
// under `muxLock`, taken after an encode lock. Close runs when every writer
// has stopped.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "TqBase.h"
#include "capture/recorder/FfmpegApi.h"
#include "capture/recorder/RecorderClock.h"
#include "platform/AtomicFile.h"

struct TqMediaMgrRec;

namespace tq::capture {

struct RecorderStream {
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;  // opened afresh when the stream is drained
  AVRational encoderBase{0, 1};       // the encoder's time base, for the other writer
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;    // video: BGR rows to the encoder's pixels
  SwrContext* resampler = nullptr;  // audio: interleaved 16-bit to the encoder's samples
  // Under muxLock, as the other writer reads them:
  bool started = false;             // video: a frame has been accepted
  bool given = false;               // input has been given
  uint64_t inputNs = 0;             // clock at the last input given
  int64_t nextStamp = 0;            // in the encoder's time base
  // Under muxLock (see PacketOrder.h):
  bool holding = false;             // the encoder has taken input since it was opened
  int64_t firstInputStamp = 0;      // encoder time base: the first of that input
  bool firstPacketOut = false;      // a packet of that input has come out
  int64_t shift = 0;                // stream time base: added to that input's packets
  int64_t lastDts = AV_NOPTS_VALUE; // stream time base: the last packet out of the encoder
  std::deque<AVPacket*> waiting;    // out of the encoder, not yet written (stream time base)
  int64_t waitingBytes = 0;
  int64_t packetsWritten = 0;       // handed to the muxer
};

}  // namespace tq::capture

struct TqRecorderRec {
  TqMediaMgrRec* manager = nullptr;  // holds one count of it while the recorder lives
  const tq::capture::FfmpegApi* api = nullptr;
  tq::capture::RecorderClock clock;
  std::mutex muxLock;
  bool originSet = false;  // clock at the first picture or sound: stamp 0 of both streams (under muxLock)
  uint64_t originNs = 0;
  bool anyWritten = false;  // the last packet handed to the muxer, in its stream's time base (under muxLock)
  int64_t writtenDts = 0;
  AVRational writtenBase{0, 1};
  AVFormatContext* context = nullptr;
  tq::capture::RecorderStream video;
  tq::capture::RecorderStream audio;
  std::mutex videoLock;  // the streams' encode locks
  std::mutex audioLock;
  int64_t waitingBound = 32ll * 1024 * 1024;  // bytes of one stream's packets that may wait for the other
  RecorderVideoParams videoParams{};  // as asked, to open an encoder afresh
  RecorderAudioParams audioParams{};
  bool hasVideo = false;
  bool hasAudio = false;
  int32_t frameWidth = 0;  // the region every image must have
  int32_t frameHeight = 0;
  int32_t channels = 0;
  int32_t audioFrameSamples = 0;  // the encoder's frame, in sample frames
  std::vector<uint8_t> carry;     // sound short of one encoder frame
  int32_t carryCount = 0;
  int64_t droppedSound = 0;    // samples dropped since the sound last went on at its time (under audioLock)
  int64_t droppedSoundAt = 0;  // where the stream was when they began to be dropped
  std::atomic<bool> writeFailed{false};  // a packet was refused or not written (sticky; both writers set it)
  bool writeBroken = false;  // a write reached the file and failed: it can only be cut back (under muxLock)
  std::atomic<int> failureErrno{0};  // the system's reason for the refusal, left in errno with every 15
  int workingFd = -1;        // the working file, for the reservation and the final sync
  bool reserving = true;     // false when the file system takes no reservation
  int64_t plannedBytes = 0;  // what the file may need with the trailer (under muxLock)
  int64_t reservedBytes = 0; // the room reserved for it so far (under muxLock)
  int64_t headerBytes = 0;  // the file's size once the header was written
  int64_t keptBytes = 0;    // the file's size after the last complete write (under muxLock)
  std::unique_ptr<platform::AtomicFile> file;  // written under its working name until it closes
};

namespace tq::capture {

// Opens a recorder on a loaded manager (taking one count of it). 3 no
// container for the name, or neither stream could be made; 15 the path is
// a folder or a file the caller may not write, or the file could not be
// created, its header written or room for its trailer reserved; 18 the
// manager is not loaded.
TqResult OpenRecorder(TqMediaMgrRec& manager, const std::string& path, const RecorderVideoParams* video,
                      const RecorderAudioParams* audio, TqRecorderRec** out);
// 1 no video stream or the frame is too early; 3 bad image; 7 the video
// packets waiting for the sound are at their bound (the frame is refused);
// 15 the file could not be written, now or by an earlier write (nothing
// more is encoded).
TqResult WriteRecorderImage(TqRecorderRec& recorder, const TqImageRec* image);
// 1 no audio stream; 3 bad voice; 7 the sound packets waiting for the
// pictures are at their bound (the voice is refused); 15 the file could not
// be written. The sound is placed by the clock's reading as the call
// begins.
TqResult WriteRecorderVoice(TqRecorderRec& recorder, const TqVoiceRec* voice);
// Carries the sound on with silence to the end of the last picture, flushes
// the encoders, finishes the file, gives it its name and frees the
// recorder. 15 when a packet was refused or a write failed: the file then
// holds the packets written before, finished with its trailer (cut back to
// the last complete write when even a write failed), under its name; no
// file when it holds no packet of its first stream (video when there is
// one); left under the working name when the rename fails.
TqResult CloseRecorder(TqRecorderRec* recorder);

}  // namespace tq::capture
