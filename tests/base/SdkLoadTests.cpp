// What a process that uses the SDK maps: the libraries of transfers, sound,
// recording, the rarer picture formats and device lists, the imaging module
// with OpenCV, and the window module with the GUI libraries, come in only
// once they are used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sys/wait.h>

#include <filesystem>

#include "SdkTestSupport.h"
#include "TqBase.h"
#include "capture/recorder/MediaManager.h"
#include "recognition/common/EngineContainer.h"
#include "recognition/common/EngineFolders.h"
#include "platform/Spawn.h"
#include "support/LoadedBytes.h"
#include "support/NotAFile.h"
#include "support/PathMakers.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

constexpr int kChildSeconds = 60;

// The memory map of a tq_sdk_child that converted a picture, and made an
// HTTP target when `url` is given.
std::string MapsOfChild(const std::string& url) {
  std::vector<std::string> arguments = {"maps", tqtest::TestDir()};
  if (!url.empty()) arguments.push_back(url);
  const pid_t child = StartSdkChild(arguments);
  if (child <= 0) return {};
  int status = 0;
  if (!ExitsWithin(child, kChildSeconds, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return ReadFile(tqtest::TestDir() + "/maps");
}

// What a tq_sdk_child converting `input` into `output` gave: its exit code
// (the first result that was not 0; -1 when it did not end on its own), its
// memory map and the pixels it read ("<w> <h> R G B ...").
struct Conversion {
  int result = -1;
  std::string maps;
  std::string pixels;
};

Conversion ConvertInChild(const std::string& input, const std::string& output,
                          const std::vector<std::string>& environment = {}) {
  const std::string folder = tqtest::TestDir();
  std::filesystem::remove(folder + "/maps");
  std::filesystem::remove(folder + "/pixels");
  Conversion conversion;
  const pid_t child = platformtest::StartHelper("tq_sdk_child", {"convert", input, output, folder}, environment);
  int status = 0;
  if (child <= 0 || !ExitsWithin(child, kChildSeconds, status) || !WIFEXITED(status)) return conversion;
  conversion.result = WEXITSTATUS(status);
  conversion.maps = ReadFile(folder + "/maps");
  conversion.pixels = ReadFile(folder + "/pixels");
  return conversion;
}

// A picture made by ImageMagick: two rows of three colours, 8-bit RGB.
std::string MakePicture(const std::string& name) {
  const std::string path = tqtest::TestDir() + "/" + name;
  const platform::ProgramResult made =
      platform::RunProgram({"convert", "(", "-size", "1x1", "xc:#FF0000", "xc:#00FF00", "xc:#0000FF", "+append", ")",
                            "(", "-size", "1x1", "xc:#FFFFFF", "xc:#000000", "xc:#808040", "+append", ")", "-append",
                            "-type", "TrueColor", "-depth", "8", path},
                           1024, 30000);
  return made.exited && made.exitCode == 0 ? path : std::string();
}
constexpr char kPicturePixels[] = "3 2 255 0 0 0 255 0 0 0 255 255 255 255 0 0 0 128 128 64";

struct TextChild {
  std::string results;  // "<create application> <draw text> <inked bytes>"
  std::string maps;
};

// A tq_sdk_child that made the application object and drew text.
TextChild RunTextChild() {
  const pid_t child = StartSdkChild({"text", tqtest::TestDir()});
  if (child <= 0) return {};
  int status = 0;
  if (!ExitsWithin(child, kChildSeconds, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {ReadFile(tqtest::TestDir() + "/text"), ReadFile(tqtest::TestDir() + "/maps")};
}

// What a tq_sdk_child that looked for the document on `input` gave: its
// result, the corners ("<result> x y x y x y x y") and its memory map.
struct Detection {
  int result = -1;
  std::string region;
  std::string maps;
};

Detection DetectInChild(const std::string& input) {
  const std::string folder = tqtest::TestDir();
  std::filesystem::remove(folder + "/region");
  std::filesystem::remove(folder + "/maps");
  Detection detection;
  const pid_t child = StartSdkChild({"detect", input, folder});
  int status = 0;
  if (child <= 0 || !ExitsWithin(child, kChildSeconds, status) || !WIFEXITED(status)) return detection;
  detection.result = WEXITSTATUS(status);
  detection.region = ReadFile(folder + "/region");
  detection.maps = ReadFile(folder + "/maps");
  return detection;
}

// A light page on a dark desk, made by ImageMagick.
std::string MakeDocumentPicture() {
  const std::string path = tqtest::TestDir() + "/page.png";
  const platform::ProgramResult made =
      platform::RunProgram({"convert", "-size", "320x240", "xc:#303030", "-fill", "#F0F0F0", "-draw",
                            "polygon 70,50 250,40 260,190 80,200", "-type", "TrueColor", "-depth", "8", path},
                           1024, 30000);
  return made.exited && made.exitCode == 0 ? path : std::string();
}

// The corners the SDK linked into this program finds on `path`, as the
// child writes them.
std::string RegionFoundHere(const std::string& path) {
  if (TqInitSdk() != TQ_OK) return {};
  const std::wstring wide(path.begin(), path.end());
  TqImage image = nullptr;
  TqRegionPos region{};
  TqResult result = TqLoadImage(wide.c_str(), TQ_IMAGE_COLOR, &image);
  if (result == TQ_OK) {
    result = TqGetImageObjectRegionPos(image, &region);
    TqDestroyImage(image);
  }
  TqDeinitSdk();
  std::string text = std::to_string(result);
  for (const TqRegionPoint& point : region.points)
    text += ' ' + std::to_string(point.x) + ' ' + std::to_string(point.y);
  return text;
}

// Puts `folder` first on the library search of the children started while
// it lives (before their own run path), as a broken install beside the
// program would be found.
class SearchedFirst {
 public:
  explicit SearchedFirst(const std::string& folder) {
    const char* searched = std::getenv("LD_LIBRARY_PATH");
    had_ = searched != nullptr;
    if (had_) before_ = searched;
    setenv("LD_LIBRARY_PATH", (folder + (had_ ? ":" + before_ : "")).c_str(), 1);
  }
  ~SearchedFirst() {
    if (had_)
      setenv("LD_LIBRARY_PATH", before_.c_str(), 1);
    else
      unsetenv("LD_LIBRARY_PATH");
  }
  SearchedFirst(const SearchedFirst&) = delete;
  SearchedFirst& operator=(const SearchedFirst&) = delete;

 private:
  bool had_ = false;
  std::string before_;
};

constexpr const char* kImagingLibraries[] = {"libTqBaseImaging.so", "libopencv"};

constexpr const char* kWindowLibraries[] = {"libTqBaseWindows.so", "libQt6Gui", "libQt6Widgets",
                                            "libQt6PrintSupport", "libfontconfig"};

TEST(SdkLoadTest, PictureFilesAloneMapNoLibraryOfOtherWorkNorWindowsAndATransferTargetLoadsCurl) {
  const std::string pictures = MapsOfChild("");
  ASSERT_NE(pictures.find("libTqBase.so"), std::string::npos) << "the child ran and copied its map";
  for (const char* library : {"libcurl", "libasound", "libavcodec", "libtiff", "libgif", "libuuid", "libudev"})
    EXPECT_EQ(pictures.find(library), std::string::npos) << library;
  for (const char* library : kImagingLibraries) EXPECT_EQ(pictures.find(library), std::string::npos) << library;
  for (const char* library : kWindowLibraries) EXPECT_EQ(pictures.find(library), std::string::npos) << library;

  const std::string transfer = MapsOfChild("http://127.0.0.1:9/upload");
  ASSERT_NE(transfer.find("libTqBase.so"), std::string::npos);
  EXPECT_NE(transfer.find("libcurl"), std::string::npos);
}

TEST(SdkLoadTest, TiffAndGifFilesLoadTheirLibraryWhenFirstUsed) {
  const std::string png = MakePicture("made.png");
  const std::string tiff = MakePicture("made.tif");
  ASSERT_FALSE(png.empty() || tiff.empty()) << "ImageMagick could not make the pictures";
  struct Case {
    std::string input, output;
    const char* loads;
  } cases[] = {
      {tiff, tqtest::TestDir() + "/out.bmp", "libtiff"},
      {png, tqtest::TestDir() + "/out.tif", "libtiff"},
      {png, tqtest::TestDir() + "/out.gif", "libgif"},
  };
  for (const Case& c : cases) {
    const Conversion conversion = ConvertInChild(c.input, c.output);
    EXPECT_EQ(conversion.result, TQ_OK) << c.output;
    EXPECT_EQ(conversion.pixels, kPicturePixels) << c.input;
    EXPECT_NE(conversion.maps.find(c.loads), std::string::npos) << c.output;
    for (const char* library : kImagingLibraries)
      EXPECT_EQ(conversion.maps.find(library), std::string::npos) << c.output << ": " << library;
    EXPECT_TRUE(std::filesystem::exists(c.output)) << c.output;
  }
  // What was written reads back the same.
  for (const char* written : {"/out.tif", "/out.gif"}) {
    const Conversion back = ConvertInChild(tqtest::TestDir() + written, tqtest::TestDir() + "/back.bmp");
    EXPECT_EQ(back.result, TQ_OK) << written;
    EXPECT_EQ(back.pixels, kPicturePixels) << written;
  }
}

TEST(SdkLoadTest, AFormatWhoseLibraryCannotBeLoadedFailsAsAnUnreadableFileAndSaysWhyInTheLog) {
  const std::string png = MakePicture("made.png");
  const std::string tiff = MakePicture("made.tif");
  ASSERT_FALSE(png.empty() || tiff.empty()) << "ImageMagick could not make the pictures";
  // Files that are no libraries, found first under the names the SDK loads.
  const std::string broken = tqtest::TestDir() + "/broken-libraries";
  std::filesystem::create_directories(broken);
  for (const char* name : {"libtiff.so.6", "libgif.so.7"}) std::ofstream(broken + "/" + name) << "not a library\n";
  const char* searched = std::getenv("LD_LIBRARY_PATH");
  const std::string searchFirst = "LD_LIBRARY_PATH=" + broken + (searched ? ":" + std::string(searched) : "");
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");

  struct Case {
    std::string input, output;
    int result;
    const char* library;  // as a pattern
  } cases[] = {
      {tiff, tqtest::TestDir() + "/out.bmp", TQ_E_NOT_DECODABLE, "libtiff\\.so\\.6"},
      {png, tqtest::TestDir() + "/out.tif", TQ_E_IO, "libtiff\\.so\\.6"},
      {png, tqtest::TestDir() + "/out.gif", TQ_E_IO, "libgif\\.so\\.7"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(log);
    const Conversion conversion = ConvertInChild(c.input, c.output, {searchFirst});
    EXPECT_EQ(conversion.result, c.result) << c.output;
    EXPECT_FALSE(std::filesystem::exists(c.output)) << c.output;
    const std::string text = ReadFile(log);
    const std::regex line(LogLinePattern("Description", std::string(".*") + c.library + ".*"));
    EXPECT_TRUE(std::regex_search(text, line)) << c.output << "\n" << text;
  }
}

TEST(SdkLoadTest, TransfersWithoutALoadableLibcurlGiveEighteenAndSayWhyInTheLog) {
  const std::string broken = tqtest::TestDir() + "/broken-libraries";
  std::filesystem::create_directories(broken);
  std::ofstream(broken + "/libcurl.so.4") << "not a library\n";
  const char* searched = std::getenv("LD_LIBRARY_PATH");
  const std::string searchFirst = "LD_LIBRARY_PATH=" + broken + (searched ? ":" + std::string(searched) : "");
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");
  const std::string folder = tqtest::TestDir();
  const pid_t child = platformtest::StartHelper("tq_sdk_child", {"transfers", folder}, {searchFirst});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(ExitsWithin(child, kChildSeconds, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status;
  // File, stream, FTP session, HTTP target.
  EXPECT_EQ(ReadFile(folder + "/transfers"), "18 18 18 18");
  EXPECT_FALSE(std::filesystem::exists(folder + "/download.bin"));
  const std::string text = ReadFile(log);
  EXPECT_TRUE(std::regex_search(text, std::regex(LogLinePattern("Description", ".*libcurl\\.so\\.4.*")))) << text;
}

TEST(SdkLoadTest, TheApplicationObjectAndTextOnAPictureLoadTheWindowModule) {
  const TextChild child = RunTextChild();
  ASSERT_FALSE(child.results.empty()) << "the child ran";
  int created = -1, drawn = -1, inked = 0;
  ASSERT_EQ(std::sscanf(child.results.c_str(), "%d %d %d", &created, &drawn, &inked), 3) << child.results;
  EXPECT_EQ(created, TQ_OK);
  EXPECT_EQ(drawn, TQ_OK);
  EXPECT_GT(inked, 0) << "the text was drawn";
  for (const char* library : kWindowLibraries) EXPECT_NE(child.maps.find(library), std::string::npos) << library;
}

TEST(SdkLoadTest, FindingADocumentLoadsTheImagingModuleAndFindsWhatTheSdkFindsInProcess) {
  const std::string page = MakeDocumentPicture();
  ASSERT_FALSE(page.empty()) << "ImageMagick could not make the picture";
  const std::string expected = RegionFoundHere(page);
  ASSERT_EQ(expected.rfind("0 ", 0), 0u) << "the page is found in this process: " << expected;

  const Detection detection = DetectInChild(page);
  EXPECT_EQ(detection.result, TQ_OK);
  EXPECT_EQ(detection.region, expected);
  for (const char* library : kImagingLibraries) EXPECT_NE(detection.maps.find(library), std::string::npos) << library;
  // The GUI stays out.
  for (const char* library : kWindowLibraries) EXPECT_EQ(detection.maps.find(library), std::string::npos) << library;
}

// The first calls into the window and imaging halves, made at once from
// several threads, load the modules once and all reach them; a few rounds,
// each a new process.
TEST(SdkLoadTest, FirstCallsIntoTheModulesFromManyThreadsAllReachThem) {
  for (int round = 0; round < 5; ++round) {
    const pid_t child = StartSdkChild({"race", tqtest::TestDir()});
    ASSERT_GT(child, 0);
    const int status = WaitChild(child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadFile(tqtest::TestDir() + "/race"), "8 8") << "round " << round;
    const std::string maps = ReadFile(tqtest::TestDir() + "/maps");
    EXPECT_NE(maps.find("libTqBaseWindows.so"), std::string::npos);
    EXPECT_NE(maps.find("libTqBaseImaging.so"), std::string::npos);
  }
}

// A libTqBase.so without its window module beside it (a broken install):
// the window functions say the library is missing, the picture functions
// work, the log says why, and nothing crashes.
TEST(SdkLoadTest, AMissingWindowModuleGivesNoLibraryAndALogLine) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tqtest::TestDir()) / "lonely";
  fs::create_directories(folder);
  fs::copy_file(fs::path(tqtest::BinDir()) / "libTqBase.so", folder / "libTqBase.so");
  ASSERT_FALSE(fs::exists(folder / "libTqBaseWindows.so"));
  const SearchedFirst search(folder.string());
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");

  const TextChild child = RunTextChild();
  ASSERT_FALSE(child.results.empty()) << "the child ran";
  EXPECT_EQ(child.results, "18 18 0");
  EXPECT_NE(child.maps.find((folder / "libTqBase.so").string()), std::string::npos) << "the copy was used";
  EXPECT_EQ(child.maps.find("libTqBaseWindows.so"), std::string::npos);
  EXPECT_NE(ReadFile(log).find("The window module could not be loaded"), std::string::npos) << ReadFile(log);
}

// The same without the imaging module: finding a document says the library
// is missing, converting pictures works, the log says why, nothing crashes.
TEST(SdkLoadTest, AMissingImagingModuleGivesNoLibraryAndALogLine) {
  namespace fs = std::filesystem;
  const std::string page = MakeDocumentPicture();
  ASSERT_FALSE(page.empty()) << "ImageMagick could not make the picture";
  const fs::path folder = fs::path(tqtest::TestDir()) / "without-imaging";
  fs::create_directories(folder);
  fs::copy_file(fs::path(tqtest::BinDir()) / "libTqBase.so", folder / "libTqBase.so");
  ASSERT_FALSE(fs::exists(folder / "libTqBaseImaging.so"));
  const SearchedFirst search(folder.string());
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");

  const Detection detection = DetectInChild(page);
  EXPECT_EQ(detection.result, TQ_E_NO_LIBRARY);
  EXPECT_EQ(detection.region.rfind("18 ", 0), 0u) << detection.region;
  EXPECT_NE(detection.maps.find((folder / "libTqBase.so").string()), std::string::npos) << "the copy was used";
  for (const char* library : kImagingLibraries) EXPECT_EQ(detection.maps.find(library), std::string::npos) << library;
  const std::regex line(
      LogLinePattern("Description", "The imaging module could not be loaded: .*libTqBaseImaging\\.so.*"));
  EXPECT_TRUE(std::regex_search(ReadFile(log), line)) << ReadFile(log);

  const Conversion conversion = ConvertInChild(page, tqtest::TestDir() + "/page.bmp");
  EXPECT_EQ(conversion.result, TQ_OK);
  EXPECT_TRUE(fs::exists(tqtest::TestDir() + "/page.bmp"));
}

// A copy of the SDK's three libraries in <test dir>/<name>, made anew.
std::filesystem::path FreshLibraryFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tqtest::TestDir()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* module : {"libTqBase.so", "libTqBaseImaging.so", "libTqBaseWindows.so"})
    fs::copy_file(fs::path(tqtest::BinDir()) / module, folder / module);
  return folder;
}

// With `module` damaged in `folder`, searched first: the first use of that
// module (text on a picture for the window module, finding the document on
// `page` for the imaging module) gives 18 as for a missing module, in a
// process that took libTqBase.so from `folder` and mapped nothing of the
// damaged module, and the log says why, with `reason` (a pattern).
void ExpectRefusedLikeAMissingModule(const std::filesystem::path& folder, const std::string& module,
                                     const std::string& page, const std::string& log, const std::string& reason,
                                     const std::string& what) {
  std::filesystem::remove(log);
  const SearchedFirst search(folder.string());
  const bool windows = module == "libTqBaseWindows.so";
  std::string maps;
  if (windows) {
    const TextChild child = RunTextChild();
    EXPECT_EQ(child.results, "18 18 0") << what;
    maps = child.maps;
  } else {
    const Detection detection = DetectInChild(page);
    EXPECT_EQ(detection.result, TQ_E_NO_LIBRARY) << what;
    maps = detection.maps;
  }
  EXPECT_NE(maps.find((folder / "libTqBase.so").string()), std::string::npos) << what << ": the copy was used";
  EXPECT_EQ(maps.find(module), std::string::npos) << what;
  const std::regex line(LogLinePattern("Description", std::string("The ") + (windows ? "window" : "imaging") +
                                                          " module could not be loaded: .*" + module + ": " + reason +
                                                          ".*"));
  EXPECT_TRUE(std::regex_search(ReadFile(log), line)) << what << "\n" << ReadFile(log);
}

// A module cut short (a broken copy, a disk that filled up during an
// update) would be mapped all the same and end the process with SIGBUS on
// first use: it is refused like a missing one, with 18 and a log line.
TEST(SdkLoadTest, AModuleCutShortGivesNoLibraryAndALogLine) {
  namespace fs = std::filesystem;
  const std::string page = MakeDocumentPicture();
  ASSERT_FALSE(page.empty()) << "ImageMagick could not make the picture";
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");
  enum Cut { kTo4KiB, kToHalf, kOneByteShort };  // of what the module maps
  struct Case {
    const char* cut;
    Cut to;
  } cases[] = {
      {"libTqBaseWindows.so", kTo4KiB},
      {"libTqBaseWindows.so", kToHalf},
      {"libTqBaseImaging.so", kTo4KiB},
      {"libTqBaseImaging.so", kToHalf},
      {"libTqBaseImaging.so", kOneByteShort},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.cut) + " cut " + std::to_string(int{c.to});
    const fs::path folder = FreshLibraryFolder("cut");
    const uint64_t loaded = tqtest::LoadedBytes(folder / c.cut);
    ASSERT_GT(loaded, 8192u) << what;
    fs::resize_file(folder / c.cut, c.to == kTo4KiB ? 4096 : c.to == kToHalf ? loaded / 2 : loaded - 1);
    ExpectRefusedLikeAMissingModule(folder, c.cut, page, log, "cut short", what);
  }
}

// A FIFO, directory, socket, device or link loop in place of a module: the
// loader would wait for ever on the FIFO, under the module's once-only
// lock, and every thread that needs the module with it. It is refused like
// a missing module, with 18 and a log line naming what is there; threads
// calling in at once all return.
TEST(SdkLoadTest, AModuleThatIsNoRegularFileGivesNoLibraryAndALogLineAndHoldsNoThreadUp) {
  const std::string page = MakeDocumentPicture();
  ASSERT_FALSE(page.empty()) << "ImageMagick could not make the picture";
  const std::string log = tqtest::TestDir() + "/sdk.log";
  WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");
  for (const char* module : {"libTqBaseImaging.so", "libTqBaseWindows.so"}) {
    for (const tqtest::NotAFile kind : tqtest::kEveryNotAFile) {
      const std::string what = std::string(module) + " as " + tqtest::NameOf(kind);
      const std::filesystem::path folder = FreshLibraryFolder("not-a-file");
      ASSERT_TRUE(tqtest::PlaceNotAFile(kind, (folder / module).string())) << what;
      ExpectRefusedLikeAMissingModule(folder, module, page, log, ".*" + tqtest::RefusalOf(kind), what);
      if (kind != tqtest::NotAFile::kFifo) continue;

      // Eight threads making their first calls into both halves at once.
      const SearchedFirst search(folder.string());
      const pid_t child = StartSdkChild({"race", tqtest::TestDir()});
      ASSERT_GT(child, 0);
      int status = 0;
      ASSERT_TRUE(ExitsWithin(child, kChildSeconds, status)) << what << ": the threads hung";
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
      EXPECT_TRUE(ReadFile(tqtest::TestDir() + "/race").ends_with(" 8")) << what << ": every thread returned";
    }
  }
}


// Where the system keeps `soname` (Debian's multiarch folder first); empty
// when it is in none of the usual folders.
std::string SystemLibrary(const std::string& soname) {
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
    std::error_code error;
    const std::filesystem::path found = std::filesystem::canonical(std::string(folder) + "/" + soname, error);
    if (!error) return found.string();
  }
  return {};
}

// A copy of `library` that ends halfway through what the loader maps (half
// the file may hold all of that, the rest being symbols and sections).
bool WriteCopyCutInItsSegments(const std::string& library, const std::string& cut) {
  std::error_code error;
  std::filesystem::copy_file(library, cut, std::filesystem::copy_options::overwrite_existing, error);
  const uint64_t loaded = tqtest::LoadedBytes(library);
  if (!error && loaded > 0) std::filesystem::resize_file(cut, loaded / 2, error);
  return !error && loaded > 0;
}

// What the SDK loads (FFmpeg from a configured folder, the imaging module
// beside libTqBase.so, the packed barcode engine as unpacked) is replaced
// by a FIFO, a folder, a copy cut short or itself again between loads: every
// load ends, with 18 or the library loaded whole (a FIFO waited on would
// hold the child, a cut copy mapped would end it with SIGBUS). FFmpeg and
// the module are refused in each damaged form; the barcode engine is
// unpacked over whatever lies there. A swap in the moment between the
// check and the loader's own open is not defended (see platform/Library.h).
TEST(SdkLoadTest, WhatReplacesALibraryBetweenLoadsGives18OrLoadsWhole) {
  namespace fs = std::filesystem;
  struct Row {
    std::string load;  // what the child loads
    std::string swapped;
    std::vector<tqtest::PathMaker> kinds;  // the last one is the library
  };
  const std::string log = tqtest::TestDir() + "/sdk.log";
  const auto rowFor = [&](const std::string& load) {
    WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n");
    const fs::path folder = fs::path(tqtest::TestDir()) / ("swapped-" + load);
    if (load == "media") {
      fs::remove_all(folder);
      fs::create_directories(folder);
      for (const char* soname : tq::capture::kFfmpegLibraryFiles) {
        const std::string system = SystemLibrary(soname);
        EXPECT_FALSE(system.empty()) << soname;
        fs::create_symlink(system, folder / soname);
      }
      const std::string format = SystemLibrary(tq::capture::kFfmpegLibraryFiles[0]);
      EXPECT_TRUE(WriteCopyCutInItsSegments(format, (folder / "cut").string()));
      WriteSdkIni("[Sdk]\nLogName=Description\nLogPathName=" + log + "\n[MediaMgr]\nLibPath=" + folder.string() + "/\n");
      return Row{load, (folder / tq::capture::kFfmpegLibraryFiles[0]).string(),
                 {tqtest::MakeFifo(), tqtest::MakeHardLink((folder / "cut").string()), tqtest::MakeSymlink(format)}};
    }
    fs::path pristine;
    fs::path swapped;
    if (load == "module") {
      FreshLibraryFolder(folder.filename().string());
      swapped = folder / "libTqBaseImaging.so";
      pristine = folder / "pristine";
      fs::rename(swapped, pristine);
    } else {
      // The engine's member where the SDK unpacks it, the pristine one
      // unpacked beside (hard links need the same file system).
      const std::string engines = tq::EngineTempFolder();
      pristine = fs::path(engines).parent_path().parent_path() / "pristine";
      fs::remove_all(pristine);
      fs::create_directories(pristine);
      std::vector<std::string> members;
      EXPECT_EQ(tq::UnpackEngineContainer(pristine.string() + "/", tqtest::BinDir() + "/BarcodeRecognition.tqcdat", &members),
                tq::UnpackStatus::kUnpacked);
      EXPECT_EQ(members.size(), 1u);
      swapped = fs::path(engines) / (members.empty() ? "none" : members[0]);
      pristine /= members.empty() ? "none" : members[0];
    }
    EXPECT_TRUE(WriteCopyCutInItsSegments(pristine.string(), pristine.string() + ".cut"));
    EXPECT_EQ(link(pristine.c_str(), swapped.c_str()), 0);
    return Row{load, swapped.string(),
               {tqtest::MakeFifo(), tqtest::MakeHardLink(pristine.string() + ".cut"), tqtest::MakeHardLink(pristine.string())}};
  };
  const std::string report = tqtest::TestDir() + "/load";
  // The counts of one child's loads: "<loaded> <refused> <other>"; empty when
  // it did not end by itself within the bound or ended by a signal.
  const auto runChild = [&](const Row& row, int rounds, const std::string& what) {
    fs::remove_all(report);
    const pid_t child = StartSdkChild({"load", row.load, std::to_string(rounds), tqtest::TestDir()});
    int status = 0;
    if (child <= 0) return std::string();
    if (!ExitsWithin(child, 2 * kChildSeconds, status)) {
      ADD_FAILURE() << what << ": a load waits on the FIFO";
      return std::string();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << what << ": status " << status << " (ended by a signal: a damaged file was mapped)";
      return std::string();
    }
    return ReadFile(report);
  };
  const tqtest::PathMaker folder = [](const std::string& at) { return fs::create_directory(at); };
  for (const char* load : {"media", "module", "barcode"}) {
    Row row = rowFor(load);
    if (::testing::Test::HasFailure()) return;
    row.kinds.insert(row.kinds.begin() + 1, folder);
    // The module is looked for beside the libTqBase.so the child uses.
    std::optional<SearchedFirst> search;
    if (row.load == "module") search.emplace(fs::path(row.swapped).parent_path().string());
    for (int round = 0; round < 2; ++round) {
      for (size_t kind = 0; kind < row.kinds.size(); ++kind) {
        const bool library = kind + 1 == row.kinds.size();
        const std::string what = row.load + ", kind " + std::to_string(kind) + ", round " + std::to_string(round);
        fs::remove_all(row.swapped);
        ASSERT_TRUE(row.kinds[kind](row.swapped)) << what;
        const std::string counts = runChild(row, 1, what);
        if (library || row.load != "barcode")
          EXPECT_EQ(counts, library ? "1 0 0" : "0 1 0") << what;
        else
          EXPECT_TRUE(counts == "1 0 0" || counts == "0 1 0") << what << ": " << counts;
      }
    }
  }
}

}  // namespace
