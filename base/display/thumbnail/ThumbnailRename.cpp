/*
 * Renames a tile's file from an edit box laid over its name band. OpenRename places and fills the
 * box; CommitRename reads it back, renames the file within its own folder, then updates the tile,
 * the watched folders and the picture.
 */
#include "display/thumbnail/ThumbnailRename.h"

#include <QLineEdit>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/Text.h"

namespace tq::thumbnail {

bool RenameInPlace(const std::wstring& path, const std::wstring& name, std::wstring* renamed) {
  // The name stays a name: no separator may carry the file elsewhere.
  if (name.empty() || name == L"." || name == L".." || name.find_first_of(std::wstring(L"/\0", 2)) != std::wstring::npos) {
    errno = EINVAL;
    return false;
  }
  if (name.size() > kMaxRenameLength) {
    errno = ENAMETOOLONG;
    return false;
  }
  const size_t slash = path.find_last_of(L'/');
  const std::wstring target = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + name;
  // One step that refuses an existing name: nothing can appear between a
  // check and the rename and be overwritten.
  if (::renameat2(AT_FDCWD, platform::WideToUtf8(path).c_str(), AT_FDCWD, platform::WideToUtf8(target).c_str(),
                  RENAME_NOREPLACE) != 0)
    return false;
  *renamed = target;
  return true;
}

TqResult OpenRename(Strip& strip) {
  if (strip.current == -1) return TQ_E_NOT_READY;
  // Without a window there is nothing to edit, yet a current tile exists, so this still reports
  // success.
  if (!strip.window) return TQ_OK;
  QLineEdit* box = strip.window->RenameBox();
  const QString name = QString::fromStdWString(FileNameOf(strip.items[strip.current]->path));
  const Rect tile = LayoutOf(strip).TileRect(strip.current);
  box->setFont(strip.nameFont);
  box->setText(name);
  box->setGeometry(tile.left, tile.bottom - kNameBandHeight, strip.tileWidth, kNameBandHeight);
  box->show();
  box->setFocus(Qt::OtherFocusReason);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Selects the stem: for photo.jpg the dot is at 5, so characters 0 to 4 are selected; a name
  // without a dot is selected whole.
  box->setSelection(0, dot < 0 ? name.size() : dot);
  return TQ_OK;
}

void CommitRename(Strip& strip) {
  if (!strip.window) return;
  QLineEdit* box = strip.window->RenameBox();
  const std::wstring text = box->text().toStdWString();
  // Closed first: moving the focus away below must not commit a second time.
  box->blockSignals(true);
  box->clear();
  box->hide();
  box->blockSignals(false);
  if (strip.current == -1 || text.empty()) return;
  const std::wstring& path = strip.items[strip.current]->path;
  if (text == FileNameOf(path)) return;
  std::wstring renamed;
  if (!RenameInPlace(path, text, &renamed)) {
    // The errno of the failed check or rename goes to the host as the event's value.
    strip.window->NotifyLater(TQ_THUMBNAIL_EVENT_RENAME_FAILED, static_cast<uint32_t>(errno));
    return;
  }
  // path refers into the item, so the rename above read it before RenameItemPath changes it.
  RenameItemPath(strip, strip.current, renamed);
  UpdateWatchedFolders(strip);
  RelayoutAndPaint(strip);
}

}  // namespace tq::thumbnail
