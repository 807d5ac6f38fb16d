/*
 * Opens web addresses from the about box. OpenWebAddress accepts only a valid http or https URL
 * and starts xdg-open on its fully encoded form. About uses OpenWebAddress unless it is given its
 * own opener.
 */
#include "app/About.h"

#include <QUrl>

#include "platform/SpawnDetached.h"

namespace scanner {

bool OpenWebAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  // Surrounding spaces are trimmed before parsing. A well-formed address with any scheme other
  // than http or https returns false before anything is started.
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return false;
  return platform::StartDetached({"xdg-open", url.toString(QUrl::FullyEncoded).toStdString()});
}

About::About(QWidget* owner, std::function<bool(const QString&)> openUrl)
    : SkinDialog(owner, "TqScannerAbout", "about", QSize(500, 280)), openUrl_(openUrl ? std::move(openUrl) : OpenWebAddress) {}

void About::Notify(const Notification& notification) {
  if (notification.type != "click") return;
  // Non-click notifications, and clicks from any other sender, do nothing.
  if (notification.sender == "closebtn") Close(0);
  else if (notification.sender == "website") openUrl_(Ui().Text("website"));
}

}  // namespace scanner
