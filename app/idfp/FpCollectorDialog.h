#pragma once
// The fingerprint window: with the main window's collector the user takes a
// template ("采集模板") and then checks a finger against it ("对比"), a 1:1
// decision at threshold 0.6. The template and its finger image stay with the
// main window, so a later opening can compare at once.
#include <memory>

#include "app/idfp/ShowPane.h"
#include "app/skin/SkinDialog.h"

namespace scanner {

class FrameWnd;

// Texts of "msg_info".
inline const QString kPressFinger = QStringLiteral("请按下手指!");
inline const QString kLiftFinger = QStringLiteral("请拿开手指!");
inline const QString kTemplateTaken = QStringLiteral("采集指纹模板成功!");
inline const QString kSamePerson = QStringLiteral("是同一人!");
inline const QString kOtherPerson = QStringLiteral("不是同一人!");
inline const QString kNoTemplate = QStringLiteral("还未采集模板!");
// The matcher could not compare the two (a damaged or foreign template, or
// an engine failure): no decision either way.
inline const QString kCompareFailed = QStringLiteral("对比失败!");

inline constexpr double kMatchThreshold = 0.6;

class FpCollectorDialog : public SkinDialog {
 public:
  explicit FpCollectorDialog(FrameWnd& frame);
  // Takes the picture panes down, then stops detection.
  ~FpCollectorDialog() override;

  // Attached look, both buttons enabled.
  void ShowLinked();
  // Detached look: detection stopped, message emptied, buttons disabled.
  void ShowUnlinked();
  // Results of the template and feature loops (valid during the call).
  void OnTemplate(int32_t state, TqImage image, TqBuffer buffer);
  void OnFeature(int32_t state, TqImage image, TqBuffer buffer);

  void Notify(const Notification& notification) override;
  ShowPane* TemplatePane() const { return templatePane_.get(); }
  ShowPane* ComparePane() const { return comparePane_.get(); }

 private:
  void SetButtonsEnabled(bool enabled);
  // A state without a finger prompts; true for a new finger.
  bool Prompt(int32_t state);
  void TakeTemplate();
  void Compare();
  QString Decide(TqBuffer feature);
  // Ends the loop after a result; the buttons come back once it stopped.
  void EndLoop();

  FrameWnd& frame_;
  std::unique_ptr<ShowPane> templatePane_;
  std::unique_ptr<ShowPane> comparePane_;
};

}  // namespace scanner
