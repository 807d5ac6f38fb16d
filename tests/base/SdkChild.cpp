// Helper process of the SDK tests; uses libTqBase.so through its exports only.
//   log <count> <tag>   - writes <count> lines on the channel "Stress"
//   crash [<ini> <new dump path>] - crashes, after rewriting DumpPathName of
//                                   the settings file when asked
//   crash-handled <marker> - catches SIGSEGV itself (its handler creates
//                         <marker> and exits with 42), then starts the SDK and
//                         crashes
//   maps <folder> [url] - saves a small picture as JPEG into <folder> and loads
//                         it back, tries an HTTP target for <url> when given,
//                         then copies its memory map to <folder>/maps
//   convert <input> <output> <folder> - loads <input> in colour, writes its
//                         pixels to <folder>/pixels ("<w> <h>" then R G B of
//                         each pixel, rows top-down), saves it as <output>
//                         and copies its memory map to <folder>/maps; exits
//                         with the first result that is not 0
//   detect <input> <folder> - loads <input> in colour and finds the document
//                         on it, writes "<result> <x y of the four corners>"
//                         to <folder>/region and copies its memory map to
//                         <folder>/maps; exits with the first result that is
//                         not 0
//   text <folder>       - creates the application object and draws text on a
//                         picture, writes "<create result> <draw result>
//                         <inked bytes>" to <folder>/text and copies its
//                         memory map to <folder>/maps
//   transfers <folder>  - tries each way a transfer starts (URL to file and to
//                         stream, an FTP session, an HTTP target) against a
//                         closed loopback port; writes their results, space
//                         separated, to <folder>/transfers
//   race <folder>       - threads that start together make the first calls
//                         into the window and imaging halves (a forwarded
//                         export of each, text on a picture and a pixel
//                         operation, all with a null argument); writes
//                         "<count of expected results> <threads>" to
//                         <folder>/race and copies its memory map
//   measure-while-made <folder> - workers measure text over and over while
//                         the main thread creates the application object;
//                         writes "<create result> <unexpected results>
//                         <all measured once made>" to <folder>/measure
//   load media|module|barcode <rounds> <folder> - loads and unloads FFmpeg
//                         (the media manager), the imaging module (once: it
//                         stays) or the packed barcode engine <rounds> times;
//                         writes "<loaded> <refused as missing> <other>" to
//                         <folder>/load
//   layout <export> <sibling> <report> - calls the create (or open) export named
//                         <export> (media, barcode, text, idreader, certreader,
//                         collector-zv, collector-idfprcap, collector-zaz,
//                         collector-zkfp, matcher-own, matcher-idfpr, signpad)
//                         and destroys what it made; writes "<result>
//                         <sibling loaded 0|1>" to <report>, where <sibling> is
//                         the library a vendor library finds beside itself
//   dlopen <library> <sibling> <report> - the same for a plain dlopen of
//                         <library>: "<loaded 0|1> <sibling loaded 0|1>"
#include <dlfcn.h>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstring>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"

namespace {

void IgnoreCertEvent(TqCertRecoDevice, int32_t, CertRecoInfo, void*) {}

// What the export called `name` gives; what it made is destroyed again.
TqResult CreateAndDestroy(const std::string& name) {
  const auto collector = [](const wchar_t* classId) {
    TqFpCollectorMgr manager = nullptr;
    const TqResult result = TqCreateFpCollectorMgr(classId, nullptr, nullptr, &manager);
    if (result == TQ_OK) TqDestroyFpCollectorMgr(manager);
    return result;
  };
  const auto matcher = [](const wchar_t* classId) {
    TqFpMgr manager = nullptr;
    const TqResult result = TqCreateFpMgr(classId, &manager);
    if (result == TQ_OK) TqDestroyFpMgr(manager);
    return result;
  };
  if (name == "media") {
    TqMediaMgr manager = nullptr;
    const TqResult result = TqCreateMediaMgr(0, &manager);
    if (result == TQ_OK) TqDestroyMediaMgr(manager);
    return result;
  }
  if (name == "barcode") {
    TqBarcodeMgr manager = nullptr;
    const TqResult result = TqCreateBarcodeMgr(nullptr, &manager);
    if (result == TQ_OK) TqDestroyBarcodeMgr(manager);
    return result;
  }
  if (name == "text") {
    TqOcrMgr manager = nullptr;
    const TqResult result = TqCreateOcrMgr(TQ_CLSID_OCR_MGR_TEXT, &manager);
    if (result == TQ_OK) TqDestroyOcrMgr(manager);
    return result;
  }
  if (name == "idreader") {
    TqIdReaderMgr manager = nullptr;
    const TqResult result = TqCreateIdReaderMgr(nullptr, nullptr, &manager);
    if (result == TQ_OK) TqDestroyIdReaderMgr(manager);
    return result;
  }
  if (name == "certreader") {
    TqCertRecoDevice device = nullptr;
    const TqResult result = TqOpenCertRecoDevice(IgnoreCertEvent, nullptr, &device);
    if (result == TQ_OK) TqCloseCertRecoDevice(device);
    return result;
  }
  if (name == "collector-zv") return collector(TQ_CLSID_FP_COLLECTOR_ZV);
  if (name == "collector-idfprcap") return collector(TQ_CLSID_FP_COLLECTOR_ID_FPRCAP);
  if (name == "collector-zaz") return collector(TQ_CLSID_FP_COLLECTOR_ZAZ);
  if (name == "collector-zkfp") return collector(TQ_CLSID_FP_COLLECTOR_ZKFP);
  if (name == "matcher-own") return matcher(TQ_CLSID_FP_MGR_OWN);
  if (name == "matcher-idfpr") return matcher(TQ_CLSID_FP_MGR_ID_FPR);
  if (name == "signpad") {
    TqSignPadMgr manager = nullptr;
    const TqResult result = TqCreateSignPadMgr(nullptr, nullptr, &manager);
    if (result == TQ_OK) TqDestroySignPadMgr(manager);
    return result;
  }
  return -1;
}

// Whether the library at `path` is loaded in the process.
int Loaded(const char* path) {
  void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle ? 1 : 0;
}

// A crash that is expected makes no core file.
void NoCoreFile() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

const char* g_marker = nullptr;

void OwnCrashHandler(int) {
  close(open(g_marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  _exit(42);
}

__attribute__((noinline)) void Crash() {
  // An unmapped address just above null: a real fault, and not the null
  // store a sanitizer would stop first. Opaque, so the store is kept.
  volatile int* volatile nowhere = reinterpret_cast<volatile int*>(16);
  *nowhere = 1;
}

// A colour image's pixels as text, top row first, R G B each (the image
// holds B, G, R, its rows bottom-up).
void WritePixels(TqImage image, const std::string& path) {
  int32_t width = 0, height = 0, step = 0;
  unsigned char* bits = nullptr;
  TqGetImageWidth(image, &width);
  TqGetImageHeight(image, &height);
  TqGetImageWidthStep(image, &step);
  TqGetImageBits(image, &bits);
  std::ofstream out(path);
  out << width << ' ' << height;
  for (int32_t y = 0; bits && y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const unsigned char* pixel = bits + static_cast<size_t>(height - 1 - y) * step + x * 3;
      out << ' ' << int{pixel[2]} << ' ' << int{pixel[1]} << ' ' << int{pixel[0]};
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "log") == 0) {
    TqInitSdk();
    const int count = std::atoi(argv[2]);
    const std::wstring filler(2000, L'x');
    for (int i = 0; i < count; ++i) TqWriteSdkMsg(L"Stress", L"%s %05d %ls", argv[3], i, filler.c_str());
    TqDeinitSdk();
    return 0;
  }
  if ((argc == 2 || argc == 4) && std::strcmp(argv[1], "crash") == 0) {
    NoCoreFile();
    TqInitSdk();
    if (argc == 4) {
      FILE* ini = std::fopen(argv[2], "w");
      if (!ini) return 3;
      std::fprintf(ini, "[Sdk]\nDumpPathName=%s\n", argv[3]);
      std::fclose(ini);
    }
    Crash();
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "crash-handled") == 0) {
    NoCoreFile();
    g_marker = argv[2];
    struct sigaction own{};
    own.sa_handler = OwnCrashHandler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGSEGV, &own, nullptr);
    TqInitSdk();
    Crash();
    return 1;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "maps") == 0) {
    TqInitSdk();
    const std::string folder = argv[2];
    const std::wstring picture(folder.begin(), folder.end());
    TqImage image = nullptr, loaded = nullptr;
    if (TqCreateImage(64, 48, 1, &image) != TQ_OK || TqSaveImage(image, (picture + L"/small.jpg").c_str(), 90) ||
        TqLoadImage((picture + L"/small.jpg").c_str(), 0, &loaded) != TQ_OK)
      return 3;
    TqDestroyImage(loaded);
    TqDestroyImage(image);
    if (argc == 4) {
      const std::string url = argv[3];
      // Whether a server answers or not, checking the URL took libcurl in.
      TqHttp http = nullptr;
      if (TqCreateHttp(std::wstring(url.begin(), url.end()).c_str(), &http) == TQ_OK) TqDestroyHttp(http);
    }
    std::ofstream(folder + "/maps") << std::ifstream("/proc/self/maps").rdbuf();
    TqDeinitSdk();
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "convert") == 0) {
    TqInitSdk();
    const std::string input = argv[2], output = argv[3], folder = argv[4];
    TqImage image = nullptr;
    TqResult result = TqLoadImage(std::wstring(input.begin(), input.end()).c_str(), TQ_IMAGE_COLOR, &image);
    if (result == TQ_OK) {
      WritePixels(image, folder + "/pixels");
      result = TqSaveImage(image, std::wstring(output.begin(), output.end()).c_str(), 90);
      TqDestroyImage(image);
    }
    std::ofstream(folder + "/maps") << std::ifstream("/proc/self/maps").rdbuf();
    TqDeinitSdk();
    return result;
  }
  if (argc == 4 && std::strcmp(argv[1], "detect") == 0) {
    TqInitSdk();
    const std::string input = argv[2], folder = argv[3];
    TqImage image = nullptr;
    TqRegionPos region{};
    TqResult result = TqLoadImage(std::wstring(input.begin(), input.end()).c_str(), TQ_IMAGE_COLOR, &image);
    if (result == TQ_OK) {
      result = TqGetImageObjectRegionPos(image, &region);
      TqDestroyImage(image);
    }
    std::ofstream out(folder + "/region");
    out << result;
    for (const TqRegionPoint& point : region.points) out << ' ' << point.x << ' ' << point.y;
    out.close();
    std::ofstream(folder + "/maps") << std::ifstream("/proc/self/maps").rdbuf();
    TqDeinitSdk();
    return result;
  }
  if (argc == 3 && std::strcmp(argv[1], "text") == 0) {
    TqInitSdk();
    const std::string folder = argv[2];
    const TqResult created = TqCreateApplication();
    TqFontInfo info{};
    info.height = -24;
    std::wcscpy(info.faceName, L"DejaVu Sans");
    TqFont font = nullptr;
    TqImage image = nullptr;
    if (TqCreateFont(&info, &font) != TQ_OK || TqCreateImage(64, 48, 1, &image) != TQ_OK) return 3;
    const TqResult drawn = TqDrawImageString(image, 4, 4, L"Hi", font, 0xffffff, 255);
    unsigned char* bits = nullptr;
    int32_t step = 0, inked = 0;
    if (TqGetImageBits(image, &bits) != TQ_OK || TqGetImageWidthStep(image, &step) != TQ_OK) return 3;
    for (int32_t i = 0; i < step * 48; ++i) inked += bits[i] != 0;
    std::ofstream(folder + "/text") << created << ' ' << drawn << ' ' << inked;
    std::ofstream(folder + "/maps") << std::ifstream("/proc/self/maps").rdbuf();
    TqDestroyImage(image);
    TqDestroyFont(font);
    if (created == TQ_OK) TqDestroyApplication();
    TqDeinitSdk();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "transfers") == 0) {
    TqInitSdk();
    const std::string folder = argv[2];
    const std::wstring target = std::wstring(folder.begin(), folder.end()) + L"/download.bin";
    TqStream stream = nullptr;
    TqFtp ftp = nullptr;
    TqHttp http = nullptr;
    if (TqCreateStream(&stream) != TQ_OK) return 3;
    std::ofstream(folder + "/transfers")
        << TqDownloadUrlFile(L"http://127.0.0.1:9/x", target.c_str()) << ' '
        << TqDownloadUrlFileToStream(L"http://127.0.0.1:9/x", stream) << ' '
        << TqCreateFtp(L"ftp://127.0.0.1:9/", &ftp) << ' ' << TqCreateHttp(L"http://127.0.0.1:9/", &http);
    TqDestroyStream(stream);
    if (ftp) TqDestroyFtp(ftp);
    if (http) TqDestroyHttp(http);
    TqDeinitSdk();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "race") == 0) {
    TqInitSdk();
    const std::string folder = argv[2];
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads}, expected{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        double clarity = 0;
        bool ok = false;
        switch (i % 4) {
          case 0: ok = TqClearViewerImage(nullptr) == TQ_E_NULL_HANDLE; break;
          case 1: ok = TqDrawImageString(nullptr, 0, 0, L"x", nullptr, 0, 255) == TQ_E_BAD_ARGUMENT; break;
          case 2: ok = TqGetImageClarity(nullptr, &clarity) == TQ_E_BAD_ARGUMENT; break;
          default: ok = TqResizeImage(nullptr, nullptr) == TQ_E_BAD_ARGUMENT; break;
        }
        if (ok) expected.fetch_add(1);
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::ofstream(folder + "/race") << expected.load() << ' ' << kThreads;
    std::ofstream(folder + "/maps") << std::ifstream("/proc/self/maps").rdbuf();
    TqDeinitSdk();
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "layout") == 0) {
    TqInitSdk();
    // The device families follow hot-plug on the creating thread's loop.
    TqCreateApplication();
    const TqResult result = CreateAndDestroy(argv[2]);
    std::ofstream(argv[4]) << result << ' ' << Loaded(argv[3]);
    TqDestroyApplication();
    TqDeinitSdk();
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "dlopen") == 0) {
    void* handle = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    std::ofstream(argv[4]) << (handle ? 1 : 0) << ' ' << Loaded(argv[3]);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "load") == 0) {
    TqInitSdk();
    const std::string what = argv[2];
    const int rounds = std::atoi(argv[3]);
    int loaded = 0, missing = 0, other = 0;
    for (int round = 0; round < rounds; ++round) {
      TqResult result = TQ_E_FAILED;
      if (what == "media") {
        TqMediaMgr manager = nullptr;
        result = TqCreateMediaMgr(0, &manager);
        if (result == TQ_OK) TqDestroyMediaMgr(manager);
      } else if (what == "module") {
        // A null argument reaches the module's own checks once it is loaded.
        result = TqResizeImage(nullptr, nullptr);
        if (result == TQ_E_BAD_ARGUMENT) result = TQ_OK;
      } else if (what == "barcode") {
        TqBarcodeMgr manager = nullptr;
        result = TqCreateBarcodeMgr(nullptr, &manager);
        if (result == TQ_OK) TqDestroyBarcodeMgr(manager);
      }
      (result == TQ_OK ? loaded : result == TQ_E_NO_LIBRARY ? missing : other) += 1;
    }
    std::ofstream(std::string(argv[4]) + "/load") << loaded << ' ' << missing << ' ' << other;
    TqDeinitSdk();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "measure-while-made") == 0) {
    TqInitSdk();
    TqFontInfo info{};
    info.height = -20;
    std::wcscpy(info.faceName, L"DejaVu Sans");
    TqFont font = nullptr;
    if (TqCreateFont(&info, &font) != TQ_OK) return 3;
    constexpr int kWorkers = 4;
    std::atomic<int> measuring{0}, unexpected{0}, measuredOnceMade{0};
    std::atomic<bool> made{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
      workers.emplace_back([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool counted = false;
        while (std::chrono::steady_clock::now() < deadline) {
          const bool wasMade = made.load();
          int32_t width = 0;
          const TqResult result = TqGetStrLocation(0, 0, L"Hi", font, nullptr, nullptr, &width, nullptr);
          if (!counted) measuring.fetch_add(1);
          counted = true;
          // Until the object is made: 1, or a real measure.
          if (result == TQ_OK ? width <= 0 : (result != TQ_E_FAILED || wasMade)) unexpected.fetch_add(1);
          if (wasMade) {
            if (result == TQ_OK) measuredOnceMade.fetch_add(1);
            break;
          }
        }
      });
    }
    while (measuring.load() < kWorkers) std::this_thread::yield();
    const TqResult created = TqCreateApplication();
    made.store(true);
    for (std::thread& worker : workers) worker.join();
    std::ofstream(std::string(argv[2]) + "/measure")
        << created << ' ' << unexpected.load() << ' ' << (measuredOnceMade.load() == kWorkers);
    TqDestroyFont(font);
    if (created == TQ_OK) TqDestroyApplication();
    TqDeinitSdk();
    return 0;
  }
  std::fprintf(stderr,
               "usage: log <count> <tag> | crash [<ini> <dump>] | crash-handled <marker> | maps <folder> [url]"
               " | convert <input> <output> <folder> | detect <input> <folder> | text <folder> | transfers <folder>"
               " | race <folder> | measure-while-made <folder>\n");
  return 2;
}
