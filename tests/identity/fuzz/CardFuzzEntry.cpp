/*
 * Feeds one input to three parsers in turn and checks what the record and the converted text must
 * satisfy.
 */
#include "CardFuzzEntry.h"

#include <algorithm>
#include <cwchar>
#include <span>

#include "identity/CardParse.h"
#include "identity/VendorText.h"
#include "identity/readers/ch9326/Ch9326Frames.h"

namespace cardfuzz {

bool ParseEverything(const uint8_t* data, size_t size) {
  // Shorter input is parsed zero-padded and longer input is cut to the block size.
  uint8_t block[tq::kCardTextBytes] = {};
  std::copy_n(data, std::min(size, sizeof block), block);
  IdInfoRec* info = tq::NewIdInfo();
  // A failed allocation counts as a pass.
  if (!info) return true;
  tq::ParseIdCardText(block, info);
  bool ok = true;
  for (int32_t id = 0; id <= 80; ++id) {
    tq::IdInfoSlot slot;
    if (!tq::FindIdInfoSlot(id, &slot)) continue;
    // A slot whose text fills its whole width without a terminator fails, and once ok is false it
    // stays false.
    ok = ok && wcsnlen(info->text + slot.offset, static_cast<size_t>(slot.width)) < static_cast<size_t>(slot.width);
  }
  tq::DeleteIdInfo(info);

  tq::ReadReplyGatherer gatherer;
  size_t at = 0;
  while (at < size) {
    // The chunk size is the smallest of the bytes left, kBridgeChunkBytes and the chunk's first
    // byte mod 33 (0 to 32, for example 65 gives 32). A chunk of 0 ends the loop.
    const size_t chunk = std::min<size_t>({size - at, tq::kBridgeChunkBytes, static_cast<size_t>(data[at] % 33)});
    if (!gatherer.Append(std::span(data + at, chunk)) || chunk == 0) break;
    at += chunk;
  }
  tq::CardBlocks blocks;
  gatherer.Blocks(&blocks);

  const std::wstring text = tq::VendorTextToWide(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  return ok && text.size() <= 64;
}

}  // namespace cardfuzz
