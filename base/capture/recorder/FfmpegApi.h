#pragma once
// The FFmpeg entry points the recorder calls. FFmpeg is never linked: the
// media manager loads its libraries at run time and fills this table by
// name; the headers are used for the types and constants alone.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tq::capture {

#define TQ_FFMPEG_FORMAT_ENTRIES(X)                                                                            \
  X(avformat_alloc_output_context2) X(avformat_new_stream) X(avio_open) X(avformat_write_header) X(avio_flush) \
  X(av_write_frame) X(av_write_trailer) X(avio_closep) X(avformat_free_context)
#define TQ_FFMPEG_CODEC_ENTRIES(X)                                                                                 \
  X(avcodec_find_encoder) X(avcodec_alloc_context3) X(avcodec_open2) X(avcodec_free_context)                       \
  X(avcodec_parameters_from_context) X(avcodec_send_frame) X(avcodec_receive_packet) X(av_packet_alloc)           \
  X(av_packet_free) X(av_packet_unref) X(av_packet_move_ref) X(av_packet_rescale_ts)
#define TQ_FFMPEG_UTIL_ENTRIES(X)                                                                             \
  X(av_frame_alloc) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_free) X(av_compare_ts)        \
  X(av_rescale_q_rnd)                                                                                        \
  X(av_channel_layout_default) X(av_channel_layout_copy) X(av_channel_layout_uninit) X(av_dict_set)             \
  X(av_dict_free) X(av_log_set_callback) X(av_log_default_callback) X(av_log_format_line2)
#define TQ_FFMPEG_SCALE_ENTRIES(X) X(sws_getContext) X(sws_scale) X(sws_freeContext)
#define TQ_FFMPEG_RESAMPLE_ENTRIES(X) X(swr_alloc_set_opts2) X(swr_init) X(swr_convert) X(swr_free)

struct FfmpegApi {
#define TQ_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  TQ_FFMPEG_FORMAT_ENTRIES(TQ_FFMPEG_POINTER)
  TQ_FFMPEG_CODEC_ENTRIES(TQ_FFMPEG_POINTER)
  TQ_FFMPEG_UTIL_ENTRIES(TQ_FFMPEG_POINTER)
  TQ_FFMPEG_SCALE_ENTRIES(TQ_FFMPEG_POINTER)
  TQ_FFMPEG_RESAMPLE_ENTRIES(TQ_FFMPEG_POINTER)
#undef TQ_FFMPEG_POINTER

  // True when every entry point was found.
  bool Complete() const;
};

}  // namespace tq::capture
