#include "capture/recorder/FfmpegLog.h"

#include <atomic>
#include <cstdarg>
#include <string>

#include "core/sdk/SdkLog.h"
#include "platform/Text.h"

namespace tq::capture {
namespace {

using FormatLine = decltype(&::av_log_format_line2);

// FFmpeg's threads call the callback; the formatter they use is set before
// the callback is installed and cleared after it is taken away.
std::atomic<FormatLine> g_formatLine{nullptr};

constexpr int kLineCapacity = 1024;

void ForwardLine(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  const FormatLine formatLine = g_formatLine.load(std::memory_order_acquire);
  if (!formatLine) return;
  char line[kLineCapacity];
  int printPrefix = 1;  // every call is a line of its own, with its "[context @ address]" prefix
  if (formatLine(object, level, format, args, line, sizeof line, &printPrefix) < 0) return;
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  WriteSdkLogLine(L"Description", (L"FFmpeg: " + platform::Utf8ToWide(text)).c_str());
}

}  // namespace

void RouteFfmpegLog(const FfmpegApi& api) {
  g_formatLine.store(api.av_log_format_line2, std::memory_order_release);
  api.av_log_set_callback(&ForwardLine);
}

void RestoreFfmpegLog(const FfmpegApi& api) {
  if (api.av_log_set_callback && api.av_log_default_callback) api.av_log_set_callback(api.av_log_default_callback);
  g_formatLine.store(nullptr, std::memory_order_release);
}

}  // namespace tq::capture
