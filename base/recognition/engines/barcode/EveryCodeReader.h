#pragma once
// Every code on a grey picture through the ZXing decoder, driven so that
// none of the decoder's internal consistency checks can end the process:
// its merge of results compares two linear codes of the same symbology and
// text by a rule that asserts, which a page reaches whenever such a code is
// seen twice (in two layers of the scale pyramid, upright and turned, or two
// equal codes on one page). Matrix codes go through one call with every
// search on (their comparison is safe; a symbol the decoder reports twice,
// once only partly located, is kept once); linear codes are read one per call
// and painted out of a private copy before the next call, so no call ever
// holds two of them.
#include <cstdint>
#include <string>
#include <vector>

#include <ZXing/BarcodeFormat.h>

#include "LinearCodeExtent.h"

namespace tq::engines {

struct ReadCode {
  ZXing::BarcodeFormat format;
  std::string text;  // UTF-8
  PixelBox box;      // pixels of the picture
};

// Every code found, each once, at most `maxCount`, top to bottom and then
// left to right by the top-left corner of its box. Throws what the decoder
// or the allocator throws.
std::vector<ReadCode> ReadEveryCode(const GreyView& picture, int maxCount);

}  // namespace tq::engines
