// Packed engine containers: the record layout, and unpacking of good and
// hostile containers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "RecognitionTestSupport.h"
#include "fuzz/ContainerFuzzEntry.h"
#include "recognition/common/EngineContainer.h"
#include "support/TestEnv.h"

namespace {

using recotest::ReadBytes;
using recotest::WriteBytes;
using tq::UnpackStatus;

// Byte i is 0x10 + i, wrapping past 255, so size 3 gives 10 11 12.
std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0x10 + i);
  return bytes;
}

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = tqtest::TestDir() + "/unpack/";
    std::filesystem::create_directories(folder_);
    container_ = tqtest::TestDir() + "/engine.tqcdat";
  }
  std::string folder_;
  std::string container_;
};

TEST_F(ContainerTest, RecordBytesAndRoundTripForEveryTailLength) {
  struct Case {
    size_t size;
    std::vector<uint8_t> stored;  // the payload as the container holds it
  };
  // As these cases show, each whole four-byte group within the first eight payload bytes is stored
  // complemented (0x10 becomes 0xEF), and every other byte is stored as is: size 7 complements
  // bytes 0 to 3 only, and size 9 leaves byte 8 plain.
  const std::vector<Case> cases = {
      {0, {}},
      {1, {0x10}},
      {3, {0x10, 0x11, 0x12}},
      {4, {0xEF, 0xEE, 0xED, 0xEC}},
      {7, {0xEF, 0xEE, 0xED, 0xEC, 0x14, 0x15, 0x16}},
      {8, {0xEF, 0xEE, 0xED, 0xEC, 0xEB, 0xEA, 0xE9, 0xE8}},
      {9, {0xEF, 0xEE, 0xED, 0xEC, 0xEB, 0xEA, 0xE9, 0xE8, 0x18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> container;
    ASSERT_TRUE(tq::AppendContainerMember(L"m.tmp", Payload(c.size), container));
    // The checks below give the record layout: four zero bytes, a UTF-16LE name field from offset
    // 4, a little-endian size at 524, and the payload from 528. The header is therefore 528 bytes.
    ASSERT_EQ(container.size(), tq::kContainerHeaderBytes + c.size);
    EXPECT_EQ((std::vector<uint8_t>(container.begin(), container.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 0}));
    // "m.tmp" in UTF-16LE, then 0 units up to the size field.
    EXPECT_EQ(container[4], 'm');
    EXPECT_EQ(container[5], 0);
    // The five name units sit at offsets 4, 6, 8, 10 and 12, so the 'p' is at 12 and the zero
    // terminator unit at 14 and 15.
    EXPECT_EQ(container[12], 'p');
    EXPECT_EQ(container[14], 0);
    EXPECT_EQ(container[15], 0);
    EXPECT_EQ(container[524], c.size);
    EXPECT_EQ(container[525], 0);
    EXPECT_EQ(std::vector<uint8_t>(container.begin() + 528, container.end()), c.stored);

    WriteBytes(container_, container);
    ASSERT_EQ(tq::UnpackEngineContainer(folder_, container_), UnpackStatus::kUnpacked);
    EXPECT_EQ(ReadBytes(folder_ + "m.tmp"), Payload(c.size));
  }
}

TEST_F(ContainerTest, SeveralMembersAndASecondRunOverwrites) {
  std::vector<uint8_t> first;
  ASSERT_TRUE(tq::AppendContainerMember(L"a.tmp", Payload(5), first));
  ASSERT_TRUE(tq::AppendContainerMember(L"库.dat", Payload(12), first));
  WriteBytes(container_, first);
  std::vector<std::string> written;
  // Members are reported in container order, with names converted to narrow strings.
  ASSERT_EQ(tq::UnpackEngineContainer(folder_, container_, &written), UnpackStatus::kUnpacked);
  EXPECT_EQ(written, (std::vector<std::string>{"a.tmp", "库.dat"}));
  EXPECT_EQ(ReadBytes(folder_ + "库.dat"), Payload(12));

  std::vector<uint8_t> second;
  ASSERT_TRUE(tq::AppendContainerMember(L"a.tmp", Payload(2), second));
  WriteBytes(container_, second);
  // The two-byte payload must replace the old five-byte file whole, with no old tail bytes left.
  ASSERT_EQ(tq::UnpackEngineContainer(folder_, container_), UnpackStatus::kUnpacked);
  EXPECT_EQ(ReadBytes(folder_ + "a.tmp"), Payload(2));
}

TEST_F(ContainerTest, EmptyAndMissingContainers) {
  WriteBytes(container_, {});
  // An empty file is a container with no members: it unpacks and writes nothing. A path that is a
  // directory counts as missing.
  EXPECT_EQ(tq::UnpackEngineContainer(folder_, container_), UnpackStatus::kUnpacked);
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
  EXPECT_EQ(tq::UnpackEngineContainer(folder_, container_ + ".absent"), UnpackStatus::kMissing);
  EXPECT_EQ(tq::UnpackEngineContainer(folder_, tqtest::TestDir()), UnpackStatus::kMissing);
}

TEST_F(ContainerTest, CutShortOrOversizedRecordsStopCleanly) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(tq::AppendContainerMember(L"first.tmp", Payload(16), good));
  std::vector<uint8_t> second;
  ASSERT_TRUE(tq::AppendContainerMember(L"second.tmp", Payload(16), second));

  struct Case {
    const char* what;
    std::vector<uint8_t> tail;
  };
  std::vector<uint8_t> hugeSize = second;
  // A size of all 0xFF bytes points far past the end of the file.
  hugeSize[524] = hugeSize[525] = hugeSize[526] = hugeSize[527] = 0xFF;
  std::vector<uint8_t> unterminated = second;
  // Filling the whole name field with 'x' leaves no zero unit to end the name.
  for (size_t i = 4; i < 524; ++i) unterminated[i] = 'x';
  const std::vector<Case> cases = {
      {"header cut short", std::vector<uint8_t>(second.begin(), second.begin() + 100)},
      {"payload cut short", std::vector<uint8_t>(second.begin(), second.end() - 3)},
      {"size beyond the file", hugeSize},
      {"name without terminator", unterminated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Each bad record follows a good one, so the good member must be written before unpacking
    // stops with kDamaged and the bad one never appears.
    std::vector<uint8_t> container = good;
    container.insert(container.end(), c.tail.begin(), c.tail.end());
    WriteBytes(container_, container);
    std::vector<std::string> written;
    EXPECT_EQ(tq::UnpackEngineContainer(folder_, container_, &written), UnpackStatus::kDamaged);
    EXPECT_EQ(written, std::vector<std::string>{"first.tmp"});
    EXPECT_FALSE(std::filesystem::exists(folder_ + "second.tmp"));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  }
}

TEST_F(ContainerTest, NamesThatWouldLeaveTheFolderAreRefused) {
  // Separators, dot entries and the empty name are refused by both the writer and the reader.
  for (const std::wstring name : {L"../escape.tmp", L"sub/x.tmp", L"..", L".", L"", L"a\\b"}) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    EXPECT_FALSE(tq::IsBareMemberName(name));
    std::vector<uint8_t> container;
    EXPECT_FALSE(tq::AppendContainerMember(name, Payload(4), container));
    // Forge the record by hand, as a hostile container would.
    std::vector<uint8_t> forged(tq::kContainerHeaderBytes + 4, 0);
    // Only the low byte of each unit is set, which is enough for these ASCII names; the high bytes
    // stay zero.
    for (size_t i = 0; i < name.size(); ++i) forged[4 + 2 * i] = static_cast<uint8_t>(name[i]);
    forged[524] = 4;
    WriteBytes(container_, forged);
    EXPECT_EQ(tq::UnpackEngineContainer(folder_, container_), UnpackStatus::kDamaged);
  }
  EXPECT_FALSE(std::filesystem::exists(tqtest::TestDir() + "/escape.tmp"));
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ContainerTest, AMemberInUseKeepsItsContentWhenReplaced) {
  std::vector<uint8_t> container;
  ASSERT_TRUE(tq::AppendContainerMember(L"lib.tmp", Payload(8), container));
  WriteBytes(container_, container);
  ASSERT_EQ(tq::UnpackEngineContainer(folder_, container_), UnpackStatus::kUnpacked);
  // The file is held open across the second unpack to see whether its content is replaced or
  // truncated.
  FILE* held = std::fopen((folder_ + "lib.tmp").c_str(), "rb");
  ASSERT_NE(held, nullptr);
  container.clear();
  ASSERT_TRUE(tq::AppendContainerMember(L"lib.tmp", Payload(3), container));
  WriteBytes(container_, container);
  ASSERT_EQ(tq::UnpackEngineContainer(folder_, container_), UnpackStatus::kUnpacked);
  // The open file still reads the old bytes whole: the member was replaced,
  // not truncated under its reader.
  uint8_t old[8] = {};
  EXPECT_EQ(std::fread(old, 1, sizeof old, held), 8u);
  EXPECT_EQ(std::vector<uint8_t>(old, old + 8), Payload(8));
  std::fclose(held);
  EXPECT_EQ(ReadBytes(folder_ + "lib.tmp"), Payload(3));
}

TEST_F(ContainerTest, AFolderThatCannotBeWrittenFailsTheUnpack) {
  std::vector<uint8_t> container;
  ASSERT_TRUE(tq::AppendContainerMember(L"lib.tmp", Payload(8), container));
  WriteBytes(container_, container);
  // The target subfolder does not exist, and the unpack must report a write failure rather than
  // missing or damaged.
  EXPECT_EQ(tq::UnpackEngineContainer(folder_ + "absent/", container_), UnpackStatus::kWriteFailed);
}

}  // namespace

namespace {

// A short deterministic run of the fuzz entry over cut and mutated
// containers.
TEST(ContainerFuzzEntry, CutAndMutatedContainers) {
  std::vector<uint8_t> container;
  ASSERT_TRUE(tq::AppendContainerMember(L"a.tmp", Payload(9), container));
  ASSERT_TRUE(tq::AppendContainerMember(L"b.tmp", Payload(4), container));
  const std::string text = "{\"Name\":\"张三\",\"Sex\":\"男\"}";
  // Trailing text after the members is too short to be a header, so the reader meets a cut-short
  // record at the end.
  container.insert(container.end(), text.begin(), text.end());
  // Every seventh prefix length, starting from 0, must be handled and return true.
  for (size_t length = 0; length <= container.size(); length += 7)
    EXPECT_TRUE(recofuzz::ReadEverything(container.data(), length)) << "cut at " << length;
  // A fixed seed makes every run mutate the same bytes. next returns the top 31 bits of the 64-bit
  // state.
  uint64_t state = 20261212;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> mutated = container;
    for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips) {
      // The header fields (name and size) are where readers go wrong.
      const size_t where = next() % 2 ? 4 + next() % 12 : (next() % 2 ? 524 + next() % 4 : next() % mutated.size());
      mutated[where] = static_cast<uint8_t>(next());
    }
    EXPECT_TRUE(recofuzz::ReadEverything(mutated.data(), mutated.size())) << "round " << round;
  }
}

}  // namespace
