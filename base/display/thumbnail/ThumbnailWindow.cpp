/*
 * The strip's Qt window. It forwards mouse, key, wheel, focus, drag-and-drop and scroll-bar events
 * to the strip's input functions, and paints by copying the strip's back buffer. strip_ points at
 * the record until Detach, and every handler checks it first, so a window that outlives its strip
 * does nothing. A hidden line edit on the viewport serves as the rename box, and the event filter
 * commits the rename when that box loses focus. The strip owns the scroll offsets: SetScrollBars
 * writes the bars, and bar actions become strip scroll requests instead of moving the content.
 */
#include "display/thumbnail/ThumbnailWindow.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include "display/thumbnail/ThumbnailDragDrop.h"
#include "display/thumbnail/ThumbnailFileList.h"
#include "display/thumbnail/ThumbnailInput.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailRename.h"
#include "display/thumbnail/ThumbnailStrip.h"

namespace tq::thumbnail {
namespace {

QPoint PointOf(const QMouseEvent* event) { return event->position().toPoint(); }

}  // namespace

ThumbnailWindow::ThumbnailWindow(TqThumbnailRec& strip, QWidget* parent) : QAbstractScrollArea(parent), strip_(&strip) {
  setObjectName(QStringLiteral("ThumbnailWnd"));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (bool horizontal : {true, false}) {
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    bar->setRange(0, 0);
    // Each bar's user actions reach OnBarAction together with the bar's direction.
    connect(bar, &QScrollBar::actionTriggered, this, [this, horizontal](int action) { OnBarAction(horizontal, action); });
  }
  renameBox_ = new QLineEdit(viewport());
  renameBox_->setObjectName(QStringLiteral("ThumbnailRename"));
  renameBox_->setAlignment(Qt::AlignCenter);
  renameBox_->setMaxLength(kMaxRenameLength);
  renameBox_->hide();
  renameBox_->installEventFilter(this);
  setGeometry(-1, -1, 1, 1);
}

QSize ThumbnailWindow::ClientSize() const { return viewport()->size(); }

void ThumbnailWindow::SetScrollBars(const ScrollBarState& horizontal, const ScrollBarState& vertical) {
  // While this is set, OnBarAction ignores bar actions, so the bars' own updates are not read back
  // as scroll requests.
  settingBars_ = true;
  for (bool isHorizontal : {true, false}) {
    const ScrollBarState& state = isHorizontal ? horizontal : vertical;
    QScrollBar* bar = isHorizontal ? horizontalScrollBar() : verticalScrollBar();
    if (!state.visible) {
      bar->setRange(0, 0);
      continue;
    }
    // The range is kScrollRange minus the page, so at the maximum position the thumb's far edge
    // reaches the end of the content.
    bar->setRange(0, std::max(0, kScrollRange - state.page));
    bar->setPageStep(state.page);
    bar->setValue(state.position);
  }
  settingBars_ = false;
}

bool ThumbnailWindow::PointerInClient(QPoint* point) const {
  const QPoint local = viewport()->mapFromGlobal(QCursor::pos());
  // The pointer must be inside the viewport rect and the viewport must be under the mouse, so a
  // cursor over a window covering the viewport does not count.
  if (!viewport()->rect().contains(local) || !viewport()->underMouse()) return false;
  *point = local;
  return true;
}

void ThumbnailWindow::Present() { viewport()->update(); }

void ThumbnailWindow::NotifyLater(uint32_t event, uint32_t param) {
  QMetaObject::invokeMethod(
      this, [this, event, param] { if (strip_) Notify(*strip_, event, param); }, Qt::QueuedConnection);
}

QMenu* ThumbnailWindow::OpenMenu() const { return menu_; }

bool ThumbnailWindow::viewportEvent(QEvent* event) {
  if (strip_ && event->type() == QEvent::Leave) OnPointerLeave(*strip_);
  return QAbstractScrollArea::viewportEvent(event);
}

void ThumbnailWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  // Stays white until a back buffer exists; otherwise only the area being painted is copied.
  if (!strip_ || strip_->backBuffer.isNull()) painter.fillRect(area, Qt::white);
  else painter.drawImage(area, strip_->backBuffer, area);
}

void ThumbnailWindow::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!strip_) return;
  // An open rename box is applied before the tiles are relaid out to the new size.
  CommitRename(*strip_);
  RelayoutAndPaint(*strip_);
}

void ThumbnailWindow::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  if (!strip_ || event->reason() == Qt::PopupFocusReason) return;  // the context menu opened
  OnFocusLost(*strip_);
}

void ThumbnailWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (!strip_) return;
  const QPoint point = event->pos();
  const std::vector<MenuEntry> entries = BuildContextMenu(*strip_, point.x(), point.y());
  if (entries.empty()) return;
  // A menu still open is removed through the event loop rather than at once, because it may be in
  // the middle of its own events.
  if (menu_) menu_->deleteLater();
  auto* menu = new QMenu(this);
  menu_ = menu;
  menu->setObjectName(QStringLiteral("ThumbnailMenu"));
  // A closed menu deletes itself, and menu_, being a QPointer, then reads null.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const MenuEntry& entry : entries) {
    if (entry.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdWString(entry.text));
    action->setEnabled(entry.enabled);
    action->setData(entry.id);
    const uint32_t id = entry.id;
    // The id is captured by value, and strip_ is checked when the action fires, because the strip
    // may have detached while the menu was open.
    connect(action, &QAction::triggered, this, [this, id] {
      if (strip_) OnMenuCommand(*strip_, id);
    });
  }
  menu->popup(event->globalPos());
}

void ThumbnailWindow::keyPressEvent(QKeyEvent* event) {
  if (strip_) OnKey(*strip_, event->key(), event->modifiers());
}

void ThumbnailWindow::mousePressEvent(QMouseEvent* event) {
  if (!strip_) return;
  const QPoint point = PointOf(event);
  // The focus first: an open rename box applies before anything changes.
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) OnLeftPress(*strip_, point.x(), point.y(), event->modifiers());
  else if (event->button() == Qt::RightButton) OnRightPress(*strip_, point.x(), point.y());
}

void ThumbnailWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!strip_) return;
  const QPoint point = PointOf(event);
  OnPointerMove(*strip_, point.x(), point.y());
}

void ThumbnailWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (strip_ && event->button() == Qt::LeftButton) OnLeftRelease(*strip_);
}

void ThumbnailWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = PointOf(event);
  if (strip_ && event->button() == Qt::LeftButton) OnDoubleClick(*strip_, point.x(), point.y());
}

void ThumbnailWindow::wheelEvent(QWheelEvent* event) {
  if (!strip_) return;
  // The vertical delta is used; the horizontal one only when the vertical one is zero.
  OnWheel(*strip_, event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x(),
          event->modifiers());
}

void ThumbnailWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag is accepted only when its data offers files.
  if (strip_ && event->mimeData() && OffersFiles(*event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void ThumbnailWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!strip_) return event->ignore();
  ShowDropMark(*strip_, event->position().toPoint());
  event->acceptProposedAction();
}

void ThumbnailWindow::dragLeaveEvent(QDragLeaveEvent*) {
  if (strip_) HideDropMark(*strip_);
}

void ThumbnailWindow::dropEvent(QDropEvent* event) {
  if (!strip_) return event->ignore();
  const auto files = event->mimeData() ? FilesOfMimeData(*event->mimeData()) : std::nullopt;
  // Dropped files are listed, never taken: the source keeps them.
  event->setDropAction(Qt::CopyAction);
  if (HandleDrop(*strip_, files, event->position().toPoint())) event->accept();
  else event->ignore();
}

void ThumbnailWindow::scrollContentsBy(int, int) {
  // Offsets follow the strip's own arithmetic (OnBarAction), not the bar.
}

bool ThumbnailWindow::eventFilter(QObject* watched, QEvent* event) {
  // When the box loses focus, for example by a click elsewhere or by Tab, the typed name is
  // applied.
  if (strip_ && watched == renameBox_ && event->type() == QEvent::FocusOut) CommitRename(*strip_);
  return QAbstractScrollArea::eventFilter(watched, event);
}

void ThumbnailWindow::OnBarAction(bool horizontal, int action) {
  // Ignored while SetScrollBars writes the bars, or once the window is detached.
  if (settingBars_ || !strip_) return;
  QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: OnScroll(*strip_, horizontal, ScrollRequest::kLineBack); break;
    case QAbstractSlider::SliderSingleStepAdd: OnScroll(*strip_, horizontal, ScrollRequest::kLineForward); break;
    case QAbstractSlider::SliderPageStepSub: OnScroll(*strip_, horizontal, ScrollRequest::kPageBack); break;
    case QAbstractSlider::SliderPageStepAdd: OnScroll(*strip_, horizontal, ScrollRequest::kPageForward); break;
    case QAbstractSlider::SliderToMinimum: OnScroll(*strip_, horizontal, ScrollRequest::kToStart); break;
    case QAbstractSlider::SliderToMaximum: OnScroll(*strip_, horizontal, ScrollRequest::kToEnd); break;
    case QAbstractSlider::SliderMove:
      // A drag of the thumb passes the slider's own position and returns, leaving the slider where
      // the user put it.
      OnScroll(*strip_, horizontal, ScrollRequest::kToPosition, bar->sliderPosition());
      return;
    default: return;
  }
  // The bar would apply its own step after this; keep the position just set.
  const int value = bar->value();
  bar->setSliderPosition(value);
}

}  // namespace tq::thumbnail
