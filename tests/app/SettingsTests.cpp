// The settings file: every key read back into its domain, CJK texts and long
// paths kept whole, the save folder made, and the viewer sections.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameWnd.h"
#include "app/settings/ConfigFile.h"
#include "app/settings/OptionStore.h"
#include "app/settings/Settings.h"
#include "app/settings/SettingsReport.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "support/PipeTimeOut.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"
#include "support/TextForms.h"

namespace scannertest {
namespace {

using scanner::Settings;
using namespace std::string_literals;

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
      // Beyond 32 bits is out of range, not taken modulo 2^32.
      {"XDPI", "4294967297", &Settings::xDpi, 96},
      {"TimerCaptureInterval", "4294967301", &Settings::timerCaptureInterval, 5},
      {"ImageCombineGaps", "2147483648", &Settings::imageCombineGaps, 10},
      {"CaptureVoice", "4294967296", &Settings::captureVoice, 1},
      {"CaptureVoice", "-2147483648", &Settings::captureVoice, INT32_MIN},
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
  // A region the viewer would refuse reads as none, and so does a side beyond
  // 32 bits (it once read as 10000 here).
  WriteSettingsFile("[Custom]\nEnable=1\nLeft=9000\nRight=100\n");
  EXPECT_FALSE(scanner::ReadViewSettings().customEnable);
  WriteSettingsFile("[Custom]\nEnable=1\nLeft=100\nRight=4294977296\n");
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

TEST(SettingsFile, ANamedPipeIsNoSettingsFileIsToldAndIsNeitherWaitedOnNorReplaced) {
  WriteSettingsFile("");
  const std::string path = scanner::ConfigFilePath();
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  scanner::SettingsReport report;
  const Settings settings = tqtest::WithinPipeTimeOut(path, [&] { return scanner::ReadSettings(&report); });
  EXPECT_EQ(settings.xDpi, 96);
  const std::vector<std::string> told = scanner::SettingsReportLines(report, path);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(path + " is not a regular file"), std::string::npos) << told[0];
  tqtest::WithinPipeTimeOut(path, [&] { scanner::WriteSettings(settings); });
  struct stat info{};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A hand-edited file in any of its forms is read, and at exit written back
// in that same form throughout, with the lines the program does not know.
TEST(SettingsFile, EveryEncodingIsReadAndStaysInItsOwnFormWhenWritten) {
  for (const tqtest::NamedTextForm& f : tqtest::kTextForms) {
    SCOPED_TRACE(f.name);
    const std::string text = "; 手工编辑\r\n[Setting]\r\nXDPI=300\r\nTextWatermarkText=内部资料\r\n[Other]\r\nkey=值\r\n";
    WriteSettingsFile(tqtest::EncodeText(text, f.form));
    Settings settings = scanner::ReadSettings();
    EXPECT_EQ(settings.xDpi, 300);
    EXPECT_EQ(settings.textWatermarkText, L"内部资料");
    settings.yDpi = 200;
    {
      const scanner::ConfigBatch exit;
      scanner::WriteViewSettings({});
      scanner::WriteSettings(settings);
    }
    const std::string stored = ReadSettingsFile();
    const std::string read = tqtest::DecodeText(stored, f.form);
    ASSERT_EQ(tqtest::EncodeText(read, f.form), stored) << "not one form throughout";
    EXPECT_EQ(read.rfind("; 手工编辑\r\n[Setting]\r\nXDPI=300\r\n", 0), 0u) << read;
    EXPECT_NE(read.find("YDPI=200\r\n"), std::string::npos) << read;
    EXPECT_NE(read.find("[Other]\r\nkey=值\r\n"), std::string::npos) << read;
    EXPECT_NE(read.find("[ImageSetting]"), std::string::npos) << read;
    EXPECT_EQ(scanner::ReadSettings().yDpi, 200);
  }
}

// UTF-16 that is broken (here without a mark and cut by a byte) is told at
// start and left as it is at exit, rather than written half in UTF-8.
TEST(SettingsFile, AFileThatCannotBeReadIsToldAndNeverWritten) {
  const std::string broken =
      tqtest::EncodeText("[Setting]\r\nXDPI=300\r\n", tqtest::TextForm::kUtf16Le) + std::string(1, '\0');
  WriteSettingsFile(broken);
  RecordingSdk sdk;
  ::testing::internal::CaptureStderr();
  {
    scanner::FrameWnd frame(sdk);
    EXPECT_EQ(frame.Options().GetXDpi(), 96);
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find(scanner::ConfigFilePath() + " cannot be read as a settings file"), std::string::npos) << told;
  EXPECT_NE(told.find(scanner::ConfigFilePath() + " was not read as a settings file and is left as it is"),
            std::string::npos)
      << told;
  EXPECT_EQ(ReadSettingsFile(), broken);
}

// A file near the largest size accepted (16 MB), of sections the program
// does not know. The time-out is a hang bound, not a speed benchmark: a
// program that parses the file again for every key read and rewrites it for
// every key written takes over a minute here (several in a sanitizer
// build); one that reads it once and writes it once takes a few seconds
// (about 16 under ThreadSanitizer), so the bound leaves room for a busy
// machine.
TEST(SettingsFile, ANearlyFullSizeFileStartsAndQuitsWithinAHangBound) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr std::chrono::seconds kHangBound{120};
#else
  constexpr std::chrono::seconds kHangBound{30};
#endif
  std::string text = "; 手工编辑\r\n";
  for (int i = 0; text.size() < (13u << 20); ++i)
    text += "[Other" + std::to_string(i) + "]\r\n; note\r\nkey=" + std::string(200, 'v') + "\r\n";
  const std::string unknown = text;
  text += "[Setting]\r\nXDPI=300\r\n";
  WriteSettingsFile(text);
  const auto start = std::chrono::steady_clock::now();
  {
    RecordingSdk sdk;
    scanner::FrameWnd frame(sdk);
    EXPECT_EQ(frame.Options().GetXDpi(), 300);
    frame.Options().SetYDpi(200);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, kHangBound);
  const std::string stored = ReadSettingsFile();
  EXPECT_EQ(stored.compare(0, unknown.size(), unknown), 0) << "what the program does not know is kept";
  EXPECT_NE(stored.find("YDPI=200\r\n", unknown.size()), std::string::npos);
}

// What the program tells on standard error as it starts, one line per value
// it did not use, and the save folder it makes: the one the file names, or,
// for a path that does not decode, the default one for the session, the
// file's bytes left as they are. A UTF-8 file with one odd value (a stray
// byte, a value a legacy editor added in GB18030, made by iconv) reads right
// but for that value; read whole as GB18030, 保存 would make 淇濆瓨. A
// GB18030 file reads as GB18030 whatever its values, also where they are
// valid UTF-8 too (水印 would read as ˮӡ, 图片 as ͼƬ), and the keys the
// exit adds are written in GB18030; a UTF-8 line appended to it reads as
// UTF-8, and one whose bytes read as GB2312 too (便楼, as GB18030 渚挎ゼ),
// in a file whose lines are in both charsets, is told and makes no folder.
// A UTF-8 file is UTF-8 in every script: Russian а-п (папка) read as
// GB18030 would be hanzi (锌邪锌泻邪).
TEST(SettingsFile, ValuesNotUsedAndAMissingSaveFolderAreToldAtStart) {
  const std::string dir = tqtest::TestDir();
  const std::string blocker = dir + "/in-the-way";
  { std::ofstream(blocker) << "a file where the save folder should be"; }
  const std::string saveTo = "SavePath=" + dir + "/保存\n";
  const std::string defaultFolder = platform::DocumentsFolder() + "/TqScanner";
  const std::string legacyEditor =
      "[Setting]\nTextWatermarkText=水印\nSavePath=" + dir + "/图片\nTimeWatermarkFontName=宋体\n";
  const std::string gb18030 = tqtest::Iconv("[Setting]\nTextWatermarkText=机密文件\nTimeWatermarkFontName=宋体\n",
                                            "UTF-8", "GB18030");
  // The program's own file (its fonts 微软雅黑), converted whole by iconv.
  WriteSettingsFile("");
  Settings own;
  own.textWatermarkText = L"学校";
  own.savePath = platform::Utf8ToWide(dir + "/图片");
  {
    const scanner::ConfigBatch exit;
    scanner::WriteViewSettings({});
    scanner::WriteSettings(own);
  }
  const std::string ownFile = tqtest::Iconv(ReadSettingsFile(), "UTF-8", "GB18030");
  const std::string shortValues =
      "[Setting]\nTextWatermarkText=蹪\nTimeWatermarkFontName=宋体\nSavePath=" + dir + "/协\n";
  // The font key the exit adds, as it is in GB18030.
  const std::string fontAdded = tqtest::Iconv("TextWatermarkFontName=微软雅黑\n", "UTF-8", "GB18030");
  struct Case {
    std::string file;
    std::vector<std::string> lines;  // each expected on a line of its own
    std::string saveFolder = {};     // the folder the session saves into, made at start ({}: not looked at)
    std::wstring watermark = {};     // the watermark text read ({}: not looked at)
    std::string addedAtExit = {};    // bytes the file holds after the exit ({}: not looked at)
  } cases[] = {
      {"[Setting]\nXDPI=4294967297\nCaptureQuality=0\nYDPI=\nNameStyle=1\n",
       {"[Setting] XDPI=4294967297 is out of range; 96 is used",
        "[Setting] CaptureQuality=0 is out of range; 50 is used"}},
      {"[Direction]\nType=9\n[Custom]\nEnable=1\nLeft=100\nRight=4294977296\n",
       {"[Direction] Type=9 is out of range; 0 is used",
        "[Custom] Left,Top,Right,Bottom=100,0,4294977296,10000 is out of range; the whole picture (Enable=0) is used"}},
      {"[Setting]\nSavePath=" + blocker + "\n", {"保存路径无法创建（" + blocker + "）：保存路径不是文件夹"}},
      // Not numbers: read as the number they start with (none: 0).
      {"[Setting]\nTimeWatermarkColor=0x00FF00\nXDPI=300dpi\nYDPI=abc\nTimerCaptureInterval=ten\n",
       {"[Setting] TimeWatermarkColor=0x00FF00 is not a number; 0 is used",
        "[Setting] TimerCaptureInterval=ten is not a number; 5 is used",
        "[Setting] XDPI=300dpi is not a number; 300 is used", "[Setting] YDPI=abc is not a number; 0 is used"}},
      {"[Setting]\nXDPI=300\0junk\nTextWatermarkText=机密\0草稿\n[Custom]\nType=1\0\n"s,
       {"[Setting] XDPI=300\\0junk is cut at a NUL; 300 is used",
        "[Setting] TextWatermarkText=机密\\0草稿 is cut at a NUL; 机密 is used",
        "[Custom] Type=1\\0 is cut at a NUL; 1 is used"}},
      // Bytes that are neither UTF-8 nor GB18030: a path of them names no
      // folder, and the default one is used.
      {"[Setting]\nTimeWatermarkFontName=Noto\xFFSans\nSavePath=" + dir + "/\xC3(\n",
       {"[Setting] TimeWatermarkFontName=Noto\\xFFSans is neither valid UTF-8 nor GB18030; Noto\uFFFDSans is used",
        "[Setting] SavePath=" + dir + "/\\xC3( is neither valid UTF-8 nor GB18030; " + defaultFolder + " is used"},
       defaultFolder},
      // A UTF-8 file with a stray byte in one value.
      {"[Setting]\nTextWatermarkText=测试水印\nTimeWatermarkFontName=Noto\xFFSans\n" + saveTo,
       {"[Setting] TimeWatermarkFontName=Noto\\xFFSans is neither valid UTF-8 nor GB18030; Noto\uFFFDSans is used"},
       dir + "/保存", L"测试水印"},
      // A UTF-8 file with one value added in GB18030.
      {"[Setting]\nTextWatermarkText=测试水印\n" + tqtest::Iconv("TextWatermarkFontName=楷体\n", "UTF-8", "GB18030") +
           saveTo,
       {}, dir + "/保存", L"测试水印"},
      // Short values a legacy editor writes, in UTF-8 and in GB18030.
      {legacyEditor, {}, dir + "/图片", L"水印", "TextWatermarkFontName=微软雅黑\n"},
      {tqtest::Iconv(legacyEditor, "UTF-8", "GB18030"), {}, dir + "/图片", L"水印", fontAdded},
      {ownFile, {}, dir + "/图片", L"学校"},
      // A GB18030 file with a line a UTF-8 shell appended.
      {gb18030 + saveTo, {}, dir + "/保存", L"机密文件", fontAdded},
      // Russian, Greek and a four-byte character in a UTF-8 file, and a
      // Russian folder beside a stray byte: UTF-8 throughout, or judged
      // line by line, each reads as written, and the exit adds UTF-8.
      {"[Setting]\nTextWatermarkText=αβγ\nSavePath=" + dir + "/папка\n", {}, dir + "/папка", L"αβγ",
       "TextWatermarkFontName=微软雅黑\n"},
      {"[Setting]\nTextWatermarkText=𧤪\nSavePath=" + dir + "/Ελλάδα\n", {}, dir + "/Ελλάδα", L"𧤪",
       "TextWatermarkFontName=微软雅黑\n"},
      {"[Setting]\nTextWatermarkText=测试水印\nTimeWatermarkFontName=Noto\xFFSans\nSavePath=" + dir + "/вода\n",
       {"[Setting] TimeWatermarkFontName=Noto\\xFFSans is neither valid UTF-8 nor GB18030; Noto\uFFFDSans is used"},
       dir + "/вода", L"测试水印"},
      // One hanzi (协, as UTF-8 Э) and a GBK character valid UTF-8 too (蹪,
      // as UTF-8 ۝) in a GB18030 file read as GB18030, beside their UTF-8 twin.
      {tqtest::Iconv(shortValues, "UTF-8", "GB18030"), {}, dir + "/协", L"蹪", fontAdded},
      {shortValues, {}, dir + "/协", L"蹪", "TextWatermarkFontName=微软雅黑\n"},
      // 便楼 shows neither charset: in a file whose lines are in both (a
      // Russian comment appended before it) it is told and makes no folder.
      {gb18030 + "; заметка\nSavePath=" + dir + "/便楼\n",
       {"[Setting] SavePath=" + dir + "/渚挎ゼ is valid both as UTF-8 and as GB18030 and its bytes do not tell which; " +
        defaultFolder + " is used"},
       defaultFolder, L"机密文件", fontAdded},
      // A bare CR ends a line of a CR LF file; a control character inside
      // a value is told spelled out.
      {"[Setting]\r\nXDPI=300dpi\rYDPI=150\r\nCaptureQuality=5\x1B[0m0\r\n",
       {"[Setting] XDPI=300dpi is not a number; 300 is used",
        "[Setting] CaptureQuality=5\\x1B[0m0 is not a number; 5 is used"}},
      {"[Setting]\nXDPI=300\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettingsFile(c.file);
    RecordingSdk sdk;
    ::testing::internal::CaptureStderr();
    std::wstring saveFolder, watermark;
    {
      scanner::FrameWnd frame(sdk);
      saveFolder = frame.Options().GetSavePath();
      watermark = frame.Options().GetTextWatermarkText();
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> settingsLines;
    std::istringstream stream(told);
    for (std::string line; std::getline(stream, line);)
      if (line.rfind("TqScanner: " + scanner::ConfigFilePath(), 0) == 0 || line.find("保存路径") != std::string::npos)
        settingsLines.push_back(line);
    ASSERT_EQ(settingsLines.size(), c.lines.size()) << told;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_NE(settingsLines[i].find(c.lines[i]), std::string::npos) << settingsLines[i];
    if (!c.saveFolder.empty()) {
      EXPECT_EQ(platform::WideToUtf8(saveFolder), c.saveFolder);
      EXPECT_TRUE(std::filesystem::is_directory(c.saveFolder));
    }
    if (!c.watermark.empty()) {
      EXPECT_EQ(watermark, c.watermark);
    }
    // No folder made from a value read wrong: 保存 and 便楼 read as GB18030,
    // 图片 as UTF-8, or a name holding U+FFFD.
    for (const char* wrong : {"/淇濆瓨", "/渚挎ゼ", "/ͼƬ", "/锌邪锌泻邪", "/胁芯写邪", "/Э"}) {
      EXPECT_FALSE(std::filesystem::exists(dir + wrong)) << wrong;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().find("\uFFFD"), std::string::npos) << entry.path();
    // The save path the file holds is left as it is at exit.
    if (const size_t at = c.file.find("SavePath="); at != std::string::npos) {
      const std::string line = c.file.substr(at, c.file.find('\n', at) - at);
      EXPECT_NE(ReadSettingsFile().find(line), std::string::npos) << "rewritten";
    }
    if (!c.addedAtExit.empty()) {
      EXPECT_NE(ReadSettingsFile().find(c.addedAtExit), std::string::npos) << "not added in the file's encoding";
    }
  }
}

// A save path that did not decode stays in the file as it is while the
// session saves into the default folder, until the user chooses a folder.
TEST(SettingsFile, ASavePathThatDidNotDecodeIsKeptUntilAFolderIsChosen) {
  const std::string undecoded = "SavePath=" + tqtest::TestDir() + "/\xFF\xFE\n";
  WriteSettingsFile("[Setting]\n" + undecoded);
  RecordingSdk sdk;
  scanner::OptionStore store(sdk);
  store.Values() = scanner::ReadSettings();
  EXPECT_EQ(platform::WideToUtf8(store.GetSavePath()), platform::DocumentsFolder() + "/TqScanner");
  scanner::WriteSettings(store.Values());
  EXPECT_NE(ReadSettingsFile().find(undecoded), std::string::npos) << "rewritten";

  const std::wstring chosen = platform::Utf8ToWide(tqtest::TestDir()) + L"/扫描";
  store.SetSavePath(chosen);
  scanner::WriteSettings(store.Values());
  EXPECT_EQ(scanner::ReadSettings().savePath, chosen);
}


namespace conditions {

namespace fs = std::filesystem;

// A hand-kept settings file with long Chinese values: fewer than half of its
// UTF-16 units are ASCII.
std::string ChineseSettings() {
  return "[Setting]\r\nXDPI=300\r\n"
         "TextWatermarkText=机密文件仅供公司内部传阅请勿复制外传违者依法追究法律责任并承担相应的赔偿责任敬请谅解"
         "本文件所载信息属于商业秘密未经书面许可不得以任何形式向第三方披露\r\n"
         "SavePath=" + tqtest::TestDir() + "/扫描件/二〇二六年十二月合同发票与客户签字资料归档备份第一批次\r\n";
}

std::wstring SavePathOf(const std::string& text) {
  const size_t at = text.find("SavePath=") + 9;
  return platform::Utf8ToWide(text.substr(at, text.find("\r\n", at) - at));
}

// The settings at the size limit (16 MiB) exactly, or `extra` bytes more.
std::string AtTheSizeLimit(uint64_t extra) {
  std::string bytes = ChineseSettings();
  const std::string line = "; " + std::string(252, 'x') + "\r\n";
  const uint64_t size = (uint64_t{16} << 20) + extra;
  bytes.reserve(size);
  while (bytes.size() + line.size() + 4 <= size) bytes += line;
  return bytes + "; " + std::string(size - bytes.size() - 4, 'y') + "\r\n";
}

void Put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Where the settings live for one condition: the configuration folder the
// program is pointed at, and the file that holds the bytes (a link's target).
struct Place {
  std::string file;
  bool link = false;  // the settings file is a symbolic link to `file`
  std::unique_ptr<tqtest::SmallDisk> disk;
  std::string skip;
};

void UseConfigFolder(const std::string& folder) { setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }

void AsAFile(Place& place, const std::string& dir, const std::string& bytes) {
  UseConfigFolder(dir + "/config");
  place.file = scanner::ConfigFilePath();
  Put(place.file, bytes);
}

void ThroughALink(Place& place, const std::string& dir, const std::string& bytes) {
  UseConfigFolder(dir + "/config");
  place.file = dir + "/dotfiles/TqScanner.ini";
  Put(place.file, bytes);
  fs::create_directories(fs::path(scanner::ConfigFilePath()).parent_path());
  fs::create_symlink(place.file, scanner::ConfigFilePath());
  place.link = true;
}

bool OnASmallDisk(Place& place, const std::string& bytes) {
  place.disk = std::make_unique<tqtest::SmallDisk>(64 << 10);
  if (!place.disk->mounted()) {
    place.skip = place.disk->error();
    return false;
  }
  UseConfigFolder(place.disk->path());
  place.file = scanner::ConfigFilePath();
  Put(place.file, bytes);
  return true;
}

void OnAReadOnlyDisk(Place& place, const std::string&, const std::string& bytes) {
  if (OnASmallDisk(place, bytes) && !place.disk->MakeReadOnly()) place.skip = place.disk->error();
}

void OnAReadOnlyDiskWithoutItsFolder(Place& place, const std::string&, const std::string&) {
  place.disk = std::make_unique<tqtest::SmallDisk>(64 << 10);
  if (!place.disk->mounted() || !place.disk->MakeReadOnly()) {
    place.skip = place.disk->error();
    return;
  }
  UseConfigFolder(place.disk->path());
  place.file = scanner::ConfigFilePath();
}

void OnAFullDisk(Place& place, const std::string&, const std::string& bytes) {
  if (!OnASmallDisk(place, bytes)) return;
  std::ofstream filler(place.disk->path() + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i) {
  }
}

void BehindAFile(Place& place, const std::string& dir, const std::string&) {
  UseConfigFolder(dir + "/config");
  Put(dir + "/config/Tq", "a file where the settings folder belongs");
  place.file = dir + "/config/Tq";
}

// Starts and quits the program with YDPI changed; what it read and what it
// told on standard error.
struct Outcome {
  Settings read;
  std::string told;
};
Outcome StartAndQuit() {
  Outcome run;
  RecordingSdk sdk;
  ::testing::internal::CaptureStderr();
  {
    scanner::FrameWnd frame(sdk);
    run.read = frame.Options().Values();
    frame.Options().SetYDpi(200);
  }
  run.told = ::testing::internal::GetCapturedStderr();
  return run;
}

std::string SystemText(int error) { return std::strerror(error); }

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace conditions

// Settings files as users keep them, met by the program: what it uses at
// start, what it tells on standard error with the real reason, and what it
// leaves at exit: the file in the form and place it was read from, never
// larger than it reads, and a file it could not read left as it was.
TEST(SettingsFile, EachWayAUserKeepsTheFileIsReadKeptAndToldWithItsReason) {
  using namespace conditions;
  const std::string text = ChineseSettings();
  const std::string utf16 = tqtest::EncodeText(text, tqtest::TextForm::kUtf16Le);
  size_t ascii = 0;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) ascii += utf16[i + 1] == 0 && utf16[i] > 0;
  ASSERT_LT(ascii * 2, utf16.size() / 2) << "mostly ASCII: not the file this is about";

  const std::string limit = "more than the 16777216 bytes a settings file may have";
  const std::string mixed = "UTF-16 and 8-bit text mixed in one file";
  struct Case {
    const char* name;
    void (*make)(Place&, const std::string& dir, const std::string& bytes);
    std::string bytes;
    tqtest::TextForm form;
    bool used;             // its values are used
    bool written;          // written at exit in its form, else left as it was
    std::string atStart;   // told at start ({} nothing); %p the configuration folder
    std::string atExit;    // told at exit
  } cases[] = {
      {"UTF-16LE without a mark", AsAFile, tqtest::EncodeText(text, tqtest::TextForm::kUtf16Le),
       tqtest::TextForm::kUtf16Le, true, true, {}, {}},
      {"UTF-16BE without a mark", AsAFile, tqtest::EncodeText(text, tqtest::TextForm::kUtf16Be),
       tqtest::TextForm::kUtf16Be, true, true, {}, {}},
      {"UTF-16LE with UTF-8 lines added", AsAFile,
       tqtest::EncodeText(text, tqtest::TextForm::kUtf16Le) + "[Setting]\nYDPI=150\n", tqtest::TextForm::kUtf16Le,
       false, false, "cannot be read as a settings file (" + mixed + ")",
       "was not read as a settings file and is left as it is: the settings are not saved (" + mixed + ")"},
      {"a link into another folder", ThroughALink, tqtest::EncodeText(text, tqtest::TextForm::kUtf16Be),
       tqtest::TextForm::kUtf16Be, true, true, {}, {}},
      {"16 MiB", AsAFile, AtTheSizeLimit(0), tqtest::TextForm::kUtf8, true, false, {},
       "not written to %f: it would grow to "},
      {"16 MiB + 1", AsAFile, AtTheSizeLimit(1), tqtest::TextForm::kUtf8, false, false,
       "cannot be read as a settings file (it is 16777217 bytes, " + limit + ")",
       "was not read as a settings file and is left as it is"},
      {"a read-only tmpfs", OnAReadOnlyDisk, text, tqtest::TextForm::kUtf8, true, false, {},
       "not written to %f: " + SystemText(EROFS)},
      {"a read-only tmpfs without the settings folder", OnAReadOnlyDiskWithoutItsFolder, "", tqtest::TextForm::kUtf8,
       false, false, {}, "not written to %f: the folder %c/Tq/Cfg cannot be made: " + SystemText(EROFS)},
      {"a full tmpfs", OnAFullDisk, text, tqtest::TextForm::kUtf8, true, false, {},
       "not written to %f: " + SystemText(ENOSPC)},
      {"a file where the folder belongs", BehindAFile, "", tqtest::TextForm::kUtf8, false, false,
       "cannot be read as a settings file (" + SystemText(ENOTDIR) + ": %c/Tq is a file, not a folder)",
       "the settings are not saved (" + SystemText(ENOTDIR) + ": %c/Tq is a file, not a folder)"},
  };
  std::vector<std::string> skipped;
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place place;
    c.make(place, tqtest::TestDir() + "/condition" + std::to_string(serial++), c.bytes);
    if (!place.skip.empty()) {
      skipped.push_back(std::string(c.name) + ": " + place.skip);
      continue;
    }
    const std::string path = scanner::ConfigFilePath();
    const auto filled = [&](std::string line) {
      for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%f", path},
                                        {"%c", platform::ConfigFolder()}})
        if (const size_t at = line.find(mark); at != std::string::npos) line.replace(at, 2, value);
      return line;
    };
    const std::string before = ReadBytes(place.file);
    const Outcome run = StartAndQuit();
    EXPECT_EQ(run.read.xDpi, c.used ? 300 : 96);
    EXPECT_EQ(run.read.savePath == SavePathOf(text), c.used);
    const std::string startLine = "TqScanner: " + path + " ";
    EXPECT_EQ(run.told.find(startLine) != std::string::npos, !c.atStart.empty()) << run.told;
    if (!c.atStart.empty()) {
      EXPECT_NE(run.told.find(startLine + filled(c.atStart)), std::string::npos) << run.told;
    }
    EXPECT_EQ(run.told.rfind("settings: ", 0) == 0 || run.told.find("\nsettings: ") != std::string::npos,
              !c.atExit.empty())
        << run.told;
    if (!c.atExit.empty()) {
      EXPECT_NE(run.told.find(filled(c.atExit)), std::string::npos) << run.told;
    }

    const std::string stored = ReadBytes(place.file);
    if (c.written) {
      const std::string read = tqtest::DecodeText(stored, c.form);
      EXPECT_EQ(tqtest::EncodeText(read, c.form), stored) << "not one form throughout";
      EXPECT_EQ(read.rfind(text, 0), 0u) << "the lines read are not kept as they were";
      EXPECT_NE(read.find("YDPI=200\r\n"), std::string::npos);
      EXPECT_EQ(StartAndQuit().read.yDpi, 200);
    } else {
      EXPECT_TRUE(stored == before) << "changed: " << stored.size() << " bytes, were " << before.size();
    }
    struct stat link{};
    EXPECT_EQ(lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode), place.link) << "the link is gone";
  }
  if (!skipped.empty()) GTEST_SKIP() << "not met here: " << ::testing::PrintToString(skipped);
}

}  // namespace
}  // namespace scannertest
