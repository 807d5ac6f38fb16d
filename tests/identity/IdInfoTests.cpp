// The ID-info record: field slots, getters and the deep copy.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "TqBase.h"
#include "identity/IdInfoRecord.h"
#include "tests/base/SdkFixture.h"

namespace {

class IdInfoTest : public SdkTest {
 protected:
  void TearDown() override {
    tq::DeleteIdInfo(info_);
    SdkTest::TearDown();
  }
  IdInfoRec* info_ = tq::NewIdInfo();
};

// Valid field ids fall in three ranges, 1 to 15, 31 to 46 and 61 to 76; each id here sits just
// outside one of them, so 16 is one past the first kind's last field and 30 is one before the
// second kind's first. The id is streamed so that a failure names it.
TEST_F(IdInfoTest, FieldIdsOutsideTheThreeKindsAreRefused) {
  const wchar_t* text = nullptr;
  for (int32_t id : {0, 16, 30, 47, 60, 77, -1, 1000}) EXPECT_EQ(TqGetIdInfoText(info_, id, &text), TQ_E_BAD_ARGUMENT) << id;
  // A null output pointer is a bad argument, while a null record is reported as a null handle
  // instead.
  EXPECT_EQ(TqGetIdInfoText(info_, TQ_IDI_NAME, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetIdInfoText(nullptr, TQ_IDI_NAME, &text), TQ_E_NULL_HANDLE);
  // Every field of every kind answers, empty in a new record, whatever the
  // record's kind.
  for (int32_t id : {1, 15, 31, 46, 61, 76}) {
    // These are the first and last ids of each kind's range.
    ASSERT_EQ(TqGetIdInfoText(info_, id, &text), TQ_OK) << id;
    EXPECT_STREQ(text, L"") << id;
  }
}

// Each slot keeps its own text at its width, and writing one never reaches
// into the next.
TEST_F(IdInfoTest, SlotsHoldTheirWidthAndStayApart) {
  struct Case {
    int32_t id;
    size_t width;
  };
  const Case cases[] = {{TQ_IDI_NAME, 16},        {TQ_IDI_SEX, 2},          {TQ_IDI_ADDRESS, 64},
                        {TQ_IDI_VALID_TO_DAY, 4}, {TQ_IDI2_ENGLISH_NAME, 64}, {TQ_IDI2_AUTHORITY_CODE, 8},
                        {TQ_IDI3_NAME, 16},       {TQ_IDI3_ISSUE_COUNT, 8}};
  for (const Case& c : cases) {
    // Text five characters longer than the slot must still be accepted, so overlong text is cut
    // rather than refused.
    const std::wstring longer(c.width + 5, L'x');
    ASSERT_TRUE(tq::SetIdInfoText(info_, c.id, longer));
  }
  for (const Case& c : cases) {
    const wchar_t* text = nullptr;
    ASSERT_EQ(TqGetIdInfoText(info_, c.id, &text), TQ_OK);
    // A slot of width w keeps w-1 characters plus the terminator: the 16-wide name reads back 15
    // characters.
    EXPECT_EQ(std::wcslen(text), c.width - 1) << c.id;
  }
  // A field never written must still read empty, which shows that no overlong write spilled into
  // it.
  const wchar_t* neighbour = nullptr;
  ASSERT_EQ(TqGetIdInfoText(info_, TQ_IDI_NATION, &neighbour), TQ_OK);
  EXPECT_STREQ(neighbour, L"");
}

TEST_F(IdInfoTest, FingerprintGetterWritesOnlyTheOutputsGiven) {
  // Both fingerprint buffers are created so that either output would have a non-null value to
  // receive.
  ASSERT_EQ(tq::CreateBufferRecord(nullptr, 512, &info_->fingerprint1), TQ_OK);
  ASSERT_EQ(tq::CreateBufferRecord(nullptr, 512, &info_->fingerprint2), TQ_OK);
  TqBuffer first = reinterpret_cast<TqBuffer>(0x1), second = nullptr;
  // With a null first output the call still succeeds and fills only the second.
  EXPECT_EQ(TqGetIdInfoFpFeature(info_, nullptr, &second), TQ_OK);
  EXPECT_EQ(second, info_->fingerprint2);
  EXPECT_EQ(first, reinterpret_cast<TqBuffer>(0x1));
  // With both outputs null there is nothing to fill, so the call is refused.
  EXPECT_EQ(TqGetIdInfoFpFeature(info_, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(IdInfoTest, CloneIsDeepAndKeepsAbsentHandlesAbsent) {
  IdInfo copy = nullptr;
  EXPECT_EQ(TqCloneIdInfo(nullptr, &copy), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCloneIdInfo(info_, nullptr), TQ_E_BAD_ARGUMENT);

  // The source gets a type, a name and a face image with a marker pixel; fingerprints and the
  // positive image stay absent.
  info_->type = TQ_IDI_TYPE_IDCARD;
  tq::SetIdInfoText(info_, TQ_IDI_NAME, L"张三");
  ASSERT_EQ(tq::CreateImageRecord(4, 3, TQ_IMAGE_COLOR, 96, 96, &info_->face), TQ_OK);
  info_->face->bits[0] = 77;
  ASSERT_EQ(TqCloneIdInfo(info_, &copy), TQ_OK);
  int32_t type = 0;
  const wchar_t* name = nullptr;
  // The outputs are seeded with non-null markers, so the getters must overwrite them with null
  // where the copy has nothing.
  TqImage face = nullptr, front = reinterpret_cast<TqImage>(0x1);
  TqBuffer first = reinterpret_cast<TqBuffer>(0x1), second = reinterpret_cast<TqBuffer>(0x1);
  EXPECT_EQ(TqGetIdInfoType(copy, &type), TQ_OK);
  EXPECT_EQ(type, TQ_IDI_TYPE_IDCARD);
  EXPECT_EQ(TqGetIdInfoText(copy, TQ_IDI_NAME, &name), TQ_OK);
  EXPECT_STREQ(name, L"张三");
  EXPECT_EQ(TqGetIdInfoFaceImage(copy, &face), TQ_OK);
  ASSERT_NE(face, nullptr);
  // The copy owns its own face image rather than the source's pointer, yet it holds the same
  // pixel.
  EXPECT_NE(face, info_->face);
  EXPECT_EQ(face->bits[0], 77);
  EXPECT_EQ(TqGetIdInfoFpFeature(copy, &first, &second), TQ_OK);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(TqGetIdInfoPositiveImage(copy, &front), TQ_OK);
  EXPECT_EQ(front, nullptr);
  // The copy is destroyed on its own; the source stays for TearDown to free.
  EXPECT_EQ(TqDestroyIdInfo(copy), TQ_OK);
}

}  // namespace
