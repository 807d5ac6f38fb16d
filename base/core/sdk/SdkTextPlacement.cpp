#include "core/sdk/SdkTextPlacement.h"

#include <QChar>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "TqBase.h"
#include "core/ExportGate.h"
#include "core/sdk/FontRecord.h"
#include "platform/Application.h"

namespace tq {

TextPlacement PlaceTurnedText(int32_t x, int32_t y, int32_t escapement, int32_t cx, int32_t cy) {
  int32_t a = escapement % 3600;
  if (a < 0) a += 3600;
  const double theta = (a / 10.0) * 3.141592653589793 / 180.0;
  const double s = std::fabs(std::sin(theta));
  const double c = std::fabs(std::cos(theta));
  // Each product is cut toward zero before it is added, as integer drawing
  // coordinates are.
  const auto cut = [](double v) { return static_cast<int64_t>(v); };
  // Sums are kept in range rather than wrapped for points near the limits.
  const auto fit = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  const int64_t width = cut(cx * c + cy * s);
  const int64_t height = cut(cx * s + cy * c);
  int64_t originX = x, originY = y;
  if (a < 900) {
    originY += cut(cx * s);
  } else if (a < 1800) {
    originX += cut(cx * c);
    originY += height;
  } else if (a < 2700) {
    originX += width;
    originY += cut(cy * c);
  } else {
    originX += cut(cy * s);
  }
  return {fit(originX), fit(originY), fit(width), fit(height)};
}

std::mutex& TextEngineLock() {
  static std::mutex lock;
  return lock;
}

int32_t LocateText(int32_t x, int32_t y, const wchar_t* text, const TqFontInfo& font, TextPlacement* placed) {
  // Measuring needs the font database of a GUI application.
  if (!qobject_cast<QGuiApplication*>(platform::ReadyApplication())) return TQ_E_FAILED;
  const std::lock_guard<std::mutex> textWork(TextEngineLock());
  const QFontMetrics metrics(tq::ToQFont(font));
  const QString string = QString::fromWCharArray(text, static_cast<qsizetype>(std::wcslen(text)));
  int32_t cx = metrics.horizontalAdvance(string);
  const int32_t cy = metrics.height();
  // The first character's overhangs widen the box: its left bearing (A)
  // moves the ink right, a negative right bearing (C) lets it run past the
  // advance. A first character outside the basic plane has no single-unit
  // bearings and gets no correction.
  if (static_cast<uint32_t>(text[0]) <= 0xFFFF) {
    const QChar first(static_cast<char16_t>(text[0]));
    cx += metrics.leftBearing(first) - metrics.rightBearing(first);
  }
  *placed = PlaceTurnedText(x, y, font.escapement, cx, cy);
  return TQ_OK;
}

}  // namespace tq

extern "C" {

TQAPI TqResult TqGetStrLocation(int32_t x, int32_t y, const wchar_t* text, TqFont font, int32_t* outX, int32_t* outY,
                                int32_t* outWidth, int32_t* outHeight) {
  if (TqResult r = tq::Gate().Arg(text && text[0] && font)) return r;
  return tq::Guarded([&]() -> TqResult {
    tq::TextPlacement placed;
    if (TqResult r = tq::LocateText(x, y, text, font->info, &placed)) return r;
    if (outX) *outX = placed.x;
    if (outY) *outY = placed.y;
    if (outWidth) *outWidth = placed.width;
    if (outHeight) *outHeight = placed.height;
    return TQ_OK;
  });
}

}  // extern "C"
