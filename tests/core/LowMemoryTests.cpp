// Exports that run out of memory end with a result code, never by an
// exception that ends the caller's process. Each row runs in a helper
// process of its own (tq_low_memory_child) that lowers its address-space
// limit, against the HTTP and FTP test servers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PeerProcess.h"
#include "TqBase.h"
#include "platform/ChildProcess.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using nettest::PeerProcess;

struct ChildEnd {
  bool inTime = false;
  int status = 0;
};

// Runs tq_low_memory_child with the arguments; killed when it takes longer
// than `seconds`.
ChildEnd RunChild(const std::vector<std::string>& arguments, int seconds) {
  ChildEnd end;
  const pid_t child = platformtest::StartHelper("tq_low_memory_child", arguments);
  if (child >= 0) end.inTime = platformtest::ExitsWithin(child, seconds, end.status);
  return end;
}

class LowMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(ftpRoot_);
    fs::create_directories(dir_ / "requests");
    http_ = std::make_unique<PeerProcess>("tq_http_peer.py", std::vector<std::string>{(dir_ / "requests").string()});
    ftp_ = std::make_unique<PeerProcess>("tq_ftp_peer.py", std::vector<std::string>{ftpRoot_.string()});
    ASSERT_NE(http_->Port(), 0) << "the HTTP test server did not start";
    ASSERT_NE(ftp_->Port(), 0) << "the FTP test server did not start";
  }

  const fs::path dir_ = tqtest::TestDir();
  const fs::path ftpRoot_ = dir_ / "ftproot";
  std::unique_ptr<PeerProcess> http_;
  std::unique_ptr<PeerProcess> ftp_;
};

// Every export that takes a URL, a path or a name, given one of 60 million
// characters with 16 MiB of address space left: the text cannot be
// converted, and the export says so with 7.
TEST_F(LowMemory, AnArgumentThatCannotBeConvertedGivesSevenNotAnAbort) {
  struct Case {
    const char* row;
    TqResult expected;
  };
  const Case cases[] = {
      {"TqDownloadUrlFile:url", TQ_E_NO_MEMORY},
      {"TqDownloadUrlFile:path", TQ_E_NO_MEMORY},
      {"TqDownloadUrlFileToStream:url", TQ_E_NO_MEMORY},
      {"TqCreateFtp:url", TQ_E_NO_MEMORY},
      {"TqFtpUpload:localPath", TQ_E_NO_MEMORY},
      {"TqFtpUpload:remoteName", TQ_E_NO_MEMORY},
      {"TqFtpUploadFromStream:remoteName", TQ_E_NO_MEMORY},
      {"TqFtpDownload:remoteName", TQ_E_NO_MEMORY},
      {"TqFtpDownload:localPath", TQ_E_NO_MEMORY},
      {"TqFtpDownloadToStream:remoteName", TQ_E_NO_MEMORY},
      {"TqCreateHttp:url", TQ_E_NO_MEMORY},
      {"TqHttpUpload:localPath", TQ_E_NO_MEMORY},
      {"TqHttpUpload:name", TQ_E_NO_MEMORY},
      {"TqHttpUploadFromStream:name", TQ_E_NO_MEMORY},
      {"TqLoadImage:path", TQ_E_NO_MEMORY},
      {"TqLoadAlphaImage:path", TQ_E_NO_MEMORY},
      {"TqSaveImage:path", TQ_E_NO_MEMORY},
      {"TqSaveAlphaImage:path", TQ_E_NO_MEMORY},
      {"TqCreateImageWriter:path", TQ_E_NO_MEMORY},
      {"TqOpenImageReader:path", TQ_E_NO_MEMORY},
      {"TqCreateDir:path", TQ_E_NO_MEMORY},
      {"TqDeleteDir:path", TQ_E_NO_MEMORY},
      {"TqWriteSdkMsg:format", TQ_E_NO_MEMORY},
      {"TqCreateClient:address", TQ_E_NO_MEMORY},
  };
  const std::string folder = (dir_ / "files").string();
  fs::create_directories(folder);
  for (const Case& c : cases) {
    const ChildEnd end =
        RunChild({"call", c.row, std::to_string(http_->Port()), std::to_string(ftp_->Port()), folder}, 120);
    EXPECT_TRUE(end.inTime) << c.row << ": the call did not return within 120 s";
    if (!WIFEXITED(end.status)) {
      ADD_FAILURE() << c.row << ": ended by signal " << WTERMSIG(end.status);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(end.status), c.expected) << c.row << " (101: a step before the call failed)";
  }
}

// An export handed a large picture (8000 x 6000 colour) with 8 to 48 MiB of
// address space left ends with 7: memory that ran out is neither another
// failure nor "nothing found". Beside each, the common road in the same
// helper just before: the same call without the limit does its work (the
// TIFF as large as the noise it holds, the EAN-13 read, the page's words).
TEST_F(LowMemory, ALargePictureWithLittleMemoryLeftGivesSeven) {
  const fs::path folder = dir_ / "pictures";
  fs::create_directories(folder);
  {
    // RGB32, the format the raster painter draws in: on a 24-bit picture of
    // this size Qt converts in its own worker threads, out of the thread
    // sanitizer's sight.
    QImage lines(3000, 700, QImage::Format_RGB32);
    lines.fill(Qt::white);
    QPainter painter(&lines);
    painter.setPen(Qt::black);
    QFont font("DejaVu Sans");
    font.setPixelSize(160);
    painter.setFont(font);
    painter.drawText(100, 250, "Document camera");
    painter.drawText(100, 550, "Resident card");
    painter.end();
    ASSERT_TRUE(lines.save(QString::fromStdString((folder / "text.png").string())));
  }
  struct Case {
    const char* row;
    std::function<bool(const std::string& said)> commonRoad;
    const char* expected;  // what the common road gives, for the message
  };
  const Case cases[] = {
      {"TqSaveImageToStream:tiff",
       [](const std::string& said) { return std::stoull("0" + said) >= 8000ull * 6000 * 3; },
       "a TIFF of at least the pixels' size"},
      {"TqCreateBarcodeInfo", [](const std::string& said) { return said == "4006381333931"; }, "4006381333931"},
      {"TqCreateOcrInfo",
       [](const std::string& said) {
         return said.find("camera") != std::string::npos && said.find("card") != std::string::npos;
       },
       "the words \"camera\" and \"card\""},
  };
  for (const Case& c : cases) {
    for (const int spareMiB : {8, 24, 48}) {
      SCOPED_TRACE(std::string(c.row) + " with " + std::to_string(spareMiB) + " MiB left");
      const std::string report = (dir_ / "report").string();
      fs::remove(report);
      const ChildEnd end = RunChild({"picture", c.row, std::to_string(spareMiB), folder.string(), report}, 300);
      ASSERT_TRUE(end.inTime) << "the calls did not return within 300 s";
      ASSERT_TRUE(WIFEXITED(end.status)) << "ended by signal " << WTERMSIG(end.status);
      std::istringstream lines(platformtest::ReadFile(report));
      std::string common, said;
      std::getline(lines, common);
      std::getline(lines, said);
      ASSERT_EQ(common, "0") << "the common road (101 from the helper: a step before the calls failed; exit code "
                             << WEXITSTATUS(end.status) << ")";
      EXPECT_TRUE(c.commonRoad(said)) << "the common road gave \"" << said << "\", not " << c.expected;
      EXPECT_EQ(WEXITSTATUS(end.status), TQ_E_NO_MEMORY);
    }
  }
}

// Fifty downloads of 40 MB into streams at once, with 64 MiB of address
// space to share: room a download cannot have at once is no failure, its
// stream grows as the bytes come; the downloads that run out of memory on
// the way end with 7, wherever the allocation that failed was (ours or the
// transfer library's). What is certain on any machine is asserted: the
// helper ends normally, every result is 0, 7 or 15, and every 0 comes with
// the whole body. How many end each way depends on how many run at once,
// which the cores decide, and 15 comes where the machine is so busy that
// the test server sends nothing to a download for the idle window (the
// header's rule for a silent server); the counts are printed.
TEST_F(LowMemory, FiftyStreamDownloadsAtOnceEndWholeOrWithSeven) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer maps a signal context for each thread at its first
  // blocking call, under the limit: a download thread that makes one after
  // the downloads have taken the room ends the process with the runtime's
  // own "failed to allocate", whatever the transfers did. The optimised and
  // AddressSanitizer builds run the row; the thread checks of the transfers
  // are the transfer tests'.
  GTEST_SKIP() << "ThreadSanitizer's per-thread mappings cannot live under the address-space limit";
#endif
  constexpr int kDownloads = 50;
  constexpr int kBodyBytes = 40'000'000;
  const std::string url = "http://127.0.0.1:" + std::to_string(http_->Port()) + "/file/" + std::to_string(kBodyBytes);
  const std::string results = (dir_ / "results").string();
  const ChildEnd end = RunChild(
      {"downloads", url, std::to_string(kBodyBytes), std::to_string(kDownloads), "64", results}, 600);
  ASSERT_TRUE(end.inTime) << "the downloads did not end within 600 s";
  ASSERT_TRUE(WIFEXITED(end.status)) << "ended by signal " << WTERMSIG(end.status);
  ASSERT_EQ(WEXITSTATUS(end.status), 0) << "101: a step before the downloads failed";
  std::istringstream text(platformtest::ReadFile(results));
  int count = 0, completed = 0, noMemory = 0;
  TqResult result;
  for (int whole; text >> result >> whole; ++count) {
    EXPECT_TRUE(result == TQ_OK || result == TQ_E_NO_MEMORY || result == TQ_E_IO)
        << "download " << count << ": " << result;
    if (result == TQ_OK) {
      EXPECT_EQ(whole, 1) << "download " << count << " gave 0 without the whole body";
      ++completed;
    }
    noMemory += result == TQ_E_NO_MEMORY;
  }
  EXPECT_EQ(count, kDownloads);
  std::printf("%d of %d downloads whole, %d with 7, %d with 15\n", completed, count, noMemory,
              count - completed - noMemory);
}

}  // namespace
