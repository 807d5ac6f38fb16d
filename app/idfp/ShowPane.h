#pragma once
// A picture pane of the SDK inside one of the device windows: made with the
// window, placed at a fixed spot of its client area on a light grey ground,
// destroyed with it.
#include <QRect>

#include "app/sdk/Sdk.h"

namespace scanner {

class ShowPane {
 public:
  ShowPane(Sdk& sdk, QWidget* parent, const QRect& place);
  ~ShowPane();
  ShowPane(const ShowPane&) = delete;
  ShowPane& operator=(const ShowPane&) = delete;

  Handle Get() const { return show_; }
  // Shows a copy of the image; without one the pane keeps its picture.
  void Write(TqImage image);
  void Clear();

 private:
  Sdk& sdk_;
  Handle show_ = nullptr;
};

}  // namespace scanner
