#pragma once
// The record behind a show handle. imageLock guards `image`, the rendering
// into backBitmap, and `widget` as seen from other threads; the background
// settings are window-thread data.
#include <QImage>
#include <QThread>
#include <atomic>
#include <mutex>

#include "TqBase.h"
#include "display/OwnedImages.h"

namespace tq::display {
class ShowWidget;

// WM_SHOW_REDRAW: the image changed, render again.
inline constexpr uint32_t kShowRedraw = 0x0400 + 101;

// Where a w x h image lies in the integer rectangle: natural size and
// centred when it fits, else scaled down with its aspect kept; integer
// arithmetic truncating. False when nothing can be shown.
bool FitShowRect(const QRect& area, int32_t width, int32_t height, QRect* fitted);
}  // namespace tq::display

struct TqShowRec {
  uint32_t backColor = 0xC0AC00;
  tq::display::OwnedImage backImage;
  std::mutex imageLock;
  tq::display::ShowWidget* widget = nullptr;
  QThread* ownerThread = nullptr;
  QImage backBitmap;  // client-sized, the rendered picture
  tq::display::OwnedImage image;
  std::atomic<bool> redrawPending{false};
};

namespace tq::display {

// Renders background and image into backBitmap and has the window show it.
// Caller holds imageLock.
void RenderShow(TqShowRec& show);

}  // namespace tq::display
