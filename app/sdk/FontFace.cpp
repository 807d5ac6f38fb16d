/*
 * Resolves the face a stored setting names to one fontconfig can draw. InstalledFontFace strips
 * any foundry suffix with FontFamilyOf, keeps the face when fontconfig lists that family or it is
 * generic, and otherwise asks fontconfig which family it would use for Chinese sans-serif text.
 */
#include "app/sdk/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <memory>

#include "platform/Text.h"

namespace scanner {
namespace {

// Deleters so each fontconfig object made below is destroyed on every return path.
struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetFree {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

bool FamilyInstalled(const std::string& family) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  std::unique_ptr<FcObjectSet, ObjectSetFree> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  // Lists the fonts matching the family, keeping only the family property; any listed font counts
  // as installed.
  std::unique_ptr<FcFontSet, FontSetFree> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  return fonts && fonts->nfont > 0;
}

// The generic families Qt lists beside the installed ones; fontconfig draws
// them with the faces its configuration gives them.
bool IsGenericFamily(const std::string& family) {
  for (const char* generic : {"Sans Serif", "Serif", "Monospace", "sans-serif", "serif", "monospace"})
    if (strcasecmp(family.c_str(), generic) == 0) return true;
  return false;
}

std::string ChineseSansFamily() {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
  if (!pattern) return {};
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  // The pattern gets the configuration's and the default substitutions before matching, so the
  // match follows the system's font configuration.
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family) return {};
  // The family string belongs to match, so it is copied into the returned string before match is
  // destroyed.
  return reinterpret_cast<const char*>(family);
}

}  // namespace

std::wstring FontFamilyOf(const std::wstring& face) {
  if (face.size() < 4 || face.back() != L']') return face;
  const size_t open = face.rfind(L" [");
  // Needs text before " [" and at least one character inside the brackets: "C059 [UKWN]" gives
  // "C059", while " [X]" and "A []" stay whole.
  if (open == std::wstring::npos || open == 0 || open + 3 >= face.size()) return face;
  return face.substr(0, open);
}

std::wstring InstalledFontFace(const std::wstring& face) {
  if (!FcInit()) return face;
  const std::string name = platform::WideToUtf8(FontFamilyOf(face));
  if (!name.empty() && (FamilyInstalled(name) || IsGenericFamily(name))) return face;
  const std::string substitute = ChineseSansFamily();
  return substitute.empty() ? face : platform::Utf8ToWide(substitute);
}

}  // namespace scanner
