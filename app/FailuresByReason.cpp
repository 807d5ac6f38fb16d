/*
 * Groups failures by their worded reason so that one message covers them all. Both Add overloads
 * end in the string form, and Message writes one line per reason.
 */
#include "app/FailuresByReason.h"

#include <QStringList>

namespace scanner {

void FailuresByReason::Add(const QString& what, int error, TqResult result, FailedPlace place) {
  Add(what, SystemReason(error, result, place));
}

void FailuresByReason::Add(const QString& what, const QString& reason) {
  std::vector<QString>& things = things_[reason];
  // A reason goes into order_ only with its first thing, so Message lists reasons by first arrival
  // rather than in the map's sorted order.
  if (things.empty()) order_.push_back(reason);
  things.push_back(what);
}

QString FailuresByReason::Message(const QString& line) const {
  QStringList lines;
  for (const QString& reason : order_) {
    // at() always finds the key, because every reason in order_ was inserted into things_ by the
    // same Add call.
    const std::vector<QString>& things = things_.at(reason);
    lines << line.arg(QStringList(things.begin(), things.end()).join(QStringLiteral("、")), reason);
  }
  return lines.join('\n');
}

}  // namespace scanner
