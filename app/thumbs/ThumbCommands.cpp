/*
 * Carries out what the thumbnail strip asks of the main window: building its menu, handling its
 * key and mouse events and running the commands picked from the menu. BuildMenu stores the
 * current, selected and ticked files in asked_ before the menu shows. OnCommand takes that record
 * and clears it, and uses it in place of the live strip only when one of its files has since
 * dropped out, so that a command still reaches the files it was chosen for. renaming_ links a
 * rename started in OnCommand to the RENAME_FAILED event that arrives later. Failures reach the
 * user only through message_, and desktop requests go only through shell_.
 */
#include "app/thumbs/ThumbCommands.h"

#include <QFileInfo>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>

#include "app/FailuresByReason.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/SystemReason.h"
#include "app/capture/Printing.h"
#include "app/compose/ComposeTicked.h"
#include "app/sdk/StripItems.h"
#include "app/thumbs/FileRotation.h"
#include "app/thumbs/ImageCombine.h"
#include "app/thumbs/OwnedImage.h"
#include "platform/Text.h"

namespace scanner {
namespace {

const QString kSaveFolderFailed = QStringLiteral("无法打开保存位置“%1”：%2");
const QString kRenameFailed = QStringLiteral("文件未能重命名：%1");
const QString kCombineNotSaved = QStringLiteral("合成图像未能保存到“%1”：%2");
const QString kCombineFailed = QStringLiteral("合成图像失败：%1");

// What a failed move to the Trash blames: the Trash where the file is still
// in its place (its disk's Trash could not be made), else the file.
FailedPlace TrashFailurePlace(const std::wstring& path) {
  // lstat rather than stat, so a dangling symlink still counts as being in its place.
  struct stat info{};
  return ::lstat(platform::WideToUtf8(path).c_str(), &info) == 0 ? FailedPlace::kTrash : FailedPlace::kFile;
}

QString FileName(const std::wstring& path) { return QFileInfo(QString::fromStdWString(path)).fileName(); }

QString RenameFailed(const std::wstring& path, const QString& reason) {
  // Without a path the message carries the reason alone; with one, the file's quoted name comes
  // before the reason.
  return kRenameFailed.arg(path.empty() ? reason : QStringLiteral("“%1”：%2").arg(FileName(path), reason));
}

// Why the file of a tile the strip dropped is not there.
QString WhyGone(const std::wstring& path) {
  struct stat info{};
  // When lstat fails, its errno is the reason, such as EACCES for a folder that cannot be
  // searched; when the path can still be looked up, ENOENT is told.
  const int error = ::lstat(platform::WideToUtf8(path).c_str(), &info) == 0 ? ENOENT : errno;
  return SystemReason(error, TQ_E_IO, FailedPlace::kFile);
}

}  // namespace

// The three callbacks hold the frame by reference, so the frame must outlive this object.
ThumbCommands::ThumbCommands(FrameWnd& frame) : frame_(frame), shell_(std::make_unique<FreedesktopShell>()) {
  message_ = [&frame](const QString& text) { ShowMessage(&frame, text); };
  print_ = [&frame](const std::wstring& path, PrintFailure* failure) {
    return PrintWithDialog(frame.SdkCalls(), &frame, path, failure);
  };
  compose_ = [&frame](const std::wstring& extension, const std::vector<std::wstring>& tickedWhenAsked) {
    ComposeTickedImages(frame, extension, tickedWhenAsked);
  };
}

ThumbCommands::~ThumbCommands() = default;

// Returns true only when both the current index and that tile's file name were read; *index may be
// written even when the result is false.
bool ThumbCommands::Current(int32_t* index, std::wstring* path) {
  Sdk& sdk = frame_.SdkCalls();
  return sdk.GetThumbnailCurrentItem(frame_.Strip(), index) == TQ_OK &&
         sdk.GetThumbnailItemFileName(frame_.Strip(), *index, path) == TQ_OK;
}

StripFacts ThumbCommands::ReadFacts() {
  StripFacts facts;
  int32_t current = -1;
  std::wstring path;
  facts.hasCurrent = Current(&current, &path);
  facts.currentIsImage = facts.hasCurrent && IsImageFile(path);
  // Counts every image among the selected tiles, while for ticked tiles a single image is enough.
  for (const std::wstring& selected : SelectedItemPaths(frame_.SdkCalls(), frame_.Strip()))
    if (IsImageFile(selected)) ++facts.selectedImages;
  for (const std::wstring& ticked : TickedItemPaths(frame_.SdkCalls(), frame_.Strip()))
    if (IsImageFile(ticked)) facts.tickedImage = true;
  return facts;
}

int32_t ThumbCommands::BuildMenu(ThumbnailMenuItem* items, int32_t capacity) {
  asked_ = {};
  int32_t index = -1;
  // A failed read may have left part of a path behind, so the current path is cleared and stays
  // empty when there is no current tile.
  if (!Current(&index, &asked_.current)) asked_.current.clear();
  asked_.selected = SelectedItemPaths(frame_.SdkCalls(), frame_.Strip());
  asked_.ticked = TickedItemPaths(frame_.SdkCalls(), frame_.Strip());
  // The menu entries depend only on the facts, not on the paths kept in asked_.
  return WriteMenuRecords(ThumbnailMenuEntries(ReadFacts()), items, capacity);
}

// True when any of `paths` is no longer a tile of the strip; an empty list gives false.
bool ThumbCommands::LeftStrip(const std::vector<std::wstring>& paths) {
  const std::vector<std::wstring> listed =
      StripItemPaths(frame_.SdkCalls(), frame_.Strip(), [](int32_t) { return true; });
  return std::any_of(paths.begin(), paths.end(), [&](const std::wstring& path) {
    return std::find(listed.begin(), listed.end(), path) == listed.end();
  });
}

void ThumbCommands::OnEvent(int32_t event, int32_t param) {
  switch (event) {
    case TQ_THUMBNAIL_EVENT_DOUBLE_CLICK: Activate(); break;
    case TQ_THUMBNAIL_EVENT_DELETE_KEY: RemoveSelected(); break;
    // `param` is taken as the number of ticked tiles.
    case TQ_THUMBNAIL_EVENT_CHECKS: SyncSelectAll(param); break;
    // Told after the rename box closed, when another tile may be current:
    // the file is the one the box was opened on.
    case TQ_THUMBNAIL_EVENT_RENAME_FAILED:
      // `param` is taken as a system error number for SystemReason.
      message_(RenameFailed(renaming_, SystemReason(param, TQ_E_IO, FailedPlace::kFile)));
      break;
    default: break;
  }
}

void ThumbCommands::Activate() {
  int32_t index = -1;
  std::wstring path;
  if (!Current(&index, &path)) return;
  // With no camera streaming the viewer is free to show the picture itself.
  if (!frame_.OpenedCamera() && IsImageFile(path)) {
    // A picture that does not load leaves the viewer as it was and shows no message.
    if (const OwnedImage image = LoadOwnedImage(path, 1))
      frame_.SdkCalls().WriteImageToViewer(frame_.Viewer(), image.get());
    return;
  }
  OpenWithDesktop(path);
}

void ThumbCommands::OpenWithDesktop(const std::wstring& path) {
  shell_->Open(path, Tell(QStringLiteral("无法打开“%1”：%2"), FileName(path)));
}

void ThumbCommands::OpenFolder(const std::wstring& folder) {
  const QString name = QString::fromStdWString(folder);
  int error = 0;
  // The folder is made first so that the opener gets a path that exists; when making it fails, the
  // reason comes from MakeFolder's error.
  if (!MakeFolder(folder, &error)) return message_(kSaveFolderFailed.arg(name, SystemReason(error, TQ_E_IO)));
  shell_->Open(folder, Tell(kSaveFolderFailed, name));
}

ShellFailed ThumbCommands::Tell(const QString& text, const QString& name) {
  // The callback keeps `this` and is handed only to shell_, which this object owns; in the text,
  // %1 gets the name and %2 the shell's reason.
  return [this, text, name](const QString& reason) { message_(text.arg(name, reason)); };
}

void ThumbCommands::RemoveSelected() {
  Sdk& sdk = frame_.SdkCalls();
  int32_t count = 0;
  sdk.GetThumbnailItemCount(frame_.Strip(), &count);
  // A removed tile's place is taken by the next one, looked at again; a tile
  // the strip would not remove is passed, so the walk always ends. A file
  // the Trash would not take keeps its tile, and every such file is told.
  FailuresByReason kept;
  for (int32_t index = 0; index < count;) {
    if (!IsStripItemSelected(sdk, frame_.Strip(), index)) {
      ++index;
      continue;
    }
    std::wstring path;
    sdk.GetThumbnailItemFileName(frame_.Strip(), index, &path);
    // Cleared so that errno after a TQ_E_IO result is the removal's own.
    errno = 0;
    const TqResult result = sdk.RemoveThumbnailItem(frame_.Strip(), index, TQ_THUMBNAIL_TRASH_FILE);
    if (result == TQ_OK) {
      // The next tile now has this index, so index stays put. With tiles 0 to 3 and tiles 1 and 2
      // selected, both are removed at index 1 and the walk ends with a count of 2.
      --count;
      continue;
    }
    // Failures other than TQ_E_IO pass over the tile without a message.
    if (result == TQ_E_IO) {
      const int error = errno;
      kept.Add(QStringLiteral("“%1”").arg(FileName(path)), error, result, TrashFailurePlace(path));
    }
    ++index;
  }
  if (!kept.Empty()) message_(kept.Message(QStringLiteral("无法删除%1：%2")));
}

void ThumbCommands::SyncSelectAll(int32_t ticked) {
  int32_t count = 0;
  frame_.SdkCalls().GetThumbnailItemCount(frame_.Strip(), &count);
  // An empty strip has nothing ticked, so "select all" is not shown as done.
  frame_.Ui().SetSelected("select_all", count > 0 && ticked == count, false);
}

void ThumbCommands::OnCommand(const std::wstring& command) {
  Sdk& sdk = frame_.SdkCalls();
  const Handle strip = frame_.Strip();
  // Taken and cleared, so a later command reached without a new menu never uses this record.
  const AskedFor asked = std::exchange(asked_, {});
  if (command == L"select_all") {
    sdk.SetThumbnailAllItemsState(strip, true);
  } else if (command == L"refresh") {
    sdk.RefreshThumbnailAllItems(strip);
  } else if (command == L"delete") {
    RemoveSelected();
  } else if (command == L"combine") {
    // The record is used only when one of its files has left the strip, so CombineImageFiles reads
    // that file and reports it as not loaded; otherwise the live selection counts.
    Combine(LeftStrip(asked.selected) ? asked.selected : SelectedItemPaths(sdk, strip));
  } else if (command == L"pdf" || command == L"tiff") {
    // The ticked record is handed on only in that same case; otherwise the list is empty.
    compose_(L"." + command, LeftStrip(asked.ticked) ? asked.ticked : std::vector<std::wstring>());
  } else {
    // The rest work on the current tile and do nothing without one; a tile
    // the strip dropped since the menu opened (its file went) is still the
    // file the command was chosen for, and its failure is told.
    int32_t index = -1;
    std::wstring path;
    if (!Current(&index, &path)) {
      // Without a current tile, the command goes ahead only when the menu's current file has since
      // dropped out of the strip.
      if (asked.current.empty() || !LeftStrip({asked.current})) return;
      // An index of -1 marks a file with no tile, so rename and rotate skip the strip calls.
      index = -1;
      path = asked.current;
    }
    if (command == L"open") {
      OpenWithDesktop(path);
    } else if (command == L"open_position") {
      shell_->ShowInFolder(path, Tell(QStringLiteral("无法打开“%1”所在的文件夹：%2"), FileName(path)));
    } else if (command == L"property") {
      shell_->ShowProperties(path,
                             Tell(QStringLiteral("无法显示“%1”的属性，也无法打开它所在的文件夹：%2"), FileName(path)));
    } else if (command == L"rename") {
      // renaming_ is kept for the RENAME_FAILED event. A file that has gone is told why it has
      // gone, while a live tile whose rename cannot start stays silent.
      if (index >= 0 && sdk.EnableThumbnailCurrentItemRename(strip) == TQ_OK) renaming_ = path;
      else if (index < 0) message_(RenameFailed(path, WhyGone(path)));
    } else if (command == L"rotate_left" || command == L"rotate_right") {
      Rotate(index, path, command == L"rotate_left");
    } else if (command == L"print") {
      PrintFailure failure;
      // Files that are not images are not printed, and only a kFailed outcome is told.
      if (IsImageFile(path) && print_(path, &failure) == PrintOutcome::kFailed)
        message_(PrintFailedMessage(path, failure));
    }
  }
}

void ThumbCommands::Rotate(int32_t index, const std::wstring& path, bool left) {
  const OptionStore& options = frame_.Options();
  int error = 0;
  // A file that is not an image counts as kNotSupported without being opened.
  const RotateOutcome outcome =
      IsImageFile(path) ? RotateImageFile(path, left ? Turn::kLeft : Turn::kRight, options.GetXDpi(),
                                          options.GetYDpi(), options.GetCaptureQuality(), &error)
                        : RotateOutcome::kNotSupported;
  const QString failed = QStringLiteral("无法旋转“%1”!").arg(FileName(path));
  if (outcome == RotateOutcome::kRotated) {
    // The tile is redrawn from the turned file; a gone file, with index -1, has no tile to redraw.
    if (index >= 0) frame_.SdkCalls().RefreshThumbnailItem(frame_.Strip(), index);
  } else if (outcome == RotateOutcome::kNotLoaded) {
    message_(failed + QStringLiteral("：") + PictureNotLoadedReason(path));
  } else {
    // Both kNotSaved and kNotSupported end here; error is 0 unless the save set it.
    message_(WithSystemReason(failed, error, FailedPlace::kFile));
  }
}

void ThumbCommands::Combine(const std::vector<std::wstring>& selected) {
  const OptionStore& options = frame_.Options();
  // A nonzero align option means stretch.
  const CombineOptions how{options.GetImageCombineStyle(), options.GetImageCombineAlign() != 0,
                           options.GetImageCombineGaps()};
  CombineFailure failure;
  const OwnedImage canvas = CombineImageFiles(selected, how, &failure);
  // Reasons are checked in this order: too large, fewer than two selected, an SDK code (an unknown
  // style arrives as TQ_E_BAD_ARGUMENT), and otherwise the files that did not load, grouped by
  // reason.
  if (!canvas) {
    if (failure.tooLarge) return message_(kCombineFailed.arg(QStringLiteral("合成后的图像太大")));
    if (selected.size() < 2)
      return message_(kCombineFailed.arg(QStringLiteral("选中的图片不足两张")));
    if (failure.result != TQ_OK) return message_(kCombineFailed.arg(SystemReason(0, failure.result)));
    FailuresByReason unread;
    for (const std::wstring& path : failure.notLoaded)
      unread.Add(QStringLiteral("“%1”").arg(FileName(path)), PictureNotLoadedReason(path));
    return message_(unread.Message(QStringLiteral("合成图像失败，无法读取%1：%2")));
  }
  int error = 0;
  // An empty path means no file could be reserved, with `error` saying why.
  const std::wstring path = ReserveSaveFile(options.GetSavePath(), L"Image", L"",
                                            CaptureExtension(options.GetCaptureFormat()), options.GetNameStyle(),
                                            *clock_, &error);
  // Told with the folder: the picture's own name is not there to tell.
  const QString folder = QString::fromStdWString(SaveFolderPath(options.GetSavePath(), L"Image"));
  if (path.empty()) return message_(kCombineNotSaved.arg(folder, SystemReason(error, TQ_E_IO)));
  // The canvas takes its resolution from the options before it is saved.
  TqSetImageXDPI(canvas.get(), options.GetXDpi());
  TqSetImageYDPI(canvas.get(), options.GetYDpi());
  // Cleared so that errno after a failed save is the save's own.
  errno = 0;
  const TqResult saved = TqSaveImage(canvas.get(), path.c_str(), options.GetCaptureQuality());
  if (saved != TQ_OK) {
    error = errno;
    DropReservedFile(path);  // a picture that cannot be saved leaves the strip as it was
    return message_(kCombineNotSaved.arg(folder, SystemReason(error, saved)));
  }
  // Only a picture that was saved gets a tile.
  frame_.SdkCalls().AddThumbnailItem(frame_.Strip(), path);
}

}  // namespace scanner
