#include "core/sdk/FontRecord.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/FontAliases.h"

namespace tq {
namespace {

std::mutex g_liveLock;
std::unordered_set<const TqFontRec*>& LiveFonts() {
  static auto* fonts = new std::unordered_set<const TqFontRec*>;
  return *fonts;
}

}  // namespace

QFont ToQFont(const TqFontInfo& info) {
  platform::InstallFontAliases();
  QFont font(QString::fromWCharArray(info.faceName));
  const int height = std::abs(info.height);
  if (height > 0) font.setPixelSize(height);
  if (info.weight > 0) font.setWeight(static_cast<QFont::Weight>(info.weight));
  font.setItalic(info.italic != 0);
  font.setUnderline(info.underline != 0);
  font.setStrikeOut(info.strikeOut != 0);
  return font;
}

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
  if (!LiveFonts().count(font)) return false;
  *info = font->info;
  return true;
}

}  // namespace tq
