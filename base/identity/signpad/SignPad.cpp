/*
 * Builds a signature image from the pad's pen samples and passes each stroke and key event, with a
 * copy of the image, to the caller's callback. The library's touch handler reaches OnTouch, which
 * draws into image_ under imageLock_, clones the image and posts the clone to the event target;
 * OnMessage then runs Deliver on the creating thread, which calls the callback and frees the
 * clone. Start claims the process-wide active pad under the signing lock, and EndSigning gives it
 * up. Bind must run before any sample is drawn, since it reads the pad's rectangle and pressure
 * range and makes the image.
 */
#include "identity/signpad/SignPad.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

#include "core/image/ImageRecord.h"
#include "identity/signing/InkLines.h"
#include "identity/signpad/SignPadLibrary.h"
#include "identity/signpad/SignPadManager.h"

using namespace tq;

namespace {

// A private message id; OnMessage ignores every other message.
constexpr uint32_t kSignPadEventMessage = platform::kUserMessage + 100;
constexpr int32_t kImageWidth = 1280;
// Pads are wider than tall; a rectangle that asks for more rows than this is
// not a pad's and gets no image.
constexpr int64_t kMaxImageHeight = 8 * kImageWidth;

enum Touch { kPenSample = -1, kClearKey = 2, kConfirmKey = 3, kCancelKey = 4 };
// Trigger sends event + 1 as the pad command: kCleared 1 gives command 2 (clear), kConfirmed 2
// gives 3 (confirm) and kCancelled 3 gives 4 (cancel), matching the key numbers in Touch.
enum Event { kStroke = 0, kCleared = 1, kConfirmed = 2, kCancelled = 3 };

// memcpy allows reading at any offset of the record, aligned or not, in host byte order.
int32_t Read32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

TqSignPadRec::TqSignPadRec(TqSignPadMgrRec* manager)
    : manager_(manager),
      target_(std::make_unique<platform::EventTarget>(
          [this](uint32_t message, uintptr_t wParam, intptr_t lParam) { return OnMessage(message, wParam, lParam); })) {}

// Clears the shared alive token, so holders of a copy of it can see that the pad is gone.
TqSignPadRec::~TqSignPadRec() {
  *alive_ = false;
  DeleteImageRecord(image_);
}

// Computed in 64 bits so the product cannot overflow. Example: rectangle 0,0 to 4000,2500 gives
// 2500 * 1280 / 4000 = 800 rows; a rectangle 4000 wide and 3 tall gives 0, so no image.
int32_t TqSignPadRec::ImageHeightFor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right <= left || bottom <= top) return 0;
  const int64_t height = (int64_t{bottom} - top) * kImageWidth / (int64_t{right} - left);
  return height >= 1 && height <= kMaxImageHeight ? static_cast<int32_t>(height) : 0;
}

void TqSignPadRec::Bind() {
  index_ = 0;
  {
    // Both library calls are made under libraryLock, like SignPadCommand and SignPadDeviceStatus.
    std::lock_guard library(SignPads().libraryLock);
    if (const auto getInfo = TQ_SIGNPAD_ENTRY(GetDeviceInfo)) getInfo(info_.data());
    if (const auto registerHandler = TQ_SIGNPAD_ENTRY(RegisterTouchInfoCallBack)) registerHandler(SignPadTouch);
  }
  // If GetDeviceInfo is missing, info_ stays all zeros, so the rectangle is empty: no image is
  // made, and OnTouch then drops every pen sample.
  left_ = Read32(&info_[kSignPadRectOffset]);
  top_ = Read32(&info_[kSignPadRectOffset + 4]);
  right_ = Read32(&info_[kSignPadRectOffset + 8]);
  bottom_ = Read32(&info_[kSignPadRectOffset + 12]);
  maxPressure_ = Read32(&info_[kSignPadMaxPressureOffset]);
  const int32_t height = ImageHeightFor(left_, top_, right_, bottom_);
  if (height > 0 && CreateImageRecord(kImageWidth, height, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &image_) == TQ_OK)
    FillWhite();
}

TqResult TqSignPadRec::Close() {
  // Delivers a cancel to the caller if this pad has a callback; without one, Trigger returns an
  // error that Close ignores.
  Trigger(kCancelled);
  // Whatever the pad answered, the signing ends here: the touch handler
  // must not find this pad once it is freed.
  EndSigning();
  // Runs the events still posted by OnTouch now; callback_ is already cleared, so Deliver only
  // frees their image copies before the target goes.
  QCoreApplication::sendPostedEvents(target_.get(), 0);
  {
    std::lock_guard library(SignPads().libraryLock);
    if (const auto unregister = TQ_SIGNPAD_ENTRY(UnregisterTouchInfoCallBack)) unregister(SignPadTouch);
  }
  target_.reset();
  manager_->DetachPad(this);
  return TQ_OK;
}

// Locked because AdjustForRemoval may change the index at the same time.
int32_t TqSignPadRec::Index() {
  std::lock_guard lock(indexLock_);
  return index_;
}

// Example: index 2 becomes 1, 0 becomes -1, and -1 stays -1.
void TqSignPadRec::AdjustForRemoval() {
  std::lock_guard lock(indexLock_);
  if (index_ > 0) --index_;
  else index_ = -1;
}

// activePad and the callback are set under signingLock, the lock SignPadTouch holds, so the touch
// handler never sees a pad without its callback.
TqResult TqSignPadRec::Start(SignPadCallback callback, void* user) {
  SignPadLibrary& pads = SignPads();
  {
    std::lock_guard signing(pads.signingLock);
    if (pads.activePad) return TQ_E_BUSY;
    pads.activePad = this;
    callback_ = callback;
    user_ = user;
  }
  // Command 1 starts signing; if the pad refuses, EndSigning undoes the claim.
  if (SignPadCommand(1) == 0) return TQ_OK;
  EndSigning();
  return TQ_E_DEVICE;
}

void TqSignPadRec::EndSigning() {
  SignPadLibrary& pads = SignPads();
  std::lock_guard signing(pads.signingLock);
  // Clears activePad only when this pad holds it; after that, SignPadTouch drops the samples.
  if (pads.activePad == this) pads.activePad = nullptr;
  callback_ = nullptr;
  user_ = nullptr;
}

TqResult TqSignPadRec::Trigger(int32_t event) {
  if (event < kCleared || event > kCancelled) return TQ_E_BAD_ARGUMENT;
  // A null callback means no signing runs on this pad.
  if (!callback_) return TQ_E_NOT_OPEN;
  if (SignPadCommand(event + 1) != 0) return TQ_E_DEVICE;
  TqImageRec* copy;
  {
    std::lock_guard image(imageLock_);
    inStroke_ = false;
    // A confirm keeps the signature in the image; a clear or cancel whitens it first.
    if (event != kConfirmed) FillWhite();
    copy = CopyImage();
  }
  target_->Send(kSignPadEventMessage, static_cast<uintptr_t>(event), reinterpret_cast<intptr_t>(copy));
  return TQ_OK;
}

void TqSignPadRec::FillWhite() {
  // Fills widthStep * height bytes, including any padding at row ends; the product is taken in
  // size_t.
  if (image_) std::memset(image_->bits, 0xFF, size_t(image_->widthStep) * size_t(image_->height));
}

TqImageRec* TqSignPadRec::CopyImage() const {
  TqImageRec* copy = nullptr;
  // Stays null when there is no image, so the callback then receives a null image.
  if (image_) CloneImageRecord(*image_, &copy);
  return copy;
}

void TqSignPadRec::OnTouch(int x, int y, int pressure, int type) {
  int32_t event;
  TqImageRec* copy;
  {
    std::lock_guard image(imageLock_);
    switch (type) {
      case kPenSample:
        // Drops the sample when there is no image, no pressure range, or a pressure outside
        // 0..maxPressure_. A pressure of 0 lifts the pen: the stroke ends and no event is sent.
        if (!image_ || maxPressure_ <= 0 || pressure < 0 || pressure > maxPressure_) return;
        if (pressure == 0) {
          inStroke_ = false;
          return;
        }
        DrawSample(x, y, pressure);
        event = kStroke;
        break;
      case kClearKey:
        event = kCleared;
        break;
      case kConfirmKey:
        event = kConfirmed;
        break;
      case kCancelKey:
        event = kCancelled;
        break;
      default:
        return;
    }
    // A key ends the current stroke, so the next sample starts a new one instead of joining the
    // old line.
    if (type != kPenSample) inStroke_ = false;
    if (type == kClearKey || type == kCancelKey) FillWhite();
    copy = CopyImage();
  }
  // Posted after the image lock is released; Deliver frees the copy on the creating thread.
  target_->Post(kSignPadEventMessage, static_cast<uintptr_t>(event), reinterpret_cast<intptr_t>(copy));
}

void TqSignPadRec::DrawSample(int x, int y, int pressure) {
  // Scaled in signed 64-bit arithmetic and held to the image, so samples
  // outside the pad's rectangle land on its edge.
  const auto scale = [](int64_t value, int64_t from, int64_t span, int64_t size) {
    // Example: a pad from 0 to 4000 and a 1280-wide image turn x 2000 into 640, and x 5000 into
    // 1600, clamped to 1280; DrawInkLines cuts off what falls outside the image.
    return static_cast<int32_t>(std::clamp<int64_t>((value - from) * size / span, 0, size));
  };
  const Point point{scale(x, left_, int64_t{right_} - left_, image_->width),
                    scale(y, top_, int64_t{bottom_} - top_, image_->height)};
  // The first sample of a stroke fills all four points, so the first draw is a round dot. Each
  // later sample shifts the last four points along, and each call draws three segments through
  // them.
  if (!inStroke_) points_.fill(point);
  else points_ = {points_[1], points_[2], points_[3], point};
  inStroke_ = true;
  // Pen width runs from 1 to 10 pixels. Example: maxPressure_ 1024 and pressure 512 give 512 * 9 /
  // 1024 = 4, plus 1 = 5.
  const double width = double(int64_t{pressure} * 9 / maxPressure_ + 1);
  const auto at = [&](int i) { return QPointF(points_[i].x, points_[i].y); };
  const InkLine lines[] = {{at(0), at(1), width}, {at(1), at(2), width}, {at(2), at(3), width}};
  DrawInkLines(image_->bits, image_->width, image_->height, image_->widthStep, 24, lines);
}

intptr_t TqSignPadRec::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message != kSignPadEventMessage) return 0;
  Deliver(static_cast<int32_t>(wParam), reinterpret_cast<TqImageRec*>(lParam));
  return 0;
}

void TqSignPadRec::Deliver(int32_t event, TqImageRec* copy) {
  // Read before EndSigning clears them, so a confirm or cancel still reaches the callback that was
  // set.
  const SignPadCallback callback = callback_;
  void* const user = user_;
  // A confirm or cancel ends the signing before the caller hears of it, so
  // the callback may start a new one or destroy the pad.
  if (event == kConfirmed || event == kCancelled) EndSigning();
  // The callback is null after Close or EndSigning; the copy is freed in either case.
  if (callback) callback(this, event, copy, user);
  DeleteImageRecord(copy);
}
