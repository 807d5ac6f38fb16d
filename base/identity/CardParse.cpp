/*
 * Turns a card's raw data into a filled IdInfo record. The card-type unit at bytes 248 and 249 of
 * the text block picks one of three byte layouts, and each field is cut out as UTF-16LE text,
 * cleaned, and stored with SetIdInfoText. In memory form the photo goes through a temporary file
 * pair in the private card folder to the decoder's GetBmp, and the BMP it leaves is loaded in
 * colour. The fingerprint data is split into two equal buffers. Both forms end with Compose, which
 * must come last because the card pictures draw the fields and photo already stored.
 */
#include "identity/CardParse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "identity/CardComposer.h"
#include "identity/NationNames.h"
#include "identity/WltRsApi.h"
#include "platform/Guid.h"
#include "platform/KnownFolders.h"
#include "platform/Library.h"
#include "platform/Text.h"

namespace tq {
namespace {

constexpr const wchar_t* kLogChannel = L"Description";
// The card type is one little-endian UTF-16 unit at bytes 248 and 249: 'I' selects the foreigner
// layout, 'J' the permit layout, and any other value the resident layout.
constexpr size_t kCardTypeOffset = 248;

// One field of a text block layout: byte offset and length, target field.
struct TextField {
  uint16_t offset;
  uint16_t bytes;
  int32_t id;
};

// Name: bytes 0 to 29, 15 units. Address: bytes 52 to 121, 35 units, into a 64-unit slot. Nation:
// two digit characters, turned into a name in FillFields.
constexpr TextField kResidentLayout[] = {
    {0, 30, TQ_IDI_NAME},           {30, 2, TQ_IDI_SEX},
    {32, 4, TQ_IDI_NATION},         {36, 8, TQ_IDI_BIRTH_YEAR},
    {44, 4, TQ_IDI_BIRTH_MONTH},    {48, 4, TQ_IDI_BIRTH_DAY},
    {52, 70, TQ_IDI_ADDRESS},       {122, 36, TQ_IDI_ID_NUMBER},
    {158, 30, TQ_IDI_AUTHORITY},    {188, 8, TQ_IDI_VALID_FROM_YEAR},
    {196, 4, TQ_IDI_VALID_FROM_MONTH}, {200, 4, TQ_IDI_VALID_FROM_DAY},
    {204, 8, TQ_IDI_VALID_TO_YEAR}, {212, 4, TQ_IDI_VALID_TO_MONTH},
    {216, 4, TQ_IDI_VALID_TO_DAY},
};

// This layout runs up to byte 248 exactly, where the type unit begins. The English name is 120
// bytes, 60 units, which fits its 64-unit slot.
constexpr TextField kForeignerLayout[] = {
    {0, 120, TQ_IDI2_ENGLISH_NAME},     {120, 2, TQ_IDI2_SEX},
    {122, 30, TQ_IDI2_CARD_NUMBER},     {152, 6, TQ_IDI2_NATIONALITY},
    {158, 30, TQ_IDI2_CHINESE_NAME},    {188, 8, TQ_IDI2_VALID_FROM_YEAR},
    {196, 4, TQ_IDI2_VALID_FROM_MONTH}, {200, 4, TQ_IDI2_VALID_FROM_DAY},
    {204, 8, TQ_IDI2_VALID_TO_YEAR},    {212, 4, TQ_IDI2_VALID_TO_MONTH},
    {216, 4, TQ_IDI2_VALID_TO_DAY},     {220, 8, TQ_IDI2_BIRTH_YEAR},
    {228, 4, TQ_IDI2_BIRTH_MONTH},      {232, 4, TQ_IDI2_BIRTH_DAY},
    {236, 4, TQ_IDI2_CARD_VERSION},     {240, 8, TQ_IDI2_AUTHORITY_CODE},
};

// Bytes 32 to 35 are skipped because this kind has no nation. The layout ends at byte 242.
constexpr TextField kPermitLayout[] = {
    {0, 30, TQ_IDI3_NAME},              {30, 2, TQ_IDI3_SEX},
    {36, 8, TQ_IDI3_BIRTH_YEAR},        {44, 4, TQ_IDI3_BIRTH_MONTH},
    {48, 4, TQ_IDI3_BIRTH_DAY},         {52, 70, TQ_IDI3_ADDRESS},
    {122, 36, TQ_IDI3_ID_NUMBER},       {158, 30, TQ_IDI3_AUTHORITY},
    {188, 8, TQ_IDI3_VALID_FROM_YEAR},  {196, 4, TQ_IDI3_VALID_FROM_MONTH},
    {200, 4, TQ_IDI3_VALID_FROM_DAY},   {204, 8, TQ_IDI3_VALID_TO_YEAR},
    {212, 4, TQ_IDI3_VALID_TO_MONTH},   {216, 4, TQ_IDI3_VALID_TO_DAY},
    {220, 18, TQ_IDI3_PASS_NUMBER},     {238, 4, TQ_IDI3_ISSUE_COUNT},
};

// The text goes in as an argument to "%ls", so a '%' inside it is never read as a format
// directive.
void Log(const wchar_t* text) { TqWriteSdkMsg(kLogChannel, L"%ls", text); }

// The field's UTF-16 text up to its first zero unit.
std::wstring FieldText(const uint8_t* block, const TextField& field) {
  // Steps two bytes at a time while the whole unit lies inside the field and is not zero; an odd
  // last byte is never read. Example: 41 00 42 00 00 00 gives 4 bytes, "AB".
  size_t bytes = 0;
  while (bytes + 1 < field.bytes && (block[field.offset + bytes] | block[field.offset + bytes + 1]) != 0) bytes += 2;
  return platform::Utf16LeToWide(block + field.offset, bytes);
}

// Only the codes the card standard gives a sex for are named; any other
// (unknown, unspecified, empty) is left empty rather than guessed.
std::wstring_view SexName(const std::wstring& code) {
  if (code == L"1") return L"男";
  if (code == L"2") return L"女";
  return {};
}

// Reads the leading decimal digits and stops at the first other character. Example: "05" gives 5,
// "" gives 0, which NationName leaves unnamed. The guard stops growth once the value passes 1000,
// so the result stays below 10010 and cannot overflow.
int LeadingNumber(const std::wstring& text) {
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9' || value > 1000) break;
    value = value * 10 + (c - L'0');
  }
  return value;
}

bool IsSexField(int32_t id) { return id == TQ_IDI_SEX || id == TQ_IDI2_SEX || id == TQ_IDI3_SEX; }
// Only birth month and day of resident and permit cards lose one leading zero: "05" becomes "5",
// "00" becomes "0", and "10" is unchanged.
bool DropsLeadingZero(int32_t id) {
  return id == TQ_IDI_BIRTH_MONTH || id == TQ_IDI_BIRTH_DAY || id == TQ_IDI3_BIRTH_MONTH || id == TQ_IDI3_BIRTH_DAY;
}

template <size_t N>
void FillFields(const uint8_t* block, const TextField (&layout)[N], IdInfoRec* info) {
  for (const TextField& field : layout) {
    std::wstring text = FieldText(block, field);
    // Every space is removed, padding and inner ones alike, so "张 三" is stored as "张三". The permit
    // issue count keeps its spaces.
    if (field.id != TQ_IDI3_ISSUE_COUNT) std::erase(text, L' ');
    if (IsSexField(field.id)) {
      SetIdInfoText(info, field.id, SexName(text));
    } else if (field.id == TQ_IDI_NATION) {
      // An unknown or missing code stores an empty nation rather than the digits.
      SetIdInfoText(info, field.id, NationName(LeadingNumber(text)));
    } else {
      if (DropsLeadingZero(field.id) && !text.empty() && text[0] == L'0') text.erase(0, 1);
      SetIdInfoText(info, field.id, text);
    }
  }
}

// A new file only this user can read, never one that was there (a link
// planted under the name included).
bool WriteNewFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    // A failed or zero-length write ends the loop; done is then short, so the result is false.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The close result counts too, so a write that fails only at close is still reported.
  return close(fd) == 0 && done == size;
}

// Null when the file cannot be read or decoded. The result goes into the record, which frees it
// with the rest.
TqImageRec* LoadColourPicture(const std::string& path) {
  std::vector<uint8_t> bytes;
  TqImageRec* image = nullptr;
  if (ReadPictureFile(path, bytes) != TQ_OK) return nullptr;
  if (DecodeImageMemory(bytes, TQ_IMAGE_COLOR, &image) != TQ_OK) return nullptr;
  return image;
}

// Through a file pair named after a new GUID, both removed again whatever
// the decoder did.
TqImageRec* DecodePhoto(const uint8_t* photo, uint32_t length, const platform::SharedLibrary* decoder) {
  const std::string folder = CardFileFolder();
  // A length of zero means the card has no photo, so no files are made.
  if (folder.empty() || length == 0) return nullptr;
  // The folder already ends with '/', so the GUID text becomes the file name directly.
  const std::string stem = folder + platform::WideToUtf8(platform::GuidText(platform::NewGuid()));
  const std::string wltPath = stem + ".wlt", bmpPath = stem + ".bmp";
  if (!WriteNewFile(wltPath, photo, length)) {
    unlink(wltPath.c_str());
    return nullptr;
  }
  TqImageRec* face = nullptr;
  // GetBmp is looked up on every call. A null decoder or a missing symbol leaves the face null.
  const auto getBmp = decoder ? decoder->Resolve<decltype(&GetBmp)>("GetBmp") : nullptr;
  // Only a return of 1 counts as success. The BMP is then loaded from the same stem with ".bmp",
  // where the decoder leaves it.
  if (getBmp && getBmp(wltPath.c_str(), 2) == 1) {
    face = LoadColourPicture(bmpPath);
    Log(L"ReadIdCard, GetFaceImage");
  }
  // Both names are removed on success and on failure, so no holder photo stays on disk.
  unlink(bmpPath.c_str());
  unlink(wltPath.c_str());
  return face;
}

// The first half goes to fingerprint1 and the second to fingerprint2 (512 bytes each for the
// 1024-byte block).
void SplitFingerprints(const uint8_t* data, IdInfoRec* info) {
  constexpr uint32_t kRecord = kCardFingerprintBytes / 2;
  if (CreateBufferRecord(nullptr, kRecord, &info->fingerprint1) != TQ_OK) return;
  if (CreateBufferRecord(nullptr, kRecord, &info->fingerprint2) != TQ_OK) {
    // The first buffer is freed and nulled again, so the record never holds just one of the pair.
    DeleteBufferRecord(info->fingerprint1);
    info->fingerprint1 = nullptr;
    return;
  }
  std::memcpy(info->fingerprint1->data, data, kRecord);
  std::memcpy(info->fingerprint2->data, data + kRecord, kRecord);
  Log(L"ReadIdCard, GetFpFeature");
}

// Reads the first `size` bytes of a regular file; `exact`: the file must
// hold no more than that.
bool ReadFileStart(const std::string& path, uint8_t* data, size_t size, bool exact) {
  // O_NOFOLLOW refuses a symbolic link as the last path part. The checks use fstat on the opened
  // descriptor, so they apply to the file that is actually read.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info{};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            (exact ? static_cast<size_t>(info.st_size) == size : static_cast<size_t>(info.st_size) >= size);
  size_t done = 0;
  while (ok && done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    // End of file or an error before size bytes are read makes the result false.
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  close(fd);
  return ok && done == size;
}

void Compose(const CardBackgrounds& backgrounds, IdInfoRec* info) {
  ComposeIdCardFront(backgrounds.front, info);
  ComposeIdCardBack(backgrounds.back, info);
}

}  // namespace

// Anything but 'I' or 'J', including zero or garbage, is parsed as a resident card.
void ParseIdCardText(const uint8_t (&block)[kCardTextBytes], IdInfoRec* info) {
  const uint16_t cardType = static_cast<uint16_t>(block[kCardTypeOffset] | (block[kCardTypeOffset + 1] << 8));
  // The holder's name stays out of the log: only the step and the kind.
  if (cardType == u'I') {
    info->type = TQ_IDI_TYPE_IDCARD2;
    FillFields(block, kForeignerLayout, info);
    Log(L"ReadIdCard, Type=TQ_IDI_TYPE_IDCARD2");
  } else if (cardType == u'J') {
    info->type = TQ_IDI_TYPE_IDCARD3;
    FillFields(block, kPermitLayout, info);
    Log(L"ReadIdCard, Type=TQ_IDI_TYPE_IDCARD3");
  } else {
    info->type = TQ_IDI_TYPE_IDCARD;
    FillFields(block, kResidentLayout, info);
    Log(L"ReadIdCard, Type=TQ_IDI_TYPE_IDCARD");
  }
}

void ParseIdCardData(const CardBlocks& blocks, const platform::SharedLibrary* decoder,
                     const CardBackgrounds& backgrounds, IdInfoRec* info) {
  ParseIdCardText(blocks.text, info);
  // Lengths come from the vendor: one beyond its block is not believed.
  if (blocks.photoLength <= kCardPhotoBytes) info->face = DecodePhoto(blocks.photo, blocks.photoLength, decoder);
  // Any other length, shorter ones included, leaves both fingerprint buffers null.
  if (blocks.fingerprintLength == kCardFingerprintBytes) SplitFingerprints(blocks.fingerprints, info);
  Compose(backgrounds, info);
}

void ParseIdCardFiles(const std::string& textPath, const std::string& photoPath, const std::string& fingerprintPath,
                      const CardBackgrounds& backgrounds, IdInfoRec* info) {
  uint8_t text[kCardTextBytes];
  // An unreadable or short text file leaves the type and every field as they were. Compose still
  // runs and draws nothing for a record that is not a resident card.
  if (ReadFileStart(textPath, text, sizeof text, false)) ParseIdCardText(text, info);
  // The photo file is loaded as it is and not removed. The log line is written even when loading
  // fails.
  info->face = LoadColourPicture(photoPath);
  Log(L"ReadIdCard, GetFaceImage");
  uint8_t fingerprints[kCardFingerprintBytes];
  if (ReadFileStart(fingerprintPath, fingerprints, sizeof fingerprints, true)) SplitFingerprints(fingerprints, info);
  Compose(backgrounds, info);
}

std::string CardFileFolder() {
  const std::string runtime = platform::RuntimeFolder();
  // No runtime folder means no card folder, so DecodePhoto makes no files.
  if (runtime.empty()) return runtime;
  const std::string folder = runtime + "/tq-idcard";
  // The trailing '/' lets callers append a file name directly. Empty when the private folder
  // cannot be ensured.
  return platform::EnsurePrivateFolder(folder) ? folder + "/" : std::string();
}

}  // namespace tq
