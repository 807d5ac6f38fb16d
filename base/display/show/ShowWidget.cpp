/*
 * The window renders into its record's backBitmap under imageLock when it is resized or gets a
 * redraw message, and paintEvent only copies the damaged part of that bitmap to the screen.
 */
#include "display/show/ShowWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>


namespace tq::display {

ShowWidget::ShowWidget(QWidget* parent, std::weak_ptr<TqShowRec> record) : SdkWindow(parent), record_(std::move(record)) {
  setObjectName(QStringLiteral("ShowWnd"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::TabFocus);
}

ShowWidget::~ShowWidget() {
  if (auto show = record_.lock()) {
    std::lock_guard lock(show->imageLock);
    // Only if the record still names this widget, so a newer widget is not forgotten.
    if (show->widget == this) show->widget = nullptr;
  }
}

void ShowWidget::Dispose() {
  // Dropped first, so events handled before the deferred deletion find no record and do nothing.
  record_.reset();
  hide();
  deleteLater();
}

void ShowWidget::OnMessage(uint32_t message, uintptr_t) {
  auto show = record_.lock();
  if (!show || message != kShowRedraw) return;
  // Cleared before rendering, so an image written during the render posts a fresh message.
  show->redrawPending.store(false);
  std::lock_guard lock(show->imageLock);
  RenderShow(*show);
}

void ShowWidget::paintEvent(QPaintEvent* event) {
  auto show = record_.lock();
  if (!show) return;
  std::lock_guard lock(show->imageLock);
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), show->backBitmap, event->rect());
}

void ShowWidget::resizeEvent(QResizeEvent* event) {
  auto show = record_.lock();
  if (!show) return;
  std::lock_guard lock(show->imageLock);
  // At least 1x1: a zero size would give a null image, and RenderShow skips a null bitmap.
  show->backBitmap = QImage(std::max(event->size().width(), 1), std::max(event->size().height(), 1),
                            QImage::Format_RGB32);
  RenderShow(*show);
}

}  // namespace tq::display
