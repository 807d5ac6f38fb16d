#include "identity/CardFont.h"

#include <fontconfig/fontconfig.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <cmath>
#include <QString>
#include <mutex>

#include "platform/Application.h"
#include "platform/Text.h"

namespace tq {
namespace {

// The family fontconfig chooses for the face with Chinese text in mind.
QString ChineseFamilyFor(const std::string& face) {
  QString family;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

// The font database exists only once a GUI application is fully made.
bool CanLookAtFonts() { return qobject_cast<QGuiApplication*>(platform::ReadyApplication()) != nullptr; }

}  // namespace

void PrepareCardFont() {
  // Without a GUI application the cards get no text anyway (see
  // CardComposer.cpp); a later call, once there is one, does the work.
  if (!CanLookAtFonts()) return;
  static std::once_flag once;
  std::call_once(once, [] {
    const QString face = QString::fromWCharArray(kCardFontFace);
    if (QFontDatabase::hasFamily(face)) return;
    const QString family = ChineseFamilyFor(platform::WideToUtf8(kCardFontFace));
    if (!family.isEmpty()) QFont::insertSubstitution(face, family);
  });
}

int CardCharacterHeight(int cellHeight) {
  if (!CanLookAtFonts()) return cellHeight;
  static const double cellPerEm = [] {
    PrepareCardFont();
    QFont font(QString::fromWCharArray(kCardFontFace));
    font.setPixelSize(100);
    font.setWeight(static_cast<QFont::Weight>(555));
    const double height = QFontMetricsF(font).height();
    return height > 0 ? height / 100.0 : 1.0;
  }();
  return static_cast<int>(std::lround(cellHeight / cellPerEm));
}

}  // namespace tq
