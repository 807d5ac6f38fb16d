// Generated settings files in each form an 8-bit or UTF-16 settings file
// comes in, with values of every script: whole UTF-8 (with and without a
// mark, CRLF), UTF-16, whole GB18030 (with a line that is no UTF-8, and
// valid UTF-8 throughout), a UTF-8 file with one odd line (a value a legacy
// editor added in GB18030, a stray byte), a GB18030 file with a line a UTF-8
// shell appended, and the program's own file converted with iconv each way.
// Values are drawn with a fixed seed; GB18030 bytes are made by the system's
// iconv program. The shares are printed per form and class of value, so a
// change to the rule that tells a line's charset shows what it moved. The
// rule lies in the decoding layer, which reads them all; a slice goes
// through the readers built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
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
constexpr size_t kFilesPerCell = 200;
constexpr size_t kFilesThroughTheReaders = 2;
#else
constexpr size_t kFilesPerCell = 2000;
constexpr size_t kFilesThroughTheReaders = 8;
#endif

using Random = std::mt19937;

size_t Pick(Random& random, size_t low, size_t high) { return std::uniform_int_distribution<size_t>(low, high)(random); }

std::string Utf8Of(char32_t c) { return WideToUtf8(std::wstring(1, static_cast<wchar_t>(c))); }

// Lines of `text` (each ended by LF), empty ones left out.
std::vector<std::string> SplitLines(const std::string& text, bool keepEmpty) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    if (end > at || keepEmpty) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The characters iconv decodes from every two-byte code of `charset` whose
// lead and second byte `take` accepts, CJK ideographs only.
std::vector<std::string> Hanzi(const char* charset, const std::function<bool(int, int)>& take) {
  std::string codes;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int second = 0x40; second <= 0xFE; ++second)
      if (second != 0x7F && take(lead, second)) codes += {static_cast<char>(lead), static_cast<char>(second), '\n'};
  std::vector<std::string> hanzi;
  for (const std::string& line : SplitLines(tqtest::Iconv(codes, charset, "UTF-8", true), false)) {
    const std::wstring wide = Utf8ToWide(line);
    if (wide.size() == 1 && wide[0] >= 0x4E00 && wide[0] <= 0x9FFF) hanzi.push_back(line);
  }
  return hanzi;
}

bool InGb2312Hanzi(int lead, int second) { return lead >= 0xB0 && lead <= 0xF7 && second >= 0xA1; }

struct Alphabets {
  std::vector<std::string> gb2312 = Hanzi("GB2312", InGb2312Hanzi);
  std::vector<std::string> gbkOnly = Hanzi("GBK", [](int lead, int second) { return !InGb2312Hanzi(lead, second); });
};

std::string Letters(Random& random, const std::u32string& letters, size_t low, size_t high) {
  std::string word;
  for (size_t k = Pick(random, low, high); k > 0; --k) word += Utf8Of(letters[Pick(random, 0, letters.size() - 1)]);
  return word;
}

std::string Range(Random& random, char32_t first, char32_t last, size_t low, size_t high) {
  std::string word;
  for (size_t k = Pick(random, low, high); k > 0; --k) word += Utf8Of(first + Pick(random, 0, last - first));
  return word;
}

std::string Of(Random& random, const std::vector<std::string>& set, size_t low, size_t high) {
  std::string word;
  for (size_t k = Pick(random, low, high); k > 0; --k) word += set[Pick(random, 0, set.size() - 1)];
  return word;
}

std::string Ascii(Random& random, size_t low, size_t high) {
  return Letters(random, U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", low, high);
}

const std::u32string kCyrillic = U"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЭЮЯ";
const std::u32string kCyrillicAToPe = U"абвгдежзийклмноп";
const std::u32string kGreek = U"αβγδεζηθικλμνξοπρστυφχψωάέήίόύώΑΒΓΔΕΘΛΠΣΦΩ";
const std::u32string kHebrew = U"אבגדהוזחטיכלמנסעפצקרשתםןףץך";
const std::u32string kArabic = U"ابتثجحخدذرزسشصضطظعغفقكلمنهويءآأإة";
const std::u32string kAccents = U"éèêëàâäöüßçñøåæíóúãõłśżźąęčřšžğış";
const std::u32string kKana = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンー";
const std::u32string kFullWidth = U"０１２３４５６７８９，。、：；！？（）【】「」《》“”—…％＃＠＆＋－＝";

// A word of European or Middle Eastern letters, one to three of them.
std::string Words(Random& random, const std::u32string& letters, size_t low, size_t high) {
  std::string text = Letters(random, letters, low, high);
  for (size_t more = Pick(random, 0, 2); more > 0; --more) text += " " + Letters(random, letters, low, high);
  return text;
}

// ASCII letters with one or two accented ones among them, the first a capital.
std::string AccentedLatin(Random& random) {
  std::u32string word;
  for (size_t k = Pick(random, 2, 9); k > 0; --k) word += static_cast<char32_t>('a' + Pick(random, 0, 25));
  word[0] = static_cast<char32_t>(word[0] - 'a' + 'A');
  for (size_t k = Pick(random, 1, 2); k > 0; --k)
    word.insert(Pick(random, 1, word.size()), 1, kAccents[Pick(random, 0, kAccents.size() - 1)]);
  std::string text;
  for (const char32_t c : word) text += Utf8Of(c);
  return text;
}

struct ValueClass {
  const char* name;
  std::string (*make)(Random&, const Alphabets&);
};

const ValueClass kClasses[] = {
    {"GB2312 hanzi, 1-5", [](Random& r, const Alphabets& a) { return Of(r, a.gb2312, 1, 5); }},
    {"GBK-only, traditional", [](Random& r, const Alphabets& a) { return Of(r, a.gbkOnly, 1, 5); }},
    {"CJK Extension A", [](Random& r, const Alphabets&) { return Range(r, 0x3400, 0x4DB5, 1, 4); }},
    {"CJK Extension B", [](Random& r, const Alphabets&) { return Range(r, 0x20000, 0x2A6D6, 1, 3); }},
    {"emoji", [](Random& r, const Alphabets&) {
       return (Pick(r, 0, 1) ? Ascii(r, 2, 6) + " " : std::string()) + Range(r, 0x1F300, 0x1F64F, 1, 3);
     }},
    {"full-width punctuation, digits", [](Random& r, const Alphabets&) { return Letters(r, kFullWidth, 1, 6); }},
    {"path, ASCII and Chinese", [](Random& r, const Alphabets& a) {
       return "/home/" + (Pick(r, 0, 1) ? Ascii(r, 3, 8) : Of(r, a.gb2312, 2, 3)) + "/" + Of(r, a.gb2312, 2, 4) +
              (Pick(r, 0, 1) ? "/" + Ascii(r, 2, 6) : std::string()) + "/" + Of(r, a.gb2312, 1, 3);
     }},
    {"one hanzi between ASCII", [](Random& r, const Alphabets& a) {
       return Ascii(r, 1, 6) + Of(r, a.gb2312, 1, 1) + Ascii(r, 1, 6);
     }},
    {"Cyrillic", [](Random& r, const Alphabets&) { return Words(r, kCyrillic, 2, 10); }},
    {"Cyrillic, а-п alone", [](Random& r, const Alphabets&) { return Words(r, kCyrillicAToPe, 2, 8); }},
    {"Greek", [](Random& r, const Alphabets&) { return Words(r, kGreek, 2, 10); }},
    {"Hebrew", [](Random& r, const Alphabets&) { return Words(r, kHebrew, 2, 8); }},
    {"Arabic", [](Random& r, const Alphabets&) { return Words(r, kArabic, 2, 8); }},
    {"accented Latin", [](Random& r, const Alphabets&) { return AccentedLatin(r); }},
    {"Japanese", [](Random& r, const Alphabets& a) {
       std::string text;
       for (size_t k = Pick(r, 1, 3); k > 0; --k)
         text += Pick(r, 0, 1) ? Of(r, a.gb2312, 1, 2) : Letters(r, kKana, 1, 4);
       return text;
     }},
    {"Korean", [](Random& r, const Alphabets&) { return Range(r, 0xAC00, 0xD7A3, 1, 5); }},
};

enum class Form {
  kUtf8,
  kUtf8Marked,
  kUtf8Crlf,
  kUtf16Le,
  kUtf16Be,
  kGb18030NotUtf8,
  kGb18030ValidUtf8,
  kUtf8WithAGb18030Value,
  kUtf8WithAStrayByte,
  kGb18030WithAUtf8Line,
  kOwnFileToGb18030,
  kOwnFileToUtf8,
};

// What a form must come to.
enum class Demand {
  kWhole,    // every value right, none named
  kLegacy,   // at least 99.9% of files with every value right
  kAsUtf8,   // every value read as UTF-8 reads its bytes
  kOddLine,  // every line right or named in 99.5% of files, the others right in 99%
};

struct FormRow {
  const char* name;
  Form form;
  Demand demand;
  ProfileCharset file;  // the charset added keys are written in
};
constexpr FormRow kForms[] = {
    {"whole UTF-8", Form::kUtf8, Demand::kWhole, ProfileCharset::kUtf8},
    {"whole UTF-8, marked", Form::kUtf8Marked, Demand::kWhole, ProfileCharset::kUtf8},
    {"whole UTF-8, CRLF", Form::kUtf8Crlf, Demand::kWhole, ProfileCharset::kUtf8},
    // Without a mark, a UTF-16 file is told by its structure; a CJK
    // Extension A character such as U+3D0A is the bytes "\n=" in UTF-16LE,
    // and may make an ini line of the UTF-8 reading too (no usable file).
    {"UTF-16LE", Form::kUtf16Le, Demand::kLegacy, ProfileCharset::kUtf8},
    {"UTF-16BE", Form::kUtf16Be, Demand::kLegacy, ProfileCharset::kUtf8},
    {"whole GB18030, a line no UTF-8", Form::kGb18030NotUtf8, Demand::kLegacy, ProfileCharset::kGb18030},
    {"whole GB18030, valid UTF-8", Form::kGb18030ValidUtf8, Demand::kAsUtf8, ProfileCharset::kUtf8},
    {"UTF-8, one value in GB18030", Form::kUtf8WithAGb18030Value, Demand::kOddLine, ProfileCharset::kUtf8},
    {"UTF-8, one stray byte", Form::kUtf8WithAStrayByte, Demand::kOddLine, ProfileCharset::kUtf8},
    {"GB18030, a UTF-8 line appended", Form::kGb18030WithAUtf8Line, Demand::kOddLine, ProfileCharset::kGb18030},
    {"own file, iconv to GB18030", Form::kOwnFileToGb18030, Demand::kLegacy, ProfileCharset::kGb18030},
    {"own file, iconv to UTF-8", Form::kOwnFileToUtf8, Demand::kWhole, ProfileCharset::kUtf8},
};

// A value in UTF-8 and as iconv makes it in GB18030.
struct Sample {
  std::string utf8;
  std::string gb18030;
};

// `count` values of a class, converted by one run of iconv.
std::vector<Sample> Samples(const ValueClass& c, const Alphabets& alphabets, Random& random, size_t count) {
  std::vector<Sample> samples(count);
  std::string joined;
  for (Sample& sample : samples) {
    sample.utf8 = c.make(random, alphabets);
    joined += sample.utf8 + "\n";
  }
  const std::vector<std::string> converted = SplitLines(tqtest::Iconv(joined, "UTF-8", "GB18030"), true);
  for (size_t i = 0; i < count; ++i) samples[i].gb18030 = converted[i];
  return samples;
}

bool IsUtf8(const std::string& bytes) { return DecodesWhole(bytes, ProfileCharset::kUtf8); }

// The program's own file, as it writes it, with two values of its user.
const char* const kOwnFileHead[] = {
    "[Setting]", "TimeWatermarkPos=0", "TimeWatermarkX=5000", "TimeWatermarkY=5000",
    "TimeWatermarkFontName=微软雅黑", "TimeWatermarkFontAngle=0", "TextWatermarkPos=1",
    "TextWatermarkFontName=微软雅黑", "TextWatermarkSize=5000"};
const char* const kOwnFileTail[] = {"XDPI=300", "YDPI=96", "CaptureQuality=50", "NameStyle=0", "", "[ImageSetting]",
                                    "ColorMode=0"};

struct Check {
  std::wstring key;
  std::wstring expected;
  bool odd;
};

struct GeneratedFile {
  std::string bytes;
  std::vector<Check> checks;
};

// Draws values from `samples` in turn (wrapping), skipping those `keep` refuses.
class Drawer {
 public:
  explicit Drawer(const std::vector<Sample>& samples) : samples_(samples) {}
  const Sample* Next(const std::function<bool(const Sample&)>& keep) {
    for (size_t tries = 0; tries < samples_.size(); ++tries) {
      const Sample& sample = samples_[next_++ % samples_.size()];
      ++drawn_;
      if (keep(sample)) return &sample;
      ++refused_;
    }
    return nullptr;
  }
  size_t drawn_ = 0, refused_ = 0;

 private:
  const std::vector<Sample>& samples_;
  size_t next_ = 0;
};

// The files of one form and class; fewer than asked where the class has no
// value the form needs. `refused`: values drawn that the form could not take.
std::vector<GeneratedFile> Generate(Form form, const std::vector<Sample>& samples, Random& random, size_t& drawn,
                                    size_t& refused) {
  const std::string gbFont = tqtest::Iconv("微软雅黑", "UTF-8", "GB18030");
  Drawer drawer(samples);
  const auto any = [](const Sample&) { return true; };
  const auto gbValidUtf8 = [](const Sample& s) { return IsUtf8(s.gb18030) && s.gb18030 != s.utf8; };
  const auto gbNotUtf8 = [](const Sample& s) { return !IsUtf8(s.gb18030); };
  std::vector<GeneratedFile> files;
  for (size_t f = 0; f < kFilesPerCell; ++f) {
    GeneratedFile file;
    const bool own = form == Form::kOwnFileToGb18030 || form == Form::kOwnFileToUtf8;
    const size_t values = own ? 2 : Pick(random, 2, 5);
    const size_t odd = form == Form::kGb18030WithAUtf8Line ? values - 1 : Pick(random, 0, values - 1);
    std::vector<const Sample*> drawnValues;
    bool complete = true;
    for (size_t i = 0; i < values && complete; ++i) {
      const bool isOdd = i == odd;
      const Sample* sample = form == Form::kGb18030ValidUtf8                    ? drawer.Next(gbValidUtf8)
                             : form == Form::kUtf8WithAGb18030Value && isOdd ? drawer.Next(gbNotUtf8)
                                                                              : drawer.Next(any);
      complete = sample != nullptr;
      drawnValues.push_back(sample);
    }
    if (!complete) break;
    // A whole GB18030 file (or the GB18030 lines of one with a UTF-8 line
    // appended) that is valid UTF-8 throughout is the other form: drawn again.
    const bool gbLines = form == Form::kGb18030NotUtf8 || form == Form::kGb18030WithAUtf8Line;
    if (gbLines) {
      bool utf8 = true;
      for (size_t i = 0; i < values; ++i)
        utf8 = utf8 && (form == Form::kGb18030WithAUtf8Line && i == odd ? true : IsUtf8(drawnValues[i]->gb18030));
      if (utf8) {
        ++refused;
        if (refused > 100 * kFilesPerCell) break;
        --f;
        continue;
      }
    }
    const char* end = form == Form::kUtf8Crlf ? "\r\n" : "\n";
    std::string text, appended;
    if (own) {
      for (const char* line : kOwnFileHead) text += std::string(line) + "\n";
      text += "TextWatermarkText=" + drawnValues[0]->utf8 + "\nSavePath=/home/user/" + drawnValues[1]->utf8 + "\n";
      for (const char* line : kOwnFileTail) text += std::string(line) + "\n";
      file.checks = {{L"TextWatermarkText", Utf8ToWide(drawnValues[0]->utf8), false},
                     {L"SavePath", L"/home/user/" + Utf8ToWide(drawnValues[1]->utf8), false},
                     {L"TextWatermarkFontName", L"微软雅黑", false}};
      if (form == Form::kOwnFileToGb18030) {
        // iconv converts line by line: the file is its lines converted.
        std::string gb;
        for (const char* line : kOwnFileHead) {
          const std::string l(line);
          gb += (l.find("微软雅黑") != std::string::npos ? l.substr(0, l.find('=') + 1) + gbFont : l) + "\n";
        }
        gb += "TextWatermarkText=" + drawnValues[0]->gb18030 + "\nSavePath=/home/user/" + drawnValues[1]->gb18030 +
              "\n";
        for (const char* line : kOwnFileTail) gb += std::string(line) + "\n";
        text = gb;
      }
      file.bytes = text;
      files.push_back(std::move(file));
      continue;
    }
    text = std::string("; settings") + end + "[Setting]" + end;
    for (size_t i = 0; i < values; ++i) {
      const Sample& sample = *drawnValues[i];
      const bool isOdd = i == odd;
      std::wstring expected = Utf8ToWide(sample.utf8);
      std::string value = sample.utf8;
      switch (form) {
        case Form::kGb18030NotUtf8: value = sample.gb18030; break;
        case Form::kGb18030ValidUtf8:
          value = sample.gb18030;
          expected = Utf8ToWide(sample.gb18030);
          break;
        case Form::kUtf8WithAGb18030Value:
          if (isOdd) value = sample.gb18030;
          break;
        case Form::kGb18030WithAUtf8Line:
          if (!isOdd) value = sample.gb18030;
          break;
        case Form::kUtf8WithAStrayByte:
          if (isOdd) {
            const size_t at = Pick(random, 0, expected.size());
            value.insert(WideToUtf8(expected.substr(0, at)).size(), 1, static_cast<char>(Pick(random, 0x80, 0xFF)));
            expected.insert(at, 1, L'\uFFFD');
          }
          break;
        default: break;
      }
      const std::string key = "Text" + std::to_string(i);
      const bool oddForm = form == Form::kUtf8WithAGb18030Value || form == Form::kUtf8WithAStrayByte ||
                           form == Form::kGb18030WithAUtf8Line;
      file.checks.push_back({Utf8ToWide(key), expected, isOdd && oddForm});
      text += "Number" + std::to_string(i) + "=" + std::to_string(i * 37) + end;
      if (form == Form::kGb18030WithAUtf8Line && isOdd)
        appended = key + "=" + value + end;
      else
        text += key + "=" + value + end;
    }
    text += "XDPI=300" + std::string(end) + appended;
    file.bytes = text;
    if (form == Form::kUtf8Marked) file.bytes = "\xEF\xBB\xBF" + text;
    if (form == Form::kUtf16Le) file.bytes = tqtest::EncodeText(text, tqtest::TextForm::kUtf16Le);
    if (form == Form::kUtf16Be) file.bytes = tqtest::EncodeText(text, tqtest::TextForm::kUtf16Be);
    files.push_back(std::move(file));
  }
  drawn += drawer.drawn_;
  refused += drawer.refused_;
  return files;
}

// What the reading of the files of one form and class came to, in files.
struct Shares {
  size_t files = 0;
  size_t charsetRight = 0;   // changes and added keys written in the form's charset
  size_t allRight = 0;       // every value read right
  size_t rightOrNamed = 0;   // every value read right, or named
  size_t wrongUnnamed = 0;   // some value read wrong and not named
  size_t othersRight = 0;    // every value but the odd one read right
  size_t rightButNamed = 0;  // some value read right and named all the same (a stray byte aside)
};

bool Named(const ProfileLine& line) { return line.ValueUndecided() || !DecodesWhole(line.StoredValue(), line.charset); }

Shares Read(const FormRow& row, const std::vector<GeneratedFile>& files) {
  Shares shares;
  for (const GeneratedFile& file : files) {
    std::string text;
    ProfileEncoding encoding = ProfileEncoding::kUtf8;
    ++shares.files;
    // No usable file: every value wrong and named.
    if (DecodeProfileBytes(file.bytes, text, encoding) != ProfileTextFault::kNone) continue;
    const ProfileDocument document = ProfileDocument::Parse(text, encoding);
    const int header = document.FindSection(L"Setting");
    shares.charsetRight += CharsetOf(encoding) == row.file;
    bool allRight = true, rightOrNamed = true, othersRight = true, wrongUnnamed = false, rightButNamed = false;
    for (const Check& check : file.checks) {
      const int entry = document.FindEntry(header, check.key);
      EXPECT_GE(entry, 0);
      if (entry < 0) continue;
      const ProfileLine& line = document.Lines()[static_cast<size_t>(entry)];
      const bool named = Named(line);
      const bool right = line.Value() == check.expected;
      allRight = allRight && right;
      rightOrNamed = rightOrNamed && (right || named);
      othersRight = othersRight && (right || check.odd);
      wrongUnnamed = wrongUnnamed || (!right && !named);
      rightButNamed = rightButNamed || (right && named && !(check.odd && row.form == Form::kUtf8WithAStrayByte));
    }
    shares.allRight += allRight;
    shares.rightOrNamed += rightOrNamed;
    shares.othersRight += othersRight;
    shares.wrongUnnamed += wrongUnnamed;
    shares.rightButNamed += rightButNamed;
  }
  return shares;
}

// A slice of the files through the readers the SDK and the program use:
// each value reads as the decoding layer reads it, named where it is.
void ExpectTheReadersAgree(const std::vector<GeneratedFile>& files) {
  const std::string path = tqtest::TestDir() + "/generated.ini";
  for (size_t f = 0; f < std::min(kFilesThroughTheReaders, files.size()); ++f) {
    const GeneratedFile& file = files[f];
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
    std::string text;
    ProfileEncoding encoding = ProfileEncoding::kUtf8;
    if (DecodeProfileBytes(file.bytes, text, encoding) != ProfileTextFault::kNone) continue;
    const ProfileDocument document = ProfileDocument::Parse(text, encoding);
    const int header = document.FindSection(L"Setting");
    const LoadedProfile loaded = LoadedProfile::Load(path);
    for (const Check& check : file.checks) {
      SCOPED_TRACE("file " + std::to_string(f) + ", " + WideToUtf8(check.key));
      const ProfileLine& line = document.Lines()[static_cast<size_t>(document.FindEntry(header, check.key))];
      const ProfileValue value = ReadProfileValue(L"Setting", check.key.c_str(), L"", 4096, path);
      EXPECT_EQ(value.text, line.Value());
      EXPECT_EQ(value.undecodable || value.undecided, Named(line));
      const ProfileLine* entry = loaded.FindEntry(L"Setting", check.key);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->Value(), line.Value());
      EXPECT_EQ(entry->undecided, line.undecided);
    }
  }
}

// Values whose bytes in one charset are, about as often, the bytes of
// likely text in the other, so that neither a line nor its file can tell:
// one accented letter between ASCII ones ("Cafxé", C3 A9 in UTF-8) is one
// hanzi between them in GB18030, so such a line appended to a GB18030 file
// reads as GB18030, and a UTF-8 file of one such value and one GB18030 value
// ties (Latin words carry a UTF-8 file of more values); GBK-only hanzi in GB18030 are valid
// UTF-8 three-byte text (a sign of UTF-8) about as often as UTF-8 CJK text
// reads as GB2312 alone (no sign). Their shares are printed, marked '*',
// and not held to the form's bounds.
bool Collides(Form form, const ValueClass& c) {
  const std::string name = c.name;
  if (name == "accented Latin") return form == Form::kUtf8WithAGb18030Value || form == Form::kGb18030WithAUtf8Line;
  if (name == "GBK-only, traditional")
    return form == Form::kGb18030NotUtf8 || form == Form::kOwnFileToGb18030 || form == Form::kGb18030WithAUtf8Line;
  if (name == "CJK Extension A") return form == Form::kGb18030WithAUtf8Line;
  return false;
}

double Percent(size_t count, size_t of) { return of == 0 ? 100 : 100.0 * static_cast<double>(count) / of; }

std::string Shown(double percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%", percent);
  return text;
}

// Every form and class of value, with what each form must come to:
//   - a file in UTF-8 throughout, marked or not, any line end, and UTF-16:
//     every value right, none named, added keys in UTF-8;
//   - a GB18030 file with a line that is no UTF-8 (and the program's own
//     file converted to GB18030): every value right in 99.9% of files, added
//     keys in GB18030;
//   - a GB18030 file valid UTF-8 throughout: read as UTF-8, like an editor;
//   - one odd line (a GB18030 value or a stray byte in UTF-8, a UTF-8 line
//     appended to GB18030): every line right or named in 99.5% of files,
//     one silently wrong in at most 0.5%, every other line right in 99%.
// A form and class whose bytes collide (Collides) is printed only.
TEST(ProfileLineCharsetTable, GeneratedFilesOfEveryFormAndScriptReadRight) {
  if (!Gb18030Available()) GTEST_SKIP() << "the system converts no GB18030";
  const Alphabets alphabets;
  ASSERT_EQ(alphabets.gb2312.size(), 6763u);
  ASSERT_GT(alphabets.gbkOnly.size(), 10000u);
  Random random(20240607);
  for (const FormRow& row : kForms) {
    std::printf("\n%s\n%-32s %6s %9s %9s %9s %9s %9s %9s %11s\n", row.name, "class", "files", "charset", "all",
                "right or", "wrong,", "others", "right,", "redrawn");
    std::printf("%-32s %6s %9s %9s %9s %9s %9s %9s %11s\n", "", "", "", "right", "named", "unnamed", "right",
                "named", "");
    for (const ValueClass& c : kClasses) {
      SCOPED_TRACE(std::string(row.name) + ", " + c.name);
      const size_t pool = row.form == Form::kGb18030ValidUtf8 ? 50 * kFilesPerCell : 6 * kFilesPerCell;
      const std::vector<Sample> samples = Samples(c, alphabets, random, pool);
      size_t drawn = 0, refused = 0;
      const std::vector<GeneratedFile> files = Generate(row.form, samples, random, drawn, refused);
      const Shares s = Read(row, files);
      ExpectTheReadersAgree(files);
      char redrawn[32] = "-";
      if (refused > 0) std::snprintf(redrawn, sizeof redrawn, "%zu/%zu", refused, drawn);
      const bool collides = Collides(row.form, c);
      std::printf("%-31s%c %6zu %9s %9s %9s %9s %9s %9s %11s\n", c.name, collides ? '*' : ' ', s.files,
                  Shown(Percent(s.charsetRight, s.files)).c_str(), Shown(Percent(s.allRight, s.files)).c_str(),
                  Shown(Percent(s.rightOrNamed, s.files)).c_str(), Shown(Percent(s.wrongUnnamed, s.files)).c_str(),
                  Shown(Percent(s.othersRight, s.files)).c_str(), Shown(Percent(s.rightButNamed, s.files)).c_str(),
                  redrawn);
      if (collides) continue;
      switch (row.demand) {
        case Demand::kWhole:
        case Demand::kAsUtf8:
          EXPECT_EQ(s.allRight, s.files);
          EXPECT_EQ(s.rightButNamed, 0u);
          EXPECT_EQ(s.charsetRight, s.files);
          break;
        case Demand::kLegacy:
          EXPECT_GE(Percent(s.allRight, s.files), 99.9);
          EXPECT_GE(Percent(s.charsetRight, s.files), 99.9);
          break;
        case Demand::kOddLine:
          EXPECT_GE(Percent(s.rightOrNamed, s.files), 99.5);
          EXPECT_LE(Percent(s.wrongUnnamed, s.files), 0.5);
          EXPECT_GE(Percent(s.othersRight, s.files), 99.0);
          break;
      }
    }
  }
}

}  // namespace
