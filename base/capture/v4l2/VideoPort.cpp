/*
 * Keeps one process-wide list of openers: each ScopedVideoPortOpener adds its opener under a fresh
 * id and removes it by that id when destroyed. OpenVideoPort asks the openers newest first and
 * falls back to the machine's node.
 */
#include "capture/v4l2/VideoPort.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace tq::capture {
namespace {

std::mutex g_openersMutex;
uint64_t g_nextOpenerId = 1;
std::vector<std::pair<uint64_t, VideoPortOpener>> g_openers;

}  // namespace

ScopedVideoPortOpener::ScopedVideoPortOpener(VideoPortOpener opener) {
  std::lock_guard<std::mutex> lock(g_openersMutex);
  id_ = g_nextOpenerId++;
  g_openers.emplace_back(id_, std::move(opener));
}

ScopedVideoPortOpener::~ScopedVideoPortOpener() {
  std::lock_guard<std::mutex> lock(g_openersMutex);
  std::erase_if(g_openers, [&](const auto& entry) { return entry.first == id_; });
}

std::unique_ptr<VideoPort> OpenVideoPort(const std::string& node) {
  std::vector<VideoPortOpener> openers;
  {
    std::lock_guard<std::mutex> lock(g_openersMutex);
    for (auto it = g_openers.rbegin(); it != g_openers.rend(); ++it) openers.push_back(it->second);
  }
  // The openers run on a copy taken under the lock, so an opener may install or remove openers
  // itself without deadlock.
  for (const VideoPortOpener& opener : openers)
    if (std::unique_ptr<VideoPort> port = opener(node)) return port;
  return OpenSystemVideoPort(node);
}

}  // namespace tq::capture
