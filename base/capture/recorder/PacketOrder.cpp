#include "capture/recorder/PacketOrder.h"

#include <algorithm>
#include <cerrno>

#include "capture/recorder/DiskRoom.h"

namespace tq::capture {
namespace {

// What a packet may cost the file beyond its own bytes: the container's
// framing around it and its index entry (at most this many bytes, plus one
// part in kPacketShareDivisor of its size: packs, ASF packets and clusters
// framing the data they carry).
constexpr int64_t kPacketFraming = 64;
constexpr int64_t kPacketShareDivisor = 16;

double StampsPerSecond(const RecorderStream& s) {
  return static_cast<double>(s.encoderBase.den) / s.encoderBase.num;
}

int64_t LeadStamps(const RecorderStream& s) {
  return static_cast<int64_t>(StampsPerSecond(s) * static_cast<double>(kLeadNs) / 1e9);
}

int64_t ToStreamBase(const FfmpegApi& api, const RecorderStream& s, int64_t encoderStamp) {
  return api.av_rescale_q_rnd(encoderStamp, s.encoderBase, s.stream->time_base, AV_ROUND_DOWN);
}

// The lowest decoding stamp, in the stream's time base, that a packet of
// `s` can carry once its encoder holds nothing (see the header).
int64_t FloorOfNextInput(const TqRecorderRec& r, const RecorderStream& s, uint64_t now) {
  int64_t next = s.nextStamp;
  // Pictures are stamped by the clock; sound goes on from where it is.
  if (&s == &r.video) next = std::max(next, ClockStamp(r, s, now));
  return ToStreamBase(*r.api, s, next - LeadStamps(s));
}

// The lowest decoding stamp, in the stream's time base, that a packet of
// `s` still to be written can carry.
int64_t Floor(const TqRecorderRec& r, const RecorderStream& s, uint64_t now) {
  if (!s.waiting.empty()) return s.waiting.front()->dts;
  if (!s.holding) return FloorOfNextInput(r, s, now);
  return s.firstPacketOut ? s.lastDts : ToStreamBase(*r.api, s, s.firstInputStamp - LeadStamps(s));
}

// Plans the room the packet and what it brings take on the disk and
// reserves it. False when the disk has none.
bool MakeRoomFor(TqRecorderRec& r, int64_t packetBytes) {
  const int64_t planned = r.plannedBytes + packetBytes + packetBytes / kPacketShareDivisor + kPacketFraming;
  if (ReserveRoomUpTo(r.workingFd, r.reservedBytes, planned) == RoomResult::kNoRoom) return false;
  r.plannedBytes = r.reservedBytes = planned;
  return true;
}

// A write that fails leaves the muxer unable to go on: nothing more is
// handed to it. The muxer flushes its buffer after every packet
// (flush_packets), so such a failure shows here, and after a good write the
// file ends at a point it can be cut back to.
bool WritePacket(TqRecorderRec& r, RecorderStream& s, AVPacket* packet) {
  if (r.writeBroken) return false;
  if (r.api->av_write_frame(r.context, packet) < 0 || r.context->pb->error < 0) {
    r.failureErrno = r.context->pb->error < 0 ? AVUNERROR(r.context->pb->error) : EIO;
    r.writeFailed = true;
    r.writeBroken = true;
    return false;
  }
  r.keptBytes = std::max(r.keptBytes, WrittenBytes(*r.context->pb));
  ++s.packetsWritten;
  r.anyWritten = true;
  r.writtenDts = packet->dts;
  r.writtenBase = s.stream->time_base;
  return true;
}

}  // namespace

int64_t WrittenBytes(const AVIOContext& pb) { return pb.pos + (pb.buf_ptr - pb.buffer); }

int64_t ClockStamp(const TqRecorderRec& r, const RecorderStream& s, uint64_t now) {
  const double elapsed = now > r.originNs ? static_cast<double>(now - r.originNs) / 1e9 : 0.0;
  return static_cast<int64_t>(StampsPerSecond(s) * elapsed + 0.5);
}

bool IsSilent(const TqRecorderRec& r, const RecorderStream& s, uint64_t now) {
  const uint64_t after = &s == &r.audio ? kSoundBlockNs : kSilentNs;
  return !s.given || (now > s.inputNs && now - s.inputNs > after);
}

int64_t SilenceEnd(const TqRecorderRec& r, uint64_t now) {
  return now > r.originNs + kSoundBlockNs ? ClockStamp(r, r.audio, now - kSoundBlockNs) : 0;
}

void NoteInput(RecorderStream& s, int64_t stamp) {
  if (s.holding) return;
  s.holding = true;
  s.firstInputStamp = stamp;
  s.firstPacketOut = false;
}

bool QueuePacket(TqRecorderRec& r, RecorderStream& s, AVPacket* packet) {
  const FfmpegApi& api = *r.api;
  // A packet the disk has no room for ends the recording before it waits:
  // what waits has its room and is written at the close, so the muxer stays
  // whole. Once a packet was refused nothing more joins the file: what
  // follows would not join up with it.
  if (r.writeFailed) return false;
  if (!MakeRoomFor(r, packet->size)) {
    r.failureErrno = errno;
    r.writeFailed = true;
    return false;
  }
  AVPacket* kept = api.av_packet_alloc();
  if (!kept) {
    r.failureErrno = ENOMEM;
    r.writeFailed = true;
    return false;
  }
  if (!s.firstPacketOut) {
    // The input's packets go no earlier than what the file holds, nor than
    // the stream's packets before them.
    int64_t first = packet->dts;
    if (r.anyWritten)
      first = std::max(first, api.av_rescale_q_rnd(r.writtenDts, r.writtenBase, s.stream->time_base, AV_ROUND_UP));
    if (s.lastDts != AV_NOPTS_VALUE) first = std::max(first, s.lastDts + 1);
    s.shift = first - packet->dts;
    s.firstPacketOut = true;
  }
  if (packet->pts != AV_NOPTS_VALUE) packet->pts += s.shift;
  packet->dts += s.shift;
  api.av_packet_move_ref(kept, packet);
  s.lastDts = kept->dts;
  s.waiting.push_back(kept);
  s.waitingBytes += kept->size;
  return true;
}

HeldBack WriteWhatIsDue(TqRecorderRec& r, uint64_t now, bool final, bool& written) {
  const FfmpegApi& api = *r.api;
  RecorderStream* streams[2] = {r.hasVideo ? &r.video : nullptr, r.hasAudio ? &r.audio : nullptr};
  for (;;) {
    // The earliest waiting packet (video on a tie).
    RecorderStream* next = nullptr;
    for (RecorderStream* s : streams) {
      if (!s || s->waiting.empty()) continue;
      if (!next || api.av_compare_ts(s->waiting.front()->dts, s->stream->time_base, next->waiting.front()->dts,
                                     next->stream->time_base) < 0)
        next = s;
    }
    if (!next) return {};
    RecorderStream* other = streams[next == streams[0] ? 1 : 0];
    AVPacket* packet = next->waiting.front();
    if (!final && other && other->waiting.empty() &&
        api.av_compare_ts(Floor(r, *other, now), other->stream->time_base, packet->dts, next->stream->time_base) < 0) {
      // Silent sound is carried on with silence, as far as that goes.
      if (other == &r.audio && IsSilent(r, *other, now) && other->nextStamp < SilenceEnd(r, now))
        return {other, Unblock::kFillSilence};
      const bool paused = other == &r.video && IsSilent(r, *other, now);
      const bool drainHelps = other->holding && (paused || next->waitingBytes > r.waitingBound) &&
                              api.av_compare_ts(FloorOfNextInput(r, *other, now), other->stream->time_base,
                                                packet->dts, next->stream->time_base) >= 0;
      return drainHelps ? HeldBack{other, Unblock::kDrain} : HeldBack{};
    }
    next->waiting.pop_front();
    next->waitingBytes -= packet->size;
    const bool ok = WritePacket(r, *next, packet);
    api.av_packet_free(&packet);
    if (!ok) {
      written = false;
      return {};
    }
  }
}

void DropWaiting(const FfmpegApi& api, RecorderStream& s) {
  for (AVPacket* packet : s.waiting) api.av_packet_free(&packet);
  s.waiting.clear();
  s.waitingBytes = 0;
}

}  // namespace tq::capture
