/*
 * Keeps a mutex-guarded set of live font records, so registering, unregistering and copying agree
 * across threads.
 */
#include "core/sdk/LiveFonts.h"

#include <mutex>
#include <unordered_set>

namespace tq {
namespace {

std::mutex g_liveLock;
std::unordered_set<const TqFontRec*>& LiveFonts() {
  // Allocated once and never destroyed.
  static auto* fonts = new std::unordered_set<const TqFontRec*>;
  return *fonts;
}

}  // namespace

void RegisterFont(const TqFontRec* font) {
  std::lock_guard lock(g_liveLock);
  LiveFonts().insert(font);
}

bool UnregisterFont(const TqFontRec* font) {
  std::lock_guard lock(g_liveLock);
  return LiveFonts().erase(font) != 0;
}

bool CopyLiveFont(const TqFontRec* font, TqFontInfo* info) {
  std::lock_guard lock(g_liveLock);
  // The record is read only after its membership is checked under the lock.
  if (!LiveFonts().count(font)) return false;
  *info = font->info;
  return true;
}

}  // namespace tq
