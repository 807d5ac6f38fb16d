// Settings files as users keep them, met by every way into the ini module:
// the SDK's private-profile functions and the program's LoadedProfile. Each
// condition is real: a UTF-16 file of Chinese values without a mark, one
// with UTF-8 lines added, a symbolic link into another folder, files at the
// size limit, a read-only and a full tmpfs, a file where a folder belongs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "platform/LoadedProfile.h"
#include "platform/ProfileFile.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"
#include "support/TextForms.h"

using namespace platform;
using platformtest::ReadFile;
using tqtest::EncodeText;
using tqtest::TextForm;

namespace {

namespace fs = std::filesystem;

// Long Chinese values: fewer than half of the UTF-16 units are ASCII.
const std::string kChineseText =
    "[Setting]\r\nXDPI=300\r\n"
    "TextWatermarkText=机密文件仅供公司内部传阅请勿复制外传违者依法追究法律责任并承担相应的赔偿\r\n"
    "SavePath=/home/张伟/文档/扫描件/二〇二六年十二月合同发票与客户签字资料归档备份第一批次共计三十七份\r\n";
const std::wstring kSavePath = L"/home/张伟/文档/扫描件/二〇二六年十二月合同发票与客户签字资料归档备份第一批次共计三十七份";
constexpr uint64_t kLimit = kMaxProfileBytes;

std::string WithXdpi(const std::string& utf8, const std::string& value) {
  std::string text = utf8;
  const size_t at = text.find("XDPI=300");
  return text.replace(at, 8, "XDPI=" + value);
}

// The text made exactly `size` bytes long by comment lines after it.
std::string OfSize(uint64_t size) {
  std::string bytes = kChineseText;
  bytes.reserve(size);
  const std::string line = "; " + std::string(252, 'x') + "\r\n";
  while (bytes.size() + line.size() + 4 <= size) bytes += line;
  return bytes + "; " + std::string(size - bytes.size() - 4, 'y') + "\r\n";
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Where the file lies for one condition: `path` is what the caller names,
// `file` what holds the bytes (a link's target).
struct Place {
  std::string path;
  std::string file;
  std::unique_ptr<tqtest::SmallDisk> disk;
  std::string skip;  // why the condition cannot be made here
};

void OnDisk(Place& place, const std::string& dir, const std::string& bytes) {
  place.path = place.file = dir + "/TqScanner.ini";
  Put(place.path, bytes);
}

void ThroughALink(Place& place, const std::string& dir, const std::string& bytes) {
  // Dotfiles kept in a folder of their own, linked in by a relative name.
  fs::create_directories(dir + "/dotfiles/tq");
  fs::create_directories(dir + "/config");
  place.file = dir + "/dotfiles/tq/TqScanner.ini";
  place.path = dir + "/config/TqScanner.ini";
  Put(place.file, bytes);
  fs::create_symlink("../dotfiles/tq/TqScanner.ini", place.path);
}

bool Mount(Place& place, size_t bytes) {
  place.disk = std::make_unique<tqtest::SmallDisk>(bytes);
  if (!place.disk->mounted()) place.skip = place.disk->error();
  return place.disk->mounted();
}

void OnAReadOnlyDisk(Place& place, const std::string&, const std::string& bytes) {
  if (!Mount(place, 64 << 10)) return;
  OnDisk(place, place.disk->path(), bytes);
  if (!place.disk->MakeReadOnly()) place.skip = place.disk->error();
}

void OnAFullDisk(Place& place, const std::string&, const std::string& bytes) {
  if (!Mount(place, 64 << 10)) return;
  OnDisk(place, place.disk->path(), bytes);
  // Every page left taken, as by a download that filled the disk.
  std::ofstream filler(place.disk->path() + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i) {
  }
}

void BehindAFileWhereAFolderBelongs(Place& place, const std::string& dir, const std::string&) {
  Put(dir + "/Tq", "a file where the settings folder belongs");
  place.path = place.file = dir + "/Tq/Cfg/TqScanner.ini";
}

struct Condition {
  const char* name;
  void (*make)(Place&, const std::string& dir, const std::string& bytes);
  std::string bytes;
  TextForm form;                // the form a write keeps
  const char* xdpi;             // the value written over 300
  ProfileFileState state;       // what a read finds
  bool written;                 // whether the write is made (else the file stays as it was)
  ProfileFault::Kind fault;     // why it was not read or not written
  int error;                    // the system's error, for kSystem
  ProfileTextFault text;        // for kText
};

std::vector<Condition> Conditions() {
  using Kind = ProfileFault::Kind;
  const TextForm utf8 = TextForm::kUtf8, le = TextForm::kUtf16Le, be = TextForm::kUtf16Be;
  const ProfileFileState readable = ProfileFileState::kReadable, unreadable = ProfileFileState::kUnreadable;
  const ProfileTextFault none = ProfileTextFault::kNone;
  const std::string addedUtf8 = "[Setting]\nYDPI=200\nSavePath=/tmp/scans\n";
  return {
      {"UTF-16LE without a mark", OnDisk, EncodeText(kChineseText, le), le, "600", readable, true, Kind::kNone, 0, none},
      {"UTF-16BE without a mark", OnDisk, EncodeText(kChineseText, be), be, "600", readable, true, Kind::kNone, 0, none},
      {"UTF-16LE with UTF-8 lines added", OnDisk, EncodeText(kChineseText, le) + addedUtf8, le, "600", unreadable,
       false, Kind::kText, 0, ProfileTextFault::kMixedEncodings},
      {"UTF-16BE with UTF-8 lines added", OnDisk, EncodeText(kChineseText, be) + addedUtf8, be, "600", unreadable,
       false, Kind::kText, 0, ProfileTextFault::kMixedEncodings},
      {"UTF-8 with UTF-16 lines added", OnDisk, kChineseText + EncodeText("[Other]\r\nk=1\r\n", le), utf8, "600",
       unreadable, false, Kind::kText, 0, ProfileTextFault::kMixedEncodings},
      {"a link into another folder", ThroughALink, EncodeText(kChineseText, le), le, "600", readable, true, Kind::kNone,
       0, none},
      {"16 MiB - 1 grown to 16 MiB", OnDisk, OfSize(kLimit - 1), utf8, "3000", readable, true, Kind::kNone, 0, none},
      {"16 MiB rewritten at its size", OnDisk, OfSize(kLimit), utf8, "600", readable, true, Kind::kNone, 0, none},
      {"16 MiB + 1", OnDisk, OfSize(kLimit + 1), utf8, "600", unreadable, false, Kind::kTooLarge, 0, none},
      {"16 MiB grown past it", OnDisk, OfSize(kLimit), utf8, "3000", readable, false, Kind::kWouldBeTooLarge, 0, none},
      {"a read-only tmpfs", OnAReadOnlyDisk, EncodeText(kChineseText, le), le, "600", readable, false, Kind::kSystem,
       EROFS, none},
      {"a full tmpfs", OnAFullDisk, EncodeText(kChineseText, le), le, "600", readable, false, Kind::kSystem, ENOSPC,
       none},
      {"its folder a file", BehindAFileWhereAFolderBelongs, "", utf8, "600", unreadable, false, Kind::kSystem, ENOTDIR,
       none},
  };
}

struct EntryPoint {
  const char* name;
  ProfileFileState (*state)(const std::string& path);
  std::wstring (*savePath)(const std::string& path);
  // Sets XDPI; the reason when it fails, where the entry point tells one.
  bool (*write)(const std::string& path, const std::string& xdpi, std::optional<ProfileFault>& fault);
  // Any key's value ("default" when missing), and a write of one.
  std::wstring (*value)(const std::string& path, const wchar_t* section, const wchar_t* key);
  bool (*set)(const std::string& path, const wchar_t* section, const wchar_t* key, const wchar_t* value);
};

const EntryPoint kEntryPoints[] = {
    {"the SDK's functions", CheckProfileFile,
     [](const std::string& path) { return ReadProfileValue(L"Setting", L"SavePath", L"default", 4096, path).text; },
     [](const std::string& path, const std::string& xdpi, std::optional<ProfileFault>&) {
       return WriteProfileString(L"Setting", L"XDPI", std::wstring(xdpi.begin(), xdpi.end()).c_str(), path);
     },
     [](const std::string& path, const wchar_t* section, const wchar_t* key) {
       return ReadProfileValue(section, key, L"default", 4096, path).text;
     },
     [](const std::string& path, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
       return WriteProfileString(section, key, value, path);
     }},
    {"LoadedProfile", [](const std::string& path) { return LoadedProfile::Load(path).State(); },
     [](const std::string& path) {
       const LoadedProfile profile = LoadedProfile::Load(path);
       const ProfileLine* line = profile.FindEntry(L"setting", L"savepath");
       return line ? line->Value() : std::wstring(L"default");
     },
     [](const std::string& path, const std::string& xdpi, std::optional<ProfileFault>& fault) {
       LoadedProfile profile = LoadedProfile::Load(path);
       const bool saved =
           profile.Change(L"Setting", L"XDPI", std::wstring(xdpi.begin(), xdpi.end()).c_str()) && profile.Save();
       fault = profile.Fault();
       return saved;
     },
     [](const std::string& path, const wchar_t* section, const wchar_t* key) {
       const LoadedProfile profile = LoadedProfile::Load(path);
       const ProfileLine* line = profile.FindEntry(section, key);
       return line ? line->Value() : std::wstring(L"default");
     },
     [](const std::string& path, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
       LoadedProfile profile = LoadedProfile::Load(path);
       return profile.Change(section, key, value) && profile.Save();
     }},
};

bool HasTemporaryFile(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

TEST(ProfileConditions, EveryEntryPointReadsAndWritesTheFileAsItIsKept) {
  static_assert(kLimit == 16u << 20);
  const std::string text16 = EncodeText(kChineseText, TextForm::kUtf16Le);
  size_t ascii = 0;
  for (size_t i = 0; i + 1 < text16.size(); i += 2) ascii += text16[i + 1] == 0 && text16[i] > 0;
  ASSERT_LT(ascii * 2, text16.size() / 2) << "mostly ASCII: not the file this is about";

  std::vector<std::string> skipped;
  int serial = 0;
  for (const Condition& c : Conditions()) {
    for (const EntryPoint& entry : kEntryPoints) {
      SCOPED_TRACE(std::string(c.name) + ", through " + entry.name);
      const std::string dir = tqtest::TestDir() + "/condition" + std::to_string(serial++);
      fs::create_directories(dir);
      Place place;
      c.make(place, dir, c.bytes);
      if (!place.skip.empty()) {
        skipped.push_back(std::string(c.name) + ": " + place.skip);
        continue;
      }
      EXPECT_EQ(entry.state(place.path), c.state);
      EXPECT_EQ(entry.savePath(place.path), c.state == ProfileFileState::kReadable ? kSavePath : L"default");

      std::optional<ProfileFault> fault;
      EXPECT_EQ(entry.write(place.path, c.xdpi, fault), c.written);
      const std::string expected =
          c.written ? EncodeText(WithXdpi(tqtest::DecodeText(c.bytes, c.form), c.xdpi), c.form) : c.bytes;
      if (c.bytes.empty() && !c.written) {
        EXPECT_FALSE(fs::exists(place.file));
      } else {
        const std::string stored = ReadFile(place.file);
        EXPECT_EQ(stored.size(), expected.size());
        EXPECT_TRUE(stored == expected) << "not the file expected: the first difference at byte "
                                        << std::mismatch(stored.begin(), stored.end(), expected.begin(),
                                                         expected.end()).first - stored.begin();
      }
      struct stat link{};
      EXPECT_EQ(lstat(place.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode), place.path != place.file)
          << "the link is gone";
      EXPECT_FALSE(HasTemporaryFile(fs::path(place.file).parent_path())) << "a temporary file left behind";
      if (fault) {
        EXPECT_EQ(fault->kind, c.fault);
        EXPECT_EQ(fault->error, c.error) << std::strerror(fault->error);
        EXPECT_EQ(fault->text, c.text);
        if (c.fault == ProfileFault::Kind::kTooLarge || c.fault == ProfileFault::Kind::kWouldBeTooLarge) {
          EXPECT_EQ(fault->size, kLimit + 1);
        }
      }
      if (c.written) {
        EXPECT_EQ(ReadProfileInt(L"Setting", L"XDPI", 96, place.path), std::stoi(c.xdpi));
      }
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "not met here: " << ::testing::PrintToString(skipped);
}

// A settings file kept by hand: mostly Chinese (fewer than half of its UTF-16
// units are ASCII), a Chinese section and keys, its last line a value. In
// GB18030 the line 图片=水印 is valid UTF-8 as well (CD BC C6 AC 3D CB AE D3
// A1), as short GB18030 texts can be.
const std::vector<std::string> kHandKeptLines = {
    "; 手工编辑的设置文件",
    "[Setting]",
    "XDPI=300",
    "TextWatermarkText=机密文件仅供公司内部传阅请勿复制外传违者依法追究法律责任并承担相应的赔偿",
    "SavePath=/home/张伟/文档/扫描件/二〇二六年十二月合同发票与客户签字资料归档备份第一批次共计三十七份",
    "",
    "[其他]",
    "图片=水印",
    "键=值",
};
constexpr size_t kWatermarkLine = 3;
constexpr size_t kChineseKeyLine = 8;
constexpr size_t kStrayByteAt = 18 + 12;  // after "TextWatermarkText=" and 机密文件

// A line as an editor in the legacy code page saves it into a UTF-8 file,
// and the watermark line with one stray byte in its value.
std::string InGb18030(const std::string& line) { return tqtest::Iconv(line, "UTF-8", "GB18030"); }
std::string WithAStrayByte(const std::string& line) { return std::string(line).insert(kStrayByteAt, "\xFF"); }

// A file in one form throughout, or a UTF-8 file with odd lines.
struct FileForm {
  std::string name;
  TextForm form;                                // every line's, but the odd ones'
  std::string (*odd)(const std::string& line);  // an odd line's bytes
  std::vector<size_t> oddLines;
};

std::vector<FileForm> FileForms() {
  std::vector<FileForm> forms;
  for (const tqtest::NamedTextForm& form : tqtest::kTextForms) forms.push_back({form.name, form.form, nullptr, {}});
  forms.push_back({"UTF-8 with a stray byte in one value", TextForm::kUtf8, WithAStrayByte, {kWatermarkLine}});
  forms.push_back({"UTF-8 with values added in GB18030, one under a Chinese key", TextForm::kUtf8, InGb18030,
                   {kWatermarkLine, kChineseKeyLine}});
  return forms;
}

std::string Encoded(const std::vector<tqtest::TextLine>& lines, const FileForm& form) {
  if (!form.odd) return EncodeText(tqtest::Joined(lines), form.form);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool odd = std::find(form.oddLines.begin(), form.oddLines.end(), i) != form.oddLines.end();
    bytes += (odd ? form.odd(lines[i].text) : lines[i].text) + lines[i].end;
  }
  return bytes;
}

void ExpectStored(const std::string& path, const std::string& expected, const char* what) {
  const std::string stored = ReadFile(path);
  EXPECT_TRUE(stored == expected) << what << ": the first difference at byte "
                                  << std::mismatch(stored.begin(), stored.end(), expected.begin(), expected.end())
                                         .first - stored.begin();
}

// Every encoding a user brings (GB18030 made by iconv), and a UTF-8 file
// with one odd value, with every kind of line end, through every entry
// point: the values read as the text holds them (the stray byte as U+FFFD,
// every other value as it was written); a value written as it was read
// leaves the file as it is; a change and an added key reach the file in the
// encoding most of it is in, each line read keeps its own end and bytes, an
// added line takes the end most lines have, and a changed odd value leaves
// the file in one encoding. The expected file is the text edited as a person
// would and encoded by the same tool.
TEST(ProfileConditions, EveryEncodingAndLineEndIsReadAndWrittenBackAsItCame) {
  size_t ascii = 0, units = 0;
  for (wchar_t c : Utf8ToWide(tqtest::Joined(tqtest::WithEnds(kHandKeptLines, tqtest::kLineEnds[2])))) {
    ascii += c < 0x80;
    ++units;
  }
  ASSERT_LT(ascii * 2, units) << "mostly ASCII: not the file this is about";
  const std::string& watermarkLine = kHandKeptLines[kWatermarkLine];
  const std::wstring watermark = Utf8ToWide(watermarkLine.substr(watermarkLine.find('=') + 1));
  const std::wstring strayRead = Utf8ToWide(WithAStrayByte(watermarkLine).substr(watermarkLine.find('=') + 1));
  ASSERT_EQ(strayRead, watermark.substr(0, 4) + L"\uFFFD" + watermark.substr(4));

  int serial = 0;
  for (const FileForm& form : FileForms()) {
    for (const tqtest::LineEnds& ends : tqtest::kLineEnds) {
      const std::vector<tqtest::TextLine> lines = tqtest::WithEnds(kHandKeptLines, ends);
      const std::string bytes = Encoded(lines, form);
      std::vector<tqtest::TextLine> changed = lines;
      changed[2].text = "XDPI=600";
      tqtest::AddLine(changed, changed.size(), "新键=新值", ends);
      const std::string expected = Encoded(changed, form);
      changed[kWatermarkLine].text = "TextWatermarkText=新的水印";
      changed[kChineseKeyLine].text = "键=新的值";
      const std::string expectedWithNewValues = EncodeText(tqtest::Joined(changed), form.form);
      const std::wstring read = form.odd == WithAStrayByte ? strayRead : watermark;
      for (const EntryPoint& entry : kEntryPoints) {
        SCOPED_TRACE(form.name + ", " + ends.name + ", through " + entry.name);
        const std::string path = tqtest::TestDir() + "/forms" + std::to_string(serial++) + ".ini";
        Put(path, bytes);
        EXPECT_EQ(entry.state(path), ProfileFileState::kReadable);
        EXPECT_EQ(entry.value(path, L"Setting", L"XDPI"), L"300");
        EXPECT_EQ(entry.value(path, L"setting", L"TextWatermarkText"), read);
        EXPECT_EQ(entry.value(path, L"Setting", L"SavePath"), kSavePath);
        EXPECT_EQ(entry.value(path, L"其他", L"图片"), L"水印");
        EXPECT_EQ(entry.value(path, L"其他", L"键"), L"值");

        EXPECT_TRUE(entry.set(path, L"Setting", L"SavePath", kSavePath.c_str()));
        EXPECT_TRUE(entry.set(path, L"Setting", L"TextWatermarkText", read.c_str()));
        ExpectStored(path, bytes, "a value written as it was read changed the file");
        EXPECT_TRUE(entry.set(path, L"Setting", L"XDPI", L"600"));
        EXPECT_TRUE(entry.set(path, L"其他", L"新键", L"新值"));
        ExpectStored(path, expected, "not the file expected");
        EXPECT_EQ(entry.value(path, L"Setting", L"XDPI"), L"600");
        EXPECT_EQ(entry.value(path, L"其他", L"新键"), L"新值");
        EXPECT_EQ(entry.value(path, L"Setting", L"TextWatermarkText"), read);
        EXPECT_TRUE(entry.set(path, L"Setting", L"TextWatermarkText", L"新的水印"));
        EXPECT_TRUE(entry.set(path, L"其他", L"键", L"新的值"));
        ExpectStored(path, expectedWithNewValues, "the changed values not in the file's encoding");
        EXPECT_EQ(entry.value(path, L"Setting", L"TextWatermarkText"), L"新的水印");
        EXPECT_EQ(entry.value(path, L"其他", L"键"), L"新的值");
      }
    }
  }
}

// Short Chinese values as a legacy editor writes them in GB18030 are often
// valid UTF-8 too: 水印 is CB AE D3 A1, which UTF-8 reads as ˮӡ, and 图片
// CD BC C6 AC, read as UTF-8 ͼƬ. A GB18030 file of such values, as the
// legacy editor leaves it and as the program's own file converted whole,
// reads as GB18030 whatever its values; a line a UTF-8 shell appends to a
// GB18030 file reads as UTF-8 (read as GB18030, 保存 is 淇濆瓨). Beside them
// the same text in UTF-8. A changed value and an added key reach the file in
// its encoding: it is what iconv makes of the text edited as a person would,
// with the appended line kept as it came.
TEST(ProfileConditions, GB18030ValuesThatAreValidUtf8TooReadAsWrittenAndChangesStayInTheFilesEncoding) {
  const std::vector<std::string> legacyEditor = {
      "[Setting]", "XDPI=300", "TextWatermarkText=水印", "SavePath=/home/user/图片", "TimeWatermarkFontName=宋体"};
  const std::vector<std::string> ownFile = {
      "[Setting]", "TimeWatermarkPos=0", "TimeWatermarkX=5000", "TimeWatermarkY=5000",
      "TimeWatermarkFontName=微软雅黑", "TimeWatermarkFontAngle=0", "TextWatermarkPos=1",
      "TextWatermarkFontName=微软雅黑", "TextWatermarkSize=5000", "TextWatermarkText=学校", "XDPI=300", "YDPI=96",
      "CaptureQuality=50", "SavePath=/home/user/图片", "NameStyle=0", "", "[ImageSetting]", "ColorMode=0"};
  const std::vector<std::string> longValues = {
      "[Setting]", "XDPI=300", "TextWatermarkText=机密文件仅供内部传阅", "TimeWatermarkFontName=宋体"};
  const std::string appended = "SavePath=/home/user/保存";
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    TextForm form;
    std::string appended;  // a UTF-8 line after the file's own, as `echo ... >>` adds it
  } rows[] = {
      {"a legacy editor's values in UTF-8", legacyEditor, TextForm::kUtf8, ""},
      {"a legacy editor's values in GB18030", legacyEditor, TextForm::kGb18030, ""},
      {"the program's own file in UTF-8", ownFile, TextForm::kUtf8, ""},
      {"the program's own file in GB18030", ownFile, TextForm::kGb18030, ""},
      {"UTF-8 with a UTF-8 line appended", longValues, TextForm::kUtf8, appended},
      {"GB18030 with a UTF-8 line appended", longValues, TextForm::kGb18030, appended},
  };
  const auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  int serial = 0;
  for (const Row& row : rows) {
    std::vector<std::string> all = row.lines;
    if (!row.appended.empty()) all.push_back(row.appended);
    const std::string tail = row.appended.empty() ? "" : row.appended + "\n";
    const std::string bytes = EncodeText(joined(row.lines), row.form) + tail;
    std::vector<std::string> edited = row.lines;
    edited[std::find(edited.begin(), edited.end(), "XDPI=300") - edited.begin()] = "XDPI=600";
    const std::string added = "TextWatermarkText2=新的水印";
    // A key is added after the section's last entry, which is the appended
    // line where there is one.
    size_t lastEntry = 0;
    for (size_t i = 1; i < edited.size() && edited[i].rfind('[', 0) != 0; ++i)
      if (edited[i].find('=') != std::string::npos) lastEntry = i;
    if (row.appended.empty()) edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(lastEntry) + 1, added);
    const std::string expected = EncodeText(joined(edited), row.form) +
                                 (row.appended.empty() ? "" : row.appended + "\n" + EncodeText(added + "\n", row.form));
    for (const EntryPoint& entry : kEntryPoints) {
      SCOPED_TRACE(std::string(row.name) + ", through " + entry.name);
      const std::string path = tqtest::TestDir() + "/short" + std::to_string(serial++) + ".ini";
      Put(path, bytes);
      EXPECT_EQ(entry.state(path), ProfileFileState::kReadable);
      for (const std::string& line : all) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.rfind("ColorMode", 0) == 0) continue;
        EXPECT_EQ(entry.value(path, L"Setting", Utf8ToWide(line.substr(0, equals)).c_str()),
                  Utf8ToWide(line.substr(equals + 1)));
      }
      EXPECT_TRUE(entry.set(path, L"Setting", L"XDPI", L"600"));
      EXPECT_TRUE(entry.set(path, L"Setting", L"TextWatermarkText2", L"新的水印"));
      ExpectStored(path, expected, "not the file iconv makes of the edited text");
      EXPECT_EQ(entry.value(path, L"Setting", L"TextWatermarkText2"), L"新的水印");
    }
  }
}

// Files whose bytes do not all decode: GB18030 with a stray byte, and a
// Latin-1 file (made by iconv), which reads as GB18030 with wrong letters
// and, where a letter is followed by no second byte, with U+FFFD. A value
// written back as it was read keeps its bytes; a change elsewhere changes
// only its own bytes, as a byte-wise edit of the file would.
TEST(ProfileConditions, BytesThatDoNotDecodeAreKeptWhereverTheyAreNotChanged) {
  std::string strayByte = EncodeText("[Setting]\nXDPI=300\nTextWatermarkText=内部资料\n", TextForm::kGb18030);
  strayByte.insert(strayByte.find("\n", strayByte.find("Text=")) - 2, "\xFF");
  const std::string latin1 =
      tqtest::Iconv("[Setting]\r\nTextWatermarkFontName=Café Noir\r\nXDPI=300\r\nSavePath=/home/jürgen/Bilder\r\n",
                    "UTF-8", "LATIN1");
  struct Case {
    const char* name;
    std::string bytes;
    const wchar_t* key;  // a value that does not decode whole
  } cases[] = {
      {"GB18030 with a stray byte", strayByte, L"TextWatermarkText"},
      {"Latin-1", latin1, L"TextWatermarkFontName"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    for (const EntryPoint& entry : kEntryPoints) {
      SCOPED_TRACE(std::string(c.name) + ", through " + entry.name);
      const std::string path = tqtest::TestDir() + "/undecoded" + std::to_string(serial++) + ".ini";
      Put(path, c.bytes);
      EXPECT_EQ(entry.state(path), ProfileFileState::kReadable);
      EXPECT_EQ(entry.value(path, L"Setting", L"XDPI"), L"300");
      const std::wstring undecoded = entry.value(path, L"Setting", c.key);
      EXPECT_NE(undecoded.find(L'\uFFFD'), std::wstring::npos);
      EXPECT_TRUE(entry.set(path, L"Setting", c.key, undecoded.c_str()));
      EXPECT_TRUE(ReadFile(path) == c.bytes);
      EXPECT_TRUE(entry.set(path, L"Setting", L"XDPI", L"600"));
      std::string expected = c.bytes;
      expected.replace(expected.find("XDPI=300"), 8, "XDPI=600");
      EXPECT_TRUE(ReadFile(path) == expected);
      EXPECT_EQ(entry.value(path, L"Setting", c.key), undecoded);
    }
  }
}

}  // namespace
