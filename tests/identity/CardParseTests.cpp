// Card data parsing: text blocks of the three kinds, the photo through the
// decoder library, fingerprint blocks and the file form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CardFixtures.h"
#include "IdentityTestSupport.h"
#include "identity/CardParse.h"
#include "platform/Library.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "wltrs/FakeWltRs.h"

namespace {

using idtest::PutField;
using idtest::ResidentCard;

// Wraps the field text in a std::wstring so EXPECT_EQ compares contents rather than pointers.
std::wstring Text(const IdInfoRec& info, int32_t id) { return std::wstring(tq::IdInfoText(info, id)); }

// Each test gets a fresh record and a mark of the shared log's length at SetUp, so NewLog returns
// only what that test wrote.
class CardParseTest : public idtest::IdentityTest {
 protected:
  void TearDown() override {
    tq::DeleteIdInfo(info_);
    idtest::IdentityTest::TearDown();
  }
  void SetUp() override {
    idtest::IdentityTest::SetUp();
    logStart_ = idtest::LogText().size();
  }
  // What this test wrote to the log.
  std::string NewLog() const { return idtest::LogText().substr(logStart_); }
  IdInfoRec* Parse(const idtest::TextBlock& block) {
    // The cast views the std::array's storage as the uint8_t[256] that ParseIdCardText takes;
    // TextBlock holds exactly 256 bytes.
    tq::ParseIdCardText(reinterpret_cast<const uint8_t(&)[256]>(*block.data()), info_);
    return info_;
  }
  IdInfoRec* info_ = tq::NewIdInfo();
  size_t logStart_ = 0;
};

// Sex codes 1 and 2 map to the two sexes and any other code or a blank to empty; nation 01 to 56
// are numbered nations, 81, 97 and 98 have names, 99 and blanks are empty. Birth month and day
// drop a leading zero while the validity month keeps it.
TEST_F(CardParseTest, ResidentFieldsAreNormalised) {
  struct Case {
    const char* what;
    std::u16string sex, nation, birth;
    std::wstring wantSex, wantNation, wantMonth, wantDay;
  };
  const Case cases[] = {
      {"female, first nation", u"2", u"01", u"19900105", L"女", L"汉", L"1", L"5"},
      {"male, last numbered nation", u"1", u"56", u"19901231", L"男", L"基诺", L"12", L"31"},
      {"month ten keeps its zero", u"1", u"81", u"19901001", L"男", L"穿青人", L"10", L"1"},
      {"code 97 and 98", u"1", u"98", u"19900909", L"男", L"外国血统中国籍人士", L"9", L"9"},
      {"unknown sex code", u"0", u"97", u"19900101", L"", L"其他", L"1", L"1"},
      {"unspecified sex code", u"9", u"99", u"19900101", L"", L"", L"1", L"1"},
      {"empty sex and nation", u" ", u"  ", u"19900101", L"", L"", L"1", L"1"},
  };
  for (const Case& c : cases) {
    ResidentCard card;
    card.sex = c.sex;
    card.nation = c.nation;
    card.birth = c.birth;
    // A separate record per case, so fields set by one case cannot carry into the next.
    IdInfoRec* info = tq::NewIdInfo();
    tq::ParseIdCardText(reinterpret_cast<const uint8_t(&)[256]>(*idtest::ResidentBlock(card).data()), info);
    EXPECT_EQ(info->type, TQ_IDI_TYPE_IDCARD) << c.what;
    EXPECT_EQ(Text(*info, TQ_IDI_SEX), c.wantSex) << c.what;
    EXPECT_EQ(Text(*info, TQ_IDI_NATION), c.wantNation) << c.what;
    EXPECT_EQ(Text(*info, TQ_IDI_BIRTH_MONTH), c.wantMonth) << c.what;
    EXPECT_EQ(Text(*info, TQ_IDI_BIRTH_DAY), c.wantDay) << c.what;
    EXPECT_EQ(Text(*info, TQ_IDI_VALID_FROM_MONTH), L"03") << c.what;
    // Resident blocks leave the foreigner card's English name empty.
    EXPECT_EQ(Text(*info, TQ_IDI2_ENGLISH_NAME), L"") << c.what;
    tq::DeleteIdInfo(info);
  }
}

// Spaces anywhere in the name are dropped, a 35-character address filling all 70 bytes survives
// whole, and an end of validity given as text fills the year and leaves month and day empty.
TEST_F(CardParseTest, SpacesLeaveNamesAndAFullAddressFitsItsSlot) {
  ResidentCard card;
  card.name = u" 欧阳 小明 ";
  card.address = std::u16string(35, u'路');  // the whole 70-byte field
  card.validTo = u"长期";
  IdInfoRec* info = Parse(idtest::ResidentBlock(card));
  EXPECT_EQ(Text(*info, TQ_IDI_NAME), L"欧阳小明");
  EXPECT_EQ(Text(*info, TQ_IDI_ADDRESS), std::wstring(35, L'路'));
  EXPECT_EQ(Text(*info, TQ_IDI_ID_NUMBER), L"110101199001051234");
  EXPECT_EQ(Text(*info, TQ_IDI_VALID_TO_YEAR), L"长期");
  EXPECT_EQ(Text(*info, TQ_IDI_VALID_TO_MONTH), L"");
  EXPECT_EQ(Text(*info, TQ_IDI_VALID_TO_DAY), L"");
}

// Card type 'I' selects the foreigner layout: a 120-byte English name, then sex, card number,
// nationality, birth date and version at their own offsets. The type must appear in the log, the
// name and card number must not.
TEST_F(CardParseTest, ForeignerCardKeepsItsDatesAndLogsNoName) {
  idtest::TextBlock block = idtest::BlankBlock(u'I');
  PutField(block, 0, 120, u"SMITH JOHN");
  PutField(block, 120, 2, u"1");
  PutField(block, 122, 30, u"USA110085050101");
  PutField(block, 152, 6, u"USA");
  PutField(block, 220, 16, u"19850501");
  PutField(block, 236, 4, u"02");
  IdInfoRec* info = Parse(block);
  EXPECT_EQ(info->type, TQ_IDI_TYPE_IDCARD2);
  // Spaces are removed from the English name as well.
  EXPECT_EQ(Text(*info, TQ_IDI2_ENGLISH_NAME), L"SMITHJOHN");
  EXPECT_EQ(Text(*info, TQ_IDI2_SEX), L"男");
  EXPECT_EQ(Text(*info, TQ_IDI2_NATIONALITY), L"USA");
  // Unlike the resident layout, this one keeps the leading zeros of birth month and day.
  EXPECT_EQ(Text(*info, TQ_IDI2_BIRTH_MONTH), L"05");
  EXPECT_EQ(Text(*info, TQ_IDI2_BIRTH_DAY), L"01");
  EXPECT_EQ(Text(*info, TQ_IDI2_CARD_VERSION), L"02");
  EXPECT_EQ(Text(*info, TQ_IDI_NAME), L"");
  const std::string log = NewLog();
  EXPECT_NE(log.find("ReadIdCard, Type=TQ_IDI_TYPE_IDCARD2"), std::string::npos) << log;
  EXPECT_EQ(log.find("SMITH"), std::string::npos) << log;
  EXPECT_EQ(log.find("USA110085050101"), std::string::npos) << log;
}

// Type 'J' selects the permit layout; the issue count is kept as written, trailing space included,
// while birth month and day lose their zeros as on a resident card.
TEST_F(CardParseTest, PermitKeepsTheSpaceOfItsIssueCount) {
  idtest::TextBlock block = idtest::BlankBlock(u'J');
  PutField(block, 0, 30, u"陈大文");
  PutField(block, 30, 2, u"2");
  PutField(block, 36, 16, u"19880708");
  PutField(block, 220, 18, u"H60000000");
  PutField(block, 238, 4, u"0 ");
  IdInfoRec* info = Parse(block);
  EXPECT_EQ(info->type, TQ_IDI_TYPE_IDCARD3);
  EXPECT_EQ(Text(*info, TQ_IDI3_NAME), L"陈大文");
  EXPECT_EQ(Text(*info, TQ_IDI3_SEX), L"女");
  EXPECT_EQ(Text(*info, TQ_IDI3_BIRTH_MONTH), L"7");
  EXPECT_EQ(Text(*info, TQ_IDI3_BIRTH_DAY), L"8");
  EXPECT_EQ(Text(*info, TQ_IDI3_PASS_NUMBER), L"H60000000");
  EXPECT_EQ(Text(*info, TQ_IDI3_ISSUE_COUNT), L"0 ");
  // The holder's name must not reach the log.
  EXPECT_EQ(NewLog().find("陈大文"), std::string::npos);
}

// A text block whose fields stop at a zero unit ends each field there.
TEST_F(CardParseTest, ZeroUnitEndsAField) {
  ResidentCard card;
  idtest::TextBlock block = idtest::ResidentBlock(card);
  block[4] = block[5] = 0;  // after the name's second character
  // The default name occupies bytes 0 to 3, so the zero unit falls right after it and the name
  // must read unchanged.
  EXPECT_EQ(Text(*Parse(block), TQ_IDI_NAME), L"张三");
}

// The memory form: photo through the decoder library, fingerprints by length.
class CardDataParseTest : public CardParseTest {
 protected:
  void Layouts() override { idtest::LayOutLibraries(); }
  void SetUp() override {
    CardParseTest::SetUp();
    // Opened from the test binary folder; a missing fake decoder library fails the test in SetUp.
    ASSERT_TRUE(decoder_.Open(tqtest::BinDir() + "/fakes/wltrs/libWltRS.so"));
    // Text, a photo with colour bytes 10, 20, 30 and two fingerprint records go into the fixed
    // buffers; SetUp leaves fingerprintLength for each test to set.
    blocks_.textLength = 256;
    const idtest::TextBlock text = idtest::ResidentBlock({});
    std::copy(text.begin(), text.end(), blocks_.text);
    const std::vector<uint8_t> photo = idtest::PhotoBlock(10, 20, 30);
    std::copy(photo.begin(), photo.end(), blocks_.photo);
    blocks_.photoLength = 1024;
    const std::vector<uint8_t> fingerprints = idtest::FingerprintBlock();
    std::copy(fingerprints.begin(), fingerprints.end(), blocks_.fingerprints);
  }
  platform::SharedLibrary decoder_;
  tq::CardBlocks blocks_;
};

// FakeWlt_SetResult sets what the fake decoder returns, and 1 is the value for which a face is
// expected. The photo must come back as a 102 x 126 colour picture, the decoder must receive all
// 1024 bytes and a GetBmp call with 2, and no files may remain in the card folder.
TEST_F(CardDataParseTest, PhotoDecodedThroughTheLibraryLeavesNoFiles) {
  FakeWlt_SetResult(1);
  tq::ParseIdCardData(blocks_, &decoder_, {}, info_);
  ASSERT_NE(info_->face, nullptr);
  EXPECT_EQ(info_->face->type, TQ_IMAGE_COLOR);
  EXPECT_EQ(info_->face->width, 102);
  EXPECT_EQ(info_->face->height, 126);
  // bits[0] and bits[2] are the first pixel's blue and red, matching PhotoBlock(10, 20, 30).
  EXPECT_EQ(info_->face->bits[0], 10);
  EXPECT_EQ(info_->face->bits[2], 30);
  unsigned size = 0;
  FakeWlt_LastPhoto(&size);
  EXPECT_EQ(size, 1024u);
  EXPECT_NE(std::string(FakeWlt_CallLog()).find("GetBmp 2 "), std::string::npos);
  EXPECT_NE(NewLog().find("ReadIdCard, GetFaceImage"), std::string::npos);
  EXPECT_TRUE(idtest::CardFolderFiles().empty());
}

// Four ways to get no face: the decoder returns 0, the library lacks GetBmp, the stated length
// exceeds the 1024-byte block, or the length is zero. The type must still come from the text, and
// nothing may be logged as a face.
TEST_F(CardDataParseTest, UndecodablePhotoLeavesNoFaceAndNoFiles) {
  struct Case {
    const char* what;
    int result;
    bool bareDecoder;
    uint32_t photoLength;
  };
  // A library without the decoder's entry points, for the case that lacks GetBmp.
  platform::SharedLibrary bare;
  ASSERT_TRUE(bare.Open(tqtest::BinDir() + "/fakes/bare/libbare.so"));
  const Case cases[] = {{"decoder gives 0", 0, false, 1024},
                        {"decoder lacks GetBmp", 1, true, 1024},
                        {"length beyond the block", 1, false, 5000},
                        {"no photo", 1, false, 0}};
  for (const Case& c : cases) {
    FakeWlt_SetResult(c.result);
    blocks_.photoLength = c.photoLength;
    IdInfoRec* info = tq::NewIdInfo();
    tq::ParseIdCardData(blocks_, c.bareDecoder ? &bare : &decoder_, {}, info);
    EXPECT_EQ(info->face, nullptr) << c.what;
    EXPECT_EQ(info->type, TQ_IDI_TYPE_IDCARD) << c.what;
    EXPECT_TRUE(idtest::CardFolderFiles().empty()) << c.what;
    tq::DeleteIdInfo(info);
  }
  EXPECT_EQ(NewLog().find("GetFaceImage"), std::string::npos);
}

// Fingerprints are taken only when the length is exactly 1024: zero, shorter and longer lengths
// all leave both records null and log nothing; 1024 splits into two 512-byte records.
TEST_F(CardDataParseTest, FingerprintsOnlyFromAWholeBlock) {
  for (uint32_t length : {0u, 512u, 1023u, 1025u, 4096u}) {
    blocks_.fingerprintLength = length;
    IdInfoRec* info = tq::NewIdInfo();
    tq::ParseIdCardData(blocks_, &decoder_, {}, info);
    EXPECT_EQ(info->fingerprint1, nullptr) << length;
    EXPECT_EQ(info->fingerprint2, nullptr) << length;
    tq::DeleteIdInfo(info);
  }
  EXPECT_EQ(NewLog().find("GetFpFeature"), std::string::npos);
  blocks_.fingerprintLength = 1024;
  tq::ParseIdCardData(blocks_, &decoder_, {}, info_);
  ASSERT_NE(info_->fingerprint1, nullptr);
  ASSERT_NE(info_->fingerprint2, nullptr);
  EXPECT_EQ(info_->fingerprint1->size, 512u);
  // data[511] is the last byte of the first record and the second record's data[0] the first byte
  // after the split at 512.
  EXPECT_EQ(info_->fingerprint1->data[511], 0x11);
  EXPECT_EQ(info_->fingerprint2->data[0], 0x22);
  EXPECT_NE(NewLog().find("ReadIdCard, GetFpFeature"), std::string::npos);
}

// A 200-byte text file is rejected outright, leaving type 0, an empty name and no front picture,
// though the photo file is still read and a missing fingerprint file is ignored. The 256-byte file
// yields the type, both card pictures and the fingerprints, and the photo file stays on disk.
TEST_F(CardParseTest, FileFormReadsOnlyAWholeTextFile) {
  const std::string folder = idtest::TestSubFolder("cardfiles");
  const idtest::TextBlock text = idtest::ResidentBlock({});
  std::ofstream(folder + "/short.txt", std::ios::binary).write(reinterpret_cast<const char*>(text.data()), 200);
  std::ofstream(folder + "/whole.txt", std::ios::binary).write(reinterpret_cast<const char*>(text.data()), 256);
  const std::vector<uint8_t> fingerprints = idtest::FingerprintBlock();
  std::ofstream(folder + "/fp.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(fingerprints.data()), static_cast<std::streamsize>(fingerprints.size()));
  TqImage photo = nullptr;
  ASSERT_EQ(TqCreateImage(102, 126, TQ_IMAGE_COLOR, &photo), TQ_OK);
  const std::wstring bmp = platform::Utf8ToWide(folder + "/zp.bmp");
  ASSERT_EQ(TqSaveImage(photo, bmp.c_str(), 0), TQ_OK);
  TqDestroyImage(photo);
  TqImageRec* front = nullptr;
  ASSERT_EQ(tq::CreateImageRecord(337, 212, TQ_IMAGE_COLOR, 96, 96, &front), TQ_OK);
  // One blank 337 x 212 picture serves as both front and back background.
  const tq::CardBackgrounds backgrounds{front, front};

  tq::ParseIdCardFiles(folder + "/short.txt", folder + "/zp.bmp", folder + "/missing.dat", backgrounds, info_);
  EXPECT_EQ(info_->type, 0);
  EXPECT_EQ(Text(*info_, TQ_IDI_NAME), L"");
  EXPECT_NE(info_->face, nullptr);
  // Without a parsed resident record no front picture is composed, even though backgrounds are
  // given.
  EXPECT_EQ(info_->front, nullptr);
  EXPECT_EQ(info_->fingerprint1, nullptr);

  IdInfoRec* whole = tq::NewIdInfo();
  tq::ParseIdCardFiles(folder + "/whole.txt", folder + "/zp.bmp", folder + "/fp.dat", backgrounds, whole);
  EXPECT_EQ(whole->type, TQ_IDI_TYPE_IDCARD);
  EXPECT_NE(whole->front, nullptr);
  EXPECT_NE(whole->back, nullptr);
  EXPECT_NE(whole->fingerprint2, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder + "/zp.bmp"));
  tq::DeleteIdInfo(whole);
  tq::DeleteImageRecord(front);
}

}  // namespace
