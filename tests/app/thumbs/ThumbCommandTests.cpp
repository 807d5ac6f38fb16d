// The strip's events and the commands of its menu, against the recording
// SDK and a recording desktop.
#include <fstream>

#include "ThumbFixture.h"

namespace scannertest {
namespace {

using Calls = std::vector<std::string>;
using ShellLog = std::vector<std::pair<std::string, std::wstring>>;

TEST_F(ThumbFixture, DeleteKeyAndCommandTrashEverySelectedItemAndOnlyThose) {
  for (const bool byKey : {true, false}) {
    sdk.items.clear();
    sdk.removed.clear();
    const fs::path folder = Folder("files");
    AddItem(folder / "1.jpg", true);
    AddItem(folder / "2.jpg", false);
    AddItem(folder / "3.jpg", true);
    AddItem(folder / "4.pdf", true);
    AddItem(folder / "5.jpg", false);
    if (byKey)
      Event(TQ_THUMBNAIL_EVENT_DELETE_KEY);
    else
      Command(L"delete");
    // Neighbours that move up into a removed item's place are looked at too.
    const std::vector<std::pair<std::wstring, int32_t>> trashed = {{(folder / "1.jpg").wstring(), 2},
                                                                    {(folder / "3.jpg").wstring(), 2},
                                                                    {(folder / "4.pdf").wstring(), 2}};
    EXPECT_EQ(sdk.removed, trashed) << byKey;
    ASSERT_EQ(sdk.items.size(), 2u);
    EXPECT_EQ(fs::path(sdk.items[0].path).filename(), "2.jpg");
    EXPECT_EQ(fs::path(sdk.items[1].path).filename(), "5.jpg");
  }
  // An item the strip will not remove is passed: the walk ends.
  sdk.removeFails = true;
  sdk.items[1].state = 1;
  Event(TQ_THUMBNAIL_EVENT_DELETE_KEY);
  EXPECT_EQ(sdk.items.size(), 2u);
  EXPECT_EQ(sdk.Only({"RemoveThumbnailItem"}).size(), 7u);
}

TEST_F(ThumbFixture, TickedCountKeepsSelectAllInStepWithoutItsOwnNotification) {
  for (int i = 0; i < 3; ++i) AddItem(Folder("files") / (std::to_string(i) + ".jpg"), false);
  Event(TQ_THUMBNAIL_EVENT_CHECKS, 3);
  EXPECT_TRUE(frame.Ui().IsSelected("select_all"));
  Event(TQ_THUMBNAIL_EVENT_CHECKS, 2);
  EXPECT_FALSE(frame.Ui().IsSelected("select_all"));
  Event(TQ_THUMBNAIL_EVENT_CHECKS, 3);
  // Following the ticks never ticks or clears the items themselves.
  EXPECT_TRUE(sdk.Only({"SetThumbnailAllItemsCheck"}).empty());
  // An empty strip has nothing ticked: "select all" is not shown as done.
  sdk.items.clear();
  Event(TQ_THUMBNAIL_EVENT_CHECKS, 0);
  EXPECT_FALSE(frame.Ui().IsSelected("select_all"));
  EXPECT_TRUE(sdk.Only({"SetThumbnailAllItemsCheck"}).empty());
}

TEST_F(ThumbFixture, ActivationShowsAPictureInTheIdleViewerAndOpensEverythingElse) {
  const fs::path picture = Folder("files") / "page.png";
  WritePicture(picture, {8, 6}, Qt::red);
  const fs::path document = Folder("files") / "page.pdf";
  AddItem(picture, true);
  AddItem(document, false);

  MakeCurrent(-1);
  Event(TQ_THUMBNAIL_EVENT_DOUBLE_CLICK);
  EXPECT_TRUE(sdk.Only({"WriteImageToViewer"}).empty());
  EXPECT_TRUE(shellLog.empty());

  MakeCurrent(0);
  Event(TQ_THUMBNAIL_EVENT_DOUBLE_CLICK);
  EXPECT_EQ(sdk.Only({"WriteImageToViewer"}).size(), 1u);
  EXPECT_TRUE(shellLog.empty());

  MakeCurrent(1);
  Event(TQ_THUMBNAIL_EVENT_DOUBLE_CLICK);
  EXPECT_EQ(shellLog, (ShellLog{{"open", document.wstring()}}));

  // While a camera streams, the viewer is the camera's: the picture opens
  // in its program instead.
  sdk.cameraRoles = {1};
  frame.DeviceChanged(reinterpret_cast<Handle>(0x1), 1, 0, 1);
  ASSERT_TRUE(frame.OpenCamera(1));
  shellLog.clear();
  sdk.calls.clear();
  MakeCurrent(0);
  Event(TQ_THUMBNAIL_EVENT_DOUBLE_CLICK);
  EXPECT_EQ(shellLog, (ShellLog{{"open", picture.wstring()}}));
  EXPECT_TRUE(sdk.Only({"WriteImageToViewer"}).empty());

  // No program for the file: the user is told.
  shell->failure = QStringLiteral("没有设置打开它的程序");
  Event(TQ_THUMBNAIL_EVENT_DOUBLE_CLICK);
  EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("无法打开“page.png”：没有设置打开它的程序")});
}

TEST_F(ThumbFixture, CommandsReachTheStripTheDesktopThePrinterAndTheComposer) {
  const fs::path picture = Folder("files") / "a b.jpg";
  const fs::path document = Folder("files") / "c.pdf";
  struct Case {
    const wchar_t* command;
    int32_t current;
    Calls stripCalls;
    ShellLog shell;
    std::vector<std::wstring> printed;
    std::vector<std::wstring> composed;
  };
  const Calls none;
  const std::vector<Case> cases = {
      {L"select_all", -1, {"SetThumbnailAllItemsState"}, {}, {}, {}},
      {L"refresh", -1, {"RefreshThumbnailAllItems"}, {}, {}, {}},
      {L"rename", 0, {"EnableThumbnailCurrentItemRename"}, {}, {}, {}},
      {L"rename", -1, none, {}, {}, {}},
      {L"open", 0, none, {{"open", picture.wstring()}}, {}, {}},
      {L"open_position", 1, none, {{"folder", document.wstring()}}, {}, {}},
      {L"property", 0, none, {{"properties", picture.wstring()}}, {}, {}},
      {L"open", -1, none, {}, {}, {}},
      {L"property", -1, none, {}, {}, {}},
      {L"print", 0, none, {}, {picture.wstring()}, {}},
      {L"print", 1, none, {}, {}, {}},
      {L"pdf", -1, none, {}, {}, {L".pdf"}},
      {L"tiff", 0, none, {}, {}, {L".tiff"}},
      {L"Open", 0, none, {}, {}, {}},
      {L"", 0, none, {}, {}, {}},
  };
  const Calls stripCommands = {"SetThumbnailAllItemsState", "RefreshThumbnailAllItems",
                               "EnableThumbnailCurrentItemRename", "RemoveThumbnailItem", "AddThumbnailItem",
                               "RefreshThumbnailItem"};
  for (const Case& c : cases) {
    sdk.items.clear();
    AddItem(picture, false);
    AddItem(document, false);
    MakeCurrent(c.current);
    sdk.calls.clear();
    shellLog.clear();
    printed.clear();
    composed.clear();
    Command(c.command);
    const std::string name = QString::fromWCharArray(c.command).toStdString() + " at " + std::to_string(c.current);
    EXPECT_EQ(sdk.Only(stripCommands), c.stripCalls) << name;
    EXPECT_EQ(shellLog, c.shell) << name;
    EXPECT_EQ(printed, c.printed) << name;
    EXPECT_EQ(composed, c.composed) << name;
    EXPECT_TRUE(messages.empty()) << name;
  }
  // "select_all" selects every item (ticks are the checkbox's business).
  sdk.items.clear();
  AddItem(picture, false);
  AddItem(document, false);
  Command(L"select_all");
  EXPECT_EQ(sdk.items[0].state + sdk.items[1].state, 2);
  EXPECT_EQ(sdk.items[0].check + sdk.items[1].check, 0);
}

// The capture column's "open save folder" makes the folder and opens it with
// the same desktop opener as the strip's files.
TEST_F(ThumbFixture, SaveFolderIsMadeAndOpenedWithTheDesktopOpener) {
  const fs::path folder = Folder("saves") / "new folder";
  frame.Options().SetSavePath(folder.wstring());
  frame.Notify({"click", "open_save_path", nullptr, 0, {}});
  EXPECT_TRUE(fs::is_directory(folder));
  const std::vector<std::pair<std::string, std::wstring>> opened = {{"open", folder.wstring()}};
  EXPECT_EQ(shellLog, opened);
}

// Whatever the desktop could not open is told, naming what it was and why.
TEST_F(ThumbFixture, WhatTheDesktopCouldNotOpenIsToldWithItsReason) {
  const fs::path picture = Folder("files") / "a b.jpg";
  const fs::path document = Folder("files") / "c.pdf";
  AddItem(picture, false);
  AddItem(document, false);
  const QString saveFolder = QString::fromStdWString(frame.Options().GetSavePath());
  shell->failure = QStringLiteral("没有设置打开它的程序");
  const struct {
    const wchar_t* command;  // null: the "open save folder" button
    int32_t current;
    QString told;
  } cases[] = {
      {L"open", 0, QStringLiteral("无法打开“a b.jpg”：没有设置打开它的程序")},
      {L"open_position", 1, QStringLiteral("无法打开“c.pdf”所在的文件夹：没有设置打开它的程序")},
      {L"property", 0, QStringLiteral("无法显示“a b.jpg”的属性，也无法打开它所在的文件夹：没有设置打开它的程序")},
      {nullptr, -1, QStringLiteral("无法打开保存位置“%1”：没有设置打开它的程序").arg(saveFolder)},
  };
  for (const auto& c : cases) {
    messages.clear();
    MakeCurrent(c.current);
    if (c.command)
      Command(c.command);
    else
      frame.Notify({"click", "open_save_path", nullptr, 0, {}});
    EXPECT_EQ(messages, std::vector<QString>{c.told});
  }
}

// A save folder that cannot be made is told with the system's reason, and
// the desktop is not asked to open what is not there.
TEST_F(ThumbFixture, SaveFolderThatCannotBeMadeIsToldWithTheSystemsReason) {
  const fs::path blocker = Folder("saves") / "a_file";
  std::ofstream(blocker) << "in the way";
  const struct {
    fs::path folder;
    QString reason;
  } cases[] = {
      {blocker / "save", QStringLiteral("保存路径不是文件夹")},
      {Folder("saves") / std::string(300, 'n'), QStringLiteral("文件名或路径太长")},
  };
  for (const auto& c : cases) {
    messages.clear();
    shellLog.clear();
    frame.Options().SetSavePath(c.folder.wstring());
    frame.Notify({"click", "open_save_path", nullptr, 0, {}});
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("无法打开保存位置“%1”：%2")
                                                 .arg(QString::fromStdString(c.folder.string()), c.reason)});
    EXPECT_TRUE(shellLog.empty());
  }
}

}  // namespace
}  // namespace scannertest
