/*
 * Checks that tq::WideToMultiByte converts into a fixed buffer all or nothing, and that
 * tq::FormatWideText handles output far longer than a fixed buffer holds.
 */
#include <gtest/gtest.h>

#include "core/sdk/SdkText.h"

namespace {

TEST(SdkTextTest, WideToMultiByteConvertsWholeTextOrNothing) {
  char out[8];
  EXPECT_EQ(tq::WideToMultiByte(L"ab中", 8, tq::kCodePageUtf8, out), out);
  EXPECT_STREQ(out, "ab\xE4\xB8\xAD");
  // Seven one-byte characters and the terminator fill the 8 bytes exactly.
  EXPECT_EQ(tq::WideToMultiByte(L"abcdefg", 8, tq::kCodePageSystem, out), out) << "exactly fits with terminator";

  const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xDC00), 0};
  const struct {
    const wchar_t* text;
    int32_t capacity;
    uint32_t codePage;
  } failures[] = {{L"abcdefgh", 8, tq::kCodePageUtf8}, {L"a", 8, 936}, {bad, 8, tq::kCodePageUtf8}};
  for (const auto& f : failures) {
    out[0] = 'X';
    EXPECT_EQ(tq::WideToMultiByte(f.text, f.capacity, f.codePage, out), nullptr);
    EXPECT_EQ(out[0], '\0') << "the buffer is emptied first";
  }
  // A null text, a null output buffer and a zero capacity are each rejected.
  EXPECT_EQ(tq::WideToMultiByte(nullptr, 8, 0, out), nullptr);
  EXPECT_EQ(tq::WideToMultiByte(L"a", 8, 0, nullptr), nullptr);
  EXPECT_EQ(tq::WideToMultiByte(L"a", 0, 0, out), nullptr);
}

TEST(SdkTextTest, FormatWideTextHasNoLengthLimit) {
  const std::wstring big(70000, L'q');
  EXPECT_EQ(tq::FormatWideText(L"%d-%ls-%05.1f", 42, big.c_str(), 2.25), L"42-" + big + L"-002.2");
  EXPECT_EQ(tq::FormatWideText(L"%ls", L""), L"");
}

}  // namespace
