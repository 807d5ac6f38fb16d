#pragma once
// Ours and a peer timed in turns in one benchmark loop: per iteration the
// wall time and the process's CPU time (every thread's, so work handed to
// pools counts) of each side. The counters are medians over the iterations,
// of the times and of ours / peer per iteration, which a burst of load
// elsewhere on the machine skews least; on a loaded machine the CPU times say
// more about the work than the wall times do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

class SideBySide {
 public:
  // Runs ours() then peer() and records both.
  template <typename Ours, typename Peer>
  void Run(Ours&& ours, Peer&& peer) {
    const Mark start = Now();
    ours();
    const Mark middle = Now();
    peer();
    const Mark end = Now();
    Add(ours_, start, middle);
    Add(peer_, middle, end);
  }

  // <ours>_ms, <peer>_ms, ratio; the same with _cpu for CPU time.
  void Report(benchmark::State& state, const std::string& ours, const std::string& peer) const {
    state.counters[ours + "_ms"] = Median(ours_.wall);
    state.counters[peer + "_ms"] = Median(peer_.wall);
    state.counters["ratio"] = MedianRatio(ours_.wall, peer_.wall);
    state.counters[ours + "_cpu_ms"] = Median(ours_.cpu);
    state.counters[peer + "_cpu_ms"] = Median(peer_.cpu);
    state.counters["cpu_ratio"] = MedianRatio(ours_.cpu, peer_.cpu);
  }

 private:
  struct Mark {
    std::chrono::steady_clock::time_point wall;
    double cpuMs;
  };
  struct Times {
    std::vector<double> wall, cpu;
  };

  static Mark Now() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return {std::chrono::steady_clock::now(), cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6};
  }
  static void Add(Times& times, const Mark& from, const Mark& to) {
    times.wall.push_back(std::chrono::duration<double, std::milli>(to.wall - from.wall).count());
    times.cpu.push_back(to.cpuMs - from.cpuMs);
  }
  static double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  }
  static double MedianRatio(const std::vector<double>& ours, const std::vector<double>& peer) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
      if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
    return Median(ratios);
  }

  Times ours_, peer_;
};

}  // namespace bench
