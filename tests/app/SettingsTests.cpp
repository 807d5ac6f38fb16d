// The settings file: every key read back into its domain, CJK texts and long
// paths kept whole, the save folder made, and the viewer sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/settings/ConfigFile.h"
#include "app/settings/Settings.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

using scanner::Settings;

struct ReadFix {
  const char* key;
  const char* stored;
  int32_t Settings::*field;
  int32_t expected;
};

TEST(SettingsFile, EveryIntegerKeyReadsBackIntoItsDomain) {
  const ReadFix cases[] = {
      {"TimerCaptureInterval", "0", &Settings::timerCaptureInterval, 5},
      {"TimerCaptureInterval", "1001", &Settings::timerCaptureInterval, 5},
      {"TimerCaptureInterval", "1", &Settings::timerCaptureInterval, 1},
      {"TimerCaptureInterval", "1000", &Settings::timerCaptureInterval, 1000},
      {"XDPI", "-1", &Settings::xDpi, 96},
      {"XDPI", "65536", &Settings::xDpi, 96},
      {"XDPI", "0", &Settings::xDpi, 0},
      {"YDPI", "65535", &Settings::yDpi, 65535},
      {"ImageCombineGaps", "-1", &Settings::imageCombineGaps, 10},
      {"ImageCombineGaps", "0", &Settings::imageCombineGaps, 0},
      // A divisor of the bit rate, and an encoder quality every save would fail with.
      {"RecordQuality", "0", &Settings::recordQuality, 500000},
      {"RecordQuality", "-7", &Settings::recordQuality, 500000},
      {"RecordQuality", "10000", &Settings::recordQuality, 10000},
      {"CaptureQuality", "101", &Settings::captureQuality, 50},
      {"CaptureQuality", "0", &Settings::captureQuality, 50},
      {"CaptureQuality", "100", &Settings::captureQuality, 100},
      {"CaptureFormat", "5", &Settings::captureFormat, 0},
      {"RecordFormat", "4", &Settings::recordFormat, 4},
      {"TimeWatermarkPos", "10", &Settings::timeWatermarkPos, 0},
      {"TextWatermarkPos", "-1", &Settings::textWatermarkPos, 1},
      {"TextWatermarkX", "10001", &Settings::textWatermarkX, 5000},
      {"TimeWatermarkFontAngle", "3600", &Settings::timeWatermarkFontAngle, 3600},
      {"TimeWatermarkFontAngle", "3601", &Settings::timeWatermarkFontAngle, 0},
      {"TimeWatermarkOpcity", "256", &Settings::timeWatermarkOpacity, 255},
      {"TextWatermarkSize", "20000", &Settings::textWatermarkSize, 5000},
      {"TimeWatermarkFormat", "2", &Settings::timeWatermarkFormat, 0},
      {"NameStyle", "1", &Settings::nameStyle, 1},
      {"CaptureBarcodeResultType", "3", &Settings::captureBarcodeResultType, 0},
      {"CaptureVoice", "-3", &Settings::captureVoice, -3},  // a flag: any value
      {"XDPI", "300dpi", &Settings::xDpi, 300},              // leading digits count
      {"XDPI", "", &Settings::xDpi, 96},
  };
  for (const ReadFix& c : cases) {
    WriteSettingsFile(std::string("[Setting]\n") + c.key + "=" + c.stored + "\n");
    EXPECT_EQ(scanner::ReadSettings().*c.field, c.expected) << c.key << "=" << c.stored;
  }
}

TEST(SettingsFile, MissingFileReadsAsDefaultsAndMakesTheDocumentsSaveFolder) {
  const Settings settings = scanner::ReadSettings();
  const Settings defaults;
  EXPECT_EQ(settings.textWatermarkPos, 1);
  EXPECT_EQ(settings.recordQuality, 500000);
  EXPECT_EQ(settings.timeWatermarkFontName, L"微软雅黑");
  EXPECT_EQ(settings.textWatermarkText, L"高拍仪");
  EXPECT_EQ(settings.captureVision, defaults.captureVision);
  const std::string expected = platform::DocumentsFolder() + "/TqScanner";
  EXPECT_EQ(platform::WideToUtf8(settings.savePath), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(SettingsFile, EmptyTextsReadAsDefaultsAndADeepSavePathIsCreated) {
  const std::string deep = tqtest::TestDir() + "/a/b/c";
  WriteSettingsFile("[Setting]\nTimeWatermarkFontName=\nTextWatermarkText=\nSavePath=" + deep + "\n");
  const Settings settings = scanner::ReadSettings();
  EXPECT_EQ(settings.timeWatermarkFontName, L"微软雅黑");
  EXPECT_EQ(settings.textWatermarkText, L"高拍仪");
  EXPECT_TRUE(std::filesystem::is_directory(deep));
}

TEST(SettingsFile, WrittenSettingsReadBackWholeWithCjkTextsAndLongPaths) {
  Settings written = scanner::ReadSettings();
  written.textWatermarkText = L"机密文件 · 仅供内部使用 😀";
  written.textWatermarkFontName = L"Noto Sans CJK SC";
  written.timeWatermarkFontName = L"文泉驿";
  std::wstring path = platform::Utf8ToWide(tqtest::TestDir()) + L"/";
  while (path.size() < 400) path += L"资料目录/";  // far beyond 259 characters
  written.savePath = path + L"扫描";
  written.captureQuality = 85;
  written.timeWatermarkColor = 0x00FF8000;
  scanner::WriteSettings(written);
  const Settings read = scanner::ReadSettings();
  EXPECT_EQ(read.textWatermarkText, written.textWatermarkText);
  EXPECT_EQ(read.textWatermarkFontName, written.textWatermarkFontName);
  EXPECT_EQ(read.timeWatermarkFontName, written.timeWatermarkFontName);
  EXPECT_EQ(read.savePath, written.savePath);
  EXPECT_EQ(read.captureQuality, 85);
  EXPECT_EQ(read.timeWatermarkColor, 0x00FF8000);
  EXPECT_TRUE(std::filesystem::is_directory(platform::WideToUtf8(written.savePath)));
  // Keys are written in the file's order, the save path last.
  const std::string text = ReadSettingsFile();
  EXPECT_LT(text.find("TimeWatermarkY="), text.find("TimeWatermarkFontName="));
  EXPECT_LT(text.find("TimeWatermarkFontName="), text.find("TimeWatermarkFontAngle="));
  EXPECT_LT(text.find("TextWatermarkSize="), text.find("TextWatermarkText="));
  EXPECT_LT(text.find("CaptureBarcodeResultType="), text.find("SavePath="));
}

TEST(SettingsFile, ViewSectionsRoundTripAndARegionLeftOffKeepsItsOldLines) {
  WriteSettingsFile(
      "[ImageSetting]\nColorMode=2\nDenoising=5\n[Deskew]\nType=1\n[Direction]\nType=9\n"
      "[Custom]\nEnable=1\nLeft=100\nTop=200\nRight=9000\nBottom=9500\n");
  scanner::ViewSettings view = scanner::ReadViewSettings();
  EXPECT_EQ(view.colorMode, 2);
  EXPECT_TRUE(view.denoising);
  EXPECT_EQ(view.deskewType, 1);
  EXPECT_EQ(view.direction, 0);  // 9 is no direction: the viewer keeps its own
  ASSERT_TRUE(view.customEnable);
  EXPECT_EQ(view.custom.right, 9000);
  view.customEnable = false;
  scanner::WriteViewSettings(view);
  const std::string text = ReadSettingsFile();
  EXPECT_NE(text.find("Enable=0"), std::string::npos);
  EXPECT_NE(text.find("Left=100"), std::string::npos);
  EXPECT_NE(text.find("Denoising=1"), std::string::npos);
  // A region the viewer would refuse reads as none.
  WriteSettingsFile("[Custom]\nEnable=1\nLeft=9000\nRight=100\n");
  EXPECT_FALSE(scanner::ReadViewSettings().customEnable);
}

TEST(SettingsFile, UnwritableFolderIsIgnoredAndTheProgramGoesOn) {
  const std::string blocker = platform::ConfigFolder() + "/Tq";
  std::filesystem::create_directories(platform::ConfigFolder());
  WriteSettingsFile("");  // makes the folders
  std::filesystem::remove_all(blocker);
  { std::ofstream(blocker) << "a file in the folder's way"; }
  scanner::SetConfigInt(L"Setting", L"XDPI", 300);
  EXPECT_EQ(scanner::GetConfigInt(L"Setting", L"XDPI", 96), 96);
}

}  // namespace
}  // namespace scannertest
