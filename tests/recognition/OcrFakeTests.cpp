// The OCR managers against the fake engines: selection, what each engine
// is given, failures and temporary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "FakeControl.h"
#include "RecognitionTestSupport.h"
#include "platform/ChildProcess.h"
#include "recognition/ocr/OcrManager.h"
#include "support/AsNobody.h"
#include "support/ReplacedFiles.h"
#include "support/TestEnv.h"

namespace {

// Each test starts from reset fakes. Start writes the settings, initialises the SDK and makes the
// image. TearDown destroys any image still held and releases the SDK, so a test that calls Start
// again must first undo the previous round itself.
class OcrFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    // A null image_ tells TearDown there is nothing to destroy, for example when Start was never
    // reached.
    image_ = nullptr;
  }
  void TearDown() override {
    // Loops that restart the SDK destroy the image themselves and set image_ back to null, so it
    // is not destroyed twice here.
    if (image_) TqDestroyImage(image_);
    TqDeinitSdk();
  }
  // The text and document engines from the fakes' folder, or from nowhere.
  void Start(bool text, bool document) {
    // An engine whose folder is "nowhere" finds no library there, which the false/false case shows
    // as TQ_E_NO_LIBRARY.
    const std::string lib = recotest::FakeFolder("ocr/lib"), nowhere = tqtest::TestDir() + "/nowhere";
    // Section OcrMgr carries the text engine's folder and OcrMgr2 the document engine's. The
    // settings are read when the SDK starts, so they must be written before TqInitSdk.
    recotest::WriteLibPaths({{"OcrMgr", text ? lib : nowhere}, {"OcrMgr2", document ? lib : nowhere}});
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    // A 32 x 24 colour image with every byte set to 200, given to each engine call.
    image_ = recotest::MakeImage(32, 24, TQ_IMAGE_COLOR, 200);
  }
  TqImage image_;
};

// With no class id, the document engine wins when both engines load, and the text engine is the
// fallback. A class id picks only its own manager, so it is found or the call returns
// TQ_E_NO_LIBRARY. An unknown id returns TQ_E_BAD_ARGUMENT. Success is checked by comparing the
// handle with the manager's address.
TEST_F(OcrFakeTest, SelectionPrefersTheDocumentEngine) {
  struct Case {
    bool text, document;
    const wchar_t* classId;
    TqResult result;
    // A captureless lambda that gives the manager expected behind the handle, or null when the
    // call must fail and leave the handle null.
    tq::COcrMgrImplBase* (*chosen)();
  };
  const Case cases[] = {
      {true, true, nullptr, TQ_OK, [] { return &tq::DocumentOcrManager(); }},
      {true, false, nullptr, TQ_OK, [] { return &tq::TextOcrManager(); }},
      {false, true, nullptr, TQ_OK, [] { return &tq::DocumentOcrManager(); }},
      {false, false, nullptr, TQ_E_NO_LIBRARY, [] { return static_cast<tq::COcrMgrImplBase*>(nullptr); }},
      {true, true, TQ_CLSID_OCR_MGR_TEXT, TQ_OK, [] { return &tq::TextOcrManager(); }},
      {true, false, TQ_CLSID_OCR_MGR_DOCUMENT, TQ_E_NO_LIBRARY,
       [] { return static_cast<tq::COcrMgrImplBase*>(nullptr); }},
      {true, true, L"{74fc10e9-3cfd-4ff0-882e-bd189f6222ff}", TQ_E_BAD_ARGUMENT,
       [] { return static_cast<tq::COcrMgrImplBase*>(nullptr); }},
  };
  for (const Case& c : cases) {
    // The bools stream as digits, so the text-only case traces as "10null".
    SCOPED_TRACE(testing::Message() << c.text << c.document << (c.classId ? "id" : "null"));
    Start(c.text, c.document);
    TqOcrMgr mgr = nullptr;
    EXPECT_EQ(TqCreateOcrMgr(c.classId, &mgr), c.result);
    EXPECT_EQ(reinterpret_cast<void*>(mgr), static_cast<void*>(c.chosen()));
    if (mgr) TqDestroyOcrMgr(mgr);
    // Each round undoes its Start so that the next one writes fresh settings and initialises the
    // SDK anew.
    TqDestroyImage(image_);
    image_ = nullptr;
    TqDeinitSdk();
  }
  // A document engine that does not start: 19 when asked for by id.
  Start(true, true);
  // This last Start is left to TearDown. With the document engine unable to start, an explicit
  // request fails while a request without an id falls back to the text manager.
  FakeSetInt("ocr.start", 0);
  TqOcrMgr mgr = nullptr;
  EXPECT_EQ(TqCreateOcrMgr(TQ_CLSID_OCR_MGR_DOCUMENT, &mgr), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(TqCreateOcrMgr(nullptr, &mgr), TQ_OK);
  EXPECT_EQ(reinterpret_cast<void*>(mgr), static_cast<void*>(&tq::TextOcrManager()));
  TqDestroyOcrMgr(mgr);
}

// Formats 1 to 4 reach the engine as codes 0, 2, 5 and 100. Bad formats and null arguments are
// refused before the engine is called. A failed recognition still removes the temporary file. The
// document manager gives no info objects.
TEST_F(OcrFakeTest, DocumentEngineFormatsAndFailures) {
  Start(false, true);
  TqOcrMgr mgr = nullptr;
  ASSERT_EQ(TqCreateOcrMgr(nullptr, &mgr), TQ_OK);
  const std::string output = tqtest::TestDir() + "/out.doc";
  // Each char is widened on its own, which keeps the path intact only while the test folder's path
  // is ASCII.
  const std::wstring wideOutput(output.begin(), output.end());
  // For example, format 3 must appear in the fake's log as "recognise code=5" and produce a file
  // holding "document 5".
  for (const auto& [format, code] : {std::pair{1, 0}, std::pair{2, 2}, std::pair{3, 5}, std::pair{4, 100}}) {
    // Resetting the fake each round makes log entry 0 this round's recognise call.
    FakeReset();
    EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), format), TQ_OK);
    EXPECT_EQ(FakeLogEntry(0), "recognise code=" + std::to_string(code) + " image=1 libdir=ocr2");
    // Entry 1 names a temporary file after a six-character label. The manager must have deleted
    // that file by the time the call returns.
    EXPECT_FALSE(std::filesystem::exists(std::string(FakeLogEntry(1)).substr(6)));
    EXPECT_EQ(platformtest::ReadFile(output), "document " + std::to_string(code));
  }
  FakeReset();
  for (int32_t format : {0, 5, -1}) EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), format), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqOcrToFile(mgr, image_, nullptr, 1), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqOcrToFile(mgr, nullptr, wideOutput.c_str(), 1), TQ_E_BAD_ARGUMENT);
  // An empty log proves that none of the refused calls reached the engine.
  EXPECT_EQ(FakeLogSize(), 0u);

  // There is no reset since the refused calls, which logged nothing, so log entries 0 and 1 belong
  // to this failing call.
  FakeSetInt("ocr.recognise", 3);
  EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), 1), TQ_E_FAILED);
  EXPECT_FALSE(std::filesystem::exists(std::string(FakeLogEntry(1)).substr(6)));
  TqOcrInfo info = nullptr;
  EXPECT_EQ(TqCreateOcrInfo(mgr, image_, &info), TQ_E_NOT_SUPPORTED);
  TqDestroyOcrMgr(mgr);
  // Destroying the manager makes the fake log exactly one "exit". A call made through the old
  // handle afterwards returns TQ_E_FAILED.
  EXPECT_EQ(FakeLogCount("exit"), 1u);
  EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), 1), TQ_E_FAILED);
}

// The document reaches the caller's path as every file the SDK writes: a
// replaced file keeps its permission bits, and a file the caller may not
// write is refused before the engine runs and stays as it was.
TEST_F(OcrFakeTest, DocumentsFollowTheFileRules) {
  Start(false, true);
  TqOcrMgr mgr = nullptr;
  ASSERT_EQ(TqCreateOcrMgr(TQ_CLSID_OCR_MGR_DOCUMENT, &mgr), TQ_OK);
  const std::string folder = tqtest::TestDir() + "/shared";
  // mkdir's mode is cut by the umask, so chmod sets it exactly. 01777 makes a sticky,
  // world-writable folder, and the 0755 on the test folder lets another user reach it.
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  ASSERT_EQ(chmod(tqtest::TestDir().c_str(), 0755), 0);
  const std::string output = folder + "/page.txt";
  const std::wstring wideOutput(output.begin(), output.end());
  auto modeOf = [&] {
    struct stat info {};
    return stat(output.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  // Opening an existing file with trunc rewrites its content but leaves its mode alone, so each
  // writeOld keeps whatever chmod last set.
  auto writeOld = [&] { std::ofstream(output, std::ios::binary | std::ios::trunc) << "old"; };
  writeOld();
  ASSERT_EQ(chmod(output.c_str(), 0604), 0);
  EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), TQ_OCR_FORMAT_TEXT), TQ_OK);
  EXPECT_EQ(platformtest::ReadFile(output), "document 0");
  // The document replaced a 0604 file and must carry the same bits, not the process's default
  // mode.
  EXPECT_EQ(modeOf(), 0604u);

  writeOld();
  ASSERT_EQ(chmod(output.c_str(), 0444), 0);
  FakeReset();
  // Root passes permission checks, so the file is given to uid 65534 and the call runs under
  // AsNobody. That user owns the file but cannot write it while it is 0444.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(output.c_str(), 65534, 65534), 0);
    tqtest::AsNobody nobody;
    ASSERT_TRUE(nobody.Active());
    EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), TQ_OCR_FORMAT_TEXT), TQ_E_IO);
  } else {
    EXPECT_EQ(TqOcrToFile(mgr, image_, wideOutput.c_str(), TQ_OCR_FORMAT_TEXT), TQ_E_IO);
  }
  // The log was reset just before, so an empty log shows the refusal came before the engine ran.
  EXPECT_EQ(FakeLogSize(), 0u);
  EXPECT_EQ(platformtest::ReadFile(output), "old");
  EXPECT_EQ(modeOf(), 0444u);
  // A folder that does not exist takes no document either.
  const std::wstring missing = std::wstring(wideOutput.begin(), wideOutput.end() - 8) + L"missing/page.txt";
  EXPECT_EQ(TqOcrToFile(mgr, image_, missing.c_str(), TQ_OCR_FORMAT_TEXT), TQ_E_IO);
  std::vector<std::string> names;
  // A failed save leaves no temporary or partial file beside page.txt.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"page.txt"});
  TqDestroyOcrMgr(mgr);
}

// What a saved file meets on a real machine (links, owners, ACLs,
// attributes, a folder's default ACL, no /proc, a long path, a FIFO, device,
// socket or folder in its place, another user's file, a planted link, a
// lease), for the
// recognised document.
TEST_F(OcrFakeTest, ADocumentKeepsWhatAReplacedFileWasAndGetsWhatTheFolderGives) {
  Start(false, true);
  TqOcrMgr mgr = nullptr;
  ASSERT_EQ(TqCreateOcrMgr(TQ_CLSID_OCR_MGR_DOCUMENT, &mgr), TQ_OK);
  // The engine's working folder is held to the real user, which saving as
  // nobody in-process leaves as root.
  const tqtest::FileWriterUnderTest writer{".txt", "old",
                                           [&](const std::string& path) {
                                             const std::wstring wide(path.begin(), path.end());
                                             // The writer reports success only when the save
                                             // returns TQ_OK.
                                             return TqOcrToFile(mgr, image_, wide.c_str(), TQ_OCR_FORMAT_TEXT) == TQ_OK;
                                           },
                                           true, false};
  // The shared checker builds its cases under the conditions folder and saves each one through the
  // writer.
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/conditions", writer);
  TqDestroyOcrMgr(mgr);
}

// The text engine yields one region whose text is the whole output, and it supports neither region
// positions nor saving to a file. An engine failure and an empty output both return TQ_E_NOT_FOUND
// and leave the handle null.
TEST_F(OcrFakeTest, TextEngineInfoAndFailures) {
  Start(true, false);
  TqOcrMgr mgr = nullptr;
  ASSERT_EQ(TqCreateOcrMgr(nullptr, &mgr), TQ_OK);
  FakeSetText("ocr.text", "第一行 line one\nline two");
  TqOcrInfo info = nullptr;
  ASSERT_EQ(TqCreateOcrInfo(mgr, image_, &info), TQ_OK);
  // The fake logs the config file name the manager passed it. That name is fixed, not randomly
  // generated.
  EXPECT_EQ(FakeLogEntry(0), std::string("doc image=1 config=E741647641.tmp"));
  EXPECT_FALSE(std::filesystem::exists(std::string(FakeLogEntry(1)).substr(6)));
  const wchar_t* text = nullptr;
  ASSERT_EQ(TqGetOcrPlainText(info, &text), TQ_OK);
  EXPECT_EQ(text, std::wstring(L"第一行 line one\nline two"));
  int32_t count = 0;
  EXPECT_EQ(TqGetOcrCount(info, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  const wchar_t* first = nullptr;
  EXPECT_EQ(TqGetOcrText(info, 0, &first), TQ_OK);
  // Comparing the pointers shows that region 0 and the plain text share one buffer.
  EXPECT_EQ(first, text);
  EXPECT_EQ(TqGetOcrText(info, 1, &first), TQ_E_BAD_ARGUMENT);
  const TqRegionPos* region = nullptr;
  EXPECT_EQ(TqGetOcrRegionPos(info, 0, &region), TQ_E_NOT_SUPPORTED);
  EXPECT_EQ(TqGetOcrPlainText(info, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyOcrInfo(info), TQ_OK);
  EXPECT_EQ(TqOcrToFile(mgr, image_, L"/tmp/x", 1), TQ_E_NOT_SUPPORTED);

  struct Case {
    const char* what;
    int64_t engineResult;
    const char* text;
  };
  // "empty output" clears ocr.text through the reset and sets no new text, while "engine failed"
  // sets text but returns 0. Both must end the same way.
  for (const Case& c : {Case{"empty output", 1, nullptr}, Case{"engine failed", 0, "text"}}) {
    SCOPED_TRACE(c.what);
    FakeReset();
    FakeSetInt("ocr.return", c.engineResult);
    if (c.text) FakeSetText("ocr.text", c.text);
    TqOcrInfo none = nullptr;
    EXPECT_EQ(TqCreateOcrInfo(mgr, image_, &none), TQ_E_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
  }
  TqDestroyOcrMgr(mgr);
  // Only the container's members came and went; no call left a file behind.
  EXPECT_TRUE(recotest::EngineFolderFiles().empty());
}

}  // namespace
