/*
 * Holds the program's Settings and checks each value before storing it. Watermark setters then
 * build a WatermarkChange with one mask bit and pass it to Update, which sends it to the viewer
 * only while that watermark's handle is set. Time-watermark setters hold watermarkLock_ from the
 * store to the update, while text-watermark setters take no lock. Integer options go through
 * SetChecked, which uses the domain FindIntSetting gives for the field.
 */
#include "app/settings/OptionStore.h"

#include <cwchar>

namespace scanner {
namespace {

bool InRange(int32_t value, int32_t min, int32_t max) { return value >= min && value <= max; }

bool ValidPosition(int32_t index, int32_t x, int32_t y) {
  // Index 0 to 9 matches the ten entries of WatermarkPosMap's table, and the offsets run from 0 to
  // 10000.
  return InRange(index, 0, 9) && InRange(x, 0, 10000) && InRange(y, 0, 10000);
}

bool ValidFont(const std::wstring& face, int32_t angle) {
  return !face.empty() && face.size() < kFontNameCapacity && InRange(angle, 0, 3600);
}

}  // namespace

int32_t WatermarkPosMap(int32_t listIndex) {
  static constexpr int32_t kPositions[] = {1, 2, 4, 3, 6, 8, 5, 7, 9, 0};
  // List order differs from code order: index 2 gives 4 and index 9 gives 0. Any index outside 0
  // to 9 gives 1, the same result as index 0.
  return InRange(listIndex, 0, 9) ? kPositions[listIndex] : 1;
}

std::wstring TimeWatermarkText(int32_t format, const std::tm& when) {
  const wchar_t* pattern =
      format == 1 ? L"%04d年%02d月%02d日-%02d时%02d分%02d秒" : L"%04d/%02d/%02d-%02d:%02d:%02d";
  wchar_t text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the + 1900 and + 1, which give a four-digit
  // year and a month from 1 to 12.
  std::swprintf(text, std::size(text), pattern, when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                when.tm_min, when.tm_sec);
  return text;
}

OptionStore::OptionStore(Sdk& sdk) : sdk_(sdk) {}

QStringList OptionStore::GetMikeNames() const {
  QStringList names;
  for (Handle mike : mikes_) {
    std::wstring name;
    // A failed lookup still appends an entry, empty, so list positions match Mikes() indexes.
    if (sdk_.GetMikeName(mike, &name) != TQ_OK) name.clear();
    names.append(QString::fromStdWString(name));
  }
  return names;
}

std::wstring OptionStore::CurrentTimeText() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills this local tm instead of a shared static buffer, since the streaming thread
  // also asks for the text.
  localtime_r(&now, &local);
  return TimeWatermarkText(settings_.timeWatermarkFormat, local);
}

void OptionStore::Update(Handle handle, WatermarkChange change) const {
  if (!handle) return;  // off: the stored values are used when it is turned on
  sdk_.UpdateViewerWatermark(viewer_, handle, change);
}

WatermarkChange OptionStore::Position(int32_t index, int32_t x, int32_t y) const {
  WatermarkChange change;
  change.mask = kWatermarkPosition;
  // The list index is what settings keep; only the change sent to the viewer gets the mapped code.
  change.position = WatermarkPosMap(index);
  change.x = x;
  change.y = y;
  return change;
}

WatermarkChange OptionStore::Font(const std::wstring& face, int32_t angle) const {
  WatermarkChange change;
  change.mask = kWatermarkFont;
  change.fontFace = face;
  change.fontAngle = angle;
  return change;
}

void OptionStore::SetTimeWatermarkPos(int32_t index, int32_t x, int32_t y) {
  if (!ValidPosition(index, x, y)) return;
  std::lock_guard lock(watermarkLock_);
  settings_.timeWatermarkPos = index;
  settings_.timeWatermarkX = x;
  settings_.timeWatermarkY = y;
  Update(timeWatermark_, Position(index, x, y));
}

void OptionStore::GetTimeWatermarkPos(int32_t* index, int32_t* x, int32_t* y) const {
  *index = settings_.timeWatermarkPos;
  *x = settings_.timeWatermarkX;
  *y = settings_.timeWatermarkY;
}

void OptionStore::SetTimeWatermarkFont(const std::wstring& face, int32_t angle) {
  if (!ValidFont(face, angle)) return;
  std::lock_guard lock(watermarkLock_);
  settings_.timeWatermarkFontName = face;
  settings_.timeWatermarkFontAngle = angle;
  Update(timeWatermark_, Font(face, angle));
}

void OptionStore::GetTimeWatermarkFont(std::wstring* face, int32_t* angle) const {
  *face = settings_.timeWatermarkFontName;
  *angle = settings_.timeWatermarkFontAngle;
}

void OptionStore::SetTimeWatermarkColor(uint32_t colour) {
  std::lock_guard lock(watermarkLock_);
  // The colour is kept bit for bit in a signed field, and the getter casts it back, so values
  // above 0x7FFFFFFF round-trip.
  settings_.timeWatermarkColor = static_cast<int32_t>(colour);
  WatermarkChange change;
  change.mask = kWatermarkColour;
  change.colour = colour;
  Update(timeWatermark_, change);
}

void OptionStore::SetTimeWatermarkOpacity(uint8_t opacity) {
  std::lock_guard lock(watermarkLock_);
  settings_.timeWatermarkOpacity = opacity;
  WatermarkChange change;
  change.mask = kWatermarkOpacity;
  change.opacity = opacity;
  Update(timeWatermark_, change);
}

void OptionStore::SetTimeWatermarkSize(int32_t size) {
  if (!InRange(size, 0, 10000)) return;
  std::lock_guard lock(watermarkLock_);
  settings_.timeWatermarkSize = size;
  WatermarkChange change;
  change.mask = kWatermarkSize;
  change.size = size;
  Update(timeWatermark_, change);
}

void OptionStore::SetTimeWatermarkFormat(int32_t format) {
  // Only formats 0 and 1 exist, matching the two patterns of TimeWatermarkText.
  if (!InRange(format, 0, 1)) return;
  std::lock_guard lock(watermarkLock_);
  settings_.timeWatermarkFormat = format;
  WatermarkChange change;
  change.mask = kWatermarkText;
  // CurrentTimeText reads the format stored just above, so the new format shows at once; these two
  // steps must stay in this order.
  change.text = CurrentTimeText();
  Update(timeWatermark_, change);
}

void OptionStore::SetTextWatermarkPos(int32_t index, int32_t x, int32_t y) {
  if (!ValidPosition(index, x, y)) return;
  // The text watermark is not shared with the streaming thread, so no lock is held here.
  settings_.textWatermarkPos = index;
  settings_.textWatermarkX = x;
  settings_.textWatermarkY = y;
  Update(textWatermark_, Position(index, x, y));
}

void OptionStore::GetTextWatermarkPos(int32_t* index, int32_t* x, int32_t* y) const {
  *index = settings_.textWatermarkPos;
  *x = settings_.textWatermarkX;
  *y = settings_.textWatermarkY;
}

void OptionStore::SetTextWatermarkFont(const std::wstring& face, int32_t angle) {
  if (!ValidFont(face, angle)) return;
  settings_.textWatermarkFontName = face;
  settings_.textWatermarkFontAngle = angle;
  Update(textWatermark_, Font(face, angle));
}

void OptionStore::GetTextWatermarkFont(std::wstring* face, int32_t* angle) const {
  *face = settings_.textWatermarkFontName;
  *angle = settings_.textWatermarkFontAngle;
}

void OptionStore::SetTextWatermarkColor(uint32_t colour) {
  settings_.textWatermarkColor = static_cast<int32_t>(colour);
  WatermarkChange change;
  change.mask = kWatermarkColour;
  change.colour = colour;
  Update(textWatermark_, change);
}

void OptionStore::SetTextWatermarkOpacity(uint8_t opacity) {
  settings_.textWatermarkOpacity = opacity;
  WatermarkChange change;
  change.mask = kWatermarkOpacity;
  change.opacity = opacity;
  Update(textWatermark_, change);
}

void OptionStore::SetTextWatermarkSize(int32_t size) {
  if (!InRange(size, 0, 10000)) return;
  settings_.textWatermarkSize = size;
  WatermarkChange change;
  change.mask = kWatermarkSize;
  change.size = size;
  Update(textWatermark_, change);
}

void OptionStore::SetTextWatermarkText(const std::wstring& text) {
  // The viewer's record holds 511 characters: a longer text is refused
  // rather than shown cut.
  if (text.empty() || text.size() >= kWatermarkTextCapacity) return;
  settings_.textWatermarkText = text;
  WatermarkChange change;
  change.mask = kWatermarkText;
  change.text = text;
  Update(textWatermark_, change);
}

void OptionStore::SetSavePath(const std::wstring& path) {
  // A path set here also clears savePathUndecoded, whatever the file held before.
  if (path.empty() || path.size() >= kSavePathCapacity) return;
  settings_.savePath = path;
  settings_.savePathUndecoded = false;
}

void OptionStore::SetChecked(int32_t Settings::*field, int32_t value) {
  const IntSetting* setting = FindIntSetting(field);
  // A field with no IntSetting, or a value its setting refuses, leaves the stored value unchanged;
  // SetXDpi, for example, lands here with &Settings::xDpi.
  if (setting && setting->Accepts(value)) settings_.*field = value;
}

}  // namespace scanner
