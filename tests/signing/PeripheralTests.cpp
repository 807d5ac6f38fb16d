// The peripheral manager's requests against the fake firmware.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "TqBase.h"
#include "identity/peripheral/PeripheralAnswer.h"
#include "identity/peripheral/PeripheralManager.h"
#include "support/TestEnv.h"
#include "tests/base/SdkFixture.h"
#include "tests/signing/FakeFirmware.h"

namespace {

using Responder = signtest::FakeFirmware::Responder;

// Builds a get_device_info answer with the serial and ret as JSON strings. The serial is pasted in
// raw, so it must need no escaping.
std::string Info(const std::string& serial, const std::string& ret) {
  return R"({"func":"get_device_info","info":{"device_serialno":")" + serial + R"("},"ret":")" + ret + "\"}";
}

class PeripheralTest : public SdkTest {
 protected:
  // The reply timeout is a class-wide setting. Restoring it keeps the 200 ms used by one test from
  // carrying over to later ones.
  void TearDown() override {
    TqPeripheralMgrRec::SetReplyTimeout(std::chrono::milliseconds(3000));
    SdkTest::TearDown();
  }
  // A manager on a display that answers with `responder`.
  TqPeripheralMgr Open(signtest::FakeFirmware& firmware) {
    // The manager takes its port during creation, while this finder is installed.
    const auto device = firmware.InstallAsDevice();
    TqPeripheralMgr manager = nullptr;
    EXPECT_EQ(TqCreatePeripheralMgr(&manager), TQ_OK);
    return manager;
  }
};

TEST_F(PeripheralTest, SerialNumberAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    TqResult result;
    const wchar_t* serial;  // null: buffer untouched
  };
  // A failing ret still fills the serial, and an answer to another request is passed over. UTF-8
  // bytes become wide characters. A ret that is not a string, or an info that is not an object,
  // fails and leaves both buffer and length as they were.
  const Case cases[] = {
      {"success", {Info("ABC123", "0")}, TQ_OK, L"ABC123"},
      {"failure still fills the buffer", {Info("ABC123", "2")}, TQ_E_FAILED, L"ABC123"},
      {"a foreign answer first is not taken", {R"({"func":"cancel","ret":"0"})", Info("Z9", "0")}, TQ_OK, L"Z9"},
      {"non-ASCII serial", {Info("\xC3\xA9\xE4\xB8\xAD", "0")}, TQ_OK, L"\u00E9\u4E2D"},
      {"ret of the wrong type", {R"({"func":"get_device_info","info":{"device_serialno":"A"},"ret":0})"},
       TQ_E_FAILED, nullptr},
      {"info not an object", {R"({"func":"get_device_info","info":"A","ret":"0"})"}, TQ_E_FAILED, nullptr},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> answers = c.answers;
    signtest::FakeFirmware firmware([answers](const std::string&) { return answers; });
    TqPeripheralMgr manager = Open(firmware);
    ASSERT_NE(manager, nullptr) << c.what;
    wchar_t buffer[TQ_PERIPHERAL_SERIAL_CHARS] = L"untouched";
    int32_t length = -5;
    EXPECT_EQ(TqPeripheralGetDeviceSN(manager, buffer, &length), c.result) << c.what;
    const std::wstring expected = c.serial ? c.serial : L"untouched";
    EXPECT_EQ(std::wstring(buffer), expected) << c.what;
    // The length counts the terminator, so ABC123 gives 7.
    EXPECT_EQ(length, c.serial ? static_cast<int32_t>(expected.size() + 1) : -5) << c.what;
    // Each call sends exactly one request, whatever the answers are.
    EXPECT_EQ(firmware.Received(), std::vector<std::string>{R"({"func":"get_device_info"})"});
    EXPECT_EQ(TqDestroyPeripheralMgr(manager), TQ_OK);
  }
}

TEST_F(PeripheralTest, LongSerialNumbersAreCutToTheBuffer) {
  signtest::FakeFirmware firmware([](const std::string&) { return std::vector<std::string>{Info(std::string(500, 'S'), "0")}; });
  TqPeripheralMgr manager = Open(firmware);
  // Eight spare slots filled with # show whether writing stops at TQ_PERIPHERAL_SERIAL_CHARS.
  wchar_t buffer[TQ_PERIPHERAL_SERIAL_CHARS + 8];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  int32_t length = 0;
  EXPECT_EQ(TqPeripheralGetDeviceSN(manager, buffer, &length), TQ_OK);
  // The cut serial fills the whole buffer. The last slot holds the terminator, and the reported
  // length equals the buffer size.
  EXPECT_EQ(length, TQ_PERIPHERAL_SERIAL_CHARS);
  EXPECT_EQ(buffer[TQ_PERIPHERAL_SERIAL_CHARS - 1], L'\0');
  EXPECT_EQ(buffer[TQ_PERIPHERAL_SERIAL_CHARS], L'#');
  TqDestroyPeripheralMgr(manager);
}

TEST_F(PeripheralTest, AdvertsCarryEachPictureInBase64) {
  signtest::FakeFirmware firmware([](const std::string&) {
    return std::vector<std::string>{R"({"func":"update_adverts","ret":"0"})"};
  });
  TqPeripheralMgr manager = Open(firmware);
  // pictures[2] stays null and is sent as an empty image_base64.
  TqStream pictures[3] = {};
  ASSERT_EQ(TqCreateStream(&pictures[0]), TQ_OK);
  ASSERT_EQ(TqCreateStream(&pictures[1]), TQ_OK);
  ASSERT_EQ(TqWriteStream(pictures[0], "abcd", 4, nullptr), TQ_OK);
  ASSERT_EQ(TqWriteStream(pictures[1], "\xFF\xFE", 2, nullptr), TQ_OK);
  // A zero count or a null array fails before anything is sent.
  EXPECT_EQ(TqPeripheralUpdateAdverts(manager, pictures, 0, 5), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqPeripheralUpdateAdverts(manager, nullptr, 2, 5), TQ_E_BAD_ARGUMENT);
  EXPECT_TRUE(firmware.Received().empty());
  EXPECT_EQ(TqPeripheralUpdateAdverts(manager, pictures, 3, 5), TQ_OK);
  // abcd encodes to YWJjZA== and FF FE to //4=. The interval is sent as a string.
  EXPECT_EQ(firmware.Received(),
            std::vector<std::string>{R"({"func":"update_adverts", "param":{"interval":"5", "adverts":[)"
                                     R"({"image_base64":"YWJjZA=="}, {"image_base64":"//4="}, {"image_base64":""}]}})"});
  for (TqStream stream : pictures)
    if (stream) TqDestroyStream(stream);
  TqDestroyPeripheralMgr(manager);
}

TEST_F(PeripheralTest, CancelResults) {
  // ret is read as a leading integer. 0 succeeds, 7 fails, " 0x" reads as 0 and succeeds, and an
  // array gives no usable ret.
  for (const auto& [answer, expected] : {std::pair<std::string, TqResult>{R"({"func":"cancel","ret":"0"})", TQ_OK},
                                        {R"({"func":"cancel","ret":"7"})", TQ_E_FAILED},
                                        {R"({"func":"cancel","ret":" 0x"})", TQ_OK},
                                        {R"({"func":"cancel","ret":["0"]})", TQ_E_FAILED}}) {
    const std::string reply = answer;
    signtest::FakeFirmware firmware([reply](const std::string&) { return std::vector<std::string>{reply}; });
    TqPeripheralMgr manager = Open(firmware);
    EXPECT_EQ(TqPeripheralCancel(manager), expected) << answer;
    EXPECT_EQ(firmware.Received(), std::vector<std::string>{R"({"func":"cancel"})"});
    TqDestroyPeripheralMgr(manager);
  }
}

TEST_F(PeripheralTest, NoUsableAnswerFailsAndALateAnswerIsNotTakenLater) {
  // None of the five answers is a well-formed cancel answer, so the wait runs out after 200 ms.
  TqPeripheralMgrRec::SetReplyTimeout(std::chrono::milliseconds(200));
  std::vector<std::string> malformed = {"not json", R"(["func","cancel"])", R"({"func":7,"ret":"0"})",
                                        R"({"func":"other","ret":"0"})", R"({"func":"update_adverts","ret":"0"})"};
  signtest::FakeFirmware firmware([malformed](const std::string&) { return malformed; });
  TqPeripheralMgr manager = Open(firmware);
  EXPECT_EQ(TqPeripheralCancel(manager), TQ_E_FAILED);
  // A late cancel answer arrives while nothing waits; the next cancel does
  // not take it for its own.
  firmware.SendDatagram(R"({"func":"cancel","ret":"0"})");
  // Together with the sleep, this gives the late answer time to arrive before the next request.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return true; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The firmware answers this cancel with the same five answers, so success here would mean the
  // late answer had been kept.
  EXPECT_EQ(TqPeripheralCancel(manager), TQ_E_FAILED);
  TqDestroyPeripheralMgr(manager);
}

TEST_F(PeripheralTest, UnpluggedOrAbsentDisplay) {
  {
    // With no device, creation fails and leaves the caller's handle value unchanged.
    const tq::ScopedHidPortFinder none([](const uint16_t*, const uint16_t*) { return tq::HidPort{}; });
    TqPeripheralMgr manager = reinterpret_cast<TqPeripheralMgr>(1);
    EXPECT_EQ(TqCreatePeripheralMgr(&manager), TQ_E_FAILED);
    EXPECT_EQ(manager, reinterpret_cast<TqPeripheralMgr>(1));
  }
  signtest::FakeFirmware firmware;
  TqPeripheralMgr manager = Open(firmware);
  // Once unplugged, the transport's sends fail. The call below also passes a null length pointer.
  firmware.Unplug();
  wchar_t buffer[TQ_PERIPHERAL_SERIAL_CHARS];
  // Fails at the send, without waiting for an answer (the default wait is
  // far longer than the pump's limit).
  EXPECT_TRUE(tqtest::PumpUntil([&] { return TqPeripheralGetDeviceSN(manager, buffer, nullptr) == TQ_E_FAILED; },
                                std::chrono::seconds(20)));
  EXPECT_EQ(TqDestroyPeripheralMgr(manager), TQ_OK);
}

// Null handles and null out pointers are refused with TQ_E_BAD_ARGUMENT.
TEST_F(PeripheralTest, NullArguments) {
  wchar_t buffer[4];
  EXPECT_EQ(TqCreatePeripheralMgr(nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyPeripheralMgr(nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqPeripheralGetDeviceSN(nullptr, buffer, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqPeripheralCancel(nullptr), TQ_E_BAD_ARGUMENT);
}

TEST(PeripheralAnswerReading, KeysAndTypes) {
  struct Case {
    const char* text;
    tq::PeripheralRequest request;
    bool wellFormed;
    int32_t result;
  };
  // A string ret gives its leading digits: 12abc is 12, abc is 0, and 99999999999 is clamped to
  // INT32_MAX. A missing or null ret, an object ret, or a get_device_info without info is not well
  // formed, though the request is still recognised. A func that is not a string, text that is not
  // an object, and empty text all give kNone.
  const Case cases[] = {
      {R"({"func":"cancel","ret":"12abc"})", tq::PeripheralRequest::kCancel, true, 12},
      {R"({"func":"cancel","ret":"abc"})", tq::PeripheralRequest::kCancel, true, 0},
      {R"({"func":"cancel","ret":"99999999999"})", tq::PeripheralRequest::kCancel, true, INT32_MAX},
      {R"({"func":"cancel"})", tq::PeripheralRequest::kCancel, false, -1},
      {R"({"func":"cancel","ret":null})", tq::PeripheralRequest::kCancel, false, -1},
      {R"({"func":"update_adverts","ret":{}})", tq::PeripheralRequest::kUpdateAdverts, false, -1},
      {R"({"func":"get_device_info","ret":"0"})", tq::PeripheralRequest::kDeviceInfo, false, -1},
      {R"({"func":["cancel"],"ret":"0"})", tq::PeripheralRequest::kNone, false, -1},
      {R"("cancel")", tq::PeripheralRequest::kNone, false, -1},
      {"", tq::PeripheralRequest::kNone, false, -1},
  };
  for (const Case& c : cases) {
    const tq::PeripheralAnswer answer = tq::ReadPeripheralAnswer(c.text, std::strlen(c.text));
    EXPECT_EQ(answer.request, c.request) << c.text;
    EXPECT_EQ(answer.wellFormed, c.wellFormed) << c.text;
    // result is checked only for well-formed answers.
    if (c.wellFormed) {
      EXPECT_EQ(answer.result, c.result) << c.text;
    }
  }
}

}  // namespace
