#include "capture/recorder/Recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "capture/recorder/DiskRoom.h"
#include "capture/recorder/MediaManager.h"
#include "capture/recorder/PacketOrder.h"
#include "core/image/ImageRecord.h"
#include "core/objects/BufferRecord.h"
#include "core/sdk/SdkLog.h"
#include "platform/AtomicFile.h"

namespace tq::capture {
namespace {

// Encoders with a variable frame size take sound in frames of this many
// samples.
constexpr int32_t kVariableFrameSamples = 10000;

// How far from where its arrival puts it sound may go on from where the
// stream has got to, at the least (a block of the microphone's, when
// longer): room for a microphone's uneven delivery.
constexpr int64_t kSoundToleranceMs = 100;

// MP4 is written as a first index with no samples followed by self-contained
// fragments, one from each video key frame (every second for sound alone),
// so that a file cut after any fragment is still readable. Other muxers
// ignore these options.
constexpr const char* kFragmentFlags = "+frag_keyframe+empty_moov+default_base_moof";
constexpr const char* kSoundFragmentMicroseconds = "1000000";

// The room kept for the trailer, which otherwise only rewrites what the
// header already holds.
constexpr int64_t kTrailerRoom = 16 * 1024;

void FreeStream(const FfmpegApi& api, RecorderStream& s) {
  DropWaiting(api, s);
  if (s.packet) api.av_packet_free(&s.packet);
  if (s.scaler) api.sws_freeContext(s.scaler);
  if (s.resampler) api.swr_free(&s.resampler);
  if (s.frame) api.av_frame_free(&s.frame);
  if (s.encoder) api.avcodec_free_context(&s.encoder);
  s = RecorderStream{};
}

// Declares the stream of an opened encoder in the container.
bool DeclareStream(const FfmpegApi& api, AVFormatContext* context, RecorderStream& s) {
  s.stream = api.avformat_new_stream(context, nullptr);
  if (!s.stream) return false;
  s.stream->id = static_cast<int>(context->nb_streams) - 1;
  s.stream->time_base = s.encoder->time_base;
  s.encoderBase = s.encoder->time_base;
  return api.avcodec_parameters_from_context(s.stream->codecpar, s.encoder) >= 0;
}

AVPixelFormat EncoderPixelFormat(const AVCodec* encoder) {
  if (!encoder->pix_fmts) return AV_PIX_FMT_YUV420P;
  for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
    if (*f == AV_PIX_FMT_YUV420P) return *f;
  return encoder->pix_fmts[0];
}

AVCodecContext* OpenVideoEncoder(const FfmpegApi& api, const AVOutputFormat& container, const AVCodec* encoder,
                                 const RecorderVideoParams& params, int32_t width, int32_t height, bool relaxed) {
  AVCodecContext* c = api.avcodec_alloc_context3(encoder);
  if (!c) return nullptr;
  c->codec_id = container.video_codec;
  c->bit_rate = static_cast<uint32_t>(params.bitRate);
  c->width = width;
  c->height = height;
  c->time_base = AVRational{1, params.frameRate};
  c->framerate = AVRational{params.frameRate, 1};
  c->gop_size = 12;
  c->pix_fmt = EncoderPixelFormat(encoder);
  if (c->codec_id == AV_CODEC_ID_MPEG2VIDEO) c->max_b_frames = 2;
  if (c->codec_id == AV_CODEC_ID_MPEG1VIDEO) c->mb_decision = 2;
  if (container.flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // As many encoding threads as the encoder finds useful on this machine.
  c->thread_count = 0;
  // A rate the codec's standard lacks (MPEG-1 has no 10 or 15 fps) is
  // still encoded when asked to relax: the stamps carry the timing.
  if (relaxed) c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  if (api.avcodec_open2(c, encoder, nullptr) < 0) api.avcodec_free_context(&c);
  return c;
}

bool AddVideoStream(TqRecorderRec& r, const RecorderVideoParams& params) {
  const FfmpegApi& api = *r.api;
  if (params.imageType != TQ_IMAGE_COLOR || params.frameRate <= 0 || params.width <= 0 || params.height <= 0)
    return false;
  const AVOutputFormat& container = *r.context->oformat;
  const AVCodec* encoder = api.avcodec_find_encoder(container.video_codec);
  if (!encoder) return false;
  RecorderStream& s = r.video;
  // Pictures with half-size chroma need even sizes: the last column or row
  // of an odd size is left out rather than losing the picture.
  int32_t width = params.width, height = params.height;
  const AVPixelFormat pixels = EncoderPixelFormat(encoder);
  if (pixels == AV_PIX_FMT_YUV420P || pixels == AV_PIX_FMT_YUVJ420P || pixels == AV_PIX_FMT_NV12) {
    width &= ~1;
    height &= ~1;
  }
  if (width <= 0 || height <= 0) return false;
  s.encoder = OpenVideoEncoder(api, container, encoder, params, width, height, false);
  if (!s.encoder) s.encoder = OpenVideoEncoder(api, container, encoder, params, width, height, true);
  if (!s.encoder) return false;
  s.frame = api.av_frame_alloc();
  s.packet = api.av_packet_alloc();
  if (s.frame) {
    s.frame->format = s.encoder->pix_fmt;
    s.frame->width = s.encoder->width;
    s.frame->height = s.encoder->height;
  }
  s.scaler = api.sws_getContext(s.encoder->width, s.encoder->height, AV_PIX_FMT_BGR24, s.encoder->width,
                                s.encoder->height, s.encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.frame || !s.packet || !s.scaler || api.av_frame_get_buffer(s.frame, 32) < 0 ||
      !DeclareStream(api, r.context, s)) {
    FreeStream(api, s);
    return false;
  }
  r.videoParams = params;
  r.frameWidth = params.width;
  r.frameHeight = params.height;
  return true;
}

AVCodecContext* OpenAudioEncoder(const FfmpegApi& api, const AVOutputFormat& container, const AVCodec* encoder,
                                 const RecorderAudioParams& params) {
  AVCodecContext* c = api.avcodec_alloc_context3(encoder);
  if (!c) return nullptr;
  c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  c->bit_rate = static_cast<uint32_t>(params.bitRate);
  c->sample_rate = params.sampleRate;
  api.av_channel_layout_default(&c->ch_layout, params.channels);
  c->time_base = AVRational{1, params.sampleRate};
  if (container.flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (api.avcodec_open2(c, encoder, nullptr) < 0) api.avcodec_free_context(&c);
  return c;
}

bool AddAudioStream(TqRecorderRec& r, const RecorderAudioParams& params) {
  const FfmpegApi& api = *r.api;
  if (params.bitsPerSample != 16 || (params.channels != 1 && params.channels != 2) || params.sampleRate <= 0)
    return false;
  const AVOutputFormat& container = *r.context->oformat;
  const AVCodec* encoder = api.avcodec_find_encoder(container.audio_codec);
  if (!encoder) return false;
  RecorderStream& s = r.audio;
  s.encoder = OpenAudioEncoder(api, container, encoder, params);
  if (!s.encoder) return false;
  AVCodecContext* c = s.encoder;
  const int32_t samples =
      (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? kVariableFrameSamples : c->frame_size;
  // An encoder without a frame size cannot be fed whole frames.
  if (samples <= 0) {
    FreeStream(api, s);
    return false;
  }
  s.frame = api.av_frame_alloc();
  s.packet = api.av_packet_alloc();
  bool ready = s.frame && s.packet;
  if (ready) {
    s.frame->format = c->sample_fmt;
    s.frame->sample_rate = c->sample_rate;
    s.frame->nb_samples = samples;
    ready = api.av_channel_layout_copy(&s.frame->ch_layout, &c->ch_layout) >= 0 &&
            api.av_frame_get_buffer(s.frame, 0) >= 0;
  }
  // The resampler changes only the sample format, never the rate.
  ready = ready &&
          api.swr_alloc_set_opts2(&s.resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout,
                                  AV_SAMPLE_FMT_S16, c->sample_rate, 0, nullptr) >= 0 &&
          api.swr_init(s.resampler) >= 0 && DeclareStream(api, r.context, s);
  if (!ready) {
    FreeStream(api, s);
    return false;
  }
  r.audioParams = params;
  r.channels = params.channels;
  r.audioFrameSamples = samples;
  r.carry.assign(static_cast<size_t>(params.channels) * samples * 2, 0);
  r.carryCount = 0;
  return true;
}

std::mutex& EncodeLock(TqRecorderRec& r, const RecorderStream& s) { return &s == &r.video ? r.videoLock : r.audioLock; }

// Sends the stream's frame (or, with `frame` null, the end of its input)
// and puts every packet that comes out among the waiting ones. Under the
// stream's encode lock.
void Encode(TqRecorderRec& r, RecorderStream& s, const AVFrame* frame) {
  const FfmpegApi& api = *r.api;
  if (api.avcodec_send_frame(s.encoder, frame) < 0) return;
  while (api.avcodec_receive_packet(s.encoder, s.packet) >= 0) {
    api.av_packet_rescale_ts(s.packet, s.encoder->time_base, s.stream->time_base);
    s.packet->stream_index = s.stream->index;
    std::lock_guard<std::mutex> guard(r.muxLock);
    QueuePacket(r, s, s.packet);
    api.av_packet_unref(s.packet);
  }
}

// An encoder in the place of the stream's, set up as it was and holding no
// input.
bool OpenEncoderAfresh(TqRecorderRec& r, RecorderStream& s) {
  const FfmpegApi& api = *r.api;
  const AVOutputFormat& container = *r.context->oformat;
  AVCodecContext* fresh =
      &s == &r.video
          ? OpenVideoEncoder(api, container, s.encoder->codec, r.videoParams, s.encoder->width, s.encoder->height,
                             s.encoder->strict_std_compliance == FF_COMPLIANCE_EXPERIMENTAL)
          : OpenAudioEncoder(api, container, s.encoder->codec, r.audioParams);
  if (!fresh) return false;
  api.avcodec_free_context(&s.encoder);
  s.encoder = fresh;
  return true;
}

// By the writer of the other stream: the input that `paused` holds in its
// encoder comes out, and the stream goes on with a fresh encoder, holding
// nothing. False when its writer is busy with it (it is no longer paused).
bool DrainPausedStream(TqRecorderRec& r, RecorderStream& paused) {
  std::unique_lock<std::mutex> lock(EncodeLock(r, paused), std::try_to_lock);
  if (!lock.owns_lock()) return false;
  Encode(r, paused, nullptr);
  const bool fresh = OpenEncoderAfresh(r, paused);
  std::lock_guard<std::mutex> guard(r.muxLock);
  if (!fresh && !r.writeFailed) {
    r.failureErrno = ENOMEM;
    r.writeFailed = true;
  }
  paused.holding = false;
  return fresh;
}

// The sound's frame of `count` samples at `data` (interleaved 16-bit),
// stamped where the stream has got to. Under the audio encode lock.
void EncodeAudioFrame(TqRecorderRec& r, const uint8_t* data, int32_t count) {
  RecorderStream& s = r.audio;
  if (r.api->av_frame_make_writable(s.frame) < 0) return;
  s.frame->nb_samples = count;
  const uint8_t* planes[1] = {data};
  r.api->swr_convert(s.resampler, s.frame->data, count, planes, count);
  {
    std::lock_guard<std::mutex> guard(r.muxLock);
    s.frame->pts = s.nextStamp;
    s.nextStamp += count;
    NoteInput(s, s.frame->pts);
  }
  Encode(r, s, s.frame);
  s.frame->nb_samples = r.audioFrameSamples;
}

// Adds `count` samples of silence to the sound after what it holds, a whole
// encoder frame at a time through the carry. Under the audio encode lock.
// `deliver` (false for the picture writer) writes what is due after each
// frame. False when a packet could not be written.
bool Deliver(TqRecorderRec& r, const RecorderStream& own);
bool AddSilence(TqRecorderRec& r, int64_t count, bool deliver) {
  const size_t bytesPerFrame = static_cast<size_t>(r.channels) * 2;
  const int32_t frameSamples = r.audioFrameSamples;
  bool written = true;
  while (count > 0 && !r.writeFailed) {
    const int32_t take = static_cast<int32_t>(std::min<int64_t>(count, frameSamples - r.carryCount));
    std::memset(r.carry.data() + r.carryCount * bytesPerFrame, 0, take * bytesPerFrame);
    r.carryCount += take;
    count -= take;
    if (r.carryCount < frameSamples) break;
    EncodeAudioFrame(r, r.carry.data(), frameSamples);
    r.carryCount = 0;
    if (deliver) written = Deliver(r, r.audio) && written;
  }
  return written;
}

// By the picture writer: sound given nothing for kSoundBlockNs is carried
// on with silence up to kSoundBlockNs before the present moment, so that
// pictures wait no longer for it, and sound that comes back goes on from
// there (PacketOrder.h). Never nearer the present: a microphone's block
// still to come may be the sound of that time. A second at a time, so that
// what it brings is written as it goes. False when the sound writer is
// busy (the sound is no longer silent) or there is nothing to add.
bool FillSilentSound(TqRecorderRec& r) {
  std::unique_lock<std::mutex> lock(r.audioLock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  int64_t count = 0;
  {
    std::lock_guard<std::mutex> guard(r.muxLock);
    const uint64_t now = r.clock();
    if (!IsSilent(r, r.audio, now)) return false;
    count = std::min<int64_t>(SilenceEnd(r, now) - (r.audio.nextStamp + r.carryCount), r.audioParams.sampleRate);
  }
  if (count <= 0) return false;
  AddSilence(r, count, false);
  return true;
}

// Writes the waiting packets that are due, doing what the other stream
// needs when it holds them back: silence for silent sound, draining a
// paused camera (or either stream past the bound). `own` is the caller's
// stream, which it never waits on. False when a packet could not be
// written; errno then holds the reason.
bool Deliver(TqRecorderRec& r, const RecorderStream& own) {
  for (;;) {
    HeldBack held;
    bool written = !r.writeFailed;
    if (written) {
      std::lock_guard<std::mutex> guard(r.muxLock);
      held = WriteWhatIsDue(r, r.clock(), false, written);
    }
    if (!written) {
      errno = r.failureErrno;
      return false;
    }
    if (!held.stream || held.stream == &own) return true;
    const bool moved =
        held.how == Unblock::kFillSilence ? FillSilentSound(r) : DrainPausedStream(r, *held.stream);
    if (!moved) return true;
  }
}

// Before the stream takes input: false when its packets waiting for the
// other stream are at their bound even after draining that one.
bool RoomToWait(TqRecorderRec& r, const RecorderStream& s) {
  {
    std::lock_guard<std::mutex> guard(r.muxLock);
    if (s.waitingBytes <= r.waitingBound) return true;
  }
  Deliver(r, s);
  std::lock_guard<std::mutex> guard(r.muxLock);
  return s.waitingBytes <= r.waitingBound;
}

// Finishes the sound and drains both encoders, unless the recording has
// ended, and writes every waiting packet. The sound is carried on with
// silence to the end of the last picture, and what it holds short of an
// encoder frame goes as a last, shorter one.
void WriteTheRest(TqRecorderRec& r) {
  if (!r.writeFailed && r.hasAudio) {
    if (r.hasVideo && r.video.started) {
      const int64_t picturesEnd = r.api->av_rescale_q_rnd(r.video.nextStamp, r.video.encoderBase,
                                                          r.audio.encoderBase, AV_ROUND_UP);
      AddSilence(r, picturesEnd - (r.audio.nextStamp + r.carryCount), false);
    }
    if (r.carryCount > 0 && !r.writeFailed) EncodeAudioFrame(r, r.carry.data(), r.carryCount);
    r.carryCount = 0;
  }
  if (!r.writeFailed) {
    if (r.hasVideo) Encode(r, r.video, nullptr);
    if (r.hasAudio) Encode(r, r.audio, nullptr);
  }
  std::lock_guard<std::mutex> guard(r.muxLock);
  bool written = true;
  WriteWhatIsDue(r, r.clock(), true, written);
}

// Tells the SDK log of the sound dropped since the sound last went on at
// its time, which the writes that dropped it do not tell their caller.
// Under the audio encode lock, or once the writers have stopped.
void ReportDroppedSound(TqRecorderRec& r) {
  // Seconds with two decimals whatever the host's locale.
  const auto seconds = [&](int64_t samples) {
    const long long hundredths = (samples * 100 + r.audioParams.sampleRate / 2) / r.audioParams.sampleRate;
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"%lld.%02lld s", hundredths / 100, hundredths % 100);
    return std::wstring(text);
  };
  const std::wstring line = L"Recorder: " + seconds(r.droppedSound) + L" of sound dropped at " +
                            seconds(r.droppedSoundAt) +
                            L" into the recording: it was handed over faster than time passed (a microphone's "
                            L"backlog after a stall, or one faster than its rate), and that time already held "
                            L"sound or silence";
  WriteSdkLogLine(L"Description", line.c_str());
  r.droppedSound = 0;
}

// Frees every FFmpeg object and the working file when it is still there.
void Discard(TqRecorderRec& r) {
  const FfmpegApi& api = *r.api;
  if (r.context && r.context->pb) api.avio_closep(&r.context->pb);
  FreeStream(api, r.audio);
  FreeStream(api, r.video);
  r.hasAudio = r.hasVideo = false;
  if (r.context) api.avformat_free_context(r.context);
  r.context = nullptr;
  r.workingFd = -1;
  if (r.file) r.file->Discard();
  r.file.reset();
}

// A new empty file beside the one `path` names, made exclusively and the
// owner's alone until it takes the final name. Its name is short and
// hidden while it is written. False when the folder does not take one, the
// path is a folder or a file the caller may not write.
bool MakeWorkingFile(TqRecorderRec& r, const std::string& path) {
  // FFmpeg opens it by name and seeks; room is reserved on it.
  auto file = std::make_unique<platform::AtomicFile>(path, ".tqrec-", platform::AtomicFile::Writes::kAnywhere);
  if (!file->Open()) return false;
  r.workingFd = file->Descriptor();
  r.file = std::move(file);
  return true;
}

TqResult Open(TqRecorderRec& r, const std::string& path, const RecorderVideoParams* video,
              const RecorderAudioParams* audio) {
  const FfmpegApi& api = *r.api;
  if (path.empty()) return TQ_E_BAD_ARGUMENT;
  // The container is chosen by the name's extension; a name FFmpeg does
  // not know is written as an MPEG program stream.
  api.avformat_alloc_output_context2(&r.context, nullptr, nullptr, path.c_str());
  if (!r.context) api.avformat_alloc_output_context2(&r.context, nullptr, "mpeg", path.c_str());
  if (!r.context) return TQ_E_BAD_ARGUMENT;
  const AVOutputFormat& container = *r.context->oformat;
  // A container that writes no file of its own is not a video file.
  if (container.flags & AVFMT_NOFILE) {
    Discard(r);
    return TQ_E_BAD_ARGUMENT;
  }
  if (video && container.video_codec != AV_CODEC_ID_NONE) r.hasVideo = AddVideoStream(r, *video);
  if (audio && container.audio_codec != AV_CODEC_ID_NONE) r.hasAudio = AddAudioStream(r, *audio);
  if (!r.hasVideo && !r.hasAudio) {
    Discard(r);
    return TQ_E_BAD_ARGUMENT;
  }
  // The file gets the path's name at the end: a folder there, or a file the
  // caller may not write, would take the whole recording and then refuse it.
  // The "file:" prefix keeps a name that looks like a URL a file name.
  if (!MakeWorkingFile(r, path) ||
      api.avio_open(&r.context->pb, ("file:" + r.file->TemporaryPath()).c_str(), AVIO_FLAG_WRITE) < 0) {
    Discard(r);
    return TQ_E_IO;
  }
  r.context->flush_packets = 1;
  AVDictionary* options = nullptr;
  api.av_dict_set(&options, "movflags", kFragmentFlags, 0);
  if (!r.hasVideo) api.av_dict_set(&options, "frag_duration", kSoundFragmentMicroseconds, 0);
  const int header = api.avformat_write_header(r.context, &options);
  api.av_dict_free(&options);
  if (header < 0) {
    Discard(r);
    return TQ_E_IO;
  }
  // The header must reach the disk: a full one is found now, not later.
  api.avio_flush(r.context->pb);
  if (r.context->pb->error < 0) {
    Discard(r);
    return TQ_E_IO;
  }
  r.headerBytes = r.keptBytes = r.reservedBytes = WrittenBytes(*r.context->pb);
  // A disk without room for the trailer could not finish the recording.
  r.plannedBytes = r.headerBytes + kTrailerRoom;
  if (ReserveRoomUpTo(r.workingFd, r.reservedBytes, r.plannedBytes) == RoomResult::kNoRoom) {
    Discard(r);
    return TQ_E_IO;
  }
  r.reservedBytes = r.plannedBytes;
  return TQ_OK;
}

// The clock's reading `now` for a stream's input starts the recording's
// time line when it is the first. Under muxLock.
void StartTimeLine(TqRecorderRec& r, uint64_t now) {
  if (!r.originSet) {
    r.originSet = true;
    r.originNs = now;
  }
}

}  // namespace

TqResult OpenRecorder(TqMediaMgrRec& manager, const std::string& path, const RecorderVideoParams* video,
                      const RecorderAudioParams* audio, TqRecorderRec** out) {
  // The recorder keeps the libraries loaded until it is destroyed.
  if (LoadMediaManager(manager) != TQ_OK) return TQ_E_NO_LIBRARY;
  auto recorder = std::make_unique<TqRecorderRec>();
  recorder->manager = &manager;
  recorder->api = &manager.api;
  recorder->clock = CurrentRecorderClock();
  const TqResult opened = Open(*recorder, path, video, audio);
  if (opened != TQ_OK) {
    UnloadMediaManager(manager);
    return opened;
  }
  *out = recorder.release();
  return TQ_OK;
}

TqResult WriteRecorderImage(TqRecorderRec& r, const TqImageRec* image) {
  if (!r.hasVideo) return TQ_E_FAILED;
  if (!image || image->type != TQ_IMAGE_COLOR || RoiWidth(image->roi) != r.frameWidth ||
      RoiHeight(image->roi) != r.frameHeight)
    return TQ_E_BAD_ARGUMENT;
  std::lock_guard<std::mutex> own(r.videoLock);
  RecorderStream& s = r.video;
  if (r.writeFailed) {
    errno = r.failureErrno;
    return TQ_E_IO;
  }
  if (!RoomToWait(r, s)) return TQ_E_NO_MEMORY;
  int64_t stamp = 0;
  {
    std::lock_guard<std::mutex> guard(r.muxLock);
    const uint64_t now = r.clock();
    StartTimeLine(r, now);
    // Elapsed seconds times the frame rate, rounded half up.
    stamp = ClockStamp(r, s, now);
    if (s.started && stamp < s.nextStamp) return TQ_E_FAILED;
    s.started = s.given = true;
    s.inputNs = now;
    s.nextStamp = stamp + 1;
    NoteInput(s, stamp);
  }
  if (r.api->av_frame_make_writable(s.frame) < 0) return TQ_OK;
  // Images keep their rows bottom-up: start at the region's top row and
  // step backwards through memory.
  const uint8_t* top = PictureRow(*image, image->roi.top) + static_cast<ptrdiff_t>(image->roi.left) * 3;
  const uint8_t* planes[1] = {top};
  const int strides[1] = {-image->widthStep};
  r.api->sws_scale(s.scaler, planes, strides, 0, s.encoder->height, s.frame->data, s.frame->linesize);
  s.frame->pts = stamp;
  Encode(r, s, s.frame);
  return Deliver(r, s) ? TQ_OK : TQ_E_IO;
}

TqResult WriteRecorderVoice(TqRecorderRec& r, const TqVoiceRec* voice) {
  if (!r.hasAudio) return TQ_E_FAILED;
  if (!voice || voice->bitsPerSample != 16 || voice->channels != r.channels) return TQ_E_BAD_ARGUMENT;
  // When the sound was handed over, before anything here may keep it.
  const uint64_t arrived = r.clock();
  std::lock_guard<std::mutex> own(r.audioLock);
  RecorderStream& s = r.audio;
  if (r.writeFailed) {
    errno = r.failureErrno;
    return TQ_E_IO;
  }
  if (!RoomToWait(r, s)) return TQ_E_NO_MEMORY;
  const int64_t count = voice->samplesPerChannel;
  int64_t silence = 0, dropped = 0;
  {
    std::lock_guard<std::mutex> guard(r.muxLock);
    StartTimeLine(r, arrived);
    // The sound goes on from where the stream has got to (the samples it
    // carries included) while that stays within a block of where its
    // arrival puts it: the block ends as it is handed over. Further behind,
    // the gap is filled with silence; further ahead (sound coming faster
    // than its rate, a backlog after a stall), the block's first samples
    // are dropped, and once sound is being dropped it is dropped until it
    // is at its time again, so that it does not stay a block late.
    const int64_t placed = s.nextStamp + r.carryCount;
    const int64_t due = ClockStamp(r, s, arrived) - count;
    const int64_t tolerance = std::max<int64_t>(count, r.audioParams.sampleRate * kSoundToleranceMs / 1000);
    if (due - placed > tolerance) silence = due - placed;
    if (placed - due > tolerance || (r.droppedSound > 0 && placed > due)) dropped = std::min(placed - due, count);
    s.given = true;
    s.inputNs = arrived;
    if (dropped > 0 && r.droppedSound == 0) r.droppedSoundAt = placed;
  }
  // A backlog handed over at once is dropped block after block: one line
  // for all of it, once sound goes on at its time again.
  r.droppedSound += dropped;
  if (r.droppedSound > 0 && dropped < count) ReportDroppedSound(r);
  const int32_t frameSamples = r.audioFrameSamples;
  const size_t bytesPerFrame = static_cast<size_t>(r.channels) * 2;
  bool written = silence > 0 ? AddSilence(r, silence, true) : true;
  const auto encode = [&](const uint8_t* data) {
    EncodeAudioFrame(r, data, frameSamples);
    written = Deliver(r, s) && written;
  };
  const uint8_t* input = voice->samples + dropped * bytesPerFrame;
  uint64_t left = static_cast<uint64_t>(count - dropped);
  if (r.carryCount > 0) {
    const int32_t room = frameSamples - r.carryCount;
    if (left < static_cast<uint64_t>(room)) {
      std::memcpy(r.carry.data() + r.carryCount * bytesPerFrame, input, left * bytesPerFrame);
      r.carryCount += static_cast<int32_t>(left);
      return written ? TQ_OK : TQ_E_IO;
    }
    std::memcpy(r.carry.data() + r.carryCount * bytesPerFrame, input, room * bytesPerFrame);
    encode(r.carry.data());
    input += room * bytesPerFrame;
    left -= static_cast<uint64_t>(room);
    r.carryCount = 0;
  }
  // Whole encoder frames go straight from the caller's samples.
  while (left >= static_cast<uint64_t>(frameSamples)) {
    encode(input);
    input += frameSamples * bytesPerFrame;
    left -= static_cast<uint64_t>(frameSamples);
  }
  std::memcpy(r.carry.data(), input, left * bytesPerFrame);
  r.carryCount = static_cast<int32_t>(left);
  return written ? TQ_OK : TQ_E_IO;
}

TqResult CloseRecorder(TqRecorderRec* r) {
  const FfmpegApi& api = *r->api;
  if (r->droppedSound > 0) ReportDroppedSound(*r);
  // Once the disk is full the sound is not finished and the encoders' last
  // packets could not join the file; those that wait have their room.
  WriteTheRest(*r);
  // The trailer goes into the room kept for it: a recording ended by a full
  // disk is finished like any other. Only a failed write leaves a muxer that
  // cannot finish the file.
  bool whole = !r->writeBroken;
  if (whole) {
    whole = api.av_write_trailer(r->context) >= 0;
    api.avio_flush(r->context->pb);
    whole = r->context->pb->error >= 0 && whole;
  }
  whole = api.avio_closep(&r->context->pb) >= 0 && whole;
  const bool complete = whole && !r->writeFailed;
  if (!whole && r->failureErrno == 0) r->failureErrno = EIO;
  // A recording cut short is kept when it holds a packet of its first
  // stream: the picture (or, without video, the sound) the user recorded.
  const RecorderStream& main = r->hasVideo ? r->video : r->audio;
  bool keep = complete || (main.packetsWritten > 0 && whole);
  // A failed write left the file cut mid-packet: back to its last complete
  // write.
  if (!keep && !whole && main.packetsWritten > 0 && r->keptBytes > r->headerBytes)
    keep = ::ftruncate(r->workingFd, r->keptBytes) == 0;
  bool named = false;
  if (keep) {
    ReleaseRoom(r->workingFd, r->reservedBytes);
    // When even the rename fails, the recording stays under its working
    // name, the owner's alone, rather than being lost.
    named = r->file->Commit(platform::AtomicFile::IfNotRenamed::kKeep);
    r->workingFd = -1;
    r->file.reset();
  }
  const int reason = named || !keep ? r->failureErrno.load() : errno;
  Discard(*r);
  TqMediaMgrRec* manager = r->manager;
  delete r;
  UnloadMediaManager(*manager);
  if (complete && named) return TQ_OK;
  errno = reason;
  return TQ_E_IO;
}

}  // namespace tq::capture
