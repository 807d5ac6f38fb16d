#pragma once
// The options the settings dialog reads and changes while the program runs.
// Each setter checks its value and drops a value outside the option's domain
// without a word; the watermark setters also change the watermark the viewer
// is burning into the live picture, when that watermark is on.
//
// Everything runs on the UI thread, except that the camera's streaming
// thread refreshes the time watermark's text: the time watermark's fields and
// handle are shared with it under WatermarkLock(), which every time-watermark
// setter holds from storing to the end of its update.
#include <QStringList>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "app/sdk/Sdk.h"
#include "app/settings/Settings.h"

namespace scanner {

// The viewer's position code for a watermark position list index.
int32_t WatermarkPosMap(int32_t listIndex);
// The time watermark's text for `when` in format 0 or 1.
std::wstring TimeWatermarkText(int32_t format, const std::tm& when);

class OptionStore {
 public:
  explicit OptionStore(Sdk& sdk);

  Settings& Values() { return settings_; }
  const Settings& Values() const { return settings_; }

  // Handles the store works with; set by the main window as it makes them.
  void SetViewer(Handle viewer) { viewer_ = viewer; }
  Handle TimeWatermark() const { return timeWatermark_; }
  void SetTimeWatermarkHandle(Handle watermark) { timeWatermark_ = watermark; }
  Handle TextWatermark() const { return textWatermark_; }
  void SetTextWatermarkHandle(Handle watermark) { textWatermark_ = watermark; }
  std::mutex& WatermarkLock() { return watermarkLock_; }

  // Microphones: one entry per audio device in device-index order, null
  // where opening failed.
  std::vector<Handle>& Mikes() { return mikes_; }
  QStringList GetMikeNames() const;  // an unreadable name is listed empty
  void SetMikeIndex(int32_t index) { mikeIndex_ = index; }
  int32_t GetMikeIndex() const { return mikeIndex_; }

  void SetTimeWatermarkPos(int32_t index, int32_t x, int32_t y);
  void GetTimeWatermarkPos(int32_t* index, int32_t* x, int32_t* y) const;
  void SetTimeWatermarkFont(const std::wstring& face, int32_t angle);
  void GetTimeWatermarkFont(std::wstring* face, int32_t* angle) const;
  void SetTimeWatermarkColor(uint32_t colour);
  uint32_t GetTimeWatermarkColor() const { return static_cast<uint32_t>(settings_.timeWatermarkColor); }
  void SetTimeWatermarkOpacity(uint8_t opacity);
  uint8_t GetTimeWatermarkOpacity() const { return static_cast<uint8_t>(settings_.timeWatermarkOpacity); }
  void SetTimeWatermarkSize(int32_t size);
  int32_t GetTimeWatermarkSize() const { return settings_.timeWatermarkSize; }
  void SetTimeWatermarkFormat(int32_t format);
  int32_t GetTimeWatermarkFormat() const { return settings_.timeWatermarkFormat; }

  void SetTextWatermarkPos(int32_t index, int32_t x, int32_t y);
  void GetTextWatermarkPos(int32_t* index, int32_t* x, int32_t* y) const;
  void SetTextWatermarkFont(const std::wstring& face, int32_t angle);
  void GetTextWatermarkFont(std::wstring* face, int32_t* angle) const;
  void SetTextWatermarkColor(uint32_t colour);
  uint32_t GetTextWatermarkColor() const { return static_cast<uint32_t>(settings_.textWatermarkColor); }
  void SetTextWatermarkOpacity(uint8_t opacity);
  uint8_t GetTextWatermarkOpacity() const { return static_cast<uint8_t>(settings_.textWatermarkOpacity); }
  void SetTextWatermarkSize(int32_t size);
  int32_t GetTextWatermarkSize() const { return settings_.textWatermarkSize; }
  void SetTextWatermarkText(const std::wstring& text);
  const std::wstring& GetTextWatermarkText() const { return settings_.textWatermarkText; }

  // Options that only check and store; the operations that use them read
  // them the next time they run.
  void SetCaptureVision(int32_t value) { settings_.captureVision = value; }
  void SetCaptureVoice(int32_t value) { settings_.captureVoice = value; }
  void SetTimerCaptureInterval(int32_t seconds) { SetChecked(&Settings::timerCaptureInterval, seconds); }
  void SetXDpi(int32_t dpi) { SetChecked(&Settings::xDpi, dpi); }
  void SetYDpi(int32_t dpi) { SetChecked(&Settings::yDpi, dpi); }
  void SetRecordFormat(int32_t format) { SetChecked(&Settings::recordFormat, format); }
  void SetRecordQuality(int32_t quality) { SetChecked(&Settings::recordQuality, quality); }
  void SetCaptureFormat(int32_t format) { SetChecked(&Settings::captureFormat, format); }
  void SetCaptureQuality(int32_t quality) { SetChecked(&Settings::captureQuality, quality); }
  void SetNameStyle(int32_t style) { SetChecked(&Settings::nameStyle, style); }
  void SetImageCombineStyle(int32_t style) { SetChecked(&Settings::imageCombineStyle, style); }
  void SetImageCombineAlign(int32_t align) { SetChecked(&Settings::imageCombineAlign, align); }
  void SetImageCombineGaps(int32_t gaps) { SetChecked(&Settings::imageCombineGaps, gaps); }
  void SetCaptureBarcodeResultType(int32_t type) { SetChecked(&Settings::captureBarcodeResultType, type); }
  void SetSavePath(const std::wstring& path);

  int32_t GetCaptureVision() const { return settings_.captureVision; }
  int32_t GetCaptureVoice() const { return settings_.captureVoice; }
  int32_t GetTimerCaptureInterval() const { return settings_.timerCaptureInterval; }
  int32_t GetXDpi() const { return settings_.xDpi; }
  int32_t GetYDpi() const { return settings_.yDpi; }
  int32_t GetRecordFormat() const { return settings_.recordFormat; }
  int32_t GetRecordQuality() const { return settings_.recordQuality; }
  int32_t GetCaptureFormat() const { return settings_.captureFormat; }
  int32_t GetCaptureQuality() const { return settings_.captureQuality; }
  const std::wstring& GetSavePath() const { return settings_.savePath; }
  int32_t GetNameStyle() const { return settings_.nameStyle; }
  int32_t GetImageCombineStyle() const { return settings_.imageCombineStyle; }
  int32_t GetImageCombineAlign() const { return settings_.imageCombineAlign; }
  int32_t GetImageCombineGaps() const { return settings_.imageCombineGaps; }
  int32_t GetCaptureBarcodeResultType() const { return settings_.captureBarcodeResultType; }

  // The time watermark's text as it is now; the frame callback refreshes it
  // under the watermark lock.
  std::wstring CurrentTimeText() const;

 private:
  void SetChecked(int32_t Settings::*field, int32_t value);
  // Sends one change of the watermark `handle`, when it is on.
  void Update(Handle handle, WatermarkChange change) const;
  WatermarkChange Position(int32_t index, int32_t x, int32_t y) const;
  WatermarkChange Font(const std::wstring& face, int32_t angle) const;

  Sdk& sdk_;
  Settings settings_;
  Handle viewer_ = nullptr;
  Handle timeWatermark_ = nullptr;
  Handle textWatermark_ = nullptr;
  std::mutex watermarkLock_;
  std::vector<Handle> mikes_;
  int32_t mikeIndex_ = -1;
};

}  // namespace scanner
