/*
 * Holds the captions and property row labels of the camera dialogs in three languages as UTF-8
 * literal tables, with lookups that choose one language. The captions are whole DialogTexts
 * structs filled positionally. The property labels are one table searched by property.
 */
#include "capture/dialogs/DialogTexts.h"

namespace tq::capture {
namespace {

// Strings are assigned in DialogTexts field order, so every table must list them in exactly that
// order. A missing string shifts every later caption and leaves the last one null.
const DialogTexts kEnglish = {
    "OK", "Cancel", "Apply", "Formats", "Stream Format", "Video Format", "Compression", "Video Standard:",
    "Frame Rate:", "Flip Horizontal:", "Snap Shot", "Color Space/Compression:", "Output Size:",
    "I Frame Interval:", "P Frame Interval:", "Quality:", "Properties", "Video Proc Amp", "Camera Control", "Auto",
    "Default", "ColorEnable", "PowerLine Frequency (Anti Flicker)", "Low Light Compensation"};
// "&" marks a Qt mnemonic letter; the Chinese sets carry one on several captions, the English set
// on none.
const DialogTexts kSimplified = {
    "确定", "取消", "应用(&A)", "格式", "数据流格式", "视频格式", "压缩", "视频标准:", "帧率(&R):",
    "横向翻转(&F):", "快照", "颜色空间/压缩(&C):", "输出大小(&S):", "I帧间隔(&I):", "P帧间隔(&P):", "质量(&Q):",
    "属性", "视频 Proc Amp", "照相机控制", "自动", "默认值(&D)", "启用颜色(E)", "电力线频率(防闪烁)(P)",
    "低亮度补偿(L)"};
const DialogTexts kTraditional = {
    "確定", "取消", "應用(&A)", "格式", "數據流格式", "視頻格式", "壓縮", "視頻標準:", "幀率(&R):",
    "橫向翻轉(&F):", "快照", "顏色空間/壓縮(&C):", "輸出大小(&S):", "I幀間隔(&I):", "P幀間隔(&P):", "質量(&Q):",
    "屬性", "視頻 Proc Amp", "照相機控制", "自動", "默認值(&D)", "啟用顏色(E)", "電力線頻率(防閃爍)(P)",
    "低亮度補償(L)"};

struct PropertyLabels {
  CameraProperty property;
  const char* english;
  const char* simplified;
  const char* traditional;
};
// Searched linearly by PropertyLabel; a property absent here gets an empty label.
const PropertyLabels kLabels[] = {
    {TQ_CAMERA_BRIGHTNESS, "Brightness", "亮度(B)", "亮度(B)"},
    {TQ_CAMERA_CONTRAST, "Contrast", "对比度(C)", "對比度(C)"},
    {TQ_CAMERA_HUE, "Hue", "色调(H)", "色調(H)"},
    {TQ_CAMERA_SATURATION, "Saturation", "饱和度(S)", "飽和度(S)"},
    {TQ_CAMERA_SHARPNESS, "Sharpness", "清晰度(P)", "清晰度(P)"},
    {TQ_CAMERA_GAMMA, "Gamma", "伽马(G)", "伽馬(G)"},
    {TQ_CAMERA_WHITE_BALANCE, "White Balance", "白平衡(W)", "白平衡(W)"},
    {TQ_CAMERA_BACKLIGHT_COMPENSATION, "Backlight Comp", "逆光对比(B)", "逆光對比(B)"},
    {TQ_CAMERA_GAIN, "Gain", "增益(G)", "增益(G)"},
    {TQ_CAMERA_ZOOM, "Zoom", "缩放(Z)", "縮放(Z)"},
    {TQ_CAMERA_FOCUS, "Focus", "焦点(F)", "焦點(F)"},
    {TQ_CAMERA_EXPOSURE, "Exposure", "曝光(E)", "曝光(E)"},
    {TQ_CAMERA_IRIS, "Aperture (Iris)", "光圈(A)(十字光栅)", "光圈(A)(十字光柵)"},
    {TQ_CAMERA_PAN, "Pan", "全景(P)", "全景(P)"},
    {TQ_CAMERA_TILT, "Tilt", "倾斜(T)", "傾斜(T)"},
    {TQ_CAMERA_ROLL, "Roll", "滚动(R)", "滾動(R)"},
};

}  // namespace

// Any value other than the two Chinese ones falls back to English.
const DialogTexts& TextsFor(DlgLanguage language) {
  switch (language) {
    case DlgLanguage::kSimplified:
      return kSimplified;
    case DlgLanguage::kTraditional:
      return kTraditional;
    default:
      return kEnglish;
  }
}

// The first entry with the property wins; the UTF-8 conversion is what keeps the multibyte Chinese
// labels intact.
QString PropertyLabel(DlgLanguage language, CameraProperty property) {
  for (const PropertyLabels& labels : kLabels)
    if (labels.property == property)
      return QString::fromUtf8(language == DlgLanguage::kSimplified    ? labels.simplified
                               : language == DlgLanguage::kTraditional ? labels.traditional
                                                                       : labels.english);
  return {};
}

}  // namespace tq::capture
