#pragma once
// The about box: product name and version, and the maker's website, opened
// in the desktop's browser when its link is clicked.
#include <QString>
#include <functional>

#include "app/skin/SkinDialog.h"

namespace scanner {

class About : public SkinDialog {
 public:
  // `openUrl` hands an address to the desktop; the default runs xdg-open.
  explicit About(QWidget* owner, std::function<bool(const QString&)> openUrl = {});

  void Notify(const Notification& notification) override;

 private:
  std::function<bool(const QString&)> openUrl_;
};

// Opens an http or https address with the desktop's default program
// (xdg-open with the address as its one argument, no shell). Other schemes
// are refused.
bool OpenWebAddress(const QString& address);

}  // namespace scanner
