// Generated settings files in each form an 8-bit settings file comes in:
// whole UTF-8, whole GB18030, and either with one odd line (a value a
// legacy editor added in GB18030, a stray byte, a line a UTF-8 shell
// appended). Their values are Chinese words of 2 to 6 characters drawn with
// a fixed seed from all 6,763 hanzi of GB2312, the set legacy Chinese text
// is written in; the GB18030 bytes are made by the system's iconv program.
// The shares are printed, so a change to the rule that tells a line's
// charset shows what it moved. The rule lies in the decoding layer, which
// reads them all; a slice goes through the readers built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/LoadedProfile.h"
#include "platform/ProfileDocument.h"
#include "platform/ProfileEncoding.h"
#include "platform/ProfileFile.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "support/TextForms.h"

using namespace platform;

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kFilesPerForm = 2000;
#else
constexpr int kFilesPerForm = 10000;
#endif
constexpr size_t kFilesThroughTheReaders = 100;

// GB2312 rows B0..F7 are its hanzi: every cell of them iconv decodes.
std::vector<std::string> Gb2312Hanzi() {
  std::string codes;
  for (int lead = 0xB0; lead <= 0xF7; ++lead)
    for (int second = 0xA1; second <= 0xFE; ++second)
      codes += {static_cast<char>(lead), static_cast<char>(second), '\n'};
  // The empty cells are left out, leaving empty lines.
  const std::string utf8 = tqtest::Iconv(codes, "GB2312", "UTF-8", true);
  std::vector<std::string> hanzi;
  for (size_t at = 0; at < utf8.size();) {
    const size_t end = utf8.find('\n', at);
    if (end > at) hanzi.push_back(utf8.substr(at, end - at));
    at = end + 1;
  }
  return hanzi;
}

// The UTF-8 lines, each in GB18030 as iconv makes it, in one run of it.
std::vector<std::string> InGb18030(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  const std::string converted = tqtest::Iconv(joined, "UTF-8", "GB18030");
  std::vector<std::string> out;
  for (size_t at = 0; at < converted.size();) {
    const size_t end = converted.find('\n', at);
    out.push_back(converted.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

enum class Form { kUtf8, kGb18030, kUtf8WithAGb18030Value, kUtf8WithAStrayByte, kGb18030WithAUtf8Line };

struct FormRow {
  const char* name;
  Form form;
  ProfileCharset file;  // the charset changed and added values are written in
  bool oddLine;
};
constexpr FormRow kForms[] = {
    {"whole UTF-8", Form::kUtf8, ProfileCharset::kUtf8, false},
    {"whole GB18030", Form::kGb18030, ProfileCharset::kGb18030, false},
    {"UTF-8, one value in GB18030", Form::kUtf8WithAGb18030Value, ProfileCharset::kUtf8, true},
    {"UTF-8, one stray byte", Form::kUtf8WithAStrayByte, ProfileCharset::kUtf8, true},
    {"GB18030, one UTF-8 line appended", Form::kGb18030WithAUtf8Line, ProfileCharset::kGb18030, true},
};

// One generated file: a few Chinese values (two to five) among ASCII keys.
struct GeneratedFile {
  std::vector<std::string> words;  // UTF-8, the value of key Text<i>
  size_t odd = 0;                  // the odd value, in the forms with one
  size_t strayAt = 0;              // the character the stray byte comes before
  char stray = 0;
  std::string bytes;
  std::vector<std::wstring> expected;  // what each value reads as
};

std::vector<GeneratedFile> Generate(Form form, std::mt19937& random, const std::vector<std::string>& hanzi) {
  std::uniform_int_distribution<size_t> pick(0, hanzi.size() - 1);
  std::vector<GeneratedFile> files(kFilesPerForm);
  for (GeneratedFile& file : files) {
    const size_t values = std::uniform_int_distribution<size_t>(2, 5)(random);
    for (size_t i = 0; i < values; ++i) {
      const size_t length = std::uniform_int_distribution<size_t>(2, 6)(random);
      std::string word;
      for (size_t k = 0; k < length; ++k) word += hanzi[pick(random)];
      file.words.push_back(word);
    }
    file.odd = form == Form::kGb18030WithAUtf8Line ? values - 1
                                                   : std::uniform_int_distribution<size_t>(0, values - 1)(random);
    file.strayAt = std::uniform_int_distribution<size_t>(0, Utf8ToWide(file.words[file.odd]).size())(random);
    file.stray = static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(random));
  }
  return files;
}

// The files' bytes, every value line in its form's charset (GB18030 lines
// made by one run of iconv for all files).
void Lay(Form form, std::vector<GeneratedFile>& files) {
  std::vector<std::string> lines;
  for (const GeneratedFile& file : files)
    for (size_t i = 0; i < file.words.size(); ++i) lines.push_back("Text" + std::to_string(i) + "=" + file.words[i]);
  const std::vector<std::string> gb18030 = InGb18030(lines);
  size_t next = 0;
  for (GeneratedFile& file : files) {
    std::string appended;
    file.bytes = "; settings\n[Setting]\n";
    for (size_t i = 0; i < file.words.size(); ++i, ++next) {
      const bool odd = i == file.odd;
      std::wstring expected = Utf8ToWide(file.words[i]);
      std::string line = lines[next];
      switch (form) {
        case Form::kUtf8: break;
        case Form::kGb18030: line = gb18030[next]; break;
        case Form::kUtf8WithAGb18030Value:
          if (odd) line = gb18030[next];
          break;
        case Form::kUtf8WithAStrayByte:
          if (odd) {
            const std::wstring word = Utf8ToWide(file.words[i]);
            const size_t at = line.size() - file.words[i].size() + WideToUtf8(word.substr(0, file.strayAt)).size();
            line.insert(at, 1, file.stray);
            expected.insert(file.strayAt, 1, L'\uFFFD');
          }
          break;
        case Form::kGb18030WithAUtf8Line:
          if (!odd) line = gb18030[next];
          break;
      }
      file.expected.push_back(expected);
      file.bytes += "Number" + std::to_string(i) + "=" + std::to_string(i * 37) + "\n";
      if (form == Form::kGb18030WithAUtf8Line && odd)
        appended = line + "\n";
      else
        file.bytes += line + "\n";
    }
    file.bytes += "XDPI=300\n" + appended;
  }
}

// What the reading of the files of one form came to, in files.
struct Shares {
  int files = 0;
  // The file's charset, the one changes are written in, in files of two
  // values and of more: with two, one odd line is half of them, and such a
  // file has no charset of its own to find.
  int pairs = 0;
  int pairCharsetRight = 0;
  int charsetRight = 0;
  int allRight = 0;         // every value read right
  int othersRight = 0;      // every value but the odd one read right
  int oddRight = 0;
  int oddWrongUnnamed = 0;  // the odd value read wrong and not named
  int wrongUnnamed = 0;     // some value read wrong and not named
  int rightButNamed = 0;    // some value read right and named all the same (a stray byte aside)
};

Shares Read(const FormRow& row, const std::vector<GeneratedFile>& files) {
  Shares shares;
  for (const GeneratedFile& file : files) {
    std::string text;
    ProfileEncoding encoding = ProfileEncoding::kUtf8;
    EXPECT_EQ(DecodeProfileBytes(file.bytes, text, encoding), ProfileTextFault::kNone);
    const ProfileDocument document = ProfileDocument::Parse(text, encoding);
    const int header = document.FindSection(L"Setting");
    ++shares.files;
    const bool pair = file.words.size() == 2;
    shares.pairs += pair;
    (pair ? shares.pairCharsetRight : shares.charsetRight) += CharsetOf(encoding) == row.file;
    bool allRight = true, othersRight = true, wrongUnnamed = false, rightButNamed = false;
    for (size_t i = 0; i < file.words.size(); ++i) {
      const int entry = document.FindEntry(header, L"Text" + std::to_wstring(i));
      EXPECT_GE(entry, 0);
      if (entry < 0) continue;
      const ProfileLine& line = document.Lines()[static_cast<size_t>(entry)];
      // What the program names at start and takes no save folder from.
      const bool named = line.ValueUndecided() || !DecodesWhole(line.StoredValue(), line.charset);
      const bool right = line.Value() == file.expected[i];
      const bool odd = row.oddLine && i == file.odd;
      allRight = allRight && right;
      othersRight = othersRight && (right || odd);
      shares.oddRight += odd && right;
      shares.oddWrongUnnamed += odd && !right && !named;
      wrongUnnamed = wrongUnnamed || (!right && !named);
      rightButNamed = rightButNamed || (right && named && !(odd && row.form == Form::kUtf8WithAStrayByte));
    }
    shares.allRight += allRight;
    shares.othersRight += othersRight;
    shares.wrongUnnamed += wrongUnnamed;
    shares.rightButNamed += rightButNamed;
  }
  return shares;
}

// A slice of the files through the readers the SDK and the program use:
// each value reads as the decoding layer reads it, named where it is.
void ExpectTheReadersAgree(const FormRow& row, const std::vector<GeneratedFile>& files, size_t slice) {
  const std::string path = tqtest::TestDir() + "/generated.ini";
  for (size_t f = 0; f < std::min(slice, files.size()); ++f) {
    const GeneratedFile& file = files[f];
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
    std::string text;
    ProfileEncoding encoding = ProfileEncoding::kUtf8;
    DecodeProfileBytes(file.bytes, text, encoding);
    const ProfileDocument document = ProfileDocument::Parse(text, encoding);
    const int header = document.FindSection(L"Setting");
    const LoadedProfile loaded = LoadedProfile::Load(path);
    for (size_t i = 0; i < file.words.size(); ++i) {
      SCOPED_TRACE(std::string(row.name) + ", file " + std::to_string(f) + ", value " + std::to_string(i));
      const std::wstring key = L"Text" + std::to_wstring(i);
      const ProfileLine& line = document.Lines()[static_cast<size_t>(document.FindEntry(header, key))];
      const bool named = line.ValueUndecided() || !DecodesWhole(line.StoredValue(), line.charset);
      const ProfileValue value = ReadProfileValue(L"Setting", key.c_str(), L"", 4096, path);
      EXPECT_EQ(value.text, line.Value());
      EXPECT_EQ(value.undecodable || value.undecided, named);
      const ProfileLine* entry = loaded.FindEntry(L"Setting", key);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->Value(), line.Value());
      EXPECT_EQ(entry->undecided, line.undecided);
    }
  }
}

double Percent(int count, int of) { return of == 0 ? 100 : 100.0 * count / of; }

// Every line of a whole-file form reads right in at least 99.9% of files;
// in a form with one odd line every other line does, the odd line reads
// right in at least 99% of them, and where it does not it is named, so it
// makes no save folder. The file's charset is found in 99.9% of files
// where it is the charset of most values.
TEST(ProfileLineCharsetTable, GeneratedFilesOfEveryFormReadRight) {
  if (!Gb18030Available()) GTEST_SKIP() << "the system converts no GB18030";
  const std::vector<std::string> hanzi = Gb2312Hanzi();
  ASSERT_EQ(hanzi.size(), 6763u);
  std::mt19937 random(20240607);
  std::printf("%-33s %6s %10s %10s %10s %10s %10s %10s %10s\n", "share of files", "files", "charset", "charset",
              "all", "others", "odd line", "wrong,", "right,");
  std::printf("%-33s %6s %10s %10s %10s %10s %10s %10s %10s\n", "", "", "(3+ vals)", "(2 vals)", "right", "right",
              "right", "unnamed", "named");
  const auto shown = [](double percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f%%", percent);
    return std::string(text);
  };
  for (const FormRow& row : kForms) {
    SCOPED_TRACE(row.name);
    std::vector<GeneratedFile> files = Generate(row.form, random, hanzi);
    Lay(row.form, files);
    const Shares s = Read(row, files);
    ExpectTheReadersAgree(row, files, kFilesThroughTheReaders);
    const int many = s.files - s.pairs;
    std::printf("%-33s %6d %10s %10s %10s %10s %10s %10s %10s\n", row.name, s.files,
                shown(Percent(s.charsetRight, many)).c_str(), shown(Percent(s.pairCharsetRight, s.pairs)).c_str(),
                shown(Percent(s.allRight, s.files)).c_str(), shown(Percent(s.othersRight, s.files)).c_str(),
                row.oddLine ? shown(Percent(s.oddRight, s.files)).c_str() : "-",
                shown(Percent(s.wrongUnnamed, s.files)).c_str(), shown(Percent(s.rightButNamed, s.files)).c_str());
    EXPECT_GE(Percent(s.charsetRight, many), 99.9);
    if (row.oddLine) {
      EXPECT_GE(Percent(s.othersRight, s.files), 99.9);
      EXPECT_GE(Percent(s.oddRight, s.files), 99.0);
      EXPECT_EQ(s.oddWrongUnnamed, 0);
    } else {
      EXPECT_GE(Percent(s.pairCharsetRight, s.pairs), 99.9);
      EXPECT_GE(Percent(s.allRight, s.files), 99.9);
    }
  }
}

}  // namespace
