#include "app/FrameWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "app/About.h"
#include "app/FrameLayout.h"
#include "app/FrameTools.h"
#include "app/UserDesktop.h"
#include "app/recording/RecordControl.h"
#include "app/settings/ConfigFile.h"
#include "app/settings/SettingsReport.h"
#include "app/thumbs/ThumbCommands.h"
#include "app/viewer/SavedPlacement.h"

namespace scanner {
namespace {

constexpr const char* kToolGroups[] = {
    "doc_setting_layout", "customer_setting_layout", "scene_setting_layout", "image_setting_layout",
    "deskew_layout",      "watermark_layout",        "export_pdf_layout",    "record_layout",
    "auto_capture_layout", "timer_capture_layout",   "read_idcard_layout",   "read_fingerprint_layout",
    "barcode_layout",     "print_layout",
};
constexpr const char* kPopupOptions[] = {"image_setting", "deskew", "watermark"};
// How soon a close put off by a modal window is tried again.
constexpr int kCloseRetryMilliseconds = 20;
// How long after leaving the maximised state the window manager's place for
// the window is still awaited.
constexpr int kUnmaximisedFitMilliseconds = 2000;

// True while an event loop runs above the program's own (a modal window's),
// or a modal window is up.
bool InsideModalLoop() {
  return QApplication::activeModalWidget() != nullptr || QThread::currentThread()->loopLevel() > 1;
}

// Ends the modal window on top as its close button would; a window that
// refuses (the busy window while it reads) ends on its own.
void EndModalWindow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  else if (modal) modal->close();
}

}  // namespace

FrameWnd::FrameWnd(Sdk& sdk)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), sdk_(sdk), skin_(this, "frame_wnd", this),
      options_(sdk) {
  setObjectName("TqScannerFrameWnd");
  setAttribute(Qt::WA_DeleteOnClose, false);
  clicks_["aboutbtn"] = [this] { About(this).ShowModal(); };
  clicks_["closebtn"] = [this] { close(); };
  clicks_["minbtn"] = [this] { showMinimized(); };
  clicks_["maxbtn"] = [this] { showMaximized(); };
  clicks_["restorebtn"] = [this] { showNormal(); };
  clicks_["close_thumbnail"] = [this] { SetStripColumnShown(false); };
  clicks_["open_thumbnail"] = [this] { SetStripColumnShown(true); };
  clicks_["open_save_path"] = [this] { OpenSaveFolder(); };
  clicks_["read_idcard"] = [this] { ShowIdReaderDialog(); };
  clicks_["read_fingerprint"] = [this] { ShowFpCollectorDialog(); };
  thumbs_ = std::make_unique<ThumbCommands>(*this);
  OnCreate();
}

FrameWnd::~FrameWnd() { OnDestroy(); }

void FrameWnd::OnCreate() {
  // The kept fingerprint starts empty; the popups and the viewer's overlays
  // hang off this window.
  fpImage_ = nullptr;
  fpTemplate_ = nullptr;

  if (const TqResult result = sdk_.CreateViewer(this, this, &viewer_)) qWarning("TqScanner: no viewer (%d)", result);
  options_.SetViewer(viewer_);
  tools_ = std::make_unique<FrameTools>(*this);
  recording_ = std::make_unique<RecordControl>(*this);
  sdk_.SetViewerBkColor(viewer_, 0xFAFAFA);

  if (const TqResult result = sdk_.CreateThumbnail(this, 2, this, &strip_))
    qWarning("TqScanner: no thumbnail strip (%d)", result);
  sdk_.SetThumbnailBkColor(strip_, 0xF4F4F4);
  sdk_.SetThumbnailZoomRatio(strip_, 4000);

  // A manager that cannot be made stays null and its tool group hidden.
  sdk_.CreateBarcodeMgr(&barcodeMgr_);
  sdk_.CreateIdReaderMgr(this, &idReaderMgr_);
  sdk_.CreateFpCollectorMgr(this, &fpCollectorMgr_);
  sdk_.CreateMediaMgr(&mediaMgr_);
  sdk_.CreateFpMgr(&fpMgr_);

  SettingsReport report;
  options_.Values() = ReadSettings(&report);
  view_ = ReadViewSettings(&report);
  TellSettingsReport(report);
  tools_->ApplyViewSettings(view_);
  if (view_.direction != 0) sdk_.SetViewerDirection(viewer_, view_.direction);
  if (view_.customEnable) sdk_.SetViewerROIRatio(viewer_, &view_.custom);

  // Last: the devices present are reported from inside this call, so the
  // camera groups appear and the stored camera opens now.
  if (const TqResult result = sdk_.CreateDeviceMgr(this, &deviceMgr_))
    qWarning("TqScanner: no device manager (%d)", result);

  if (mediaMgr_) ShowToolGroup("record_layout", "record");
  if (barcodeMgr_) ShowToolGroup("barcode_layout", "barcode");
  if (idReaderMgr_) ShowToolGroup("read_idcard_layout", "read_idcard");
  if (fpCollectorMgr_ && fpMgr_) ShowToolGroup("read_fingerprint_layout", "read_fingerprint");
  UpdateLayout();
}

void FrameWnd::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  OpenCamera(0);  // ends a recording too
  recording_.reset();

  options_.SetMikeIndex(-1);
  for (Handle mike : options_.Mikes()) sdk_.DestroyMike(mike);
  options_.Mikes().clear();

  sdk_.DestroyDeviceMgr(deviceMgr_);
  deviceMgr_ = nullptr;
  docCameras_ = customerCameras_ = sceneCameras_ = 0;

  WriteSettingsFile();

  sdk_.DestroyFpMgr(fpMgr_);
  fpMgr_ = nullptr;
  sdk_.DestroyMediaMgr(mediaMgr_);
  mediaMgr_ = nullptr;
  sdk_.DestroyFpCollector(fpCollector_);
  fpCollector_ = nullptr;
  sdk_.DestroyFpCollectorMgr(fpCollectorMgr_);
  fpCollectorMgr_ = nullptr;
  sdk_.DestroyIdReader(idReader_);
  idReader_ = nullptr;
  sdk_.DestroyIdReaderMgr(idReaderMgr_);
  idReaderMgr_ = nullptr;
  sdk_.DestroyBarcodeMgr(barcodeMgr_);
  barcodeMgr_ = nullptr;
  sdk_.DestroyThumbnail(strip_);
  strip_ = nullptr;

  tools_.reset();
  sdk_.DestroyViewer(viewer_);
  viewer_ = nullptr;
  options_.SetViewer(nullptr);

  sdk_.DestroyBuffer(fpTemplate_);
  fpTemplate_ = nullptr;
  sdk_.DestroyImage(fpImage_);
  fpImage_ = nullptr;

  // Queued on the window: when the window goes without its loop running
  // (the loop ended some other way), the call goes with it instead of
  // ending whatever loop runs next in the process.
  if (onDestroyed_) QMetaObject::invokeMethod(this, onDestroyed_, Qt::QueuedConnection);
}

void FrameWnd::WriteSettingsFile() {
  // The viewer's own state where it can tell it; what it cannot answer for
  // (no viewer) is written back as it was read.
  if (tools_) tools_->ReadViewSettings(&view_);
  int32_t direction = 0;
  if (sdk_.GetViewerDirection(viewer_, &direction) == TQ_OK) view_.direction = direction;
  RoiRatio ratio = kWholePicture;
  const TqResult roi = sdk_.GetViewerROIRatio(viewer_, &ratio);
  if (roi == TQ_OK) {
    view_.customEnable = true;
    view_.custom = ratio;
  } else if (roi == TQ_E_NOT_READY) {
    view_.customEnable = false;
  }
  // One replacement of the file for both, however large the file is.
  const ConfigBatch batch;
  WriteViewSettings(view_);
  WriteSettings(options_.Values());
}

void FrameWnd::closeEvent(QCloseEvent* event) {
  // A close that comes while a modal window runs (a quit signal does not
  // wait for it) would free what the handler below that window still uses:
  // that window is ended first, and the close comes again once the handler
  // has returned to the main loop.
  if (!destroyed_ && InsideModalLoop()) {
    event->ignore();
    EndModalWindow();
    QTimer::singleShot(kCloseRetryMilliseconds, this, [this] { close(); });
    return;
  }
  OnDestroy();
  event->accept();
}

void FrameWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateLayout();
  FitUnmaximisedPlace();
}

void FrameWnd::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitUnmaximisedPlace();
}

void FrameWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const bool maximised = isMaximized();
  skin_.SetVisible("maxbtn", !maximised);
  skin_.SetVisible("restorebtn", maximised);
  // Un-maximised, the window goes back to the place it had before, which a
  // screen made smaller meanwhile may no longer hold. The window manager
  // gives that place around the change of state, before or after it.
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (change->oldState().testFlag(Qt::WindowMaximized) && windowState() == Qt::WindowNoState) {
    fitUnmaximised_.setRemainingTime(kUnmaximisedFitMilliseconds);
    FitUnmaximisedPlace();
  }
}

void FrameWnd::FitUnmaximisedPlace() {
  if (fitUnmaximised_.hasExpired() || windowState() != Qt::WindowNoState) return;
  const QRect work = WorkAreaOf(*this);
  if (!work.isEmpty() && !work.contains(geometry())) PlaceInWorkArea(*this, geometry());
}

void FrameWnd::paintEvent(QPaintEvent*) {
  // The one-pixel border of a frameless window.
  QPainter painter(this);
  painter.setPen(QColor(0xC8, 0xC8, 0xC8));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FrameWnd::BringToFront() {
  // In full screen the user was looking at the viewer's window, not at this
  // hidden one.
  if (tools_ && tools_->Ops().IsFullScreen()) {
    tools_->Ops().BringFullScreenForward();
    return;
  }
  // Given back in the state it had before a minimise: a maximised window
  // stays maximised.
  show();
  BringWindowToUser(*this);
}

void FrameWnd::Notify(const Notification& notification) {
  if (notification.type == "windowinit") {
    OnWindowInit();
  } else if (notification.type == "selectchanged") {
    OnSelectChanged(notification.sender, notification.value != 0);
  } else if (notification.type == "click") {
    const auto handler = clicks_.find(notification.sender);
    if (handler != clicks_.end()) handler->second();
  }
}

void FrameWnd::OnWindowInit() {
  setWindowIcon(QIcon(":/skin/img/logo.svg"));
  setWindowTitle(QStringLiteral("拓桥科技高拍仪软件"));
  const QRect work = WorkAreaOf(*this);
  if (work.isEmpty()) return;
  const QSize size = FirstWindowSize(work.size());
  setMinimumSize(size);
  // A screen narrower than the first size (640 x 480) holds what it can of
  // it, the title bar's buttons on the screen.
  PlaceInWorkArea(*this, QRect(work.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void FrameWnd::OnSelectChanged(const QString& name, bool selected) {
  static const std::map<QString, int32_t> kCameraOptions = {
      {"doc_setting", 1}, {"customer_setting", 2}, {"scene_setting", 4}};
  const auto camera = kCameraOptions.find(name);
  if (camera != kCameraOptions.end()) {
    const int32_t role = selected ? camera->second : 0;
    if (OpenCamera(role)) WriteCameraRole(role);
  } else if (const auto popup = popups_.find(name); popup != popups_.end()) {
    ShowPopup(name, selected);
  } else if (name == "select_all") {
    sdk_.SetThumbnailAllItemsCheck(strip_, selected);
  } else if (const auto handler = selects_.find(name); handler != selects_.end()) {
    handler->second(selected);
  }
}

void FrameWnd::ViewerStatus(Handle, int32_t status) {
  if (tools_) tools_->OnViewerStatus(status);
}

void FrameWnd::Pressed(QWidget* under) {
  // A press elsewhere closes the popups that are open.
  for (const char* option : kPopupOptions) {
    QWidget* control = skin_.Find(option);
    if (control && control != under && skin_.IsSelected(option)) skin_.SetSelected(option, false, true);
  }
}

void FrameWnd::SetPopup(const QString& option, QWidget* popup, const QSize& size) {
  popups_[option] = {popup, size};
  if (popup) popup->installEventFilter(this);
}

void FrameWnd::ShowPopup(const QString& option, bool shown) {
  QWidget* popup = popups_[option].window;
  QWidget* control = skin_.Find(option);
  if (!popup || !control) return;
  if (!shown) {
    popup->hide();
    return;
  }
  const QPoint below = control->mapToGlobal(QPoint(0, control->height() + 10));
  popup->setGeometry(QRect(below, popups_[option].size));
  popup->show();
  popup->activateWindow();
}

bool FrameWnd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate)
    for (const auto& [option, popup] : popups_)
      if (popup.window == watched) OnPopupFocusLost(option);
  return QWidget::eventFilter(watched, event);
}

void FrameWnd::OnPopupFocusLost(const QString& option) {
  QWidget* control = skin_.Find(option);
  if (!control) return;
  const bool overOption = control->rect().contains(control->mapFromGlobal(QCursor::pos()));
  if (DeselectOnFocusLoss(skin_.IsSelected(option), isActiveWindow(), overOption))
    skin_.SetSelected(option, false, true);
}

void FrameWnd::ShowToolGroup(const QString& group, const QString& control) {
  skin_.SetVisible(group, true);
  skin_.SetEnabled(control, true);
}

void FrameWnd::SetStripColumnShown(bool shown) {
  skin_.SetVisible("capture_layout", shown);
  skin_.SetVisible("close_thumbnail", shown);
  skin_.SetVisible("open_thumbnail", !shown);
  UpdateLayout();
}

void FrameWnd::UpdateLayout() {
  std::vector<ToolGroup> groups;
  std::vector<QWidget*> widgets;
  for (const char* name : kToolGroups) {
    QWidget* group = skin_.Find(name);
    widgets.push_back(group);
    groups.push_back({name, group && !group->isHidden(), group ? group->width() : 0});
  }
  const ToolRows rows = LayoutToolGroups(groups, width());
  for (size_t i = 0; i < widgets.size(); ++i)
    if (widgets[i] && groups[i].visible) widgets[i]->setGeometry(rows.places[i]);
  toolbarHeight_ = rows.height;
  if (QWidget* toolbar = skin_.Find("main_toolbar_layout")) toolbar->setFixedHeight(toolbarHeight_);

  const bool stripShown = skin_.IsVisible("close_thumbnail");
  sdk_.SetViewerPosition(viewer_, ViewerPlace(rect(), toolbarHeight_, stripShown));
  if (stripShown) sdk_.SetThumbnailPosition(strip_, StripPlace(rect(), toolbarHeight_));
  sdk_.SetThumbnailVisible(strip_, stripShown);
}

void FrameWnd::OpenSaveFolder() {
  if (thumbs_) thumbs_->OpenFolder(options_.GetSavePath());
}

}  // namespace scanner
