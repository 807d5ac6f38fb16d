#pragma once
// The main window's answers to the thumbnail strip: its events (a tile
// activated, the Delete key, the number of ticked tiles), its context menu
// and the commands chosen there (open, locate, delete, rename, turn, print,
// combine two pictures, compose the ticked pictures into a document).
// Everything runs on the UI thread, from the strip's own event handling.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/capture/FileNaming.h"
#include "app/capture/Printing.h"
#include "app/sdk/Sdk.h"
#include "app/thumbs/DesktopShell.h"
#include "app/thumbs/ThumbMenu.h"

namespace scanner {

class FrameWnd;

class ThumbCommands {
 public:
  explicit ThumbCommands(FrameWnd& frame);
  ~ThumbCommands();

  void OnEvent(int32_t event, int32_t param);
  int32_t BuildMenu(ThumbnailMenuItem* items, int32_t capacity);
  void OnCommand(const std::wstring& command);

  // What the menu is made from, read from the strip.
  StripFacts ReadFacts();

  // Makes `folder` (the save folder) and opens it with the desktop, as the
  // strip's files are opened. What could not be made or opened is told,
  // with the reason, through the message sink; an opener's failure comes
  // later, when it has ended.
  void OpenFolder(const std::wstring& folder);

  // Seams: the desktop's programs; what the user is told; how a picture is
  // printed; how ticked pictures are composed (by extension); the clock that
  // names combined pictures.
  void SetShell(std::unique_ptr<DesktopShell> shell) { shell_ = std::move(shell); }
  void SetMessageSink(std::function<void(const QString&)> sink) { message_ = std::move(sink); }
  void SetPrinter(PrintPicture printer) { print_ = std::move(printer); }
  // The composer gets the extension and the ticked files the menu was
  // opened for, when some of them have left the strip since (their files
  // went), else nothing.
  using Composer = std::function<void(const std::wstring& extension, const std::vector<std::wstring>& tickedWhenAsked)>;
  void SetComposer(Composer composer) { compose_ = std::move(composer); }
  void SetClock(const Clock& clock) { clock_ = &clock; }

 private:
  // What the strip showed when its menu was opened: a command chosen there
  // is meant for those files, also when the strip has dropped a tile since
  // because its file went (the menu waits for the user).
  struct AskedFor {
    std::wstring current;                // "" without a current tile
    std::vector<std::wstring> selected;  // in strip order
    std::vector<std::wstring> ticked;
  };

  // The current tile's index and path; false when there is none.
  bool Current(int32_t* index, std::wstring* path);
  // Whether one of `paths` (files the menu was opened for) has left the
  // strip since: the command then works on what the menu was opened for
  // and tells the file that went, rather than acting on a smaller choice.
  bool LeftStrip(const std::vector<std::wstring>& paths);

  void Activate();
  void OpenWithDesktop(const std::wstring& path);
  // A failure of the desktop told as `text`, with `name` for %1 and the
  // reason for %2.
  ShellFailed Tell(const QString& text, const QString& name);
  void RemoveSelected();
  void SyncSelectAll(int32_t ticked);
  void Rotate(int32_t index, const std::wstring& path, bool left);
  void Combine(const std::vector<std::wstring>& selected);

  FrameWnd& frame_;
  std::unique_ptr<DesktopShell> shell_;
  std::function<void(const QString&)> message_;
  PrintPicture print_;
  Composer compose_;
  const Clock* clock_ = &SystemClock();
  AskedFor asked_;          // by the last menu
  std::wstring renaming_;   // the file the rename box was opened on
};

}  // namespace scanner
