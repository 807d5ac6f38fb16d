/*
 * Tests for the private-profile functions on small settings files. The fixture gives each test its
 * own file path, built from the test's name. Each test writes raw bytes there with Put, then
 * checks three things: what ReadProfileString, ReadProfileValue, ReadProfileInt and
 * CheckProfileFile report; the bytes WriteProfileString leaves behind; and what ParseProfileInt
 * makes of single strings. Expected files are compared whole and byte for byte, so any change to
 * spacing, line ends, marks or encoding on a write shows up as a failure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include "ChildProcess.h"
#include "platform/ProfileFile.h"
#include "platform/Text.h"
#include "support/PipeTimeOut.h"
#include "support/TestEnv.h"
#include "support/TextForms.h"

using namespace platform;
using platformtest::ReadFile;
using tqtest::EncodeText;
using tqtest::TextForm;

namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name makes the path, so no two tests of this fixture read or write the same
    // file.
    path_ = tqtest::TestDir() + "/profile-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
  }
  // std::ofstream always adds out to the mode, and out without app truncates, so Put replaces
  // whatever the file held.
  void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  // Only the text of the ProfileValue is returned; length and tooLong are checked through
  // ReadProfileValue itself where they matter.
  std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"", uint32_t size = 256) {
    return ReadProfileValue(section, key, fallback, size, path_).text;
  }
  std::string path_;
};

TEST_F(ProfileFileTest, MissingFileSectionOrKeyGivesDefaultWithoutTrailingBlanks) {
  wchar_t buffer[16];
  // The default loses its trailing space and tab, so 8 characters are copied and 8 is returned, a
  // count that leaves out the terminator.
  EXPECT_EQ(ReadProfileString(L"Sdk", L"LogName", L"fallback \t ", buffer, 16, path_), 8u);
  EXPECT_STREQ(buffer, L"fallback");
  EXPECT_EQ(ReadProfileString(L"Sdk", L"LogName", nullptr, buffer, 16, path_), 0u);
  EXPECT_STREQ(buffer, L"");

  // LogName exists only under Other and Sdk has no LogName, so both reads fall back to the
  // default.
  Put("[Other]\nLogName=x\n[Sdk]\nConsoleName=y\n");
  EXPECT_EQ(Read(L"Missing", L"LogName", L"d"), L"d");
  EXPECT_EQ(Read(L"Sdk", L"LogName", L"d"), L"d");
}

TEST_F(ProfileFileTest, NamesIgnoreCaseAndBlanksValuesLoseBlanksAndOneQuotePair) {
  // The file has a UTF-8 mark, a comment, blanks inside the brackets and around the key, a quote
  // pair, a quote left open, a key repeated in another case, a second section named sdk, and
  // non-ASCII names.
  Put("\xEF\xBB\xBF; settings\r\n[ Sdk ]\r\n  LogName =  Description, Camera  \r\n"
      "Quoted=\"  spaced  \"\r\nSingle='x'\r\nHalf=\"open\r\nDup=first\r\nDUP=second\r\n"
      "[sdk]\r\nLate=never\r\n[Ünïcode]\r\nSchlüssel=中文\r\n");
  EXPECT_EQ(Read(L"SDK", L"logname"), L"Description, Camera");
  EXPECT_EQ(Read(L"Sdk", L"Quoted"), L"  spaced  ");
  EXPECT_EQ(Read(L"Sdk", L"Single"), L"x");
  EXPECT_EQ(Read(L"Sdk", L"Half"), L"\"open");
  EXPECT_EQ(Read(L"Sdk", L"dup"), L"first");
  EXPECT_EQ(Read(L"Sdk", L"Late", L"d"), L"d") << "only the first of two same-named sections counts";
  // Case is ignored beyond ASCII too: üNÏCODE finds Ünïcode.
  EXPECT_EQ(Read(L"üNÏCODE", L"SCHLÜSSEL"), L"中文");
}

TEST_F(ProfileFileTest, ValuesAreCutToTheBuffer) {
  Put("[S]\nk=abcdef\n");
  struct Case {
    uint32_t size;
    uint32_t result;
    const wchar_t* text;
  } cases[] = {{7, 6, L"abcdef"}, {6, 5, L"abcde"}, {4, 3, L"abc"}, {1, 0, L""}};
  for (const Case& c : cases) {
    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(ReadProfileString(L"S", L"k", L"", buffer, c.size, path_), c.result) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
  }
  // With size 0 nothing is written, not even a terminator.
  wchar_t untouched = L'#';
  EXPECT_EQ(ReadProfileString(L"S", L"k", L"", &untouched, 0, path_), 0u);
  EXPECT_EQ(untouched, L'#');
}

// A reader that keeps a value in a fixed buffer gets it whole or is told it
// is longer, never a cut of it, which would name another file or folder.
// Integers are read whole.
TEST_F(ProfileFileTest, ValueReadsAreWholeOrToldTooLongNeverCut) {
  // 300 zeros then 42: a long run of leading zeros must still read as 42.
  std::string digits(300, '0');
  digits.append("42");
  std::string text = "[S]\nk=abcdef\nnumber=";
  text.append(digits).append("\n");
  Put(text);
  struct Case {
    const wchar_t* key;
    const wchar_t* fallback;
    uint32_t capacity;
    const wchar_t* text;
    size_t length;
    bool tooLong;
  } cases[] = {
      {L"k", L"", 8, L"abcdef", 6, false},                // short
      {L"k", L"", 7, L"abcdef", 6, false},                // at the limit
      {L"k", L"", 6, L"", 6, true},                       // one over
      {L"k", L"", 1, L"", 6, true},                       // room for the terminator alone
      {L"missing", L"fallback  ", 9, L"fallback", 8, false},
      {L"missing", L"fallback", 8, L"", 8, true},         // the default too
      {L"missing", nullptr, 1, L"", 0, false},
  };
  for (const Case& c : cases) {
    // When the value plus its terminator does not fit (6 letters need capacity 7), text comes back
    // empty rather than cut, length still gives the full 6, and tooLong is set.
    const ProfileValue value = ReadProfileValue(L"S", c.key, c.fallback, c.capacity, path_);
    EXPECT_EQ(value.text, c.text) << c.capacity;
    EXPECT_EQ(value.length, c.length) << c.capacity;
    EXPECT_EQ(value.tooLong, c.tooLong) << c.capacity;
  }
  EXPECT_EQ(ReadProfileValue(L"S", L"k", L"", 0, path_).text, L"");
  EXPECT_EQ(ReadProfileInt(L"S", L"number", -1, path_), std::stoi(digits)) << "as the C library reads it";
}

TEST_F(ProfileFileTest, ListsOfSectionsAndKeysEndWithTwoTerminatorsAndAreCutLikeWindows) {
  Put("[One]\nalpha=1\nbeta\n; note\n[Two]\n");
  wchar_t buffer[32];
  // Section names each end in a terminator and the list ends in a second one; the count 8 covers
  // One, Two and their terminators but not the last.
  EXPECT_EQ(ReadProfileString(nullptr, nullptr, nullptr, buffer, 32, path_), 8u);
  EXPECT_EQ(std::wstring(buffer, 9), std::wstring(L"One\0Two\0\0", 9));
  // beta has no equals sign yet is listed as a key, and the comment line is not.
  EXPECT_EQ(ReadProfileString(L"one", nullptr, nullptr, buffer, 32, path_), 11u);
  EXPECT_EQ(std::wstring(buffer, 12), std::wstring(L"alpha\0beta\0\0", 12));
  // A section with no keys gives 0 and just the two terminators.
  EXPECT_EQ(ReadProfileString(L"Two", nullptr, nullptr, buffer, 32, path_), 0u);
  EXPECT_EQ(std::wstring(buffer, 2), std::wstring(L"\0\0", 2));
  // Too small: the last name is cut and followed by two terminators.
  EXPECT_EQ(ReadProfileString(L"One", nullptr, nullptr, buffer, 8, path_), 6u);
  // With room for 8, alpha and one terminator take 6 and two terminators close the list, so 6 is
  // returned and beta is dropped.
  EXPECT_EQ(std::wstring(buffer, 8), std::wstring(L"alpha\0\0\0", 8));
}

TEST_F(ProfileFileTest, IntegersComeFromTheLeadingDigits) {
  // a stops at the letters, d has no digits and gives 0, e is empty and gives the default -5, and
  // f loses its blanks. g wraps past 32 bits to 1, h loses its quotes, and i stops at the x.
  Put("[S]\na=56xyz\nb=-12\nc=+7\nd=abc\ne=\nf=  42\ng=4294967297\nh=\"12\"\ni=0x10\n");
  struct Case {
    const wchar_t* key;
    int32_t expected;
  } cases[] = {{L"a", 56}, {L"b", -12}, {L"c", 7},  {L"d", 0}, {L"e", -5}, {L"f", 42},
               {L"g", 1},  {L"h", 12},  {L"i", 0}, {L"missing", -5}};
  for (const Case& c : cases) EXPECT_EQ(ReadProfileInt(L"S", c.key, -5, path_), c.expected) << c.key;
}

TEST_F(ProfileFileTest, WritingCreatesFileSectionAndKeyAndKeepsEverythingElse) {
  // A missing file is created holding just the section and key, with LF line ends.
  ASSERT_TRUE(WriteProfileString(L"Sdk", L"LogName", L"Description", path_));
  EXPECT_EQ(ReadFile(path_), "[Sdk]\nLogName=Description\n");

  // The file uses CRLF, so the added key and the new section take CRLF too. The key goes after the
  // section's last entry, before the blank line, and a blank line comes before the new section.
  Put("; keep me\r\n[Sdk]\r\nLogName=old\r\n\r\n[Next]\r\nz=1\r\n");
  ASSERT_TRUE(WriteProfileString(L"SDK", L"logname", L"new", path_));
  ASSERT_TRUE(WriteProfileString(L"Sdk", L"Added", L"中文", path_));
  ASSERT_TRUE(WriteProfileString(L"Third", L"k", L"v", path_));
  EXPECT_EQ(ReadFile(path_),
            "; keep me\r\n[Sdk]\r\nLogName=new\r\nAdded=\xE4\xB8\xAD\xE6\x96\x87\r\n\r\n[Next]\r\nz=1\r\n"
            "\r\n[Third]\r\nk=v\r\n");

  // A null value removes the key, and a null key removes the whole section, found
  // case-insensitively, with one of the blank lines that surrounded it.
  ASSERT_TRUE(WriteProfileString(L"Sdk", L"Added", nullptr, path_));
  ASSERT_TRUE(WriteProfileString(L"next", nullptr, nullptr, path_));
  EXPECT_EQ(ReadFile(path_), "; keep me\r\n[Sdk]\r\nLogName=new\r\n\r\n[Third]\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, UntouchedLinesKeepTheirBytesMarkAndEndings) {
  // The mark, the lone LF, the bytes that are not UTF-8 and the missing final line end all survive
  // a change to another line.
  Put("\xEF\xBB\xBF[S]\r\nodd=\xFF\xFE\nk=1\r\nlast=x");
  ASSERT_TRUE(WriteProfileString(L"S", L"k", L"2", path_));
  EXPECT_EQ(ReadFile(path_), "\xEF\xBB\xBF[S]\r\nodd=\xFF\xFE\nk=2\r\nlast=x");
}

TEST_F(ProfileFileTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
  ASSERT_TRUE(WriteProfileString(L"S", L"k", L"1", path_));
  struct stat before{};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(WriteProfileString(L"S", L"k", L"2", path_));
  struct stat after{};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  // A new inode shows the file was replaced by renaming a new file over it.
  EXPECT_NE(before.st_ino, after.st_ino) << "written in place instead of renamed over";
  const std::string folder = std::filesystem::path(path_).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ProfileFileTest, RemovingFromAMissingFileCreatesNothing) {
  // Removing from a missing file counts as success, and no file is made.
  EXPECT_TRUE(WriteProfileString(L"S", L"k", nullptr, path_));
  EXPECT_TRUE(WriteProfileString(L"S", nullptr, nullptr, path_));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ProfileFileTest, RefusesWritesThatWouldChangeTheFileStructureOrCannotBeDone) {
  Put("[S]\nk=1\n");
  const std::string before = ReadFile(path_);
  // Each refused write would add a line, a section or a key the file could not read back. These
  // include a value with a line break, keys holding = or starting with [ or ;, a blank key, a
  // section name with ], and a null section with a key.
  EXPECT_FALSE(WriteProfileString(L"S", L"k", L"1\n[Evil]\nx=2", path_));
  EXPECT_FALSE(WriteProfileString(L"S", L"a=b", L"1", path_));
  EXPECT_FALSE(WriteProfileString(L"S", L"[x", L"1", path_));
  EXPECT_FALSE(WriteProfileString(L"S", L";x", L"1", path_));
  EXPECT_FALSE(WriteProfileString(L"S", L"  ", L"1", path_));
  EXPECT_FALSE(WriteProfileString(L"S]x", L"k", L"1", path_));
  EXPECT_FALSE(WriteProfileString(nullptr, L"k", L"1", path_));
  EXPECT_EQ(ReadFile(path_), before);

  // A missing folder fails, and a folder standing at the file's path fails and is left a folder.
  EXPECT_FALSE(WriteProfileString(L"S", L"k", L"1", tqtest::TestDir() + "/no/such/folder/x.ini"));
  // A path that exists but is no readable file is not replaced.
  const std::string folder = tqtest::TestDir() + "/a-folder.ini";
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(WriteProfileString(L"S", L"k", L"1", folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ProfileFileTest, ANamedPipeReadsAsNoFileWithoutWaitingAndIsNeverReplaced) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  // Opening a FIFO for reading can block until a writer comes, so each call is run through
  // WithinPipeTimeOut on the pipe's path. The pipe is treated as no file: reads give defaults, the
  // check says kNotAFile, and the write fails.
  EXPECT_EQ(tqtest::WithinPipeTimeOut(path_, [this] { return Read(L"Sdk", L"LogName", L"d"); }), L"d");
  EXPECT_EQ(tqtest::WithinPipeTimeOut(path_, [this] { return ReadProfileInt(L"Sdk", L"Level", 7, path_); }), 7);
  EXPECT_EQ(tqtest::WithinPipeTimeOut(path_, [this] { return CheckProfileFile(path_); }), ProfileFileState::kNotAFile);
  EXPECT_FALSE(tqtest::WithinPipeTimeOut(path_, [this] { return WriteProfileString(L"Sdk", L"LogName", L"x", path_); }));
  struct stat info{};
  ASSERT_EQ(lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Every form is read, and written back in that same form throughout: a
// change never adds lines of another encoding.
TEST_F(ProfileFileTest, EveryEncodingIsReadAndWrittenBackInItsOwnForm) {
  for (const tqtest::NamedTextForm& f : tqtest::kTextForms) {
    SCOPED_TRACE(f.name);
    // Each named form from kTextForms encodes the same Chinese text, and after two writes the
    // expected file is that same text edited and encoded in the same form.
    Put(EncodeText("; 注释\r\n[Setting]\r\nXDPI=300\r\nSavePath=/home/用户/扫描\r\nTextWatermarkText=机密文件 · 仅供内部使用\r\n",
                   f.form));
    EXPECT_EQ(CheckProfileFile(path_), ProfileFileState::kReadable);
    EXPECT_EQ(Read(L"setting", L"SavePath"), L"/home/用户/扫描");
    EXPECT_EQ(Read(L"Setting", L"TextWatermarkText"), L"机密文件 · 仅供内部使用");
    EXPECT_EQ(ReadProfileInt(L"Setting", L"XDPI", 96, path_), 300);
    ASSERT_TRUE(WriteProfileString(L"Setting", L"XDPI", L"600", path_));
    ASSERT_TRUE(WriteProfileString(L"视图", L"Type", L"2", path_));
    EXPECT_EQ(ReadFile(path_), EncodeText("; 注释\r\n[Setting]\r\nXDPI=600\r\nSavePath=/home/用户/扫描\r\n"
                                          "TextWatermarkText=机密文件 · 仅供内部使用\r\n\r\n[视图]\r\nType=2\r\n",
                                          f.form));
  }
}

// An 8-bit file that is no UTF-8 (and has NULs, but not in every other
// byte) is not taken for UTF-16: its lines keep their bytes.
TEST_F(ProfileFileTest, BytesThatAreNeitherUtf8NorUtf16AreKeptAsTheyAre) {
  // The explicit length of 21 keeps the NUL bytes that a plain C string would end at.
  const std::string head("[S]\nname=caf\xE9\nz=\x00\x01\x02\x03\n", 21);
  Put(head + "k=1\n");
  EXPECT_EQ(CheckProfileFile(path_), ProfileFileState::kReadable);
  // 0xE9 alone is not valid UTF-8, so it reads as U+FFFD.
  EXPECT_EQ(Read(L"S", L"name"), L"caf\uFFFD");
  EXPECT_EQ(Read(L"S", L"z", L"d"), L"") << "a value ends at a NUL";
  ASSERT_TRUE(WriteProfileString(L"S", L"k", L"2", path_));
  EXPECT_EQ(ReadFile(path_), head + "k=2\n");
}

TEST_F(ProfileFileTest, BrokenUtf16IsNoSettingsFileAndIsLeftAsItIs) {
  const std::string text = "[S]\r\nk=1\r\n";
  // Bytes 00 D8 are a UTF-16LE high surrogate, and the unit after it is the letter a, not a low
  // surrogate.
  const std::string loneSurrogate("\x00\xD8" "a\x00", 4);
  const std::string cases[] = {
      EncodeText(text, TextForm::kUtf16LeMarked) + std::string(1, '\0'),  // an odd byte count
      EncodeText(text, TextForm::kUtf16LeMarked) + loneSurrogate,
      EncodeText(text, TextForm::kUtf16Le) + std::string(1, '\0'),  // plainly UTF-16 without a mark, cut by a byte
      EncodeText(text, TextForm::kUtf16Le) + loneSurrogate,
      EncodeText(text, TextForm::kUtf16Be).substr(1),
  };
  for (const std::string& bytes : cases) {
    Put(bytes);
    // Each broken file is unreadable: the read gives the default, the write fails, and the bytes
    // stay as they were.
    EXPECT_EQ(CheckProfileFile(path_), ProfileFileState::kUnreadable);
    EXPECT_EQ(Read(L"S", L"k", L"d"), L"d");
    EXPECT_FALSE(WriteProfileString(L"S", L"k", L"2", path_));
    EXPECT_EQ(ReadFile(path_), bytes);
  }
}

TEST_F(ProfileFileTest, CheckedIntegersRefuseWhatLiesBeyondThe32BitRange) {
  struct Case {
    const wchar_t* text;
    std::optional<int32_t> expected;
  } cases[] = {
      {L"2147483647", 2147483647},  {L"-2147483648", INT32_MIN}, {L"2147483648", std::nullopt},
      {L"-2147483649", std::nullopt}, {L"4294967297", std::nullopt}, {L"4294977296", std::nullopt},
      {L"99999999999999999999999", std::nullopt}, {L"300dpi", 300}, {L" -12", -12}, {L"abc", 0},
  };
  // Unlike ReadProfileInt, which wraps 4294967297 to 1, this returns nothing for any value outside
  // int32. It still reads leading digits and blanks, so 300dpi gives 300 and abc gives 0.
  for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.expected) << c.text;
}

}  // namespace
