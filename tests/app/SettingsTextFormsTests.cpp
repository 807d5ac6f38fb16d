// The settings file in every encoding and with every kind of line end a user
// brings, met by the program: its settings reader, and a real start and quit
// on the real SDK. Values are read as the text holds them and, at exit, the
// file is written back in its encoding and line ends, every line the program
// did not change keeping its bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/FrameWnd.h"
#include "app/Scanner.h"
#include "app/settings/ConfigFile.h"
#include "app/settings/Settings.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "support/TextForms.h"

namespace scannertest {
namespace {

using tqtest::LineEnds;
using tqtest::TextForm;
using tqtest::TextLine;

const std::string kWatermark = "机密文件仅供公司内部传阅请勿复制外传违者依法追究法律责任并承担相应的赔偿";

// The settings as a person keeps them: the keys the program knows first,
// a section of another program's after them; the last line is a value.
std::vector<std::string> HandKeptLines() {
  return {
      "; 手工编辑的设置文件",
      "[Setting]",
      "XDPI=300",
      "TextWatermarkFontName=楷体",
      "TextWatermarkText=" + kWatermark,
      "SavePath=" + tqtest::TestDir() + "/扫描件/二〇二六年十二月合同发票",
      "",
      "[其他]",
      "键=值",
  };
}
constexpr size_t kKnownLines = 6;  // the comment and section Setting

std::wstring SavePath() { return platform::Utf8ToWide(tqtest::TestDir() + "/扫描件/二〇二六年十二月合同发票"); }

// What the program uses of the file, and that it took every value as it is.
void ExpectTheValuesRead(const scanner::Settings& settings) {
  EXPECT_EQ(settings.xDpi, 300);
  EXPECT_EQ(settings.textWatermarkFontName, L"楷体");
  EXPECT_EQ(settings.textWatermarkText, platform::Utf8ToWide(kWatermark));
  EXPECT_EQ(settings.savePath, SavePath());
}

// A line and its end as the file holds them ("" for none).
std::vector<TextLine> SplitLines(const std::string& text) {
  std::vector<TextLine> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back({text.substr(at), ""});
      break;
    }
    const size_t length = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(at, end - at), text.substr(end, length)});
    at = end + length;
  }
  return lines;
}

// The file the program left, against the one it read: the same encoding
// throughout (read and made again by the same tool); the lines read, in
// their places and with their own ends; every line added with the end
// most lines have; a final line end only where there was one; no key twice.
void ExpectWrittenBack(const std::vector<TextLine>& read, const LineEnds& ends, TextForm form,
                       const std::string& stored) {
  const std::string text = tqtest::DecodeText(stored, form);
  ASSERT_TRUE(tqtest::EncodeText(text, form) == stored) << "not one encoding throughout";
  const std::vector<TextLine> lines = SplitLines(text);
  ASSERT_GT(lines.size(), read.size());
  for (size_t i = 0; i < kKnownLines; ++i) {
    EXPECT_EQ(lines[i].text, read[i].text);
    EXPECT_EQ(lines[i].end, read[i].end) << "line " << i;
  }
  // The program's new keys follow its section; the other program's lines
  // come after them as they were (the last one now followed by more), and
  // the program's other sections after those.
  size_t tail = kKnownLines;
  while (tail + 1 < lines.size() && lines[tail + 1].text != "[其他]") ++tail;
  ASSERT_LE(tail + read.size() - kKnownLines, lines.size()) << "the other program's section is gone";
  size_t added = 0;
  for (size_t i = kKnownLines; i < lines.size(); ++i) {
    if (i >= tail && i < tail + read.size() - kKnownLines) {
      const TextLine& was = read[i - tail + kKnownLines];
      EXPECT_EQ(lines[i].text, was.text) << "line " << i;
      EXPECT_EQ(lines[i].end, was.end.empty() ? ends.usual : was.end) << "line " << i;
      continue;
    }
    ++added;
    if (i + 1 < lines.size() || ends.finalEnd) {
      EXPECT_EQ(lines[i].end, ends.usual) << "line " << i << ": " << lines[i].text;
    }
  }
  EXPECT_GT(added, 0u) << "the keys and sections the file lacked were not added";
  EXPECT_EQ(lines.back().end.empty(), !ends.finalEnd);
  for (const char* key : {"XDPI=", "TextWatermarkFontName=", "TextWatermarkText=", "SavePath=", "YDPI="}) {
    size_t count = 0;
    for (const TextLine& line : lines) count += line.text.rfind(key, 0) == 0;
    EXPECT_EQ(count, 1u) << key;
  }
  EXPECT_NE(text.find("YDPI=200"), std::string::npos);
}

// Every encoding with every kind of line end through the program's
// settings reader and writer, as the window reads them at start and writes
// them at exit.
TEST(SettingsTextForms, EveryEncodingAndLineEndIsReadAndWrittenBackByTheSettingsReader) {
  for (const tqtest::NamedTextForm& form : tqtest::kTextForms) {
    for (const LineEnds& ends : tqtest::kLineEnds) {
      SCOPED_TRACE(std::string(form.name) + ", " + ends.name);
      const std::vector<TextLine> lines = tqtest::WithEnds(HandKeptLines(), ends);
      WriteSettingsFile(tqtest::EncodeText(tqtest::Joined(lines), form.form));
      scanner::SettingsReport report;
      scanner::Settings settings = scanner::ReadSettings(&report);
      const scanner::ViewSettings view = scanner::ReadViewSettings(&report);
      EXPECT_EQ(report.file, platform::ProfileFileState::kReadable);
      EXPECT_TRUE(report.replaced.empty()) << platform::WideToUtf8(report.replaced.front().read);
      ExpectTheValuesRead(settings);
      settings.yDpi = 200;
      {
        const scanner::ConfigBatch exit;
        scanner::WriteViewSettings(view);
        scanner::WriteSettings(settings);
      }
      ExpectWrittenBack(lines, ends, form.form, ReadSettingsFile());
      EXPECT_EQ(scanner::ReadSettings().yDpi, 200);
    }
  }
}

// The program started as its start command starts it, on the real SDK, with
// YDPI changed before it is closed; what it read and told on standard error.
struct ProgramRun {
  scanner::Settings read;
  std::string told;
};
ProgramRun StartChangeAndQuit() {
  ProgramRun run;
  QTimer::singleShot(0, [&run] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* frame = dynamic_cast<scanner::FrameWnd*>(window)) {
        run.read = frame->Options().Values();
        frame->Options().SetYDpi(200);
        frame->close();
        return;
      }
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(scanner::RunScanner(scanner::RealSdk()), 0);
  run.told = ::testing::internal::GetCapturedStderr();
  return run;
}

// A real start and quit over some of the rows above: the program reads and
// writes through the same reader, so these show the way there and back.
TEST(SettingsTextForms, ARealStartAndQuitKeepsTheFileInItsEncodingAndLineEnds) {
  struct Row {
    TextForm form;
    const LineEnds& ends;
  } rows[] = {
      {TextForm::kGb18030, tqtest::kLineEnds[2]},  // CR
      {TextForm::kUtf16Be, tqtest::kLineEnds[3]},  // mixed
      {TextForm::kUtf8Marked, tqtest::kLineEnds[4]},  // no final line end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.ends.name) + ", form " + std::to_string(static_cast<int>(row.form)));
    const std::vector<TextLine> lines = tqtest::WithEnds(HandKeptLines(), row.ends);
    WriteSettingsFile(tqtest::EncodeText(tqtest::Joined(lines), row.form));
    const ProgramRun run = StartChangeAndQuit();
    ExpectTheValuesRead(run.read);
    EXPECT_EQ(run.told.find("TqScanner: " + scanner::ConfigFilePath()), std::string::npos) << run.told;
    EXPECT_EQ(run.told.find("settings: "), std::string::npos) << run.told;
    ExpectWrittenBack(lines, row.ends, row.form, ReadSettingsFile());
  }
}

// Values whose bytes do not all decode: a GB18030 file with a stray byte
// in the watermark text, and a Latin-1 file (made by iconv), whose letters
// read wrong as GB18030 and whose 'é' before a blank decodes to nothing. The
// start tells them; the exit leaves their bytes, and the next start finds
// them as the first did.
TEST(SettingsTextForms, ValuesThatDoNotDecodeAreToldAndKeepTheirBytesAtExit) {
  std::string strayByte =
      tqtest::EncodeText("[Setting]\r\nXDPI=300\r\nTextWatermarkText=内部资料\r\n", TextForm::kGb18030);
  strayByte.insert(strayByte.find("\r\n", strayByte.find("Text=")) - 2, "\xFF");
  const std::string latin1 = tqtest::Iconv(
      "[Setting]\nTextWatermarkFontName=Café Noir\nXDPI=300\nTextWatermarkText=Entwurf für Müller\n", "UTF-8",
      "LATIN1");
  struct Case {
    const char* name;
    std::string bytes;
    std::string told;  // the line told at start
    std::string line;  // a line the exit must keep byte for byte
  } cases[] = {
      {"GB18030 with a stray byte", strayByte,
       "[Setting] TextWatermarkText=内部资\\xFF料 is neither valid UTF-8 nor GB18030; 内部资\uFFFD料 is used",
       strayByte.substr(strayByte.find("TextWatermarkText="),
                        strayByte.find("\r\n", strayByte.find("TextWatermarkText=")) -
                            strayByte.find("TextWatermarkText="))},
      {"Latin-1", latin1, "[Setting] TextWatermarkFontName=Caf\\xE9 Noir is neither valid UTF-8 nor GB18030",
       latin1.substr(latin1.find("TextWatermarkFontName="), latin1.find("XDPI") - latin1.find("TextWatermarkFontName="))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettingsFile(c.bytes);
    const ProgramRun first = StartChangeAndQuit();
    EXPECT_EQ(first.read.xDpi, 300);
    EXPECT_NE(first.told.find("TqScanner: " + scanner::ConfigFilePath() + " " + c.told), std::string::npos)
        << first.told;
    const std::string stored = ReadSettingsFile();
    EXPECT_NE(stored.find(c.line), std::string::npos) << "rewritten";
    EXPECT_NE(stored.find("YDPI=200"), std::string::npos);
    const ProgramRun second = StartChangeAndQuit();
    EXPECT_EQ(second.read.textWatermarkText, first.read.textWatermarkText);
    EXPECT_EQ(second.read.textWatermarkFontName, first.read.textWatermarkFontName);
    EXPECT_NE(second.told.find(c.told), std::string::npos) << second.told;
  }
}

}  // namespace
}  // namespace scannertest
