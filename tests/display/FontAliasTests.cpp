// Faces the windows name that Linux desktops lack map to installed faces of
// the same script and style.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <cwchar>

#include "core/sdk/FontRecord.h"

namespace {

QString FamilyFor(const wchar_t* face) {
  TqFontInfo info{};
  info.height = 24;
  std::wcscpy(info.faceName, face);
  return QFontInfo(tq::ToQFont(info)).family();
}

TEST(FontAliases, NamedFacesMapToInstalledOnes) {
  EXPECT_TRUE(FamilyFor(L"微软雅黑").startsWith("Noto Sans CJK")) << FamilyFor(L"微软雅黑").toStdString();
  EXPECT_TRUE(FamilyFor(L"Microsoft YaHei").startsWith("Noto Sans CJK"));
  const QString serif = FamilyFor(L"Times New Roman");
  EXPECT_TRUE(serif.contains("Serif")) << serif.toStdString();
}

}  // namespace
