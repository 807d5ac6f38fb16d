#pragma once
// The order in which the recorder's packets reach the file: by decoding
// stamp across the streams, as some muxers need (MP4 places a stream's
// first stamps by the first packet it is given and ends the process when
// they would fall before it; ASF asserts time order within its packets).
//
// A packet waits only while the other stream could still hand out an
// earlier one. What that stream can still hand out is bounded below:
// - by its next waiting packet, or by the last one out of its encoder while
//   the encoder holds input;
// - while the encoder holds input none of whose packets came out yet, by
//   that input's first stamp less a lead (kLeadNs) for the encoder's
//   decoding delay (B-frames, a sound encoder's priming);
// - while the encoder holds nothing, by the stamp its next input will get
//   less that lead: pictures are stamped by the clock, so a camera that
//   pauses is at the present moment; sound goes on from where it is (the
//   sound stream has no holes: a gap in it is filled with silence).
// A stream whose encoder turns out to start earlier than it was counted on
// (a lead beyond kLeadNs) has that input's packets shifted later as a
// whole, so that the file's order still holds; nothing is dropped.
//
// What the other writer does for packets held back: a camera given nothing
// for kSilentNs has its encoder drained (it gives up what it holds and
// starts afresh); sound given nothing for kSoundBlockNs is carried on with
// silence up to kSoundBlockNs before the present moment; past the bound of
// what may wait, either stream's encoder is drained.
//
// Every function here runs under the recorder's muxLock.
#include <cstdint>

#include "capture/recorder/Recorder.h"

namespace tq::capture {

// How long a camera may be given nothing before it counts as paused.
constexpr uint64_t kSilentNs = 1000ull * 1000 * 1000;
// The longest block of sound a microphone is counted on to hand over: a
// block of 3 s, handed over up to a second late. A block is the sound up to
// the moment it is given, so sound may be given nothing for this long
// without pausing, and silence carried on for it stays this far behind the
// present moment: the time of a block still to come is never filled before
// it comes.
constexpr uint64_t kSoundBlockNs = 4000ull * 1000 * 1000;
// The decoding delay an encoder is counted on to have at most.
constexpr uint64_t kLeadNs = 1000ull * 1000 * 1000;

// Bytes handed to the file so far: once the buffer is flushed, the bytes
// the file holds.
int64_t WrittenBytes(const AVIOContext& pb);
// Stamp of the clock reading `now` in the stream's encoder time base,
// counted from the recording's first input (rounded half up).
int64_t ClockStamp(const TqRecorderRec& r, const RecorderStream& s, uint64_t now);
// Given nothing for kSilentNs (kSoundBlockNs for the sound), or never.
bool IsSilent(const TqRecorderRec& r, const RecorderStream& s, uint64_t now);
// Where silence carried on by the picture writer may reach at `now`, in
// samples from the recording's start: kSoundBlockNs before the present
// moment.
int64_t SilenceEnd(const TqRecorderRec& r, uint64_t now);
// The stream's encoder takes input stamped `stamp`.
void NoteInput(RecorderStream& s, int64_t stamp);
// Takes the packet's contents into the stream's waiting packets, in the
// stream's time base, with its room on the disk reserved. False when the
// recording has ended: by this packet (no room, no memory: the reason is
// in failureErrno) or before.
bool QueuePacket(TqRecorderRec& r, RecorderStream& s, AVPacket* packet);
// What the writer of one stream can do for its packets that the other
// stream holds back.
enum class Unblock { kNothing, kDrain, kFillSilence };
struct HeldBack {
  RecorderStream* stream = nullptr;  // the stream holding the packets back
  Unblock how = Unblock::kNothing;
};
// Hands the muxer every waiting packet that nothing still to come can
// precede (with `final`, every waiting packet). Returns the stream that
// holds the other's packets back when something would let them go:
// filling silent sound with silence, or draining the encoder of a paused
// camera (or of either stream while the other's waiting packets are at
// their bound). `written` turns false when a packet could not be written.
HeldBack WriteWhatIsDue(TqRecorderRec& r, uint64_t now, bool final, bool& written);
// Frees the stream's waiting packets.
void DropWaiting(const FfmpegApi& api, RecorderStream& s);

}  // namespace tq::capture
