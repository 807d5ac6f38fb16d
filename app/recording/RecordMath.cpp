/*
 * Pure helpers with no shared state: the recording's file extension, its frame rate and frame
 * interval, the video bit rate worked out in 64-bit integers, and the badge's elapsed-time text.
 */
#include "app/recording/RecordMath.h"

#include <algorithm>
#include <limits>

namespace scanner {
namespace {

constexpr int32_t kFallbackFrameRate = 25;

}  // namespace

std::wstring RecordExtension(int32_t recordFormat) {
  static const wchar_t* const kExtensions[] = {L".avi", L".mp4", L".wmv", L".flv", L".mkv"};
  return recordFormat >= 0 && recordFormat <= 4 ? kExtensions[recordFormat] : L".avi";
}

int32_t RecordFrameRate(int32_t cameraFrameRate) {
  return cameraFrameRate > 0 ? cameraFrameRate : kFallbackFrameRate;
}

// Integer division truncates: 25 gives 40 ms, 30 gives 33 ms.
uint32_t FrameIntervalMs(int32_t frameRate) { return 1000u / static_cast<uint32_t>(RecordFrameRate(frameRate)); }

int32_t VideoBitRate(int32_t width, int32_t height, int32_t frameRate, int32_t quality) {
  // The divisor in millionths, so that 10000 gives exactly 1000 and not a
  // floating-point 999.99...
  const int64_t divisor = std::max<int64_t>(1, (1009090000LL - 909LL * quality) / 1000000LL);
  const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
  // Negative sizes count as 0. For 1920 x 1080 at 25 fps and quality 10000: 2073600 x 24 x 25 /
  // 1000 = 1244160.
  const uint64_t rate = pixels * 24u * static_cast<uint64_t>(RecordFrameRate(frameRate)) / divisor;
  return static_cast<int32_t>(std::min<uint64_t>(rate, std::numeric_limits<int32_t>::max()));
}

QString ElapsedText(uint64_t milliseconds) {
  // Whole seconds only: 3725999 ms gives 3725 s, shown as 01:02:05.
  const uint64_t seconds = milliseconds / 1000;
  return QString::asprintf("%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                           static_cast<unsigned long long>(seconds % 3600 / 60),
                           static_cast<unsigned long long>(seconds % 60));
}

}  // namespace scanner
