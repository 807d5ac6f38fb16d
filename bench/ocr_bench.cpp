// Text OCR on a machine whose cores are all busy: the first read of a
// 1400 x 500 page of text in a fresh process (the engine starts in it) and a
// second read in the same process, quiet and then with one spinning thread
// per core started here, in wall time and in CPU time of the whole reading
// process (the engine's worker threads count). Every measurement runs in a
// child process of its own (this program with --read), so each first read
// is a real first read. Medians over the iterations; the ratios are busy
// over quiet.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "platform/Spawn.h"

namespace {

constexpr int kChildTimeoutMs = 600000;

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Read {
  double wallMs = 0, cpuMs = 0;
};

// One text read through the public header, timed on the wall clock and on
// the process's CPU clock.
bool TimedRead(TqOcrMgr mgr, TqImage page, Read& read) {
  const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
  TqOcrInfo info = nullptr;
  const bool ok = TqCreateOcrInfo(mgr, page, &info) == TQ_OK;
  read = {Now(CLOCK_MONOTONIC) - wall, Now(CLOCK_PROCESS_CPUTIME_ID) - cpu};
  TqDestroyOcrInfo(info);
  return ok;
}

// --read <picture>: the child's part; prints "reads <first wall> <first CPU>
// <second wall> <second CPU>" in milliseconds.
int ReadTwice(const char* picture) {
  if (TqInitSdk() != TQ_OK) return 2;
  const std::filesystem::path path(picture);
  TqImage page = nullptr;
  TqOcrMgr mgr = nullptr;
  Read first, second;
  const bool ok = TqLoadImage(path.wstring().c_str(), TQ_IMAGE_COLOR, &page) == TQ_OK &&
                  TqCreateOcrMgr(TQ_CLSID_OCR_MGR_TEXT, &mgr) == TQ_OK && TimedRead(mgr, page, first) &&
                  TimedRead(mgr, page, second);
  if (ok) std::printf("reads %.1f %.1f %.1f %.1f\n", first.wallMs, first.cpuMs, second.wallMs, second.cpuMs);
  std::fflush(stdout);
  TqDestroyOcrMgr(mgr);
  TqDestroyImage(page);
  TqDeinitSdk();
  return ok ? 0 : 1;
}

// One spinning thread per CPU this process may run on, until destroyed.
class BusyLoops {
 public:
  BusyLoops() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

struct Reads {
  Read first, second;
};

// Empty when the child read the page twice, else what went wrong.
std::string ReadInChild(const std::string& picture, Reads& reads) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const platform::ProgramResult result = platform::RunProgram({self, "--read", picture}, 1 << 16, kChildTimeoutMs);
  if (!result.exited) return result.started ? "the reading process was killed or timed out" : "no reading process";
  if (result.exitCode != 0)
    return "the reading process ended with " + std::to_string(result.exitCode) + " (is the text engine built?)";
  const size_t at = result.output.rfind("reads ");
  std::istringstream line(at == std::string::npos ? std::string() : result.output.substr(at + 6));
  line >> reads.first.wallMs >> reads.first.cpuMs >> reads.second.wallMs >> reads.second.cpuMs;
  return line.fail() ? "the reading process printed no times" : "";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The page: several lines of English in ImageMagick's default font, 40
// pixels of white around them.
bool MakePage(const std::string& path) {
  const std::string text =
      "The quick brown fox jumps over the lazy dog. A document camera reads pages of text, cards and receipts and "
      "turns them into files that can be searched and copied. Resident card 2024, page 17 of 240. Please keep "
      "this receipt: order 58213 was paid on 12 March at 10:45 and will be delivered within five working days. "
      "Questions about the delivery go to the service desk on the ground floor.";
  const platform::ProgramResult made =
      platform::RunProgram({"convert", "-size", "1320x420", "-background", "white", "-fill", "black", "-pointsize",
                            "30", "caption:" + text, "-bordercolor", "white", "-border", "40", path},
                           1 << 16, 60000);
  return made.exited && made.exitCode == 0;
}

void BM_FirstAndSecondReadQuietAndBusy(benchmark::State& state) {
  char folder[] = "/tmp/ocr-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string picture = std::string(folder) + "/page.png";
  std::vector<double> quietFirst, quietFirstCpu, quietSecond, quietSecondCpu;
  std::vector<double> busyFirst, busyFirstCpu, busySecond, busySecondCpu;
  if (!MakePage(picture)) state.SkipWithError("ImageMagick's convert could not draw the page");
  for (auto _ : state) {
    if (state.error_occurred()) break;
    Reads quiet, busy;
    std::string failure = ReadInChild(picture, quiet);
    if (failure.empty()) {
      BusyLoops loops;
      failure = ReadInChild(picture, busy);
    }
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    quietFirst.push_back(quiet.first.wallMs), quietFirstCpu.push_back(quiet.first.cpuMs);
    quietSecond.push_back(quiet.second.wallMs), quietSecondCpu.push_back(quiet.second.cpuMs);
    busyFirst.push_back(busy.first.wallMs), busyFirstCpu.push_back(busy.first.cpuMs);
    busySecond.push_back(busy.second.wallMs), busySecondCpu.push_back(busy.second.cpuMs);
  }
  std::filesystem::remove_all(folder);
  if (quietFirst.empty()) return;
  const auto set = [&state](const char* name, double value) { state.counters[name] = value; };
  set("quiet_first_ms", Median(quietFirst)), set("quiet_first_cpu_ms", Median(quietFirstCpu));
  set("quiet_second_ms", Median(quietSecond)), set("quiet_second_cpu_ms", Median(quietSecondCpu));
  set("busy_first_ms", Median(busyFirst)), set("busy_first_cpu_ms", Median(busyFirstCpu));
  set("busy_second_ms", Median(busySecond)), set("busy_second_cpu_ms", Median(busySecondCpu));
  set("first_wall_ratio", Median(busyFirst) / Median(quietFirst));
  set("first_cpu_ratio", Median(busyFirstCpu) / Median(quietFirstCpu));
  set("second_wall_ratio", Median(busySecond) / Median(quietSecond));
  set("second_cpu_ratio", Median(busySecondCpu) / Median(quietSecondCpu));
}
BENCHMARK(BM_FirstAndSecondReadQuietAndBusy)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadTwice(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
