// The HID datagram transport: CRC, the report layout, reassembly, the
// message id counter and the transport over a fake device.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "identity/hid/DatagramFrames.h"
#include "identity/hid/HidCommandId.h"
#include "identity/hid/TqDatagramHID.h"
#include "platform/HidRaw.h"
#include "platform/ProfileFile.h"
#include "support/TestEnv.h"
#include "tests/signing/FakeFirmware.h"

namespace {

using tq::HidReport;

// Byte i is seed + 7 * i, wrapped to 8 bits. Neighbouring bytes differ, so a payload copied from
// the wrong offset fails the memcmp.
std::vector<uint8_t> Bytes(size_t count, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// Header fields are big-endian. Offset joins bytes 9 to 12 into one 32-bit value, so 00 00 03 F4
// reads as 1012.
uint16_t Field16(const HidReport& report, size_t at) { return static_cast<uint16_t>(report[at] << 8 | report[at + 1]); }
uint32_t Offset(const HidReport& report) { return uint32_t{Field16(report, 9)} << 16 | Field16(report, 11); }

// Makes one report per kFragmentPayloadBytes step. An empty datagram gives no reports, which is
// why the empty case below builds its report directly.
std::vector<HidReport> Fragments(uint16_t id, const std::vector<uint8_t>& datagram) {
  std::vector<HidReport> reports;
  for (size_t offset = 0; offset < datagram.size(); offset += tq::kFragmentPayloadBytes)
    reports.push_back(tq::BuildFragmentReport(id, datagram, offset));
  return reports;
}

// The nine ASCII digits are the usual CRC check input. One expected value pins the polynomial, the
// start value and the output handling together.
TEST(DatagramCrc, MatchesTheStandardCheckValue) {
  const char* check = "123456789";
  EXPECT_EQ(tq::ComputeDatagramCrc(reinterpret_cast<const uint8_t*>(check), 9), 0xB4C8);
}

// Byte 0 is the report id (0). It is followed by the message id, the last flag, the length, the
// CRC and the offset, and the payload starts at byte 13. The length counts the 12 header bytes
// after byte 0 plus the payload. So 1013 bytes give two reports: length 1024 (1012 bytes at offset
// 0, not last) and length 13 (1 byte at offset 1012, last).
TEST(DatagramFragments, SplitAt1012PayloadBytes) {
  struct Case {
    size_t length;
    std::vector<uint16_t> lengthFields;
    std::vector<uint16_t> lastFlags;
    std::vector<uint32_t> offsets;
  };
  const Case cases[] = {
      {1, {13}, {1}, {0}},
      {1012, {1024}, {1}, {0}},
      {1013, {1024, 13}, {0, 1}, {0, 1012}},
      {3036, {1024, 1024, 1024}, {0, 0, 1}, {0, 1012, 2024}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> datagram = Bytes(c.length);
    const std::vector<HidReport> reports = Fragments(0x1234, datagram);
    ASSERT_EQ(reports.size(), c.offsets.size()) << c.length;
    for (size_t i = 0; i < reports.size(); ++i) {
      const HidReport& r = reports[i];
      EXPECT_EQ(r[0], 0);
      EXPECT_EQ(Field16(r, 1), 0x1234);
      EXPECT_EQ(Field16(r, 3), c.lastFlags[i]);
      EXPECT_EQ(Field16(r, 5), c.lengthFields[i]);
      EXPECT_EQ(Offset(r), c.offsets[i]);
      const size_t payload = c.lengthFields[i] - 12u;
      EXPECT_EQ(std::memcmp(&r[13], datagram.data() + c.offsets[i], payload), 0);
      // Every byte after the payload, up to the end of the report, must be zero.
      for (size_t k = 13 + payload; k < r.size(); ++k) ASSERT_EQ(r[k], 0) << "padding at " << k;
      HidReport zeroed = r;
      zeroed[7] = zeroed[8] = 0;
      // The CRC covers bytes 1 up to the length field's count, with its own two bytes taken as
      // zero.
      EXPECT_EQ(Field16(r, 7), tq::ComputeDatagramCrc(&zeroed[1], c.lengthFields[i]));
    }
  }
}

// Feeds reports and collects what the assembler delivers.
struct Joined {
  tq::DatagramAssembler assembler;
  std::vector<std::vector<uint8_t>> datagrams;
  // Each completed datagram is copied out of the callback's pointer at the moment it is delivered.
  void Feed(const HidReport& report) {
    assembler.Feed(report, [&](const uint8_t* data, size_t length) { datagrams.emplace_back(data, data + length); });
  }
};

TEST(DatagramAssembly, JoinsSkipsAndAbandonsFragments) {
  // a is 2500 bytes, which makes three fragments (1012, 1012, 476). b is 1500 bytes, which makes
  // two (1012, 488).
  const std::vector<uint8_t> a = Bytes(2500, 3), b = Bytes(1500, 9);
  const std::vector<HidReport> fa = Fragments(10, a), fb = Fragments(11, b);
  HidReport damaged = fa[1];
  // Flipping one payload bit while keeping the old CRC makes this copy fail its check.
  damaged[500] ^= 0x40;
  HidReport shortLength = fa[1], longLength = fa[1], oddOffset = fa[1];
  // Length 11 is below the 12 header bytes, and 0x0401 = 1025 is above the 1024 maximum. Byte 12
  // is the offset's low byte, so 1012 (0x3F4) becomes 0x305 = 773. None of these copies has its
  // CRC recomputed.
  shortLength[5] = 0, shortLength[6] = 11;
  longLength[5] = 0x04, longLength[6] = 0x01;  // 1025
  oddOffset[12] = 5;

  struct Case {
    const char* what;
    std::vector<HidReport> reports;
    std::vector<std::vector<uint8_t>> expected;
  };
  // A damaged fragment is only skipped, so its resend carries the datagram on. A fragment with
  // another id abandons the datagram being built and is dropped itself, which leaves fb[1], fa[1]
  // and fa[2] with nothing to join. A repeated start fragment also abandons the datagram.
  const Case cases[] = {
      {"in order", {fa[0], fa[1], fa[2]}, {a}},
      {"bad CRC mid-datagram, then the retry", {fa[0], damaged, fa[1], fa[2]}, {a}},
      {"length fields out of range are skipped", {fa[0], shortLength, longLength, oddOffset, fa[1], fa[2]}, {a}},
      {"stray continuation while idle", {fa[1], fb[0], fb[1]}, {b}},
      {"foreign id aborts and is dropped, its continuation too", {fa[0], fb[0], fb[1], fa[1], fa[2]}, {}},
      {"repeated fragment abandons", {fa[0], fa[0], fa[1], fa[2]}, {}},
      {"two datagrams back to back", {fb[0], fb[1], fa[0], fa[1], fa[2]}, {b, a}},
      {"empty last fragment delivers nothing", {tq::BuildFragmentReport(5, {}, 0)}, {}},
  };
  for (const Case& c : cases) {
    Joined joined;
    for (const HidReport& report : c.reports) joined.Feed(report);
    EXPECT_EQ(joined.datagrams, c.expected) << c.what;
  }
}

TEST(DatagramAssembly, RefusesDatagramsBeyondTheCap) {
  // A sender that never sets the last flag cannot grow the buffer without
  // bound: the datagram is dropped at the cap and the next one joins.
  Joined joined;
  // chunk is one byte longer than a fragment's payload. Each span therefore reaches past the
  // fragment just built, and the last flag is never set.
  std::vector<uint8_t> chunk = Bytes(tq::kFragmentPayloadBytes + 1);
  // One buffer for every fragment (a fresh one each time makes the test
  // quadratic): each report shows the sender's datagram up to its fragment.
  std::vector<uint8_t> datagram(tq::kMaxDatagramBytes + tq::kFragmentPayloadBytes + chunk.size());
  size_t offset = 0;
  for (; offset <= tq::kMaxDatagramBytes; offset += tq::kFragmentPayloadBytes) {
    std::copy(chunk.begin(), chunk.end(), datagram.begin() + static_cast<std::ptrdiff_t>(offset));
    joined.Feed(tq::BuildFragmentReport(1, std::span<const uint8_t>(datagram).first(offset + chunk.size()), offset));
    if (!joined.assembler.Assembling()) break;
  }
  EXPECT_FALSE(joined.assembler.Assembling());
  // The assembler must have given up no later than the fragment at kMaxDatagramBytes.
  EXPECT_LE(offset, tq::kMaxDatagramBytes);
  const std::vector<uint8_t> small = Bytes(20);
  joined.Feed(Fragments(2, small)[0]);
  EXPECT_EQ(joined.datagrams, std::vector<std::vector<uint8_t>>{small});
}

// The id is kept in a profile file. With the key written as null the ids run 1, then 2. A stored
// 65535 wraps past 0 to 1, and reading the file back shows that the returned id is stored.
TEST(HidCommandIdCounter, CountsWrapsAndSkipsZero) {
  const std::string path = tq::HidCommandIdFile();
  ASSERT_TRUE(platform::WriteProfileString(L"Protocal", L"HIDCmdId", nullptr, path));
  EXPECT_EQ(tq::NextHidCommandId(), 1);
  EXPECT_EQ(tq::NextHidCommandId(), 2);
  ASSERT_TRUE(platform::WriteProfileString(L"Protocal", L"HIDCmdId", L"65535", path));
  EXPECT_EQ(tq::NextHidCommandId(), 1);
  EXPECT_EQ(platform::ReadProfileInt(L"Protocal", L"HIDCmdId", 0, path), 1);
}

// order is static, so it records across both recorders which one got each datagram, in delivery
// order. The static mutex guards got and order.
class Recorder : public tq::TqApp {
 public:
  void OnDatagram(const unsigned char* data, int length) override {
    std::lock_guard lock(mutex);
    got.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    order.push_back(this);
  }
  std::vector<std::string> Got() {
    std::lock_guard lock(mutex);
    return got;
  }
  static inline std::mutex mutex;
  static inline std::vector<Recorder*> order;
  std::vector<std::string> got;
};

// The port finders installed in these tests ignore both id lists.
constexpr uint16_t kVendors[2] = {1, 2};
constexpr uint16_t kProducts[2] = {3, 4};

TEST(DatagramTransport, SendsWithOneIdAndDeliversToListenersInOrder) {
  signtest::FakeFirmware firmware([](const std::string& request) {
    return std::vector<std::string>{"echo:" + request};
  });
  const auto device = firmware.InstallAsDevice();
  tq::TqDatagramHID transport;
  Recorder first, second;
  transport.AddListener(&first);
  transport.AddListener(&second);
  // first is added a second time, and a null listener is added too. The order check below expects
  // each real listener to appear once.
  transport.AddListener(&first);
  transport.AddListener(nullptr);
  ASSERT_TRUE(transport.Open(kVendors, kProducts));
  // Opening an already open transport fails.
  EXPECT_FALSE(transport.Open(kVendors, kProducts));

  const std::string big(1013, 'x');
  const auto storedId = [] { return platform::ReadProfileInt(L"Protocal", L"HIDCmdId", 0, tq::HidCommandIdFile()); };
  const int32_t before = storedId();
  // Refused sends (null data or zero length) do not use up a command id.
  EXPECT_FALSE(transport.Send(nullptr, 4));
  EXPECT_FALSE(transport.Send(reinterpret_cast<const unsigned char*>("abc"), 0));
  EXPECT_EQ(storedId(), before);
  // 1013 bytes go out as two reports, 1012 bytes and then 1. The echo is 1018 bytes and also comes
  // back in two fragments.
  ASSERT_TRUE(transport.Send(reinterpret_cast<const unsigned char*>(big.data()), static_cast<int>(big.size())));
  ASSERT_TRUE(tqtest::PumpUntil([&] { return second.Got().size() == 1; }));
  EXPECT_EQ(first.Got(), std::vector<std::string>{"echo:" + big});
  EXPECT_EQ(second.Got(), first.Got());
  EXPECT_EQ(Recorder::order, (std::vector<Recorder*>{&first, &second}));

  const std::vector<HidReport> reports = firmware.ReceivedReports();
  ASSERT_EQ(reports.size(), 2u);
  // Both fragments carry the same id, one more than the value stored before the send.
  EXPECT_EQ(Field16(reports[0], 1), before + 1);
  EXPECT_EQ(Field16(reports[1], 1), before + 1);
  EXPECT_TRUE(transport.Close());
  // Closing a closed transport reports false.
  EXPECT_FALSE(transport.Close());
  transport.RemoveListener(&first);
  transport.RemoveListener(&second);
}

// After Cancel, sends are refused, but the transport still closes and can be opened again. The
// second Open takes the newer finder's port, so unplugging that firmware is what ends the sends.
TEST(DatagramTransport, CancelAndUnplugEndSends) {
  signtest::FakeFirmware firmware;
  const auto device = firmware.InstallAsDevice();
  tq::TqDatagramHID transport;
  ASSERT_TRUE(transport.Open(kVendors, kProducts));
  const unsigned char byte = 1;
  EXPECT_TRUE(transport.Send(&byte, 1));
  transport.Cancel();
  EXPECT_FALSE(transport.Send(&byte, 1));
  EXPECT_TRUE(transport.Close());

  signtest::FakeFirmware gone;
  const auto other = gone.InstallAsDevice();
  ASSERT_TRUE(transport.Open(kVendors, kProducts));
  EXPECT_TRUE(transport.Send(&byte, 1));
  gone.Unplug();
  // Send is retried under the pump until it fails.
  EXPECT_TRUE(tqtest::PumpUntil([&] { return !transport.Send(&byte, 1); }));
  EXPECT_TRUE(transport.Close());
}

// An empty HidPort from the finder makes Open fail. Close on a transport that never opened fails
// too.
TEST(DatagramTransport, OpenFailsWithoutADevice) {
  const tq::ScopedHidPortFinder none([](const uint16_t*, const uint16_t*) { return tq::HidPort{}; });
  tq::TqDatagramHID transport;
  EXPECT_FALSE(transport.Open(kVendors, kProducts));
  EXPECT_FALSE(transport.Close());
}

}  // namespace

namespace {

TEST(HidReportDescriptor, ReportLengthsCountTheIdByte) {
  // Vendor page, 1024 bytes in and out, without report ids.
  const std::vector<uint8_t> plain = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                      0x75, 0x08, 0x96, 0x00, 0x04, 0x09, 0x01, 0x81, 0x02, 0x96, 0x00, 0x04,
                                      0x09, 0x01, 0x91, 0x02, 0xC0};
  // Two numbered input reports (8 and 3 bytes) and one output of 2 bytes;
  // the size pushed and popped around the second.
  const std::vector<uint8_t> numbered = {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xA4, 0x85, 0x02,
                                         0x95, 0x03, 0x81, 0x02, 0xB4, 0x95, 0x02, 0x91, 0x02};
  // A long item is stepped over; a cut item ends the walk.
  const std::vector<uint8_t> longItem = {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x96, 0x00};
  struct Case {
    const char* what;
    std::vector<uint8_t> descriptor;
    platform::HidReportLengths expected;
  };
  // The lengths count one byte for the report id even without ids, so 1024 bytes in and out make
  // 1025. In the numbered descriptor, report 1's eight bytes plus one give 9; the pop restores
  // report id 1, so the two output bytes give 3. The long item's two data bytes are skipped, four
  // input bytes give 5, and the cut 0x96 item ends the walk with no output. An empty descriptor
  // gives zeros, with no id byte.
  const Case cases[] = {
      {"plain", plain, {1025, 1025, false}},
      {"numbered", numbered, {9, 3, true}},
      {"long item and cut end", longItem, {5, 0, false}},
      {"empty", {}, {0, 0, false}},
  };
  for (const Case& c : cases) {
    const platform::HidReportLengths got = platform::ReportLengthsFromDescriptor(c.descriptor);
    EXPECT_EQ(got.input, c.expected.input) << c.what;
    EXPECT_EQ(got.output, c.expected.output) << c.what;
    EXPECT_EQ(got.numbered, c.expected.numbered) << c.what;
  }
}

}  // namespace
