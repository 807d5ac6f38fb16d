// Vendor libraries laid out as vendors ship them, against every export that
// loads a library from a folder of TqBase.ini ("LibPath"): each export loads
// the library of each layout as a plain dlopen of the same file loads it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "capture/recorder/MediaManager.h"
#include "recognition/common/EngineContainer.h"
#include "recognition/common/EngineFolders.h"
#include "support/TestEnv.h"
#include "support/VendorLayouts.h"

using namespace sdktest;

namespace {

namespace fs = std::filesystem;

constexpr int kChildSeconds = 60;

std::string Fake(const std::string& folder, const std::string& file) {
  return tqtest::BinDir() + "/fakes/" + folder + "/" + file;
}

// Where the system keeps `soname`; empty when it is in none of the usual
// folders.
std::string SystemLibrary(const std::string& soname) {
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
    std::error_code error;
    const fs::path found = fs::canonical(std::string(folder) + "/" + soname, error);
    if (!error) return found.string();
  }
  return {};
}

// One export and how its vendor library is put where it looks.
struct Export {
  const char* name;  // as tq_sdk_child names it
  // Lays the export's libraries out in `folder` with its vendor library in
  // `layout`, and gives the settings that point the export there.
  std::string (*layOut)(tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid);
};

// A plain folder of libraries: the vendor library `vendor` as `file` in
// `folder` + `sub`, in the layout, and the others beside it as they are.
std::string PlainFolder(tqtest::VendorLayout layout, const std::string& folder, const std::string& sub,
                        const std::string& vendor, const std::string& file, const std::vector<std::string>& others,
                        const std::string& section, tqtest::LaidOutVendor& laid) {
  const std::string into = folder + sub;
  laid = tqtest::LayOutVendor(layout, vendor, into, file);
  for (const std::string& other : others) fs::copy_file(other, into + "/" + fs::path(other).filename().string());
  return "[" + section + "]\nLibPath=" + folder + "/\n";
}

// A packed engine: the container `container` of the fake, unpacked, its
// engine member `member` put in the layout, and packed again into `folder`.
// The layout is given as unpacked in a folder of its own: the SDK unpacks
// the same files beside each other into its engine folder.
std::string PackedFolder(tqtest::VendorLayout layout, const std::string& folder, const std::string& container,
                         const std::string& member, const std::string& section, tqtest::LaidOutVendor& laid) {
  const std::string original = folder + "-original/", staged = folder + "-staged";
  fs::create_directories(original);
  EXPECT_EQ(tq::UnpackEngineContainer(original, container), tq::UnpackStatus::kUnpacked) << container;
  laid = tqtest::LayOutVendor(layout, original + member, staged, member);
  for (const auto& entry : fs::directory_iterator(original))
    if (entry.path().filename() != member) fs::copy_file(entry.path(), staged / entry.path().filename());
  std::vector<uint8_t> packed;
  for (const auto& entry : fs::directory_iterator(staged)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(tq::AppendContainerMember(entry.path().filename().wstring(),
                                          std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                          packed));
  }
  fs::create_directories(folder);
  std::ofstream(folder + "/" + fs::path(container).filename().string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  return "[" + section + "]\nLibPath=" + folder + "/\n";
}

const Export kExports[] = {
    {"media",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       const auto& files = tq::capture::kFfmpegLibraryFiles;
       laid = tqtest::LayOutVendor(layout, SystemLibrary(files[0]), folder, files[0]);
       for (size_t i = 1; i < files.size(); ++i) fs::create_symlink(SystemLibrary(files[i]), folder + "/" + files[i]);
       return "[MediaMgr]\nLibPath=" + folder + "/\n";
     }},
    {"barcode",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PackedFolder(layout, folder, TQ_FAKES_DIR "/barcode/lib/BarcodeRecognition.tqcdat",
                           "{3FDA8F11-7FAA-42DA-AE92-BE6D4DAD5DBA}.tmp", "BarcodeMgr2", laid);
     }},
    {"text",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PackedFolder(layout, folder, TQ_FAKES_DIR "/ocr/lib/TextRecognition.tqcdat", "9E50D.tmp", "OcrMgr",
                           laid);
     }},
    {"idreader",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       // The other families find nothing, so the sdtapi family's code is
       // the answer.
       std::string ini = PlainFolder(layout, folder, "", Fake("sdtapi", "libsdtapi.so"), "libsdtapi.so",
                                     {Fake("wltrs", "libWltRS.so")}, "IdReaderMgr", laid);
       fs::create_directories(folder + "-none");
       for (const char* section : {"IdReaderMgr2", "IdReaderMgr3", "IdReaderMgr4", "IdReaderMgr5"})
         ini += std::string("[") + section + "]\nLibPath=" + folder + "-none/\n";
       return ini;
     }},
    {"certreader",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "/certReco", Fake("certreader", "libSPHCam_Com.so"), "libSPHCam_Com.so",
                          {Fake("certreader", "libtermb.so"), Fake("certreader", "libIDCardOCR.so")}, "CertReco",
                          laid);
     }},
    {"collector-zv",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", Fake("zvdriver", "libzvCapacitiveDriver.so"),
                          "libzvCapacitiveDriver.so", {}, "FpCollectorMgr", laid);
     }},
    {"collector-idfprcap",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", Fake("idfprcap", "libID_FprCap.so"), "libID_FprCap.so", {},
                          "FpCollectorMgr2", laid);
     }},
    {"collector-zaz",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", Fake("zaz", "libZAZAPIt.so"), "libZAZAPIt.so", {}, "FpCollectorMgr3",
                          laid);
     }},
    {"collector-zkfp",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", Fake("zkfpcollector", "libzkfp.so"), "libzkfp.so", {},
                          "FpCollectorMgr4", laid);
     }},
    {"matcher-own",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", tqtest::BinDir() + "/libzvFpDll.so", "libzvFpDll.so",
                          {tqtest::BinDir() + "/libzvCapacitiveAlg.so"}, "FpMgr", laid);
     }},
    {"matcher-idfpr",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", TQ_FAKES_DIR "/idfpr/lib/libID_Fpr.so", "libID_Fpr.so", {}, "FpMgr2",
                          laid);
     }},
    {"signpad",
     [](tqtest::VendorLayout layout, const std::string& folder, tqtest::LaidOutVendor& laid) {
       return PlainFolder(layout, folder, "", Fake("signpad", "libmcu_Sign.so"), "libmcu_Sign.so", {}, "SignPadMgr",
                          laid);
     }},
};

// What one tq_sdk_child reports ("<result> <sibling loaded>"), or why it
// gave nothing.
std::string RunChild(const std::vector<std::string>& arguments, const tqtest::LaidOutVendor& laid,
                     const std::string& report) {
  fs::remove(report);
  std::vector<std::string> environment;
  if (!laid.libraryPath.empty()) environment.push_back("LD_LIBRARY_PATH=" + laid.libraryPath);
  const pid_t child = platformtest::StartHelper("tq_sdk_child", arguments, environment);
  int status = 0;
  if (child <= 0) return "no child";
  if (!ExitsWithin(child, kChildSeconds, status)) return "the child waits";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended with status " + std::to_string(status);
  return ReadFile(report);
}

void PrintTo(const Export& e, std::ostream* out) { *out << e.name; }

class VendorLayoutTest : public ::testing::TestWithParam<Export> {};

// The export loads its vendor library in every layout as a plain dlopen of
// the same file does: where dlopen loads it, the export gives what it gives
// for the library laid out plainly (never 18), and a library that looks for
// its sibling beside itself finds it.
TEST_P(VendorLayoutTest, LoadsEachLayoutAsAPlainDlopenLoadsIt) {
  const Export& e = GetParam();
  const std::string report = tqtest::TestDir() + "/layout-report";
  std::string plainResult;
  int row = 0;
  for (const tqtest::VendorLayout layout : tqtest::AllVendorLayouts()) {
    const std::string what = std::string(e.name) + ", " + tqtest::LayoutName(layout);
    const std::string folder = tqtest::TestDir() + "/layout-" + std::to_string(++row);
    tqtest::LaidOutVendor laid;
    WriteSdkIni(e.layOut(layout, folder, laid));
    if (HasFatalFailure()) return;
    const bool packed = laid.library.find("-staged/") != std::string::npos;
    const std::string besideDlopen = fs::path(laid.library).parent_path() / "libtqlayout_sibling.so";
    const std::string besideSdk = packed ? tq::EngineTempFolder() + "libtqlayout_sibling.so" : besideDlopen;

    std::istringstream plain(RunChild({"dlopen", laid.library, besideDlopen, report}, laid, report));
    int dlopenLoaded = -1, dlopenSibling = -1;
    plain >> dlopenLoaded >> dlopenSibling;
    ASSERT_EQ(dlopenLoaded, 1) << what << ": the layout itself does not load";
    EXPECT_EQ(dlopenSibling, layout == tqtest::VendorLayout::kBeside ? 1 : 0) << what << ": the layout itself";

    std::istringstream sdk(RunChild({"layout", e.name, besideSdk, report}, laid, report));
    std::string result;
    int sdkSibling = -1;
    sdk >> result >> sdkSibling;
    if (layout == tqtest::VendorLayout::kPlain) {
      plainResult = result;
      EXPECT_NE(result, "18") << what << ": the plain library does not load";
    } else {
      EXPECT_EQ(result, plainResult) << what;
    }
    EXPECT_EQ(sdkSibling, dlopenSibling) << what << ": the library did not find its sibling beside itself";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExportWithALibPath, VendorLayoutTest, ::testing::ValuesIn(kExports),
                         [](const ::testing::TestParamInfo<Export>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
