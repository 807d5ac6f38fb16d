// Telling a whole PDF from one a failed write spoiled, on a real file from
// Qt's PDF engine and damaged copies of it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/PdfCompleteness.h"
#include "support/TestEnv.h"

namespace {

// Two pages with a picture and text, written to memory.
std::string TwoPagePdf() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    painter.drawImage(QRect(0, 0, 2000, 2000), picture);
    painter.drawText(QPoint(100, 3000), QStringLiteral("first page"));
    writer.newPage();
    painter.drawText(QPoint(100, 100), QStringLiteral("second page"));
  }
  return buffer.data().toStdString();
}

TEST(PdfCompleteness, WholeFilesPassAndCutOrShiftedOnesFail) {
  const std::string whole = TwoPagePdf();
  const size_t table = whole.rfind("\nxref");
  ASSERT_NE(table, std::string::npos);
  const struct {
    const char* name;
    std::function<std::string(std::string)> change;
    bool complete;
  } cases[] = {
      {"as written", [](std::string pdf) { return pdf; }, true},
      {"a line end added after %%EOF", [](std::string pdf) { return pdf + "\r\n"; }, true},
      {"cut in the middle", [](std::string pdf) { return pdf.substr(0, pdf.size() / 2); }, false},
      {"cut before %%EOF", [](std::string pdf) { return pdf.substr(0, pdf.size() - 7); }, false},
      {"cut inside the table", [&](std::string pdf) { return pdf.substr(0, table + 30); }, false},
      // A block lost on the way while later writes landed: the tail is
      // intact, the objects after the hole are not where the table says.
      {"bytes lost before the table", [&](std::string pdf) { return pdf.erase(table / 2, 512); }, false},
      {"objects moved, the table in place",
       [&](std::string pdf) { return pdf.insert(table, 512, ' ').erase(table / 2, 512); }, false},
      {"not a PDF", [](std::string pdf) { return "%PNG" + pdf.substr(4); }, false},
      {"empty", [](std::string) { return std::string(); }, false},
  };
  const std::string path = tqtest::TestDir() + "/completeness.pdf";
  for (const auto& c : cases) {
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.change(whole); }
    EXPECT_EQ(platform::IsCompletePdf(path), c.complete) << c.name;
  }
  EXPECT_FALSE(platform::IsCompletePdf(tqtest::TestDir() + "/no-such.pdf"));
  EXPECT_FALSE(platform::IsCompletePdf(tqtest::TestDir()));
}

}  // namespace
