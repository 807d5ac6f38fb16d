/*
 * Checks the wide, UTF-8 and UTF-16LE conversions: well-formed text must survive every round trip,
 * and ill-formed input in any form must come out with U+FFFD wherever it cannot be decoded.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

using namespace platform;

namespace {

TEST(TextTest, WellFormedTextRoundTripsThroughEveryForm) {
  for (const std::wstring text : {L"", L"ascii", L"Grüße", L"中文 SDK初始化", L"\U0001F600 astral"}) {
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    const std::string utf16 = WideToUtf16Le(text);
    EXPECT_EQ(Utf16LeToWide(utf16.data(), utf16.size()), text);
    EXPECT_TRUE(WideToUtf8Exact(text).has_value());
  }
  // U+00E9, U+4E2D and U+1F600 take two, three and four UTF-8 bytes, nine in all.
  EXPECT_EQ(WideToUtf8(L"\u00E9\u4E2D\U0001F600"), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // U+1F600 needs a surrogate pair in UTF-16, each unit stored low byte first, after 'A' as 41 00.
  EXPECT_EQ(WideToUtf16Le(L"A\U0001F600"), std::string("A\0\x3D\xD8\x00\xDE", 6));
}

TEST(TextTest, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"a\xC3", L"a\uFFFD"},              // cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},      // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xFF" "b", L"\uFFFDb"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;

  const std::wstring bad{L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
  EXPECT_EQ(WideToUtf8(bad), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(WideToUtf8Exact(bad).has_value());

  // Read as little-endian units, 0xDC00 is a low surrogate with no high one before it, 'x' decodes
  // as itself, and the odd fifth byte cannot form a whole unit.
  const char loneLow[] = {0x00, static_cast<char>(0xDC), 'x', 0x00, 'y'};
  EXPECT_EQ(Utf16LeToWide(loneLow, sizeof loneLow), L"\uFFFDx\uFFFD");
  EXPECT_EQ(Utf16LeToWide(nullptr, 4), L"");
}

}  // namespace
