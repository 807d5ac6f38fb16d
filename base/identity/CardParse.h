#pragma once
// Turns the data read from a card into a filled IdInfo: the text block cut
// into fields, the photo decoded through the card-photo decoder, the
// fingerprint data split into two records, then the composed card pictures.
// Never fails as a whole: what cannot be had stays empty. Runs on the
// reader's thread on a record no other thread sees yet.
#include <string>

#include "identity/CardBlocks.h"
#include "identity/IdInfoRecord.h"

namespace platform {
class SharedLibrary;
}

namespace tq {

// The blank card pictures the composition draws on; either may be null.
struct CardBackgrounds {
  const TqImageRec* front = nullptr;
  const TqImageRec* back = nullptr;
};

// The text block's kind and fields (the card-type character at byte 248).
void ParseIdCardText(const uint8_t (&block)[kCardTextBytes], IdInfoRec* info);

// Memory form: photo decoded through `decoder` (its "GetBmp" looked up now),
// fingerprints taken when exactly 1024 bytes, lengths beyond their blocks
// refused.
void ParseIdCardData(const CardBlocks& blocks, const platform::SharedLibrary* decoder,
                     const CardBackgrounds& backgrounds, IdInfoRec* info);

// File form: the 256-byte text file, the decoded photo BMP and the
// fingerprint file written by the reader's library (left in place).
void ParseIdCardFiles(const std::string& textPath, const std::string& photoPath, const std::string& fingerprintPath,
                      const CardBackgrounds& backgrounds, IdInfoRec* info);

// Where the readers keep card files: a folder only this user can enter,
// ending with '/'; empty when none can be had.
std::string CardFileFolder();

}  // namespace tq
