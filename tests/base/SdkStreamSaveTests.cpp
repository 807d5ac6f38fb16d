// Saves into streams, as a host program that also encodes pictures itself
// sees them: the page faults of the saves and of the host's own
// libjpeg-turbo encodes between them, against the same host doing the saves
// with plain libjpeg-turbo calls (tq_stream_save_host, each run a fresh
// process, so that what the allocator learnt in one never helps another).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "SdkTestSupport.h"
#include "support/TestEnv.h"

using namespace sdktest;

namespace {

constexpr int kRounds = 10;
// Faults a round that either side may take beyond the plain road.
constexpr long kSlackPerRound = 4;

struct Faults {
  bool ran = false;
  long saves = 0;  // the saves' own, summed over the rounds
  long host = 0;   // the host's own encodes between them
};

Faults RunHost(const std::string& saver, const std::string& stream, const std::string& entry) {
  const std::string report = tqtest::TestDir() + "/faults-" + saver + "-" + stream + "-" + entry;
  const pid_t child =
      platformtest::StartHelper("tq_stream_save_host", {saver, stream, entry, std::to_string(kRounds), report});
  int status = 0;
  Faults faults;
  if (child <= 0 || !ExitsWithin(child, 120, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return faults;
  std::istringstream counts(ReadFile(report));
  faults.ran = static_cast<bool>(counts >> faults.saves >> faults.host);
  return faults;
}

// A 1920 x 1080 picture saved round after round: as JPEG into one stream
// kept, and in each format a stream takes into a new stream each time,
// through each of the two stream saves. The plain road is tjCompress2 into a
// buffer kept, or into one of the same room made and freed each time.
// Neither our saves nor the host's encodes may take more than a few faults a
// round beyond what they take beside the plain road.
TEST(StreamSaves, TakeNoMoreFreshPagesThanPlainEncodesAndLeaveTheHostsAsTheyAre) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "page faults count what the allocator hands out, and sanitizer builds replace the allocator";
#endif
  struct Row {
    const char* stream;
    const char* condition;
    std::vector<const char*> formats;
  };
  const Row rows[] = {
      {"kept", "one stream saved into again and again", {"jpeg"}},
      {"new", "a new stream for each save", {"jpeg", "png", "tiff", "bmp", "gif"}},
  };
  for (const Row& row : rows) {
    for (const char* entry : {"colour", "alpha"}) {
      const Faults plain = RunHost("turbo", row.stream, entry);
      for (const char* format : row.formats) {
        SCOPED_TRACE(std::string(row.condition) + ", " + entry + " image as " + format);
        const Faults ours = RunHost(std::string("sdk-") + format, row.stream, entry);
        ASSERT_TRUE(plain.ran && ours.ran) << "the host did not finish";
        EXPECT_LE(ours.saves, plain.saves + kSlackPerRound * kRounds)
            << "faults of " << kRounds << " saves: ours " << ours.saves << ", tjCompress2 " << plain.saves;
        EXPECT_LE(ours.host, plain.host + kSlackPerRound * kRounds)
            << "faults of the host's own " << kRounds << " encodes: beside ours " << ours.host
            << ", beside tjCompress2 " << plain.host;
      }
    }
  }
}

}  // namespace
