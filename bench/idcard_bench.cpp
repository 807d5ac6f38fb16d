// Card reading after the device: the text block parse and the composition of
// both card pictures, per card (the photo decoder is the vendor's and left
// out).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "TqBase.h"
#include "identity/CardComposer.h"
#include "identity/CardFont.h"
#include "identity/CardParse.h"
#include "identity/CardPictures.h"
#include "Image/files/ResourceImages.h"

namespace {

// Stores the text as UTF-16 little-endian, low byte first, over bytes / 2 units from offset; once
// the text ends, the rest of the field is padded with spaces. For example u"1" into 2 bytes gives
// 0x31, 0x00.
void PutText(uint8_t* block, size_t offset, size_t bytes, const char16_t* text) {
  for (size_t i = 0; i < bytes / 2; ++i) {
    const char16_t unit = *text ? *text++ : u' ';
    block[offset + 2 * i] = static_cast<uint8_t>(unit & 0xff);
    block[offset + 2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
}

struct Card {
  tq::CardBlocks blocks;
  TqImageRec* front = nullptr;
  TqImageRec* back = nullptr;
  Card() {
    // Blanks the whole 256-byte block to spaces first, so bytes past the last field (from 220 on)
    // read as padding.
    PutText(blocks.text, 0, 256, u"");
    PutText(blocks.text, 0, 30, u"张三丰");
    PutText(blocks.text, 30, 2, u"1");
    PutText(blocks.text, 32, 4, u"01");
    PutText(blocks.text, 36, 16, u"19900105");
    PutText(blocks.text, 52, 70, u"北京市东城区景山前街四号院紫禁城博物院内东华门大街二十号");
    PutText(blocks.text, 122, 36, u"110101199001051234");
    PutText(blocks.text, 158, 30, u"北京市公安局东城分局");
    PutText(blocks.text, 188, 32, u"2015031220350312");
    blocks.textLength = 256;
    // All setup runs in the constructor, before either timed loop begins.
    tq::RegisterCardPictures();
    tq::PrepareCardFont();
    tq::DecodeResourceImage(nullptr, tq::kCardFrontPictureId, TQ_IMAGE_COLOR, &front);
    tq::DecodeResourceImage(nullptr, tq::kCardBackPictureId, TQ_IMAGE_COLOR, &back);
  }
  // Frees both pictures decoded in the constructor.
  ~Card() {
    tq::DeleteImageRecord(front);
    tq::DeleteImageRecord(back);
  }
};

void BM_ParseText(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    // A fresh record each iteration, so its allocation and deletion are part of every timed parse.
    IdInfoRec* info = tq::NewIdInfo();
    tq::ParseIdCardText(card.blocks.text, info);
    benchmark::DoNotOptimize(info->text[0]);
    tq::DeleteIdInfo(info);
  }
}
BENCHMARK(BM_ParseText);

void BM_ParseAndCompose(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    IdInfoRec* info = tq::NewIdInfo();
    // The same text block plus both decoded pictures, so this time covers the parse measured by
    // BM_ParseText as well as the composition.
    tq::ParseIdCardData(card.blocks, nullptr, {card.front, card.back}, info);
    benchmark::DoNotOptimize(info->front);
    tq::DeleteIdInfo(info);
  }
}
BENCHMARK(BM_ParseAndCompose)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads QT_QPA_PLATFORM when QApplication is constructed, so it is set first; "offscreen"
  // lets the benchmark run without a display, and a platform the caller already chose is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TqInitSdk();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  TqDeinitSdk();
  return 0;
}
