/*
 * Parses one fixed fontconfig XML document of strong family aliases into the current fontconfig
 * configuration, at most once per process through a once-flag, so later QFont lookups of the
 * aliased families reach the preferred installed faces.
 */
#include "platform/FontAliases.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace platform {
namespace {

// Strong bindings: the preferred faces replace the missing one outright
// instead of competing with the default sans face.
constexpr char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="strong">
    <family>微软雅黑</family>
    <prefer><family>Noto Sans CJK SC</family><family>WenQuanYi Micro Hei</family><family>DejaVu Sans</family></prefer>
  </alias>
  <alias binding="strong">
    <family>Microsoft YaHei</family>
    <prefer><family>Noto Sans CJK SC</family><family>WenQuanYi Micro Hei</family><family>DejaVu Sans</family></prefer>
  </alias>
  <alias binding="strong">
    <family>Times New Roman</family>
    <prefer><family>Liberation Serif</family><family>DejaVu Serif</family><family>Noto Serif CJK SC</family></prefer>
  </alias>
</fontconfig>
)";

}  // namespace

void InstallFontAliases() {
  static std::once_flag once;
  std::call_once(once, [] {
    // When FcInit fails, the lambda still returns normally, so the flag counts as run and later
    // calls do not retry.
    if (!FcInit()) return;
    FcConfig* config = FcConfigGetCurrent();
    // FcFalse is the complain flag, so fontconfig stays quiet on a parse error, and the result is
    // ignored here.
    if (config) FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliases), FcFalse);
  });
}

}  // namespace platform
