/*
 * Gathers unsaved pages under the system's reason text and tells them as one line per reason, in
 * the order each reason was first met.
 */
#include "app/capture/SaveFailures.h"

#include <QStringList>

namespace scanner {

void SaveFailures::Add(int page, int error, TqResult result) {
  const QString reason = SystemReason(error, result);
  std::vector<int>& pages = reasons_[reason];
  // A reason seen for the first time gets its place in the message order.
  if (pages.empty()) order_.push_back(reason);
  pages.push_back(page);
}

QString SaveFailures::Message() const {
  QStringList lines;
  for (const QString& reason : order_) {
    QStringList pages;
    for (int page : reasons_.at(reason)) pages << QString::number(page);
    lines << QStringLiteral("第%1页图片未能保存：%2").arg(pages.join(QStringLiteral("、")), reason);
  }
  return lines.join('\n');
}

}  // namespace scanner
