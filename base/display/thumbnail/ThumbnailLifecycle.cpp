#include "display/thumbnail/ThumbnailLifecycle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QThread>
#include <QWidget>
#include <set>

#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailShellChanges.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/EventTarget.h"
#include "platform/Font.h"
#include "platform/FolderWatch.h"

namespace tq::thumbnail {
namespace {

struct Registry {
  std::mutex mutex;
  std::set<const void*> strips;
};

Registry& Strips() {
  static Registry registry;
  return registry;
}

QFont NameFont() {
  TqFontInfo info{};
  info.height = 18;
  info.width = 7;
  const wchar_t face[] = L"微软雅黑";
  std::copy(std::begin(face), std::end(face), info.faceName);
  QFont font = platform::ToQFont(info);
  // The height is the whole line's (cell height), so that two lines of a
  // long name fit the name band; the face substituted here may draw its
  // letters taller than the one named.
  while (font.pixelSize() > 8 && QFontMetrics(font).height() > info.height) font.setPixelSize(font.pixelSize() - 1);
  return font;
}

}  // namespace

QWidget* LiveWidget(const void* candidate) {
  if (!candidate || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* widget : QApplication::allWidgets())
    if (widget == candidate) return widget;
  return nullptr;
}

Strip* CreateStrip(QWidget* parent, int32_t mode, const StripCallbacks& callbacks) {
  auto strip = std::make_unique<Strip>();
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
  strip->events = std::make_unique<platform::EventTarget>([raw](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
    if (message == kPictureLoadedMessage) RelayoutAndPaint(*raw);
    return 0;
  });
  strip->watch = std::make_unique<platform::FolderWatch>(
      [raw](const platform::FolderChange& change) { OnFolderChange(*raw, change); });
  strip->window = new ThumbnailWindow(*raw, parent);
  strip->window->show();
  StartLoader(*strip);
  PaintThumbnail(*strip);
  {
    std::lock_guard<std::mutex> lock(Strips().mutex);
    Strips().strips.insert(raw);
  }
  return strip.release();
}

void DestroyStrip(Strip* strip) {
  {
    std::lock_guard<std::mutex> lock(Strips().mutex);
    Strips().strips.erase(strip);
  }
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
  strip->watch.reset();
  strip->events.reset();
  if (strip->backImage) DeleteImageRecord(strip->backImage);
  delete strip;
}

bool IsLiveStrip(const void* handle) {
  std::lock_guard<std::mutex> lock(Strips().mutex);
  return Strips().strips.count(handle) != 0;
}

}  // namespace tq::thumbnail
