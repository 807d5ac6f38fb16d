// The option setters: what each accepts, and the one watermark change each
// sends while its watermark is on.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "RecordingSdk.h"
#include "app/settings/OptionStore.h"

namespace scannertest {
namespace {

using scanner::OptionStore;

// One row of the acceptance table: a label printed when the row fails, the setter call, a reader
// that folds what the store now holds into one int64_t, and the value that reader should return.
struct Acceptance {
  const char* name;
  std::function<void(OptionStore&)> set;
  std::function<int64_t(const OptionStore&)> get;
  int64_t expected;
};

TEST(OptionStore, SettersKeepOnlyValuesWithinTheirDomains) {
  // Packs index, x and y as index*100000000 + x*10000 + y, so the refused SetTimeWatermarkPos(3,
  // 10001, 10) must read back 0*100000000 + 5000*10000 + 5000 = 50005000, which is the store's
  // starting position.
  auto timePos = [](const OptionStore& s) {
    int32_t i, x, y;
    s.GetTimeWatermarkPos(&i, &x, &y);
    return int64_t(i) * 100000000 + x * 10000 + y;
  };
  auto textPos = [](const OptionStore& s) {
    int32_t i, x, y;
    s.GetTextWatermarkPos(&i, &x, &y);
    return int64_t(i) * 100000000 + x * 10000 + y;
  };
  // Folds the angle and the face's length as angle*100 + length; "Noto" has 4 characters, so an
  // accepted angle of 3600 reads 360004, and a refused call reads the starting state, a
  // 4-character face at angle 0.
  auto timeAngle = [](const OptionStore& s) {
    std::wstring face;
    int32_t angle;
    s.GetTimeWatermarkFont(&face, &angle);
    return int64_t(angle) * 100 + static_cast<int64_t>(face.size());
  };
  // Rows sit on both sides of each limit: angle 3600 is kept and 3601 is not, text of 511 is kept
  // and 512 is not, a save path of 4095 is kept and 4096 is not. Opacity's 0x1FF is cut to 255 by
  // the uint8_t cast before the setter sees it. Capture vision keeps even -9.
  const Acceptance cases[] = {
      {"time pos x 10001", [](OptionStore& s) { s.SetTimeWatermarkPos(3, 10001, 10); }, timePos, 0 * 100000000 + 5000 * 10000 + 5000},
      {"time pos ok", [](OptionStore& s) { s.SetTimeWatermarkPos(9, 10000, 0); }, timePos, 9 * 100000000LL + 10000 * 10000},
      {"time pos index 10", [](OptionStore& s) { s.SetTimeWatermarkPos(10, 1, 1); }, timePos, 0 * 100000000 + 5000 * 10000 + 5000},
      {"text pos y -1", [](OptionStore& s) { s.SetTextWatermarkPos(2, 5, -1); }, textPos, 1 * 100000000 + 5000 * 10000 + 5000},
      {"text pos x 10001", [](OptionStore& s) { s.SetTextWatermarkPos(2, 10001, 5); }, textPos, 1 * 100000000 + 5000 * 10000 + 5000},
      {"font empty", [](OptionStore& s) { s.SetTimeWatermarkFont(L"", 10); }, timeAngle, 0 * 100 + 4},
      {"font 3601", [](OptionStore& s) { s.SetTimeWatermarkFont(L"Noto", 3601); }, timeAngle, 0 * 100 + 4},
      {"font 3600", [](OptionStore& s) { s.SetTimeWatermarkFont(L"Noto", 3600); }, timeAngle, 3600 * 100 + 4},
      {"font name of 32", [](OptionStore& s) { s.SetTimeWatermarkFont(std::wstring(32, L'字'), 0); }, timeAngle, 4},
      {"opacity low byte", [](OptionStore& s) { s.SetTimeWatermarkOpacity(static_cast<uint8_t>(0x1FF)); },
       [](const OptionStore& s) { return int64_t(s.GetTimeWatermarkOpacity()); }, 255},
      {"size 10001", [](OptionStore& s) { s.SetTextWatermarkSize(10001); },
       [](const OptionStore& s) { return int64_t(s.GetTextWatermarkSize()); }, 5000},
      {"format 2", [](OptionStore& s) { s.SetTimeWatermarkFormat(2); },
       [](const OptionStore& s) { return int64_t(s.GetTimeWatermarkFormat()); }, 0},
      {"text empty", [](OptionStore& s) { s.SetTextWatermarkText(L""); },
       [](const OptionStore& s) { return int64_t(s.GetTextWatermarkText().size()); }, 3},
      {"text of 512", [](OptionStore& s) { s.SetTextWatermarkText(std::wstring(512, L'x')); },
       [](const OptionStore& s) { return int64_t(s.GetTextWatermarkText().size()); }, 3},
      {"text of 511", [](OptionStore& s) { s.SetTextWatermarkText(std::wstring(511, L'x')); },
       [](const OptionStore& s) { return int64_t(s.GetTextWatermarkText().size()); }, 511},
      {"timer 0", [](OptionStore& s) { s.SetTimerCaptureInterval(0); }, [](const OptionStore& s) { return int64_t(s.GetTimerCaptureInterval()); }, 5},
      {"timer 1001", [](OptionStore& s) { s.SetTimerCaptureInterval(1001); }, [](const OptionStore& s) { return int64_t(s.GetTimerCaptureInterval()); }, 5},
      {"timer 1000", [](OptionStore& s) { s.SetTimerCaptureInterval(1000); }, [](const OptionStore& s) { return int64_t(s.GetTimerCaptureInterval()); }, 1000},
      {"xdpi 65536", [](OptionStore& s) { s.SetXDpi(65536); }, [](const OptionStore& s) { return int64_t(s.GetXDpi()); }, 96},
      {"ydpi 0", [](OptionStore& s) { s.SetYDpi(0); }, [](const OptionStore& s) { return int64_t(s.GetYDpi()); }, 0},
      {"record quality 9999", [](OptionStore& s) { s.SetRecordQuality(9999); }, [](const OptionStore& s) { return int64_t(s.GetRecordQuality()); }, 500000},
      {"record format 5", [](OptionStore& s) { s.SetRecordFormat(5); }, [](const OptionStore& s) { return int64_t(s.GetRecordFormat()); }, 0},
      {"capture quality 0", [](OptionStore& s) { s.SetCaptureQuality(0); }, [](const OptionStore& s) { return int64_t(s.GetCaptureQuality()); }, 50},
      {"capture quality 100", [](OptionStore& s) { s.SetCaptureQuality(100); }, [](const OptionStore& s) { return int64_t(s.GetCaptureQuality()); }, 100},
      {"capture format 4", [](OptionStore& s) { s.SetCaptureFormat(4); }, [](const OptionStore& s) { return int64_t(s.GetCaptureFormat()); }, 4},
      {"name style 2", [](OptionStore& s) { s.SetNameStyle(2); }, [](const OptionStore& s) { return int64_t(s.GetNameStyle()); }, 0},
      {"combine gaps 0", [](OptionStore& s) { s.SetImageCombineGaps(0); }, [](const OptionStore& s) { return int64_t(s.GetImageCombineGaps()); }, 0},
      {"combine gaps -1", [](OptionStore& s) { s.SetImageCombineGaps(-1); }, [](const OptionStore& s) { return int64_t(s.GetImageCombineGaps()); }, 10},
      {"combine align 2", [](OptionStore& s) { s.SetImageCombineAlign(2); }, [](const OptionStore& s) { return int64_t(s.GetImageCombineAlign()); }, 0},
      {"barcode result 3", [](OptionStore& s) { s.SetCaptureBarcodeResultType(3); }, [](const OptionStore& s) { return int64_t(s.GetCaptureBarcodeResultType()); }, 0},
      {"vision any", [](OptionStore& s) { s.SetCaptureVision(-9); }, [](const OptionStore& s) { return int64_t(s.GetCaptureVision()); }, -9},
      {"save path empty", [](OptionStore& s) { s.SetSavePath(L""); }, [](const OptionStore& s) { return int64_t(s.GetSavePath().size()); }, 4},
      {"save path 4096", [](OptionStore& s) { s.SetSavePath(std::wstring(4096, L'a')); }, [](const OptionStore& s) { return int64_t(s.GetSavePath().size()); }, 4},
      {"save path 4095", [](OptionStore& s) { s.SetSavePath(std::wstring(4095, L'a')); }, [](const OptionStore& s) { return int64_t(s.GetSavePath().size()); }, 4095},
  };
  // Each row gets a new RecordingSdk and OptionStore, so what a refused call leaves is the
  // starting value, never something an earlier row wrote.
  for (const Acceptance& c : cases) {
    RecordingSdk sdk;
    OptionStore store(sdk);
    // The preset "/old" is why both refused save paths expect length 4: a refusal keeps the
    // earlier value rather than clearing it.
    store.Values().savePath = L"/old";
    c.set(store);
    EXPECT_EQ(c.get(store), c.expected) << c.name;
  }
}

// Without a viewer and watermark handles the setters only store. Once all three are set, every
// accepted call sends exactly one change, whose mask names what changed.
TEST(OptionStore, WatermarkSettersSendOneChangeOnlyWhileTheWatermarkIsOn) {
  RecordingSdk sdk;
  OptionStore store(sdk);
  store.SetTimeWatermarkSize(100);
  store.SetTextWatermarkText(L"草稿");
  EXPECT_TRUE(sdk.watermarkChanges.empty());  // both off: stored only
  EXPECT_EQ(store.GetTextWatermarkText(), L"草稿");

  int viewer = 0, time = 0, text = 0;
  // Any non-null address serves as the viewer and handles here; the test only reads what the
  // recording SDK received.
  store.SetViewer(&viewer);
  store.SetTimeWatermarkHandle(&time);
  store.SetTextWatermarkHandle(&text);
  struct Change {
    std::function<void()> set;
    uint32_t mask;
  };
  // A time format change is sent as kWatermarkText, not as a mask of its own, because the format
  // rewrites the time text that is shown.
  const Change changes[] = {
      {[&] { store.SetTimeWatermarkPos(2, 10, 20); }, scanner::kWatermarkPosition},
      {[&] { store.SetTimeWatermarkFont(L"Noto Sans CJK SC", 900); }, scanner::kWatermarkFont},
      {[&] { store.SetTimeWatermarkColor(0xFF); }, scanner::kWatermarkColour},
      {[&] { store.SetTimeWatermarkOpacity(7); }, scanner::kWatermarkOpacity},
      {[&] { store.SetTimeWatermarkSize(9); }, scanner::kWatermarkSize},
      {[&] { store.SetTimeWatermarkFormat(1); }, scanner::kWatermarkText},
      {[&] { store.SetTextWatermarkPos(9, 1, 2); }, scanner::kWatermarkPosition},
      {[&] { store.SetTextWatermarkText(L"样本"); }, scanner::kWatermarkText},
  };
  for (const Change& change : changes) {
    // Clearing before each call makes the size check prove one change per setter call, not a
    // running total.
    sdk.watermarkChanges.clear();
    change.set();
    ASSERT_EQ(sdk.watermarkChanges.size(), 1u);
    EXPECT_EQ(sdk.watermarkChanges[0].mask, change.mask);
  }
  // List index 2 is the viewer's bottom-left (4), 9 its custom place (0).
  store.SetTimeWatermarkPos(2, 10, 20);
  EXPECT_EQ(sdk.watermarkChanges.back().position, 4);
  EXPECT_EQ(sdk.watermarkChanges.back().x, 10);
  store.SetTextWatermarkPos(9, 1, 2);
  EXPECT_EQ(sdk.watermarkChanges.back().position, 0);
  // The time text follows the new format at once.
  store.SetTimeWatermarkFormat(1);
  // Only format 1 writes 年, as the last check of PositionMapAndTimeTexts shows, so finding it
  // proves the sent text was rebuilt for the new format.
  EXPECT_NE(sdk.watermarkChanges.back().text.find(L'年'), std::wstring::npos);
  // A refused value sends nothing.
  sdk.watermarkChanges.clear();
  store.SetTimeWatermarkPos(2, 10001, 0);
  store.SetTextWatermarkSize(-1);
  EXPECT_TRUE(sdk.watermarkChanges.empty());
}

TEST(OptionStore, PositionMapAndTimeTexts) {
  // Maps a list index 0–9 to the viewer's position code. Out-of-range indexes, 10 and -1, fall
  // back to 1, the same code as index 0.
  const int32_t expected[] = {1, 2, 4, 3, 6, 8, 5, 7, 9, 0};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(scanner::WatermarkPosMap(i), expected[i]) << i;
  EXPECT_EQ(scanner::WatermarkPosMap(10), 1);
  EXPECT_EQ(scanner::WatermarkPosMap(-1), 1);
  // std::tm counts years from 1900 and months from 0, so tm_year = 126 and tm_mon = 0 print as
  // 2026 and 01.
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  EXPECT_EQ(scanner::TimeWatermarkText(0, when), L"2026/01/05-07:08:09");
  EXPECT_EQ(scanner::TimeWatermarkText(1, when), L"2026年01月05日-07时08分09秒");
}

// Names come one per entry in Mikes(): an empty list gives no names, and a null entry still takes
// its place as an empty name, so indexes stay aligned with the devices.
TEST(OptionStore, MicrophoneNamesListEveryEntryWithUnreadableOnesEmpty) {
  RecordingSdk sdk;
  OptionStore store(sdk);
  EXPECT_TRUE(store.GetMikeNames().isEmpty());
  int a = 0;
  store.Mikes() = {&a, nullptr};
  const QStringList names = store.GetMikeNames();
  ASSERT_EQ(names.size(), 2);
  EXPECT_FALSE(names[0].isEmpty());
  EXPECT_TRUE(names[1].isEmpty());
}

// A second thread stands in for the frame thread: it reads CurrentTimeText under WatermarkLock
// while this thread changes the format 200 times, so the two share the time text only while
// holding the lock.
TEST(OptionStore, TimeWatermarkSettersAndTheFrameThreadShareTheLock) {
  RecordingSdk sdk;
  OptionStore store(sdk);
  int viewer = 0, time = 0;
  store.SetViewer(&viewer);
  store.SetTimeWatermarkHandle(&time);
  std::thread frames([&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(store.WatermarkLock());
      (void)store.CurrentTimeText();
    }
  });
  // i % 2 alternates between formats 0 and 1, so consecutive calls always differ.
  for (int i = 0; i < 200; ++i) store.SetTimeWatermarkFormat(i % 2);
  frames.join();
  // Each of the 200 format calls sends its own change, so none is dropped or merged while the
  // other thread holds the lock.
  EXPECT_EQ(sdk.watermarkChanges.size(), 200u);
}

}  // namespace
}  // namespace scannertest
