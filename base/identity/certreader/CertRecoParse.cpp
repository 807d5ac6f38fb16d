/*
 * Turns a capture's three picture files into a certificate record. Each picture is packed into a
 * 40-byte-header, bottom-up, 24-bit layout for the OCR engine. Recognition is tried on the first
 * picture and then the second. On success, all three pictures are straightened, and the type,
 * fields and portrait rectangle are read from the engine's fixed-layout result. A chip read may
 * then replace the fields and photo: an ID card chip always, or a passport chip when a key can be
 * built from the recognised values. If nothing is recognised, the raw pictures are kept. A thrown
 * exception yields an empty record.
 */
#include "identity/certreader/CertRecoParse.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <memory>

#include "core/image/ImageRecord.h"
#include "identity/VendorText.h"
#include "identity/certreader/CertRecoApi.h"
#include "identity/certreader/CertRecoDevice.h"
#include "identity/certreader/CertRecoInfo.h"
#include "platform/Text.h"

namespace tq {
namespace certreco {
namespace {

// The packed header follows the Windows BITMAPINFOHEADER layout: size 40, width, height, one
// plane, 24 bits, no compression, and pixels per metre at bytes 24 and 28.
constexpr size_t kHeaderBytes = 40;
// Larger than any page the camera takes: a header claiming more is not read.
constexpr int32_t kMaxSide = 20000;
// Turns dots per inch into dots per metre. For example, 300 dpi becomes 11811.
constexpr double kMetresPerInch = 39.37;
constexpr int kCameraProperty = 8;
constexpr int32_t kUnrecognised = 7, kRecognised = 9;

// Layout of the OCR engine's result record.
constexpr size_t kTypeAt = 4, kCountAt = 8, kTagsAt = 12, kValuesAt = 1212, kPortraitAt = 5212;
// The offsets follow from these sizes. Twenty tags of 30 UTF-16 units (1200 bytes) start at 12, so
// values start at 1212. Twenty values of 100 units (4000 bytes) then put the portrait rectangle at
// 5212.
constexpr size_t kMaxFields = 20, kTagUnits = 30, kValueUnits = 100;

struct ChipField {
  const char* entry;
  const wchar_t* tag;
};

// Each chip getter's entry name is paired with the tag it fills. The table's order is the order of
// the fields in the record.
constexpr ChipField kIdCardFields[] = {
    {"GetPeopleName", L"姓名"},          {"GetPeopleSex", L"性别"},        {"GetPeopleNation", L"民族"},
    {"GetPeopleBirthday", L"出生日期"},  {"GetPeopleAddress", L"住址"},    {"GetPeopleIDCode", L"公民身份号码"},
    {"GetDepartment", L"发证机关"},      {"GetStartDate", L"起始日期"},    {"GetEndDate", L"结束日期"},
};

constexpr ChipField kPassportFields[] = {
    {"EPR_GetDocumentCode", L"证照标识"},      {"EPR_GetIssuingState", L"签发机关"},
    {"EPR_GetPrimaryIdentifier", L"姓氏"},     {"EPR_GetSecondaryIdentifiers", L"名字"},
    {"EPR_GetDocumentNumber", L"证件号码"},    {"EPR_GetNationality", L"国籍"},
    {"EPR_GetDateOfBirth", L"出生日期"},       {"EPR_GetGender", L"性别"},
    {"EPR_GetDateOfExpiry", L"有效期至"},      {"EPR_GetChineseIdentifier", L"中文姓名"},
};

// Read through memcpy so the value can sit at any offset. It is taken in native byte order.
int32_t Read32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Rows are padded to a multiple of four bytes. For example, width 5 gives 15 bytes, rounded up to
// 16.
int32_t Stride(int32_t width) { return (width * 3 + 3) & ~3; }

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// The last six characters after every "." is removed.
std::string LastSix(const std::wstring& value) {
  std::wstring kept;
  for (wchar_t c : value)
    if (c != L'.') kept += c;
  if (kept.size() > 6) kept = kept.substr(kept.size() - 6);
  return platform::WideToUtf8(kept);
}

}  // namespace

std::vector<uint8_t> PackPicture(const TqImageRec& image) {
  const int32_t stride = Stride(image.width);
  // The vector is zero-filled, so the row padding and the unused header fields, including
  // compression, stay zero.
  std::vector<uint8_t> packed(kHeaderBytes + static_cast<size_t>(stride) * image.height, 0);
  uint8_t* header = packed.data();
  const auto put32 = [&](size_t at, int32_t v) { std::memcpy(header + at, &v, 4); };
  put32(0, 40);
  put32(4, image.width);
  put32(8, image.height);
  header[12] = 1;
  header[14] = 24;
  put32(24, static_cast<int32_t>(image.xDpi * kMetresPerInch));
  put32(28, static_cast<int32_t>(image.yDpi * kMetresPerInch));
  // Only width*3 bytes are copied per row. This assumes PictureRow gives three bytes per pixel,
  // matching the 24-bit header.
  for (int32_t y = 0; y < image.height; ++y)  // bottom-up: packed row 0 is the picture's last row
    std::memcpy(header + kHeaderBytes + static_cast<size_t>(y) * stride, PictureRow(image, image.height - 1 - y),
                static_cast<size_t>(image.width) * 3);
  return packed;
}

// Returns null unless the header is exactly the 40-byte, single-plane, 24-bit, uncompressed form
// with sides from 1 to 20000. The pixels are taken right after the header, and the new image gets
// the default dpi rather than the header's.
TqImageRec* UnpackPicture(const uint8_t* packed) {
  if (!packed) return nullptr;
  const int32_t size = Read32(packed), width = Read32(packed + 4), height = Read32(packed + 8);
  uint16_t planes, bits;
  std::memcpy(&planes, packed + 12, 2);
  std::memcpy(&bits, packed + 14, 2);
  const int32_t compression = Read32(packed + 16);
  if (size != static_cast<int32_t>(kHeaderBytes) || planes != 1 || bits != 24 || compression != 0) return nullptr;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  TqImageRec* image = nullptr;
  if (CreateImageRecord(width, height, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &image) != TQ_OK) return nullptr;
  const int32_t stride = Stride(width);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(PictureRow(*image, height - 1 - y), packed + kHeaderBytes + static_cast<size_t>(y) * stride,
                static_cast<size_t>(width) * 3);
  return image;
}

std::wstring PassportTag(const std::wstring& tag) {
  static const std::pair<const wchar_t*, const wchar_t*> kRenames[] = {
      {L"type", L"证照标识"}, {L"name", L"姓名"}, {L"姓名", L"中文姓名"}, {L"护照号码", L"证件号码"}, {L"有效期到", L"有效期至"}};
  // Matching is done on the lowercased tag, so "Name" and "NAME" are both renamed. An unmatched
  // tag is returned in its original case.
  const std::wstring lower = Lower(tag);
  for (const auto& [from, to] : kRenames)
    if (lower == from) return to;
  return tag;
}

// For a passport with at least 8 values, the key is value 3 plus the last six characters of values
// 5 and 7. For a type that is neither ID card nor passport, with at least 4 values, it is value 1
// plus the last six of values 3 and 2. Otherwise it is empty.
std::string ChipKey(int32_t type, const std::vector<std::wstring>& values) {
  if (type == TQ_CERTRECO_PASSPORT && values.size() >= 8)
    return platform::WideToUtf8(values[3]) + LastSix(values[5]) + LastSix(values[7]);
  if (type != TQ_CERTRECO_ID_CARD && type != TQ_CERTRECO_PASSPORT && values.size() >= 4)
    return platform::WideToUtf8(values[1]) + LastSix(values[3]) + LastSix(values[2]);
  return {};
}

int32_t PassportType(int documentType) {
  switch (documentType) {
    case 16: return 1;
    case 25: return 2;
    case 24: return 3;
    case 21: return 4;
    // An unlisted document type, including the 0 used when the getter is missing, leaves the type
    // as TQ_CERTRECO_PASSPORT.
    default: return TQ_CERTRECO_PASSPORT;
  }
}

}  // namespace certreco

namespace {

using namespace certreco;

// Holds references to the device and the file list. Run indexes files 0 to 2, so the list must
// hold at least three paths, which Picture guarantees.
class Parse {
 public:
  Parse(const TqCertRecoDeviceRec& device, const std::vector<std::string>& files) : device_(device), files_(files) {}

  CertRecoInfoRec* Run() {
    SetProperty(0);
    std::vector<uint8_t> result(kOcrResultBytes, 0);
    std::vector<uint8_t> recognised;
    // Only the first two pictures are offered to the engine, and the loop stops at the first one
    // answering 0.
    for (size_t i = 0; i < 2 && recognised.empty(); ++i) {
      TqImageRec* picture = Load(files_[i]);
      if (!picture) continue;
      std::vector<uint8_t> packed = PackPicture(*picture);
      DeleteImageRecord(picture);
      // The result is zeroed before each attempt, so a failed first attempt's output cannot mix
      // into the second.
      std::fill(result.begin(), result.end(), 0);
      TqWriteSdkMsg(L"Description", L"RNS_RecogPassportDib Begin");
      auto recognise = Ocr<RecogPassportDib>("RecogPassportDib");
      const int answer = recognise ? recognise(packed.data(), result.data()) : -1;
      TqWriteSdkMsg(L"Description", L"RNS_RecogPassportDib End, ret=%d", answer);
      // `recognised` is only tested for emptiness afterwards. The result record read below is the
      // one from the successful attempt.
      if (answer == 0) recognised = std::move(packed);
    }
    auto info = std::make_unique<CertRecoInfoRec>();
    if (recognised.empty()) {
      // When nothing is recognised, the record keeps the unstraightened pictures, type 0 and no
      // fields.
      SetProperty(kUnrecognised);
      info->ultraviolet = Load(files_[0]);
      info->infrared = Load(files_[1]);
      info->whiteLight = Load(files_[2]);
      return info.release();
    }
    SetProperty(kRecognised);
    TqImageRec** pictures[] = {&info->ultraviolet, &info->infrared, &info->whiteLight};
    // Each slot is null when straightening is unavailable or its output fails UnpackPicture's
    // checks.
    for (size_t i = 0; i < 3; ++i) *pictures[i] = Straightened(files_[i]);

    uint16_t type;
    // The type is a 16-bit value at offset 4.
    std::memcpy(&type, result.data() + kTypeAt, 2);
    info->type = type;
    // The record holds 20 fields whatever count the engine claims.
    const int32_t count = std::clamp<int32_t>(Read32(result.data() + kCountAt), 0, kMaxFields);
    std::vector<std::wstring> values;
    for (int32_t i = 0; i < count; ++i) {
      std::wstring tag = Utf16Field(result.data() + kTagsAt + i * kTagUnits * 2, kTagUnits);
      std::wstring value = Utf16Field(result.data() + kValuesAt + i * kValueUnits * 2, kValueUnits);
      if (info->type == TQ_CERTRECO_PASSPORT) tag = PassportTag(tag);
      values.push_back(value);
      info->fields.emplace_back(std::move(tag), std::move(value));
    }
    info->photo = Portrait(result.data() + kPortraitAt);

    // The key is built from the OCR values before a chip read can replace the fields.
    const std::string key = ChipKey(info->type, values);
    // An ID card always gets a chip read. Other types get one only when a key could be built.
    if (info->type == TQ_CERTRECO_ID_CARD) ReadIdCardChip(*info);
    else if (!key.empty()) ReadPassportChip(*info, key);
    return info.release();
  }

 private:
  template <typename Function>
  Function Camera(const char* name) const { return device_.Camera().Resolve<Function>(name); }
  template <typename Function>
  Function Chip(const char* name) const { return device_.Chip().Resolve<Function>(name); }
  template <typename Function>
  Function Ocr(const char* name) const { return device_.Ocr().Resolve<Function>(name); }

  // Returns null when the file cannot be loaded. Callers keep a null image in that case.
  static TqImageRec* Load(const std::string& path) {
    TqImageRec* image = nullptr;
    return TqLoadImage(platform::Utf8ToWide(path).c_str(), TQ_IMAGE_COLOR, &image) == TQ_OK ? image : nullptr;
  }

  static std::wstring Utf16Field(const uint8_t* at, size_t units) {
    size_t length = 0;
    while (length < units && (at[length * 2] | at[length * 2 + 1])) ++length;
    return platform::Utf16LeToWide(at, length * 2);
  }

  void SetProperty(int32_t value) {
    auto get = Camera<VideoProp>("SPHCam_VideoPropGet");
    auto set = Camera<VideoProp>("SPHCam_VideoPropSet");
    // Both entry points are needed because the property is read, changed in its four bytes at
    // offset 16, and written back. Without either, nothing happens.
    if (!get || !set) return;
    uint8_t record[kPropertyBytes] = {};
    get(device_.Entry(), kCameraProperty, record);
    std::memcpy(record + 16, &value, 4);
    set(device_.Entry(), kCameraProperty, record);
  }

  TqImageRec* Straightened(const std::string& path) {
    TqImageRec* picture = Load(path);
    if (!picture) return nullptr;
    const std::vector<uint8_t> packed = PackPicture(*picture);
    DeleteImageRecord(picture);
    // The engine returns its own packed picture. UnpackPicture copies it and rejects a null or
    // malformed one.
    auto straighten = Ocr<GetRegularDib>("isGetRegularDibFrom");
    return straighten ? UnpackPicture(straighten(packed.data())) : nullptr;
  }

  // The straightened first picture with the portrait rectangle as its
  // region of interest when the rectangle lies inside it.
  TqImageRec* Portrait(const uint8_t* rectangle) {
    // This is a second, separate straightening of the first file, so the region set here does not
    // touch the ultraviolet picture.
    TqImageRec* page = Straightened(files_[0]);
    if (!page) return nullptr;
    const ImageROI roi{Read32(rectangle), Read32(rectangle + 4), Read32(rectangle + 8), Read32(rectangle + 12)};
    ApplyImageROI(&roi, page);  // ignored unless valid
    return page;
  }

  // A chip getter's text: the length the chip library reports is trusted
  // only inside its buffer.
  std::wstring ChipText(const char* entry) {
    auto getter = Chip<ChipGetter>(entry);
    if (!getter) return {};
    // One byte more than the clamp limit, zeroed, so the text stays terminated whatever the getter
    // writes.
    char text[kChipTextBytes + 1] = {};
    int length = 0;
    getter(text, &length);
    // A reported length of 300 becomes 256, and a negative one becomes 0.
    const size_t bytes = static_cast<size_t>(std::clamp<int>(length, 0, kChipTextBytes));
    std::string raw(text, bytes);
    // Passing the string's terminator as capacity lets the conversion stop at the end or at an
    // embedded zero byte.
    return VendorTextToWide(raw.c_str(), raw.size() + 1);
  }

  template <size_t N>
  void ReplaceFields(CertRecoInfoRec& info, const ChipField (&fields)[N]) {
    // A successful chip read drops all OCR fields. Every table entry is added, even when its
    // getter is missing and the value is empty.
    info.fields.clear();
    for (const ChipField& field : fields) info.fields.emplace_back(field.tag, ChipText(field.entry));
    // The OCR portrait is replaced only when the chip photo file loads. Otherwise it is kept.
    if (TqImageRec* photo = Load(ChipPhoto())) {
      DeleteImageRecord(info.photo);
      info.photo = photo;
    }
  }

  // The photo file is read from the folder handed to CIT_InitComm_Output at open.
  std::string ChipPhoto() const { return device_.ChipFolder() + "zp.bmp"; }

  void ReadIdCardChip(CertRecoInfoRec& info) {
    std::error_code ignored;
    // Deleted first, so a photo left by an earlier read is not taken for this one.
    std::filesystem::remove(ChipPhoto(), ignored);
    TqWriteSdkMsg(L"Description", L"CIT_Authenticate and CIT_Read_Content Begin");
    if (auto authenticate = Chip<NoArguments>("CIT_Authenticate")) authenticate();
    auto read = Chip<ReadContent>("CIT_Read_Content");
    const int answer = read ? read(1) : -1;
    TqWriteSdkMsg(L"Description", L"CIT_Authenticate and CIT_Read_Content End, ret=%d", answer);
    // Only an answer of 1 counts as a successful chip read.
    if (answer == 1) ReplaceFields(info, kIdCardFields);
  }

  void ReadPassportChip(CertRecoInfoRec& info, const std::string& key) {
    std::error_code ignored;
    std::filesystem::remove(ChipPhoto(), ignored);
    TqWriteSdkMsg(L"Description", L"EPR_Read_Passport_Auto Begin");
    auto read = Chip<ReadPassport>("EPR_Read_Passport_Auto");
    // The key from ChipKey is passed with its byte length.
    const int answer = read ? read(key.c_str(), static_cast<int>(key.size()), 1) : -1;
    TqWriteSdkMsg(L"Description", L"EPR_Read_Passport_Auto End, ret=%d", answer);
    if (answer != 1) return;
    auto documentType = Chip<NoArguments>("EPR_GetDocumentType");
    // The chip's document type replaces the OCR type before the fields are replaced.
    info.type = PassportType(documentType ? documentType() : 0);
    ReplaceFields(info, kPassportFields);
  }

  const TqCertRecoDeviceRec& device_;
  const std::vector<std::string>& files_;
};

}  // namespace

CertRecoInfoRec* ParseCertRecoResult(const TqCertRecoDeviceRec& device, const std::vector<std::string>& files) {
  // Any exception ends in an empty record, so Picture still queues a result event. The record is
  // null only if that allocation fails too. A record Run had started is freed by its unique_ptr.
  try {
    return Parse(device, files).Run();
  } catch (...) {
    return new (std::nothrow) CertRecoInfoRec();
  }
}

}  // namespace tq
