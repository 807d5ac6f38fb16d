// The shipped OCR engines through the public header: a rendered page of
// English and Chinese text read back, and every document format opened by
// the matching tool.
#include <gtest/gtest.h>
#include <omp.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "RecognitionTestSupport.h"
#include "platform/Spawn.h"
#include "support/TestEnv.h"

namespace {

const std::vector<std::wstring> kLines = {L"Document camera suite", L"Resident card 2024", L"文字识别测试"};

TqImage RenderedPage() {
  QImage page(900, 360, QImage::Format_RGB888);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.setPen(Qt::black);
  QFont font("Noto Sans CJK SC");
  font.setPixelSize(40);
  painter.setFont(font);
  int y = 80;
  for (const std::wstring& line : kLines) {
    painter.drawText(40, y, QString::fromStdWString(line));
    y += 100;
  }
  painter.end();
  // QImage's RGB888 rows are R, G, B top-down; the SDK wants B, G, R.
  QImage bgr = page.rgbSwapped();
  TqImage image = nullptr;
  TqCreateImageFromRawData(bgr.constBits(), bgr.width(), bgr.height(), static_cast<int32_t>(bgr.bytesPerLine()),
                           TQ_IMAGE_COLOR, TQ_ROWS_TOP_DOWN, &image);
  return image;
}

std::wstring WithoutSpaces(const std::wstring& text) {
  std::wstring kept;
  for (wchar_t c : text)
    if (!std::iswspace(c)) kept += c;
  return kept;
}

// 1 - edit distance / length of the longer text.
double Similarity(const std::wstring& a, const std::wstring& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = row[j];
      row[j] = next;
    }
  }
  const size_t longer = std::max(a.size(), b.size());
  return longer ? 1.0 - static_cast<double>(row[b.size()]) / longer : 1.0;
}

size_t ThreadsOfThisProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

class OcrEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    page_ = RenderedPage();
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    TqDestroyImage(page_);
    TqDeinitSdk();
  }
  TqImage page_ = nullptr;
};

TEST_F(OcrEngineTest, TheTextEngineReadsAPageOfEnglishAndChinese) {
  TqOcrMgr mgr = nullptr;
  ASSERT_EQ(TqCreateOcrMgr(TQ_CLSID_OCR_MGR_TEXT, &mgr), TQ_OK);
  TqOcrInfo info = nullptr;
  ASSERT_EQ(TqCreateOcrInfo(mgr, page_, &info), TQ_OK);
  const wchar_t* text = nullptr;
  ASSERT_EQ(TqGetOcrPlainText(info, &text), TQ_OK);
  std::wstring expected;
  for (const std::wstring& line : kLines) expected += line;
  EXPECT_GE(Similarity(WithoutSpaces(text), WithoutSpaces(expected)), 0.8) << QString::fromWCharArray(text).toStdString();
  TqDestroyOcrInfo(info);
  TqDestroyOcrMgr(mgr);
}

TEST_F(OcrEngineTest, TheDocumentEngineWritesEveryFormat) {
  TqOcrMgr mgr = nullptr;
  ASSERT_EQ(TqCreateOcrMgr(nullptr, &mgr), TQ_OK);
  TqOcrInfo info = nullptr;
  EXPECT_EQ(TqCreateOcrInfo(mgr, page_, &info), TQ_E_NOT_SUPPORTED);
  const std::string folder = tqtest::TestDir() + "/";
  struct Case {
    int32_t format;
    const char* file;
  };
  for (const Case& c : {Case{TQ_OCR_FORMAT_TEXT, "page.txt"}, Case{TQ_OCR_FORMAT_HOCR, "page.hocr"},
                        Case{TQ_OCR_FORMAT_PDF, "page.pdf"}, Case{TQ_OCR_FORMAT_PDF_TEXT, "page-text.pdf"}}) {
    SCOPED_TRACE(c.file);
    const QString path = QString::fromStdString(folder + c.file);
    ASSERT_EQ(TqOcrToFile(mgr, page_, path.toStdWString().c_str(), c.format), TQ_OK);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    switch (c.format) {
      case TQ_OCR_FORMAT_TEXT:
        EXPECT_TRUE(QString::fromUtf8(bytes).contains("camera"));
        break;
      case TQ_OCR_FORMAT_HOCR: {
        QXmlStreamReader xml(bytes);
        bool page = false;
        while (!xml.atEnd()) {
          xml.readNext();
          if (xml.isStartElement() && xml.attributes().value("class") == QLatin1String("ocr_page")) page = true;
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_TRUE(page);
        break;
      }
      default: {
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        const platform::ProgramResult qpdf = platform::RunProgram({"qpdf", "--check", path.toStdString()}, 1 << 16, 30000);
        ASSERT_TRUE(qpdf.exited);
        EXPECT_EQ(qpdf.exitCode, 0) << qpdf.output;
      }
    }
  }
  TqDestroyOcrMgr(mgr);
}

// The engines' parallel sections run on the calling thread alone: worker
// threads would spin on a busy machine's cores between sections. A worker
// pool belongs to the thread that started it and outlives the read, so each
// read runs on a thread of its own and the process's threads are counted
// while that thread still lives. One read first, on this thread, so that
// the engine and the SDK have started whatever they keep. The caller's own
// OpenMP settings on that thread are as it left them after the read.
TEST_F(OcrEngineTest, AReadRunsOnTheCallingThreadAlone) {
  const std::wstring documentPath = QString::fromStdString(tqtest::TestDir() + "/page.txt").toStdWString();
  struct Case {
    const char* name;
    const wchar_t* classId;
    std::function<TqResult(TqOcrMgr, TqImage)> read;
  };
  const Case cases[] = {
      {"text engine", TQ_CLSID_OCR_MGR_TEXT,
       [](TqOcrMgr mgr, TqImage page) {
         TqOcrInfo info = nullptr;
         const TqResult result = TqCreateOcrInfo(mgr, page, &info);
         TqDestroyOcrInfo(info);
         return result;
       }},
      {"document engine", TQ_CLSID_OCR_MGR_DOCUMENT,
       [&documentPath](TqOcrMgr mgr, TqImage page) {
         return TqOcrToFile(mgr, page, documentPath.c_str(), TQ_OCR_FORMAT_TEXT);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TqOcrMgr mgr = nullptr;
    ASSERT_EQ(TqCreateOcrMgr(c.classId, &mgr), TQ_OK);
    ASSERT_EQ(c.read(mgr, page_), TQ_OK);
    size_t before = 0, after = 0;
    TqResult read = TQ_OK;
    int levelsAfter = -1, dynamicAfter = -1, threadsAfter = -1;
    std::thread reader([&] {
      omp_set_max_active_levels(2);
      omp_set_dynamic(0);
      omp_set_num_threads(3);
      before = ThreadsOfThisProcess();
      read = c.read(mgr, page_);
      after = ThreadsOfThisProcess();
      levelsAfter = omp_get_max_active_levels();
      dynamicAfter = omp_get_dynamic();
      threadsAfter = omp_get_max_threads();
    });
    reader.join();
    EXPECT_EQ(read, TQ_OK);
    EXPECT_EQ(after, before);
    EXPECT_EQ(levelsAfter, 2);
    EXPECT_EQ(dynamicAfter, 0);
    EXPECT_EQ(threadsAfter, 3);
    TqDestroyOcrMgr(mgr);
  }
}

}  // namespace
