/*
 * Tests GuidText's braced upper-case form and checks that NewGuid gives random, version-4 UUIDs
 * that do not repeat.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/Guid.h"
#include "platform/Text.h"

using namespace platform;

namespace {

TEST(GuidTest, TextIsBracedUpperCaseAndFieldsAppearInOrder) {
  Guid guid;
  guid.data1 = 0x0123abcd;
  guid.data2 = 0x00ef;
  guid.data3 = 0xa001;
  const uint8_t tail[8] = {0x9a, 0x0b, 0x01, 0x23, 0x45, 0x67, 0x89, 0xff};
  std::copy(std::begin(tail), std::end(tail), guid.data4);
  // data1 prints as 8 digits and data2 and data3 as 4, keeping leading zeros; data4 splits into 2
  // bytes and then 6.
  EXPECT_EQ(GuidText(guid), L"{0123ABCD-00EF-A001-9A0B-0123456789FF}");
}

TEST(GuidTest, NewGuidsAreDistinctRandomUuids) {
  // Version 4 (random) and the RFC 4122 variant: "4" opens the third group,
  // 8, 9, A or B the fourth.
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::set<std::wstring> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::wstring text = GuidText(NewGuid());
    ASSERT_TRUE(std::regex_match(WideToUtf8(text), form)) << WideToUtf8(text);
    seen.insert(text);
  }
  // Any repeat among the 1000 would shrink the set.
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
