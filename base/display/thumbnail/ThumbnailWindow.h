#pragma once
// The strip's window: a scroll area whose viewport is the client area. It
// turns Qt's events into the strip's input operations and shows the back
// buffer that painting fills. It lives on the strip's window thread.
#include <QAbstractScrollArea>
#include <QPointer>

#include "display/thumbnail/ThumbnailGeometry.h"

class QLineEdit;
class QMenu;

struct TqThumbnailRec;

namespace tq::thumbnail {

class ThumbnailWindow : public QAbstractScrollArea {
  Q_OBJECT

 public:
  ThumbnailWindow(TqThumbnailRec& strip, QWidget* parent);

  QSize ClientSize() const;
  // Bars in ten-thousandths of the content; a bar that is not visible hides.
  void SetScrollBars(const ScrollBarState& horizontal, const ScrollBarState& vertical);
  // The pointer's client position, when it is over the client area.
  bool PointerInClient(QPoint* point) const;
  // Shows the back buffer.
  void Present();
  QLineEdit* RenameBox() const { return renameBox_; }
  // The context menu on screen, if any (for tests and the menu's owner).
  QMenu* OpenMenu() const;
  // The strip is going away: from now on the window ignores every event.
  void Detach() { strip_ = nullptr; }
  // Reports an event to the strip's caller from the event loop, once what
  // runs now has returned (the caller's answer may open a window whose
  // events change the strip); dropped when the strip goes first.
  void NotifyLater(uint32_t event, uint32_t param);

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnBarAction(bool horizontal, int action);

  TqThumbnailRec* strip_;
  QLineEdit* renameBox_ = nullptr;
  QPointer<QMenu> menu_;
  bool settingBars_ = false;
};

}  // namespace tq::thumbnail
