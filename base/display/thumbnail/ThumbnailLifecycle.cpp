#include "display/thumbnail/ThumbnailLifecycle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QThread>
#include <QWidget>

#include "core/sdk/FontRecord.h"
#include "display/LiveHandles.h"
#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailShellChanges.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/FolderWatch.h"
#include "platform/ThreadWake.h"

namespace tq::thumbnail {
namespace {

// Never destroyed, as the viewers' and shows' registries: a host that
// exits with a strip alive leaves it to the system, its loader thread
// still running, rather than tearing it down under that thread.
display::LiveHandles<Strip>& Strips() {
  static auto* strips = new display::LiveHandles<Strip>;
  return *strips;
}

QFont NameFont() {
  TqFontInfo info{};
  info.height = 18;
  info.width = 7;
  const wchar_t face[] = L"微软雅黑";
  std::copy(std::begin(face), std::end(face), info.faceName);
  QFont font = tq::ToQFont(info);
  // The height is the whole line's (cell height), so that two lines of a
  // long name fit the name band; the face substituted here may draw its
  // letters taller than the one named.
  while (font.pixelSize() > 8 && QFontMetrics(font).height() > info.height) font.setPixelSize(font.pixelSize() - 1);
  return font;
}

}  // namespace

Strip* CreateStrip(QWidget* parent, int32_t mode, const StripCallbacks& callbacks) {
  auto strip = std::make_shared<Strip>();
  strip->mode = mode;
  strip->notifyProc = callbacks.notifyProc;
  strip->notifyUser = callbacks.notifyUser;
  strip->menuProc = callbacks.menuProc;
  strip->menuUser = callbacks.menuUser;
  strip->commandProc = callbacks.commandProc;
  strip->commandUser = callbacks.commandUser;
  strip->owner = QThread::currentThread();
  strip->icons = StripIcons::Load();
  strip->nameFont = NameFont();
  Strip* raw = strip.get();
  strip->loaded = std::make_unique<platform::ThreadWake>([raw] { RelayoutAndPaint(*raw); });
  strip->visibleWake = std::make_unique<platform::ThreadWake>([raw] {
    const int32_t visible = raw->visibleRequest.exchange(-1);
    if (visible >= 0 && raw->window) raw->window->setVisible(visible != 0);
  });
  strip->watch = std::make_unique<platform::FolderWatch>(
      [raw](const platform::FolderChange& change) { OnFolderChange(*raw, change); });
  strip->window = new ThumbnailWindow(*raw, parent);
  strip->window->show();
  StartLoader(*strip);
  PaintThumbnail(*strip);
  Strips().Add(strip);
  return raw;
}

void DestroyStrip(Strip* handle) {
  // Freed when this and any export still holding it return.
  const std::shared_ptr<Strip> held = Strips().Remove(handle);
  if (!held) return;
  Strip* strip = held.get();
  strip->menuCommands.clear();
  RemoveAllItems(*strip, kKeepFile);
  StopLoader(*strip);
  if (ThumbnailWindow* window = strip->window) {
    // The strip may be destroyed from inside one of the window's own events
    // (a callback): the window forgets it now and goes once that returns.
    window->Detach();
    window->hide();
    window->deleteLater();
  }
  // The watch may be reporting to the strip right now (the callback that
  // ends it ran from its report): it stops now and goes once that returns.
  strip->watch->Close();
  strip->watch.release()->deleteLater();
  strip->loaded.reset();  // the loader has ended: nothing wakes it any more
  std::unique_ptr<platform::ThreadWake> visibleWake;
  {
    std::lock_guard lock(strip->visibleWakeLock);
    visibleWake = std::move(strip->visibleWake);
  }
  visibleWake.reset();
  if (strip->backImage) DeleteImageRecord(strip->backImage);
  strip->backImage = nullptr;
}

std::shared_ptr<Strip> FindStrip(const Strip* handle) { return Strips().Find(handle); }

}  // namespace tq::thumbnail
