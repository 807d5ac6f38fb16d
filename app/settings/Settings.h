#pragma once
// The program's options as kept in section Setting of the settings file, and
// the viewer state kept in the sections beside it. Reading puts every value
// back into its domain: a value outside it reads as the key's default, so a
// hand-edited file can never make a save, a recording or a timer misbehave.
#include <cstdint>
#include <string>
#include <vector>

#include "app/sdk/Sdk.h"
#include "platform/ProfileFile.h"

namespace scanner {

struct Settings {
  int32_t timeWatermarkPos = 0;  // list index 0..9 (see WatermarkPosMap)
  int32_t timeWatermarkX = 5000;
  int32_t timeWatermarkY = 5000;
  std::wstring timeWatermarkFontName;
  int32_t timeWatermarkFontAngle = 0;
  int32_t timeWatermarkColor = 0;  // 0x00BBGGRR
  int32_t timeWatermarkOpacity = 255;
  int32_t timeWatermarkSize = 5000;
  int32_t timeWatermarkFormat = 0;
  int32_t textWatermarkPos = 1;
  int32_t textWatermarkX = 5000;
  int32_t textWatermarkY = 5000;
  std::wstring textWatermarkFontName;
  int32_t textWatermarkFontAngle = 0;
  int32_t textWatermarkColor = 0;
  int32_t textWatermarkOpacity = 255;
  int32_t textWatermarkSize = 5000;
  std::wstring textWatermarkText;
  int32_t captureVision = 1;
  int32_t captureVoice = 1;
  int32_t timerCaptureInterval = 5;
  int32_t xDpi = 96;
  int32_t yDpi = 96;
  int32_t recordFormat = 0;
  int32_t recordQuality = 500000;
  int32_t captureFormat = 0;
  int32_t captureQuality = 50;
  std::wstring savePath;
  // The file's SavePath did not decode, or may be read in the wrong charset
  // (platform::ProfileLine::undecided): savePath is the default folder for
  // this session, and the file keeps its bytes until a folder is chosen.
  bool savePathUndecoded = false;
  int32_t nameStyle = 0;
  int32_t imageCombineStyle = 0;
  int32_t imageCombineAlign = 0;
  int32_t imageCombineGaps = 10;
  int32_t captureBarcodeResultType = 0;

  Settings();  // the defaults; the save path stays empty until read
};

// Limits shared by reading and by the option setters.
inline constexpr uint32_t kFontNameCapacity = 32;         // characters with the terminator
inline constexpr uint32_t kWatermarkTextCapacity = 512;   // as the viewer's watermark record holds
inline constexpr uint32_t kSavePathCapacity = 4096;       // a Linux path

// The integer keys of section Setting with their defaults and domains, in
// the file's order.
struct IntSetting {
  const wchar_t* key;
  int32_t Settings::*field;
  int32_t defaultValue;
  int32_t min;
  int32_t max;
  bool Accepts(int32_t value) const { return value >= min && value <= max; }
};
const IntSetting* FindIntSetting(int32_t Settings::*field);

// What reading found in the file and did not use, for the program to tell at
// start: a person who edited the file by hand sees why a change had no effect.
struct SettingNote {
  // Why the value in the file is not used as it stands.
  enum class Reason { kOutOfRange, kNotANumber, kCutAtNul, kNotUtf8, kNotGb18030, kEitherCharset };
  std::wstring section;
  std::wstring key;
  std::wstring read;  // the value in the file, NULs and bytes that are no text spelled out
  std::wstring used;  // what the program uses instead
  Reason reason = Reason::kOutOfRange;
};
struct SettingsReport {
  platform::ProfileFileState file = platform::ProfileFileState::kMissing;
  std::string fileReason;  // why a file was not read (kUnreadable)
  std::vector<SettingNote> replaced;
  std::wstring saveFolder;
  int saveFolderError = 0;  // errno of making the save folder; 0 when it is there
};

// Section Setting: every key fixed into its domain; an empty save path
// becomes <documents>/TqScanner, and so does one whose bytes do not decode
// or may be read in the wrong charset (it names no folder the user wrote).
// The save folder is created with all levels.
// Values not used as the file holds them (out of range and replaced by their
// defaults, more than a number, cut at a NUL, bytes that are no text or that
// may be read in the wrong charset), the state of the file and a save folder
// that could not be made go to `report` when given.
Settings ReadSettings(SettingsReport* report = nullptr);
// A save path that did not decode (or may be read wrong) and was not
// changed is left in the file as it is.
void WriteSettings(const Settings& settings);

// The viewer state of sections ImageSetting, Deskew, Direction and Custom.
struct ViewSettings {
  int32_t colorMode = 0;  // 0 colour, 1 grey, 2 black and white
  bool removeBkColor = false;
  bool denoising = false;
  bool timeWatermark = false;
  bool textWatermark = false;
  int32_t deskewType = 0;  // 0 off, 1 one document, 2 several
  int32_t direction = 0;   // 1..8, 0 the viewer's own default
  int32_t customType = 0;  // read and kept, not used
  bool customEnable = false;
  RoiRatio custom = kWholePicture;
};
// Values out of their domains read as the defaults (a region the viewer
// would refuse as none); they and values not used as the file holds them
// are added to `report` when given.
ViewSettings ReadViewSettings(SettingsReport* report = nullptr);
// Custom's region lines are written only with Enable 1; older ones stay.
void WriteViewSettings(const ViewSettings& view);

// Stream format stored for a camera role (1, 2 or 4); zeros when none.
CameraFormat ReadCameraFormat(int32_t role);
void WriteCameraFormat(int32_t role, const CameraFormat& format);
// Section Camera, key Type: the role to open when one is present.
int32_t ReadCameraRole();
void WriteCameraRole(int32_t role);

}  // namespace scanner
