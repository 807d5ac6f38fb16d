// A host program that saves 1920 x 1080 pictures into streams through
// libTqBase.so's exports, and between saves encodes the same pixels
// itself with libjpeg-turbo's tjCompress2 into a fresh buffer (the buffer
// pointer null, so that libjpeg-turbo allocates it and the host frees it
// with tjFree), as a program that uses both would. It counts the minor page
// faults of each: what the allocator hands out on fresh pages shows there.
//
//   tq_stream_save_host <saver> <stream> <entry> <rounds> <report>
//     saver   sdk-<format>: TqSaveImageToStream or TqSaveAlphaImageToStream
//             in that format (bmp, jpeg, png, tiff, gif);
//             turbo: the host's own tjCompress2 in the same place, into a
//             buffer of tjBufSize that it allocates with tjAlloc (the room a
//             save into a stream takes for the raw picture)
//     stream  kept: one stream (one buffer) saved into again and again;
//             new: a stream (a buffer) made for each save and destroyed after
//     entry   colour: a colour image; alpha: an image with alpha (BGRA)
//     rounds  how many saves are counted, after three that are not
//   writes "<faults of the saves> <faults of the host's own encodes>", the
//   sums over the counted rounds, to <report>. Exit code 0, or 2 for a bad
//   command line, 3 when a save or an encode failed.
#include <sys/resource.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "TqBase.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kQuality = 75;
constexpr int kUncountedRounds = 3;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The picture: smooth shades with a busy band, a JPEG of some 300 KB at
// quality 75, far below the room a save takes for the raw pixels (6 MB).
void Paint(unsigned char* bits, int step, int bytesPerPixel) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * bytesPerPixel; ++x)
      bits[static_cast<size_t>(y) * step + x] =
          static_cast<unsigned char>(y < kHeight / 3 ? (x * 7 + y * 3) ^ (x / 5) : (x / 4 + y) / 6);
}

struct Picture {
  TqImage colour = nullptr;
  TqAlphaImage alpha = nullptr;
  unsigned char* bits = nullptr;
  int step = 0;
  int pixelFormat = TJPF_BGR;
};

bool MakePicture(bool alpha, Picture& picture) {
  int32_t step = 0;
  if (alpha) {
    if (TqCreateAlphaImage(kWidth, kHeight, &picture.alpha) != TQ_OK ||
        TqGetAlphaImageBits(picture.alpha, &picture.bits) != TQ_OK ||
        TqGetAlphaImageWidthStep(picture.alpha, &step) != TQ_OK)
      return false;
    picture.pixelFormat = TJPF_BGRX;
  } else if (TqCreateImage(kWidth, kHeight, TQ_IMAGE_COLOR, &picture.colour) != TQ_OK ||
             TqGetImageBits(picture.colour, &picture.bits) != TQ_OK ||
             TqGetImageWidthStep(picture.colour, &step) != TQ_OK) {
    return false;
  }
  picture.step = step;
  Paint(picture.bits, step, alpha ? 4 : 3);
  return true;
}

bool SaveToStream(const Picture& picture, TqStream stream, int32_t format) {
  return (picture.alpha ? TqSaveAlphaImageToStream(picture.alpha, stream, format, kQuality)
                        : TqSaveImageToStream(picture.colour, stream, format, kQuality)) == TQ_OK;
}

// The stream format a saver names, or 0 for the plain road (and for a name
// that is neither).
int32_t FormatOf(const std::string& saver) {
  static const std::map<std::string, int32_t> formats = {
      {"sdk-bmp", TQ_STREAM_BMP}, {"sdk-jpeg", TQ_STREAM_JPEG}, {"sdk-png", TQ_STREAM_PNG},
      {"sdk-tiff", TQ_STREAM_TIFF}, {"sdk-gif", TQ_STREAM_GIF}};
  const auto format = formats.find(saver);
  return format == formats.end() ? 0 : format->second;
}

// tjCompress2 of the picture's rows (bottom-up, as the SDK holds them), 4:2:0
// as the SDK's JPEG is; into *buffer as it is, or a new one when null.
bool Compress(tjhandle turbo, const Picture& picture, unsigned char** buffer, int flags) {
  unsigned long size = *buffer ? tjBufSize(kWidth, kHeight, TJSAMP_420) : 0;
  return tjCompress2(turbo, picture.bits, kWidth, picture.step, kHeight, picture.pixelFormat, buffer, &size,
                     TJSAMP_420, kQuality, flags | TJFLAG_BOTTOMUP) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string saver = argv[1], streamKind = argv[2], entry = argv[3];
  const int rounds = std::atoi(argv[4]);
  const int32_t format = FormatOf(saver);
  if ((format == 0 && saver != "turbo") || (streamKind != "kept" && streamKind != "new") ||
      (entry != "colour" && entry != "alpha") || rounds <= 0)
    return 2;
  const bool sdk = format != 0, kept = streamKind == "kept";
  Picture picture;
  tjhandle turbo = tjInitCompress();
  if (TqInitSdk() != TQ_OK || !turbo || !MakePicture(entry == "alpha", picture)) return 3;

  TqStream keptStream = nullptr;
  unsigned char* keptBuffer = nullptr;
  if (kept && (sdk ? TqCreateStream(&keptStream) != TQ_OK
                   : !(keptBuffer = tjAlloc(static_cast<int>(tjBufSize(kWidth, kHeight, TJSAMP_420))))))
    return 3;
  // One save as the saver and the stream kind ask.
  const auto save = [&] {
    if (sdk) {
      TqStream stream = keptStream;
      if (!kept && TqCreateStream(&stream) != TQ_OK) return false;
      const bool saved = SaveToStream(picture, stream, format);
      if (!kept) TqDestroyStream(stream);
      return saved;
    }
    unsigned char* buffer = kept ? keptBuffer : tjAlloc(static_cast<int>(tjBufSize(kWidth, kHeight, TJSAMP_420)));
    const bool saved = buffer && Compress(turbo, picture, &buffer, TJFLAG_NOREALLOC);
    if (!kept) tjFree(buffer);
    return saved;
  };
  // The host's own encode into a fresh buffer.
  const auto hostEncode = [&] {
    unsigned char* buffer = nullptr;
    const bool encoded = Compress(turbo, picture, &buffer, 0);
    tjFree(buffer);
    return encoded;
  };

  long saveFaults = 0, hostFaults = 0;
  for (int round = 0; round < kUncountedRounds + rounds; ++round) {
    const long start = MinorFaults();
    if (!save()) return 3;
    const long middle = MinorFaults();
    if (!hostEncode()) return 3;
    const long end = MinorFaults();
    if (round >= kUncountedRounds) {
      saveFaults += middle - start;
      hostFaults += end - middle;
    }
  }
  std::ofstream(argv[5]) << saveFaults << ' ' << hostFaults;

  if (keptStream) TqDestroyStream(keptStream);
  if (keptBuffer) tjFree(keptBuffer);
  if (picture.colour) TqDestroyImage(picture.colour);
  if (picture.alpha) TqDestroyAlphaImage(picture.alpha);
  tjDestroy(turbo);
  TqDeinitSdk();
  return 0;
}
