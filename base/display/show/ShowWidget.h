#pragma once
// The show window ("ShowWnd"): a child widget that shows the record's
// rendered picture. It renders again when its size changes and when a new
// image is announced; it holds the record weakly, like the viewer window.
#include <memory>

#include "display/SdkWindow.h"
#include "display/show/ShowRecord.h"

namespace tq::display {

class ShowWidget : public SdkWindow {
 public:
  ShowWidget(QWidget* parent, std::weak_ptr<TqShowRec> record);
  ~ShowWidget() override;

  // Lets go of the record and deletes the window.
  void Dispose();

 protected:
  void OnMessage(uint32_t message, uintptr_t wParam) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::weak_ptr<TqShowRec> record_;
};

}  // namespace tq::display
