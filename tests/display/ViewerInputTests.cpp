// The viewer's input: zoom limits and events, the wheel's anchor, ROI editing
// with the mouse, dropped files and drag-out, driven through real Qt events.
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>

#include "ViewerFixture.h"
#include "display/viewer/ViewerCursors.h"
#include "display/viewer/ViewerInput.h"
#include "display/viewer/ViewerWidget.h"

namespace {

using namespace viewertest;

// Every input test starts from this solid 500 x 250 frame already shown and an empty event list.
// ROI ratios below are parts of 10000 of the picture, so a client point maps to x = (cx - 250) /
// 500 and y = (cy - 375) / 250.
class ViewerInputTest : public ViewerTest {
 protected:
  // A 500 x 250 frame in the 1000 x 1000 window: shown at its size, centred
  // at (250, 375) .. (750, 625).
  void SetUp() override {
    ViewerTest::SetUp();
    frame_ = SolidFrame(500, 250, 10, 20, 30);
    // Show waits for the repaint, so viewRect already reflects the frame when a test first reads
    // it.
    Show(*frame_);
    // Drops the events raised by showing the first frame, so each test counts only its own.
    events_.clear();
  }
  QWidget* Widget() { return Record().widget; }
  tq::display::ViewRect View() {
    // The rectangle is copied under overlayLock, as the fixture's other readers of the record do.
    std::lock_guard lock(Record().overlayLock);
    return Record().viewRect;
  }
  RoiRatio Roi() {
    // Every field starts at -1, so a failed get, already reported by the EXPECT, leaves a ratio no
    // valid ROI can have.
    RoiRatio ratio{-1, -1, -1, -1};
    EXPECT_EQ(TqGetViewerROIRatio(viewer_, &ratio), TQ_OK);
    return ratio;
  }
  // The drag passes through the midpoint, so the widget sees two moves before the release; Settle
  // then waits for the ROI's repaint.
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Widget(), (from + to) / 2);
    QTest::mouseMove(Widget(), to);
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, to);
    Settle();
  }
  Image frame_;
};

// The loop ends at the first zoom-in that raises no event, which is the limit; 40 steps bounds it.
// At the limit the frame is 10000 wide, twenty times its fitted 500, and the last event reports
// ratio 10000.
TEST_F(ViewerInputTest, ZoomStopsAtTwentyTimesAndAtTheFit) {
  int steps = 0;
  while (steps < 40) {
    const size_t before = events_.size();
    ASSERT_EQ(TqSetViewerZoomIn(viewer_), TQ_OK);
    if (events_.size() == before) break;  // the limit: no event
    ++steps;
  }
  EXPECT_LT(steps, 40);
  EXPECT_FLOAT_EQ(View().Width(), 10000.0f);
  EXPECT_FLOAT_EQ(View().Height(), 5000.0f);
  EXPECT_EQ(events_.back().param, 10000);
  while (steps-- > 0) ASSERT_EQ(TqSetViewerZoomOut(viewer_), TQ_OK);
  EXPECT_FLOAT_EQ(View().Width(), 500.0f);
  EXPECT_EQ(events_.back().param, 0);

  // A ratio maps linearly from the fit to the 20x limit: 5000 gives 500 + 0.5 * (10000 - 500) =
  // 5250. A rejected ratio leaves the previous case's 5250 in place, so the order of the cases
  // matters.
  struct Case {
    int32_t ratio;
    TqResult result;
    float width;
  } cases[] = {{0, TQ_OK, 500}, {10000, TQ_OK, 10000}, {5000, TQ_OK, 5250}, {10001, TQ_E_BAD_ARGUMENT, 5250},
               {-1, TQ_E_BAD_ARGUMENT, 5250}};
  for (const Case& c : cases) {
    events_.clear();
    EXPECT_EQ(TqSetViewerZoomRatio(viewer_, c.ratio), c.result) << c.ratio;
    EXPECT_FLOAT_EQ(View().Width(), c.width) << c.ratio;
    if (c.result == TQ_OK) {
      // Each accepted ratio raises exactly one layout event, and it carries the ratio that was
      // set.
      ASSERT_EQ(events_.size(), 1u);
      EXPECT_EQ(events_[0].event, TQ_VIEWER_EVENT_LAYOUT);
      EXPECT_EQ(events_[0].param, c.ratio);
    }
  }
}

TEST_F(ViewerInputTest, OriginalWithoutAFrameReportsRatioZero) {
  ASSERT_EQ(TqClearViewerImage(viewer_), TQ_OK);
  Settle();
  events_.clear();
  // With no frame, original size still raises a single event, and its ratio is 0.
  ASSERT_EQ(TqSetViewerOriginal(viewer_), TQ_OK);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].param, 0);
}

TEST_F(ViewerInputTest, TheWheelKeepsThePointUnderThePointer) {
  // At 2000 the frame is 500 + 0.2 * 9500 = 2400 wide, which is more than the 1000-pixel window.
  ASSERT_EQ(TqSetViewerZoomRatio(viewer_, 2000), TQ_OK);  // wider than the window
  const QPoint at(600, 500);
  // The fraction of the picture's width that lies under the pointer, taken from the current view
  // rectangle.
  const auto pictureX = [&] {
    const auto r = View();
    return (at.x() - r.left) / r.Width();
  };
  const float before = pictureX();
  // A step of 120 upward zooms in; the point under the pointer may drift by at most a thousandth
  // of the picture.
  QWheelEvent wheel(at, Widget()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Widget(), &wheel);
  EXPECT_NEAR(pictureX(), before, 1e-3);
  EXPECT_GT(View().Width(), 2000.0f);
}

TEST_F(ViewerInputTest, RoiDrawnEitherWayGivesTheSameRatioAndIsClipped) {
  ASSERT_EQ(TqSetViewerStatus(viewer_, TQ_VIEWER_STATUS_DRAW_ROI), TQ_OK);
  // A status other than 0 or 1 is refused, and the viewer stays in ROI drawing.
  EXPECT_EQ(TqSetViewerStatus(viewer_, 2), TQ_E_BAD_ARGUMENT);
  // From (300, 400) to (500, 500): (300 - 250) / 500 = 0.1 and (400 - 375) / 250 = 0.1 give 1000,
  // while 250 / 500 and 125 / 250 give 5000.
  Drag({300, 400}, {500, 500});
  const RoiRatio forward = Roi();
  EXPECT_EQ(forward.left, 1000);
  EXPECT_EQ(forward.top, 1000);
  EXPECT_EQ(forward.right, 5000);
  EXPECT_EQ(forward.bottom, 5000);
  EXPECT_EQ(events_.back().event, TQ_VIEWER_EVENT_ROI);
  // Passing null clears the ROI before the next drag.
  ASSERT_EQ(TqSetViewerROIRatio(viewer_, nullptr), TQ_OK);
  // Dragging up and to the left gives the same rectangle, because the corners are put in order.
  Drag({500, 500}, {300, 400});
  const RoiRatio backward = Roi();
  EXPECT_EQ(std::tie(backward.left, backward.top, backward.right, backward.bottom),
            std::tie(forward.left, forward.top, forward.right, forward.bottom));
  ASSERT_EQ(TqSetViewerROIRatio(viewer_, nullptr), TQ_OK);
  // The start point is 0.9 across and 0.9 down; the end lies beyond (750, 625), so right and
  // bottom stop at 10000.
  Drag({700, 600}, {900, 900});  // ends outside the picture
  const RoiRatio clipped = Roi();
  EXPECT_EQ(clipped.right, 10000);
  EXPECT_EQ(clipped.bottom, 10000);
  // A click without movement sets nothing.
  ASSERT_EQ(TqSetViewerROIRatio(viewer_, nullptr), TQ_OK);
  events_.clear();
  // A press and release at one point makes no ROI: the get reports not ready and no event is
  // raised.
  Drag({400, 450}, {400, 450});
  RoiRatio none;
  EXPECT_EQ(TqGetViewerROIRatio(viewer_, &none), TQ_E_NOT_READY);
  EXPECT_TRUE(events_.empty());
}

TEST_F(ViewerInputTest, ACornerDraggedAcrossBecomesTheOppositeHandle) {
  // Client corners: 250 + 0.2 * 500 = 350 and 375 + 0.2 * 250 = 425; 250 + 0.6 * 500 = 550 and 375
  // + 0.6 * 250 = 525.
  const RoiRatio ratio{2000, 2000, 6000, 6000};  // client (350, 425) .. (550, 525)
  ASSERT_EQ(TqSetViewerROIRatio(viewer_, &ratio), TQ_OK);
  Settle();
  // The drop point is 0.8 across and 0.8 down, past the other corner at 0.6, so the corner that
  // stayed becomes the top-left and the ROI is 6000 .. 8000.
  Drag({350, 425}, {650, 575});  // the top-left corner past the bottom-right one
  const RoiRatio turned = Roi();
  EXPECT_EQ(turned.left, 6000);
  EXPECT_EQ(turned.top, 6000);
  EXPECT_EQ(turned.right, 8000);
  EXPECT_EQ(turned.bottom, 8000);
  // Moving against the picture's edge keeps the size.
  Drag({600, 550}, {800, 550});  // the ROI lies at (550, 525) .. (650, 575)
  const RoiRatio moved = Roi();
  EXPECT_EQ(moved.right, 10000);
  EXPECT_EQ(moved.left, 8000);
  // Double click clears it.
  QTest::mouseDClick(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(700, 550));
  RoiRatio none;
  EXPECT_EQ(TqGetViewerROIRatio(viewer_, &none), TQ_E_NOT_READY);
}

TEST_F(ViewerInputTest, RoiRatioArguments) {
  // flat has left equal to right; a zero-width ROI is refused.
  const RoiRatio whole{0, 0, 10000, 10000}, flat{500, 0, 500, 10000};
  ASSERT_EQ(TqSetViewerROIRatio(viewer_, &whole), TQ_OK);
  EXPECT_EQ(Roi().right, 10000);
  EXPECT_EQ(TqSetViewerROIRatio(viewer_, &flat), TQ_E_BAD_ARGUMENT);
}

// The viewer's own cursors: the cross where a new ROI can be drawn and the
// short cross while the button is down; over a picture larger than the
// window the open hand, and the grabbing hand while panning; with drag-out
// on, the open hand everywhere.
TEST_F(ViewerInputTest, CursorsFollowTheStatusAndThePress) {
  using tq::display::ViewerCursor;
  using tq::display::ViewerCursorShape;
  // Each of the viewer's cursors is a 32 x 32 bitmap with the listed hot spot; the two crosses
  // share a hot spot but must still differ.
  const struct {
    ViewerCursor which;
    QPoint hotSpot;
  } shapes[] = {{ViewerCursor::kOpenHand, {7, 7}},
                {ViewerCursor::kGrabbingHand, {6, 5}},
                {ViewerCursor::kCross, {15, 15}},
                {ViewerCursor::kShortCross, {15, 15}}};
  for (const auto& shape : shapes) {
    const QCursor& cursor = ViewerCursorShape(shape.which);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), shape.hotSpot) << int(shape.which);
    EXPECT_EQ(cursor.bitmap().size(), QSize(32, 32));
    EXPECT_EQ(cursor.mask().size(), QSize(32, 32));
  }
  EXPECT_NE(ViewerCursorShape(ViewerCursor::kCross), ViewerCursorShape(ViewerCursor::kShortCross));

  // onPicture lies inside the fitted frame at (250, 375) .. (750, 625), offPicture outside it.
  const QPoint onPicture(500, 500), offPicture(100, 100), further(520, 520);
  ASSERT_EQ(TqSetViewerStatus(viewer_, TQ_VIEWER_STATUS_DRAW_ROI), TQ_OK);
  QTest::mouseMove(Widget(), offPicture);
  EXPECT_EQ(Widget()->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseMove(Widget(), onPicture);
  EXPECT_EQ(Widget()->cursor(), ViewerCursorShape(ViewerCursor::kCross));
  QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, onPicture);
  QTest::mouseMove(Widget(), further);
  EXPECT_EQ(Widget()->cursor(), ViewerCursorShape(ViewerCursor::kShortCross));
  QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, further);
  ASSERT_EQ(TqSetViewerROIRatio(viewer_, nullptr), TQ_OK);

  ASSERT_EQ(TqSetViewerStatus(viewer_, TQ_VIEWER_STATUS_PAN), TQ_OK);
  QTest::mouseMove(Widget(), onPicture);
  EXPECT_EQ(Widget()->cursor().shape(), Qt::ArrowCursor);  // fitted: nothing to pan
  // At 2000 the frame is 2400 x 1200, larger than the window both ways.
  ASSERT_EQ(TqSetViewerZoomRatio(viewer_, 2000), TQ_OK);
  QTest::mouseMove(Widget(), offPicture);
  EXPECT_EQ(Widget()->cursor(), ViewerCursorShape(ViewerCursor::kOpenHand));
  QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, offPicture);
  QTest::mouseMove(Widget(), onPicture);
  EXPECT_EQ(Widget()->cursor(), ViewerCursorShape(ViewerCursor::kGrabbingHand));
  QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, onPicture);

  ASSERT_EQ(TqSetViewerZoomRatio(viewer_, 0), TQ_OK);
  // Any callback turns drag-out on, and then the open hand shows even off the picture.
  ASSERT_EQ(TqEnableViewerDragFiles(viewer_, [](TqViewer, wchar_t(*)[512], int32_t*, int32_t*, void*) {}, nullptr),
            TQ_OK);
  QTest::mouseMove(Widget(), offPicture);
  EXPECT_EQ(Widget()->cursor(), ViewerCursorShape(ViewerCursor::kOpenHand));
  ASSERT_EQ(TqDisableViewerDragFiles(viewer_), TQ_OK);
  // The point is one pixel away, so the move goes to a new position after drag-out is turned off.
  QTest::mouseMove(Widget(), offPicture + QPoint(1, 1));
  EXPECT_EQ(Widget()->cursor().shape(), Qt::ArrowCursor);
}

// The drag loop replaced: the target either moves the files or the user
// cancels.
Qt::DropAction nextAction = Qt::IgnoreAction;
// The local paths the viewer put into the drag data; nextAction is the answer the replaced loop
// returns.
QStringList dragged;

class DragOutTest : public ViewerInputTest {
 protected:
  void SetUp() override {
    ViewerInputTest::SetUp();
    // The loop records the URLs, deletes the data it was given and returns nextAction, with no
    // real drag taking place.
    tq::display::SetViewerDragLoop([](QWidget*, QMimeData* data) {
      dragged.clear();
      for (const QUrl& url : data->urls()) dragged << url.toLocalFile();
      delete data;
      return nextAction;
    });
  }
  void TearDown() override {
    // The default loop is restored before the viewer is destroyed.
    tq::display::SetViewerDragLoop(nullptr);
    ViewerInputTest::TearDown();
  }
  // Copies each path from the vector at user into a slot of at most 511 characters plus the
  // terminator, and asks for deletion after a move.
  static void Offer(TqViewer, wchar_t (*paths)[512], int32_t* count, int32_t* deleteAfter, void* user) {
    const auto& files = *static_cast<std::vector<std::wstring>*>(user);
    for (size_t i = 0; i < files.size(); ++i) std::wcsncpy(paths[i], files[i].c_str(), 511);
    *count = 1000;  // more than there is room for: clamped
    *deleteAfter = 1;
  }
};

TEST_F(DragOutTest, OnlyAnAcceptedMoveDeletesTheFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("page.jpg");
  // Opening the file creates it empty; the temporary QFile closes it at the end of the statement.
  QFile(path).open(QIODevice::WriteOnly);
  std::vector<std::wstring> files{path.toStdWString()};
  ASSERT_EQ(TqEnableViewerDragFiles(viewer_, &DragOutTest::Offer, &files), TQ_OK);
  // A second enable while drag-out is on gives busy.
  EXPECT_EQ(TqEnableViewerDragFiles(viewer_, &DragOutTest::Offer, &files), TQ_E_BUSY);
  struct Case {
    Qt::DropAction action;
    bool kept;
  } cases[] = {{Qt::IgnoreAction, true}, {Qt::CopyAction, true}, {Qt::MoveAction, false}};
  // Each press and release at the centre starts a drag of the one path. Ignore and copy keep the
  // file for the next case; the move comes last because it removes the file.
  for (const Case& c : cases) {
    nextAction = c.action;
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    EXPECT_EQ(dragged, QStringList{path});
    EXPECT_EQ(QFile::exists(path), c.kept) << c.action;
  }
}

TEST_F(ViewerInputTest, ADroppedImageIsShownAndOtherFilesAreIgnored) {
  QTemporaryDir dir;
  const QString picture = dir.filePath("drop.bmp");
  Image dropped = SolidFrame(40, 30, 200, 100, 50);
  ASSERT_EQ(TqSaveImage(dropped.get(), picture.toStdWString().c_str(), 0), TQ_OK);
  const QString text = dir.filePath("notes.txt");
  QFile file(text);
  file.open(QIODevice::WriteOnly);
  file.write("not a picture");
  file.close();
  // The text file is dropped first and is ignored; the picture dropped after it then sets the
  // shown size to 40 x 30.
  for (const QString& path : {text, picture}) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The drop handler is called directly with the record, not through a Qt drop event.
    tq::display::OnViewerDrop(Record(), data);
  }
  Settle();
  int32_t width = 0, height = 0;
  ASSERT_EQ(TqGetImageOfViewer(viewer_, &width, &height, nullptr), TQ_OK);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
}

// A dropped path is taken whole, however long: its 260-character prefix
// names another picture here.
TEST_F(ViewerInputTest, ALongDroppedPathIsTakenWhole) {
  QTemporaryDir dir;
  // The folder ends at 200 characters wherever the temporary folder lies, so
  // that the 260-character prefix falls inside the file's own name.
  ASSERT_LT(dir.path().size(), 150);
  // The folder's length is len + 1 + (200 - len - 1) = 200.
  const QString folder = dir.filePath(QString(200 - dir.path().size() - 1, QChar('d')));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The path is 200 + 1 + 95 + 4 = 300 long; its 260-character prefix is the folder, a slash and
  // 59 'p's, with no .bmp ending.
  const QString path = folder + "/" + QString(300 - folder.size() - 5, QChar('p')) + ".bmp";
  const QString prefix = path.left(260);
  ASSERT_GT(path.size(), 260);
  // A 40-wide picture goes to the full path and a 20-wide one to the prefix. Each is saved under a
  // short .bmp name and then renamed into place.
  for (const auto& [file, width] : {std::pair{path, 40}, std::pair{prefix, 20}}) {
    Image picture = SolidFrame(width, 30, 200, 100, 50);
    const QString saved = dir.filePath(QString::number(width) + ".bmp");
    ASSERT_EQ(TqSaveImage(picture.get(), saved.toStdWString().c_str(), 0), TQ_OK);
    ASSERT_TRUE(QFile::rename(saved, file));
  }
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  tq::display::OnViewerDrop(Record(), data);
  Settle();
  int32_t width = 0;
  ASSERT_EQ(TqGetImageOfViewer(viewer_, &width, nullptr, nullptr), TQ_OK);
  // 40 shows that the whole path was opened; 20 would mean the name was cut at 260.
  EXPECT_EQ(width, 40);
}

// The caller's periodic timer: checked arguments, one timer at a time (the
// first callback stays), calls on the window thread until it is disabled or
// the viewer goes.
struct TimerCalls {
  // Ticks seen; offThread and wrongViewer are set if a tick comes off the application thread or
  // names another viewer.
  std::atomic<int> count{0};
  std::atomic<bool> offThread{false};
  TqViewer viewer = nullptr;
  std::atomic<bool> wrongViewer{false};
};

void CountTimer(TqViewer viewer, void* user) {
  auto* calls = static_cast<TimerCalls*>(user);
  ++calls->count;
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) calls->offThread = true;
  if (viewer != calls->viewer) calls->wrongViewer = true;
}

TEST_F(ViewerInputTest, TheTimerCallsBackOnTheWindowThreadUntilItIsDisabled) {
  TimerCalls first, second;
  first.viewer = second.viewer = viewer_;
  // An interval of 0 and a null callback are both refused.
  EXPECT_EQ(TqEnableViewerTimer(viewer_, 0, CountTimer, &first), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqEnableViewerTimer(viewer_, 5, nullptr, &first), TQ_E_BAD_ARGUMENT);
  TqResult fromThread = TQ_OK;
  // Enabling from another thread is refused with a wrong-thread result rather than carried to the
  // window thread.
  std::thread([&] { fromThread = TqEnableViewerTimer(viewer_, 5, CountTimer, &first); }).join();
  EXPECT_EQ(fromThread, TQ_E_WRONG_THREAD);

  ASSERT_EQ(TqEnableViewerTimer(viewer_, 5, CountTimer, &first), TQ_OK);
  // While one timer runs, a second enable gives busy; the first callback keeps the ticks and the
  // second gets none.
  EXPECT_EQ(TqEnableViewerTimer(viewer_, 5, CountTimer, &second), TQ_E_BUSY);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return first.count.load() >= 3; }));
  EXPECT_EQ(second.count.load(), 0);
  EXPECT_FALSE(first.offThread.load());
  EXPECT_FALSE(first.wrongViewer.load());

  ASSERT_EQ(TqDisableViewerTimer(viewer_), TQ_OK);
  const int stopped = first.count.load();
  // At a 5 ms interval, 30 ms would give several more ticks if the timer were still running.
  tqtest::PumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(first.count.load(), stopped);
  EXPECT_EQ(TqDisableViewerTimer(viewer_), TQ_OK);  // already off: nothing

  // On again with another callback, then the viewer goes with it running.
  ASSERT_EQ(TqEnableViewerTimer(viewer_, 5, CountTimer, &second), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return second.count.load() >= 1; }));
  // Destroying the viewer stops the running timer. The stale handle then gives a null-handle
  // result, and viewer_ is cleared so TearDown does not destroy it again.
  ASSERT_EQ(TqDestroyViewer(viewer_), TQ_OK);
  const int atDestroy = second.count.load();
  tqtest::PumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(second.count.load(), atDestroy);
  EXPECT_EQ(TqEnableViewerTimer(viewer_, 5, CountTimer, &second), TQ_E_NULL_HANDLE);
  viewer_ = nullptr;
}

// A new viewer starts in pan. Reading from another thread gives wrong thread and leaves the status
// as it was.
TEST_F(ViewerInputTest, StatusIsReadBackAndOnlyZeroOrOneIsTaken) {
  int32_t status = -1;
  ASSERT_EQ(TqGetViewerStatus(viewer_, &status), TQ_OK);
  EXPECT_EQ(status, TQ_VIEWER_STATUS_PAN);
  ASSERT_EQ(TqSetViewerStatus(viewer_, TQ_VIEWER_STATUS_DRAW_ROI), TQ_OK);
  ASSERT_EQ(TqGetViewerStatus(viewer_, &status), TQ_OK);
  EXPECT_EQ(status, TQ_VIEWER_STATUS_DRAW_ROI);
  EXPECT_EQ(TqSetViewerStatus(viewer_, 2), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetViewerStatus(viewer_, nullptr), TQ_E_BAD_ARGUMENT);
  TqResult fromThread = TQ_OK;
  std::thread([&] { fromThread = TqGetViewerStatus(viewer_, &status); }).join();
  EXPECT_EQ(fromThread, TQ_E_WRONG_THREAD);
  ASSERT_EQ(TqGetViewerStatus(viewer_, &status), TQ_OK);
  EXPECT_EQ(status, TQ_VIEWER_STATUS_DRAW_ROI);
  EXPECT_EQ(TqGetViewerStatus(nullptr, &status), TQ_E_NULL_HANDLE);
}

}  // namespace
