// The barcode manager against the fake engine: life cycle, selection,
// handles, what the engine is given and how its results come back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FakeControl.h"
#include "RecognitionTestSupport.h"
#include "platform/ChildProcess.h"
#include "platform/Text.h"
#include "recognition/common/EngineContainer.h"
#include "support/LoadedBytes.h"
#include "support/TestEnv.h"

namespace {

using recotest::EngineFolderFiles;
using recotest::MakeImage;

// Name of the engine library as unpacked from its container into the engine folder; whether it
// exists shows whether the engine is unpacked.
constexpr char kMember[] = "{3FDA8F11-7FAA-42DA-AE92-BE6D4DAD5DBA}.tmp";

// Each test starts from a reset fake and lib paths pointing BarcodeMgr2 at the fake engine's
// folder, then initialises the SDK.
class BarcodeFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    recotest::WriteLibPaths({{"BarcodeMgr2", recotest::FakeFolder("barcode/lib")}});
    ASSERT_EQ(TqInitSdk(), TQ_OK);
  }
  void TearDown() override { TqDeinitSdk(); }

  bool MemberPresent() const { return std::filesystem::exists(recotest::EngineFolder() + kMember); }

  // Takes a manager with the default class id; a result other than TQ_OK marks the test failed
  // without stopping it.
  TqBarcodeMgr Create() {
    TqBarcodeMgr mgr = nullptr;
    EXPECT_EQ(TqCreateBarcodeMgr(nullptr, &mgr), TQ_OK);
    return mgr;
  }
};

TEST_F(BarcodeFakeTest, TwoCreatesLoadOnceAndTheLastDestroyUnloads) {
  EXPECT_FALSE(MemberPresent());
  TqBarcodeMgr first = Create();
  TqBarcodeMgr second = Create();
  // Managers are shared: a second create returns the same handle and neither loads nor creates the
  // engine again.
  EXPECT_EQ(first, second);
  EXPECT_EQ(FakeLogCount("load"), 1u);
  EXPECT_EQ(FakeLogCount("create"), 1u);
  EXPECT_EQ(FakeLogCount("formats 0"), 1u);
  // The engine is unpacked on the first create and stays while any manager remains.
  EXPECT_TRUE(MemberPresent());

  EXPECT_EQ(TqDestroyBarcodeMgr(first), TQ_OK);
  EXPECT_TRUE(MemberPresent());
  EXPECT_EQ(FakeLogCount("unload"), 0u);
  // Only the destroy matching the last create destroys the engine, unloads it and removes every
  // unpacked file.
  EXPECT_EQ(TqDestroyBarcodeMgr(second), TQ_OK);
  EXPECT_EQ(FakeLogCount("destroy"), 1u);
  EXPECT_EQ(FakeLogCount("unload"), 1u);
  EXPECT_FALSE(MemberPresent());
  EXPECT_TRUE(EngineFolderFiles().empty());

  // A surplus destroy is ignored: the next create loads the engine again
  // rather than counting up from below zero.
  EXPECT_EQ(TqDestroyBarcodeMgr(second), TQ_OK);
  TqBarcodeMgr again = Create();
  // A load count of 2 shows the count started again from zero after the surplus destroy.
  EXPECT_EQ(FakeLogCount("load"), 2u);
  TqImage image = MakeImage(8, 8, TQ_IMAGE_GRAY);
  // One result line for the fake, so the reloaded manager is shown to decode.
  FakeSetText("barcode.results", "2 0 0 4 4 x");
  TqBarcodeInfo info = nullptr;
  EXPECT_EQ(TqCreateBarcodeInfo(again, image, &info), TQ_OK);
  TqDestroyBarcodeInfo(info);
  TqDestroyBarcodeMgr(again);
  TqDestroyImage(image);
}

TEST_F(BarcodeFakeTest, ClassIdSelection) {
  struct Case {
    const wchar_t* classId;
    TqResult result;
  };
  // Only a null id or the exact upper-case class id is taken; lower case, a leading space, another
  // family's id and an empty string are refused.
  const Case cases[] = {
      {nullptr, TQ_OK},
      {L"{BA47ECCC-2800-44AC-A074-2CB5EB0CD038}", TQ_OK},
      {L"{ba47eccc-2800-44ac-a074-2cb5eb0cd038}", TQ_E_BAD_ARGUMENT},
      {L" {BA47ECCC-2800-44AC-A074-2CB5EB0CD038}", TQ_E_BAD_ARGUMENT},
      {TQ_CLSID_FACE_MGR, TQ_E_BAD_ARGUMENT},
      {L"", TQ_E_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    TqBarcodeMgr mgr = nullptr;
    EXPECT_EQ(TqCreateBarcodeMgr(c.classId, &mgr), c.result);
    EXPECT_EQ(mgr != nullptr, c.result == TQ_OK);
    if (mgr) TqDestroyBarcodeMgr(mgr);
  }
  EXPECT_EQ(TqCreateBarcodeMgr(nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  // The two accepted ids, each destroyed before the next case, load the engine twice; refused ids
  // and the null output never load it.
  EXPECT_EQ(FakeLogCount("load"), 2u);
}

TEST_F(BarcodeFakeTest, LoadFailuresLeaveNothingLoadedOrUnpacked) {
  // With barcode.instance set to 0 the create fails as not initialised, yet the engine is unloaded
  // once and no unpacked file stays.
  FakeSetInt("barcode.instance", 0);
  TqBarcodeMgr mgr = nullptr;
  EXPECT_EQ(TqCreateBarcodeMgr(nullptr, &mgr), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(mgr, nullptr);
  EXPECT_EQ(FakeLogCount("unload"), 1u);
  EXPECT_TRUE(EngineFolderFiles().empty());

  // A container that is not there: 18 and the log line naming it.
  TqDeinitSdk();
  // Lib paths and the log file are changed while the SDK is shut down, and the SDK is then started
  // again with them.
  recotest::WriteLibPaths({{"BarcodeMgr2", tqtest::TestDir() + "/nothing"}});
  const std::string log = recotest::LogToFile();
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  EXPECT_EQ(TqCreateBarcodeMgr(nullptr, &mgr), TQ_E_NO_LIBRARY);
  EXPECT_EQ(mgr, nullptr);
  // The failure must also appear as the log line that names the missing container.
  EXPECT_NE(platformtest::ReadFile(log).find("未检测到BarcodeRecognition.tqcdat"), std::string::npos);
}

// An engine library cut short inside its container would be mapped all the
// same and end the process on first use: it is refused with 18 and the log
// line, and nothing stays unpacked.
TEST_F(BarcodeFakeTest, AnEngineCutShortInsideItsContainerGives18AndALogLine) {
  namespace fs = std::filesystem;
  // Builds, in its own folder, a container whose single member is the fake engine cut to half of
  // the bytes it loads.
  const std::string folder = tqtest::TestDir() + "/cut-engine/";
  fs::create_directories(folder + "whole/");
  const std::string fake = recotest::FakeFolder("barcode/lib") + "/BarcodeRecognition.tqcdat";
  // Unpacks the fake's own container into whole/ to get the engine library as bytes.
  ASSERT_EQ(tq::UnpackEngineContainer(folder + "whole/", fake), tq::UnpackStatus::kUnpacked);
  std::vector<uint8_t> engine = recotest::ReadBytes(folder + "whole/" + kMember);
  const uint64_t loaded = tqtest::LoadedBytes(folder + "whole/" + kMember);
  // Needs more than 8192 loaded bytes, so that keeping half still leaves over 4096 bytes of an
  // incomplete image.
  ASSERT_GT(loaded, 8192u);
  engine.resize(loaded / 2);  // inside what the loader maps, whatever debug data follows
  std::vector<uint8_t> container;
  // Repacks the cut bytes under the same member name, so only the cut tells this container from a
  // whole one.
  ASSERT_TRUE(tq::AppendContainerMember(platform::Utf8ToWide(kMember), engine, container));
  recotest::WriteBytes(folder + "BarcodeRecognition.tqcdat", container);

  TqDeinitSdk();
  recotest::WriteLibPaths({{"BarcodeMgr2", folder}});
  const std::string log = recotest::LogToFile();
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqBarcodeMgr mgr = nullptr;
  EXPECT_EQ(TqCreateBarcodeMgr(nullptr, &mgr), TQ_E_NO_LIBRARY);
  EXPECT_EQ(mgr, nullptr);
  // A load count of zero shows the cut library is refused before the fake's load runs.
  EXPECT_EQ(FakeLogCount("load"), 0u);
  EXPECT_NE(platformtest::ReadFile(log).find("加载条码库失败"), std::string::npos) << platformtest::ReadFile(log);
  EXPECT_TRUE(EngineFolderFiles().empty());
}

TEST_F(BarcodeFakeTest, TheEngineReceivesTheRoiTopDownInGrey) {
  TqBarcodeMgr mgr = Create();
  struct Case {
    int32_t type;
    uint8_t fill;
    uint8_t expectedFirst;  // the ROI's top-left pixel as the engine sees it
  };
  // Colour (10, 20, 30) in B, G, R gives (76 x 30 + 150 x 20 + 30 x 10) >> 8.
  for (const Case& c : {Case{TQ_IMAGE_GRAY, 7, 200}, Case{TQ_IMAGE_COLOR, 10, 21}}) {
    // Reset for each case, so the fake's log holds only this case's calls.
    FakeReset();
    TqImage image = MakeImage(400, 300, c.type, c.fill);
    unsigned char* bits = nullptr;
    int32_t stride = 0;
    TqGetImageBits(image, &bits);
    TqGetImageWidthStep(image, &stride);
    // Picture row 50 (the ROI's top) is memory row 300 - 1 - 50.
    unsigned char* top = bits + static_cast<size_t>(249) * stride + 100 * (c.type == TQ_IMAGE_COLOR ? 3 : 1);
    // Only the ROI's top-left pixel differs from the fill, so the engine's first byte shows both
    // which memory row it takes as the top and how it greys colour.
    if (c.type == TQ_IMAGE_GRAY) {
      top[0] = 200;
    } else {
      top[0] = 10, top[1] = 20, top[2] = 30;
    }
    const ImageROI roi{100, 50, 300, 250};
    ASSERT_EQ(TqSetImageROI(image, &roi), TQ_OK);
    TqBarcodeInfo info = nullptr;
    // With no results set the decode finds nothing: TQ_E_NOT_FOUND and a null info.
    EXPECT_EQ(TqCreateBarcodeInfo(mgr, image, &info), TQ_E_NOT_FOUND);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(FakeLogEntries(), (std::vector<std::string>{"max 64", "decode 200 200 200 2 " +
                                                                          std::to_string(c.expectedFirst)}));
    TqDestroyImage(image);
  }
  TqDestroyBarcodeMgr(mgr);
}

TEST_F(BarcodeFakeTest, ResultsComeBackByIndexWithTypesTextsAndCorners) {
  TqBarcodeMgr mgr = Create();
  // Each line gives type value, x, y, width, height, then the text to the end of the line; corners
  // follow from x + width and y + height, so 10 20 30 40 gives (10, 20) to (40, 60).
  FakeSetText("barcode.results",
              "67108864 10 20 30 40 二维码 text\n"
              "2 1 2 3 4 CODE-128\n"
              "16 5 5 1 1 odd format\n"
              "8 0 0 0 0 \n");
  TqImage image = MakeImage(64, 64, TQ_IMAGE_GRAY);
  TqBarcodeInfo info = nullptr;
  ASSERT_EQ(TqCreateBarcodeInfo(mgr, image, &info), TQ_OK);
  // The engine's results are already freed, once, by the time the create returns.
  EXPECT_EQ(FakeLogCount("free"), 1u);
  int32_t count = 0;
  ASSERT_EQ(TqGetBarcodeCount(info, &count), TQ_OK);
  EXPECT_EQ(count, 4);
  struct Expected {
    int32_t type;
    std::wstring text;
    TqRegionPos region;
  };
  // Type value 16 matches no code type and comes back as TQ_BARCODE_UNKNOWN; the last line's empty
  // text stays empty.
  const Expected expected[] = {
      {TQ_BARCODE_QRCODE, L"二维码 text", {{{10, 20}, {40, 20}, {40, 60}, {10, 60}}}},
      {TQ_BARCODE_CODE128, L"CODE-128", {{{1, 2}, {4, 2}, {4, 6}, {1, 6}}}},
      {TQ_BARCODE_UNKNOWN, L"odd format", {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}}},
      {TQ_BARCODE_CODABAR, L"", {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
  };
  for (uint32_t i = 0; i < 4; ++i) {
    int32_t type = -1;
    const wchar_t* text = nullptr;
    const TqRegionPos* region = nullptr;
    EXPECT_EQ(TqGetBarcodeType(info, i, &type), TQ_OK);
    EXPECT_EQ(TqGetBarcodeText(info, i, &text), TQ_OK);
    EXPECT_EQ(TqGetBarcodeRegionPos(info, i, &region), TQ_OK);
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(text, expected[i].text);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(region->points[p].x, expected[i].region.points[p].x) << i << " " << p;
      EXPECT_EQ(region->points[p].y, expected[i].region.points[p].y) << i << " " << p;
    }
  }
  int32_t type = 0;
  const wchar_t* text = nullptr;
  const TqRegionPos* region = nullptr;
  // Index 4 equals the count and is out of range, as is UINT32_MAX; null output pointers are
  // refused too.
  EXPECT_EQ(TqGetBarcodeType(info, 4, &type), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetBarcodeText(info, 4, &text), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetBarcodeRegionPos(info, 4, &region), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetBarcodeType(info, UINT32_MAX, &type), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetBarcodeCount(info, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetBarcodeText(info, 0, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyBarcodeInfo(info), TQ_OK);
  TqDestroyImage(image);
  TqDestroyBarcodeMgr(mgr);
}

TEST_F(BarcodeFakeTest, AnUnterminatedEngineTextIsCutAtItsBound) {
  TqBarcodeMgr mgr = Create();
  // The fake then returns a text with no terminator; the info's copy must stop at 64 × 1024
  // characters and end there.
  FakeSetInt("barcode.unterminated", 1);
  TqImage image = MakeImage(16, 16, TQ_IMAGE_GRAY);
  TqBarcodeInfo info = nullptr;
  ASSERT_EQ(TqCreateBarcodeInfo(mgr, image, &info), TQ_OK);
  const wchar_t* text = nullptr;
  ASSERT_EQ(TqGetBarcodeText(info, 0, &text), TQ_OK);
  EXPECT_EQ(std::wcslen(text), 64u * 1024u);
  TqDestroyBarcodeInfo(info);
  TqDestroyImage(image);
  TqDestroyBarcodeMgr(mgr);
}

TEST_F(BarcodeFakeTest, HandlesAreCheckedAgainstTheirFamily) {
  TqBarcodeMgr mgr = Create();
  TqImage image = MakeImage(16, 16, TQ_IMAGE_GRAY);
  FakeSetText("barcode.results", "2 0 0 1 1 x");
  TqBarcodeInfo info = nullptr;
  ASSERT_EQ(TqCreateBarcodeInfo(mgr, image, &info), TQ_OK);

  // A pointer the SDK never handed out is refused by both destroy and decode.
  int local = 0;
  TqBarcodeMgr stranger = reinterpret_cast<TqBarcodeMgr>(&local);
  EXPECT_EQ(TqDestroyBarcodeMgr(stranger), TQ_E_BAD_ARGUMENT);
  TqBarcodeInfo made = nullptr;
  EXPECT_EQ(TqCreateBarcodeInfo(stranger, image, &made), TQ_E_BAD_ARGUMENT);
  // A manager is not an info.
  int32_t count = 0;
  EXPECT_EQ(TqGetBarcodeCount(reinterpret_cast<TqBarcodeInfo>(mgr), &count), TQ_E_BAD_ARGUMENT);
  // A null manager gets its own code, TQ_E_NULL_HANDLE, apart from other bad arguments.
  EXPECT_EQ(TqCreateBarcodeInfo(nullptr, image, &made), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqCreateBarcodeInfo(mgr, nullptr, &made), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateBarcodeInfo(mgr, image, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyBarcodeInfo(info), TQ_OK);
  // A second destroy of the same info is caught and refused.
  EXPECT_EQ(TqDestroyBarcodeInfo(info), TQ_E_BAD_ARGUMENT);

  // After the last destroy there is no engine to call.
  TqDestroyBarcodeMgr(mgr);
  FakeReset();
  // The old handle now finds nothing and the fake's log stays empty, so no call reaches an
  // unloaded engine.
  EXPECT_EQ(TqCreateBarcodeInfo(mgr, image, &made), TQ_E_NOT_FOUND);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(FakeLogSize(), 0u);
  TqDestroyImage(image);
}

TEST_F(BarcodeFakeTest, EightThreadsDecodeOneEngineCallAtATime) {
  TqBarcodeMgr mgr = Create();
  FakeSetText("barcode.results", "2 0 0 1 1 x");
  // Slowing each decode widens the window in which two calls could overlap.
  FakeSetInt("barcode.decode_us", 200);
  std::atomic<int> decoded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      TqImage image = MakeImage(32, 32, TQ_IMAGE_COLOR);
      for (int i = 0; i < 20; ++i) {
        TqBarcodeInfo info = nullptr;
        if (TqCreateBarcodeInfo(mgr, image, &info) == TQ_OK) {
          ++decoded;
          TqDestroyBarcodeInfo(info);
        }
      }
      TqDestroyImage(image);
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 threads × 20 decodes = 160, every one succeeding.
  EXPECT_EQ(decoded, 160);
  // The fake never saw two decode calls at once: calls into the engine are serialised across
  // threads.
  EXPECT_EQ(FakeOverlaps(), 0);
  TqDestroyBarcodeMgr(mgr);
}

TEST_F(BarcodeFakeTest, TheLastDestroyWaitsForRunningDecodesAndIsNotKeptWaiting) {
  TqBarcodeMgr mgr = Create();
  FakeSetText("barcode.results", "2 0 0 1 1 x");
  FakeSetInt("barcode.decode_us", 2000);
  // Four workers decoding without pause always have a call queued; the
  // destroy must still get its turn, and no call may run on an unloaded
  // engine.
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::vector<std::thread> decoders;
  for (int t = 0; t < 4; ++t) {
    decoders.emplace_back([&] {
      TqImage image = MakeImage(32, 32, TQ_IMAGE_GRAY);
      while (!stop) {
        TqBarcodeInfo info = nullptr;
        const TqResult result = TqCreateBarcodeInfo(mgr, image, &info);
        // Once the manager is gone a decode returns TQ_E_NOT_FOUND, so only results other than OK
        // and not-found count as odd.
        if (result == TQ_OK)
          TqDestroyBarcodeInfo(info);
        else if (result != TQ_E_NOT_FOUND)
          ++odd;
      }
      TqDestroyImage(image);
    });
  }
  // Waits until at least 4 decodes have run, so the workers are busy before the destroy starts.
  ASSERT_TRUE(tqtest::PumpUntil([] { return FakeLogCount("decode") >= 4; }));
  std::atomic<bool> destroyed{false};
  // The destroy runs on its own thread and must finish within 30 seconds while the workers still
  // keep calls queued; only after that are they stopped.
  std::thread destroyer([&] {
    EXPECT_EQ(TqDestroyBarcodeMgr(mgr), TQ_OK);
    destroyed = true;
  });
  EXPECT_TRUE(tqtest::PumpUntil([&] { return destroyed.load(); }, std::chrono::seconds(30)));
  stop = true;
  destroyer.join();
  for (auto& decoder : decoders) decoder.join();
  EXPECT_EQ(odd, 0);
  // The engine is unloaded exactly once, and the fake saw no overlapping calls.
  EXPECT_EQ(FakeLogCount("unload"), 1u);
  EXPECT_EQ(FakeOverlaps(), 0);
}

TEST_F(BarcodeFakeTest, TwoProcessesLoadAndUnloadAtOnce) {
  std::vector<pid_t> children;
  // Two helper processes load and unload the barcode engine at the same time; each must exit 0,
  // and the shared engine folder must end empty.
  for (int i = 0; i < 2; ++i) children.push_back(platformtest::StartHelper("tq_recognition_child", {"barcode", "25"}));
  for (pid_t child : children) {
    ASSERT_GT(child, 0);
    const int status = platformtest::WaitChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_TRUE(EngineFolderFiles().empty());
}

}  // namespace
