/*
 * Builds each thumbnail test's world: the main window over the recording SDK, with the strip's
 * commands given a recording shell, a message sink, a printer and a composer that only note what
 * they are asked for. Folder gives each test a directory of its own. AddItem and MakeCurrent fill
 * the SDK's strip, and Menu reads the strip's context menu back as plain command strings.
 */
#include "ThumbFixture.h"

#include "support/TestEnv.h"

namespace scannertest {

ThumbFixture::ThumbFixture() : frame(sdk) {
  EXPECT_EQ(TqInitSdk(), TQ_OK);
  auto recording = std::make_unique<RecordingShell>(shellLog);
  // Taken before the move empties `recording`, so tests can still set `shell->failure` after
  // thumbs() owns it.
  shell = recording.get();
  thumbs().SetShell(std::move(recording));
  thumbs().SetMessageSink([this](const QString& text) { messages.push_back(text); });
  thumbs().SetPrinter([this](const std::wstring& path, scanner::PrintFailure* failure) {
    printed.push_back(path);
    *failure = {};
    return scanner::PrintOutcome::kPrinted;
  });
  thumbs().SetComposer(
      [this](const std::wstring& extension, const std::vector<std::wstring>&) { composed.push_back(extension); });
  frame.Options().SetSavePath(Folder("save").wstring());
  // Drops the calls made while setting up, so a test sees only the calls it caused.
  sdk.calls.clear();
}

ThumbFixture::~ThumbFixture() {
  frame.close();
  TqDeinitSdk();
}

fs::path ThumbFixture::Folder(const std::string& name) const {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Split by suite and test name, so no two tests share files; create_directories is quiet when
  // the folder already exists.
  fs::path folder = fs::path(tqtest::TestDir()) / "thumbs" / test->test_suite_name() / test->name() / name;
  fs::create_directories(folder);
  return folder;
}

void ThumbFixture::AddItem(const fs::path& path, bool selected, bool ticked) {
  sdk.items.push_back({path.wstring(), selected ? 1 : 0, ticked ? 1 : 0});
}

std::vector<std::string> ThumbFixture::Menu() {
  ThumbnailMenuItem items[TQ_THUMBNAIL_MENU_MAX] = {};
  // The count is capped by the capacity passed, and items past it stay zeroed.
  const int32_t count = frame.ThumbnailMenu(frame.Strip(), items, TQ_THUMBNAIL_MENU_MAX);
  std::vector<std::string> commands;
  for (int32_t i = 0; i < count; ++i)
    commands.push_back(items[i].kind == TQ_THUMBNAIL_MENU_SEPARATOR
                           ? "-"
                           : QString::fromWCharArray(items[i].command).toStdString());
  return commands;
}

void WritePicture(const fs::path& path, QSize size, QColor colour, int quality) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), nullptr, quality)) << path;
}

}  // namespace scannertest
