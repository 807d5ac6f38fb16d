#pragma once
// The main window over the recording SDK, with the strip's commands given a
// recording desktop and message sink. The SDK's image functions are real
// (they turn and combine real files), so the SDK is initialised too.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "../RecordingSdk.h"
#include "app/FrameWnd.h"
#include "app/thumbs/DesktopShell.h"
#include "app/thumbs/ThumbCommands.h"

namespace scannertest {

namespace fs = std::filesystem;

// What the desktop was asked to do: ("open" | "folder" | "properties", path).
// Every request fails with `failure` when it is set.
struct RecordingShell : scanner::DesktopShell {
  explicit RecordingShell(std::vector<std::pair<std::string, std::wstring>>& log) : log(log) {}
  void Open(const std::wstring& path, scanner::ShellFailed failed) override { Do("open", path, failed); }
  void ShowInFolder(const std::wstring& path, scanner::ShellFailed failed) override { Do("folder", path, failed); }
  void ShowProperties(const std::wstring& path, scanner::ShellFailed failed) override {
    Do("properties", path, failed);
  }
  void Do(const char* what, const std::wstring& path, const scanner::ShellFailed& failed) {
    log.emplace_back(what, path);
    if (!failure.isEmpty()) failed(failure);
  }
  std::vector<std::pair<std::string, std::wstring>>& log;
  QString failure;
};

struct ThumbFixture : ::testing::Test {
  ThumbFixture();
  ~ThumbFixture() override;

  scanner::ThumbCommands& thumbs() { return frame.Thumbs(); }
  // A folder of this test's own under the test directory.
  fs::path Folder(const std::string& name) const;
  void AddItem(const fs::path& path, bool selected, bool ticked = false);
  void MakeCurrent(int32_t index) { sdk.current = index; }
  // The menu's commands in order, "-" for a separator.
  std::vector<std::string> Menu();
  void Command(const std::wstring& command) { frame.ThumbnailCommand(frame.Strip(), command); }
  void Event(int32_t event, int32_t param = 0) { frame.ThumbnailEvent(frame.Strip(), event, param); }

  RecordingSdk sdk;
  scanner::FrameWnd frame;
  std::vector<std::pair<std::string, std::wstring>> shellLog;
  RecordingShell* shell = nullptr;
  std::vector<QString> messages;
  std::vector<std::wstring> printed;
  std::vector<std::wstring> composed;
};

// Writes a picture of `size` filled with `colour` through Qt.
void WritePicture(const fs::path& path, QSize size, QColor colour, int quality = -1);

}  // namespace scannertest
