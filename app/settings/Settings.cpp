#include "app/settings/Settings.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/settings/ConfigFile.h"
#include "platform/KnownFolders.h"
#include "platform/ProfileEncoding.h"
#include "platform/Text.h"

namespace scanner {
namespace {

constexpr const wchar_t* kSetting = L"Setting";
constexpr const wchar_t* kDefaultFontName = L"微软雅黑";
constexpr const wchar_t* kDefaultWatermarkText = L"高拍仪";
constexpr int32_t kAny = INT32_MIN;
constexpr int32_t kAll = INT32_MAX;

// Section Setting in file order; the texts sit between them as listed in
// kTextSettings, SavePath last of all.
constexpr IntSetting kIntSettings[] = {
    {L"TimeWatermarkPos", &Settings::timeWatermarkPos, 0, 0, 9},
    {L"TimeWatermarkX", &Settings::timeWatermarkX, 5000, 0, 10000},
    {L"TimeWatermarkY", &Settings::timeWatermarkY, 5000, 0, 10000},
    {L"TimeWatermarkFontAngle", &Settings::timeWatermarkFontAngle, 0, 0, 3600},
    {L"TimeWatermarkColor", &Settings::timeWatermarkColor, 0, 0, 0xFFFFFF},
    {L"TimeWatermarkOpcity", &Settings::timeWatermarkOpacity, 255, 0, 255},
    {L"TimeWatermarkSize", &Settings::timeWatermarkSize, 5000, 0, 10000},
    {L"TimeWatermarkFormat", &Settings::timeWatermarkFormat, 0, 0, 1},
    {L"TextWatermarkPos", &Settings::textWatermarkPos, 1, 0, 9},
    {L"TextWatermarkX", &Settings::textWatermarkX, 5000, 0, 10000},
    {L"TextWatermarkY", &Settings::textWatermarkY, 5000, 0, 10000},
    {L"TextWatermarkFontAngle", &Settings::textWatermarkFontAngle, 0, 0, 3600},
    {L"TextWatermarkColor", &Settings::textWatermarkColor, 0, 0, 0xFFFFFF},
    {L"TextWatermarkOpcity", &Settings::textWatermarkOpacity, 255, 0, 255},
    {L"TextWatermarkSize", &Settings::textWatermarkSize, 5000, 0, 10000},
    {L"CaptureVision", &Settings::captureVision, 1, kAny, kAll},
    {L"CaptureVoice", &Settings::captureVoice, 1, kAny, kAll},
    {L"TimerCaptureInterval", &Settings::timerCaptureInterval, 5, 1, 1000},
    {L"XDPI", &Settings::xDpi, 96, 0, 65535},
    {L"YDPI", &Settings::yDpi, 96, 0, 65535},
    {L"RecordFormat", &Settings::recordFormat, 0, 0, 4},
    {L"RecordQuality", &Settings::recordQuality, 500000, 10000, 1000000},
    {L"CaptureFormat", &Settings::captureFormat, 0, 0, 4},
    {L"CaptureQuality", &Settings::captureQuality, 50, 1, 100},
    {L"NameStyle", &Settings::nameStyle, 0, 0, 1},
    {L"ImageCombineStyle", &Settings::imageCombineStyle, 0, 0, 1},
    {L"ImageCombineAlign", &Settings::imageCombineAlign, 0, 0, 1},
    {L"ImageCombineGaps", &Settings::imageCombineGaps, 10, 0, kAll},
    {L"CaptureBarcodeResultType", &Settings::captureBarcodeResultType, 0, 0, 2},
};

struct TextSetting {
  const wchar_t* key;
  std::wstring Settings::*field;
  const wchar_t* defaultValue;
  uint32_t capacity;
  // The integer key it is written after (null: after all of them).
  const wchar_t* after;
};

constexpr TextSetting kTextSettings[] = {
    {L"TimeWatermarkFontName", &Settings::timeWatermarkFontName, kDefaultFontName, kFontNameCapacity,
     L"TimeWatermarkY"},
    {L"TextWatermarkFontName", &Settings::textWatermarkFontName, kDefaultFontName, kFontNameCapacity,
     L"TextWatermarkY"},
    {L"TextWatermarkText", &Settings::textWatermarkText, kDefaultWatermarkText, kWatermarkTextCapacity,
     L"TextWatermarkSize"},
};

void Note(SettingsReport* report, const wchar_t* section, const wchar_t* key, const std::wstring& read,
          const std::wstring& used, SettingNote::Reason reason = SettingNote::Reason::kOutOfRange) {
  if (report) report->replaced.push_back({section, key, read, used, reason});
}

// Why a value was not taken as the file holds it, when it was not. A line
// that does not decode was tried in both charsets where the system has both.
std::optional<SettingNote::Reason> TextFault(const ConfigText& value) {
  if (value.undecodable)
    return platform::Gb18030Available() ? SettingNote::Reason::kNotGb18030 : SettingNote::Reason::kNotUtf8;
  if (value.undecided) return SettingNote::Reason::kEitherCharset;
  if (value.cutAtNul) return SettingNote::Reason::kCutAtNul;
  return std::nullopt;
}

// A number is noted when its text was damaged or was more than a number
// ("abc" and "0x00FF00" read as 0, "300dpi" as 300), and when it lies
// outside [min, max] (then `used` is not `number`).
void NoteNumber(SettingsReport* report, const wchar_t* section, const wchar_t* key, const ConfigInt& value,
                int32_t used, bool inRange) {
  std::optional<SettingNote::Reason> reason = TextFault(value.read);
  if (!reason && !value.whole) reason = SettingNote::Reason::kNotANumber;
  if (!reason && !inRange) reason = SettingNote::Reason::kOutOfRange;
  if (reason) Note(report, section, key, value.read.stored, std::to_wstring(used), *reason);
}

// The key's number when it lies in [min, max]; otherwise the default. Noted
// as NoteNumber says, unless the key is missing or empty.
int32_t ReadChecked(const wchar_t* section, const wchar_t* key, int32_t defaultValue, int32_t min, int32_t max,
                    SettingsReport* report) {
  const ConfigInt value = ReadConfigInt(section, key);
  if (value.read.stored.empty()) return defaultValue;
  const bool inRange = value.number && *value.number >= min && *value.number <= max;
  const int32_t used = inRange ? *value.number : defaultValue;
  NoteNumber(report, section, key, value, used, inRange || value.read.text.empty());
  return used;
}

// A text key; empty gives the default, and so does a value that does not
// decode or may be read in the wrong charset when `undecoded` is given
// (which then tells it). A value cut at a NUL, holding bytes that are no
// text or that may be read in the wrong charset is noted.
std::wstring ReadText(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue,
                      uint32_t capacity, SettingsReport* report, bool* undecoded = nullptr) {
  const ConfigText value = ReadConfigText(section, key, capacity);
  if (undecoded) *undecoded = value.undecodable || value.undecided;
  const std::wstring used = value.text.empty() || (undecoded && *undecoded) ? defaultValue : value.text;
  if (const std::optional<SettingNote::Reason> reason = TextFault(value))
    Note(report, section, key, value.stored, used, *reason);
  return used;
}

int32_t ReadFixed(const wchar_t* section, const IntSetting& setting, SettingsReport* report) {
  return ReadChecked(section, setting.key, setting.defaultValue, setting.min, setting.max, report);
}

bool ReadFlag(const wchar_t* section, const wchar_t* key, SettingsReport* report) {
  return ReadChecked(section, key, 0, kAny, kAll, report) != 0;
}

std::wstring DefaultSavePath() { return platform::Utf8ToWide(platform::DocumentsFolder() + "/TqScanner"); }

// The errno of making the folder with all its levels; 0 when it is there.
int CreateFolder(const std::wstring& path) {
  const std::filesystem::path folder(platform::WideToUtf8(path));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::error_code checked;
  if (std::filesystem::is_directory(folder, checked)) return 0;
  // Something else of that name in the way reads as what it is; a name the
  // system cannot even look up gives its own reason.
  if (std::filesystem::exists(folder, checked)) return ENOTDIR;
  if (checked) return checked.value();
  return error ? error.value() : ENOENT;
}

bool ValidRatio(const RoiRatio& r) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= 10000 &&
         r.bottom <= 10000;
}

const wchar_t* CameraSection(int32_t role) {
  switch (role) {
    case 1: return L"DocCamera";
    case 2: return L"CustomerCamera";
    case 4: return L"SceneCamera";
    default: return nullptr;
  }
}

}  // namespace

Settings::Settings()
    : timeWatermarkFontName(kDefaultFontName),
      textWatermarkFontName(kDefaultFontName),
      textWatermarkText(kDefaultWatermarkText) {}

const IntSetting* FindIntSetting(int32_t Settings::*field) {
  for (const IntSetting& setting : kIntSettings)
    if (setting.field == field) return &setting;
  return nullptr;
}

Settings ReadSettings(SettingsReport* report) {
  if (report) report->file = ConfigFileState(&report->fileReason);
  Settings settings;
  for (const IntSetting& setting : kIntSettings) settings.*setting.field = ReadFixed(kSetting, setting, report);
  for (const TextSetting& text : kTextSettings)
    settings.*text.field = ReadText(kSetting, text.key, text.defaultValue, text.capacity, report);
  // A path whose bytes read as U+FFFD would make a folder nobody named.
  settings.savePath =
      ReadText(kSetting, L"SavePath", DefaultSavePath(), kSavePathCapacity, report, &settings.savePathUndecoded);
  const int folderError = CreateFolder(settings.savePath);
  if (report) {
    report->saveFolder = settings.savePath;
    report->saveFolderError = folderError;
  }
  return settings;
}

void WriteSettings(const Settings& settings) {
  const ConfigBatch batch;
  for (const IntSetting& setting : kIntSettings) {
    SetConfigInt(kSetting, setting.key, settings.*setting.field);
    for (const TextSetting& text : kTextSettings)
      if (std::wstring_view(text.after) == setting.key) SetConfigString(kSetting, text.key, settings.*text.field);
  }
  if (!settings.savePathUndecoded) SetConfigString(kSetting, L"SavePath", settings.savePath);
}

ViewSettings ReadViewSettings(SettingsReport* report) {
  ViewSettings view;
  view.colorMode = ReadChecked(L"ImageSetting", L"ColorMode", 0, 0, 2, report);
  view.removeBkColor = ReadFlag(L"ImageSetting", L"RemoveBkColor", report);
  view.denoising = ReadFlag(L"ImageSetting", L"Denoising", report);
  view.timeWatermark = ReadFlag(L"ImageSetting", L"TimeWatermark", report);
  view.textWatermark = ReadFlag(L"ImageSetting", L"TextWatermark", report);
  view.deskewType = ReadChecked(L"Deskew", L"Type", 0, 0, 2, report);
  view.customType = ReadChecked(L"Custom", L"Type", 0, kAny, kAll, report);
  // 0 leaves the viewer its own default; so does a value it does not know.
  view.direction = ReadChecked(L"Direction", L"Type", 0, 0, 8, report);
  if (ReadFlag(L"Custom", L"Enable", report)) {
    // A side beyond the 32-bit range is out of range like one beyond 10000:
    // the region is refused, not taken modulo 2^32.
    const wchar_t* sides[] = {L"Left", L"Top", L"Right", L"Bottom"};
    const int32_t defaults[] = {0, 0, 10000, 10000};
    int32_t values[4];
    bool fit = true;
    std::wstring read;
    for (int i = 0; i < 4; ++i) {
      const ConfigInt side = ReadConfigInt(L"Custom", sides[i]);
      values[i] = side.number.value_or(defaults[i]);
      fit = fit && (side.read.text.empty() || side.number);
      read += (i ? L"," : L"") + (side.read.stored.empty() ? std::to_wstring(defaults[i]) : side.read.stored);
      // The region as a whole is told below when it is refused.
      if (!side.read.stored.empty()) NoteNumber(report, L"Custom", sides[i], side, values[i], true);
    }
    const RoiRatio ratio{values[0], values[1], values[2], values[3]};
    // A region the viewer would refuse counts as none.
    view.customEnable = fit && ValidRatio(ratio);
    if (view.customEnable)
      view.custom = ratio;
    else
      Note(report, L"Custom", L"Left,Top,Right,Bottom", read, L"the whole picture (Enable=0)");
  }
  return view;
}

void WriteViewSettings(const ViewSettings& view) {
  const ConfigBatch batch;
  SetConfigInt(L"ImageSetting", L"ColorMode", view.colorMode);
  SetConfigInt(L"ImageSetting", L"RemoveBkColor", view.removeBkColor ? 1 : 0);
  SetConfigInt(L"ImageSetting", L"Denoising", view.denoising ? 1 : 0);
  SetConfigInt(L"ImageSetting", L"TimeWatermark", view.timeWatermark ? 1 : 0);
  SetConfigInt(L"ImageSetting", L"TextWatermark", view.textWatermark ? 1 : 0);
  SetConfigInt(L"Deskew", L"Type", view.deskewType);
  SetConfigInt(L"Direction", L"Type", view.direction);
  SetConfigInt(L"Custom", L"Enable", view.customEnable ? 1 : 0);
  if (!view.customEnable) return;
  SetConfigInt(L"Custom", L"Left", view.custom.left);
  SetConfigInt(L"Custom", L"Top", view.custom.top);
  SetConfigInt(L"Custom", L"Right", view.custom.right);
  SetConfigInt(L"Custom", L"Bottom", view.custom.bottom);
}

CameraFormat ReadCameraFormat(int32_t role) {
  CameraFormat format{};
  const wchar_t* section = CameraSection(role);
  if (!section) return format;
  format.subtype = GetConfigInt(section, L"Subtype", 0);
  format.frameRate = GetConfigInt(section, L"FrameRate", 0);
  format.width = GetConfigInt(section, L"Width", 0);
  format.height = GetConfigInt(section, L"Height", 0);
  return format;
}

void WriteCameraFormat(int32_t role, const CameraFormat& format) {
  const wchar_t* section = CameraSection(role);
  if (!section) return;
  const ConfigBatch batch;
  SetConfigInt(section, L"Subtype", format.subtype);
  SetConfigInt(section, L"FrameRate", format.frameRate);
  SetConfigInt(section, L"Width", format.width);
  SetConfigInt(section, L"Height", format.height);
}

int32_t ReadCameraRole() { return GetConfigInt(L"Camera", L"Type", 0); }
void WriteCameraRole(int32_t role) { SetConfigInt(L"Camera", L"Type", role); }

}  // namespace scanner
