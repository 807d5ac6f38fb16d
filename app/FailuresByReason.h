#pragma once
// Things an operation could not do, told to the user in one message: one
// line per system reason, naming every thing that failed for it, so that
// fifty files on a read-only disk make one line, not fifty boxes.
#include <QString>
#include <map>
#include <vector>

#include "app/SystemReason.h"

namespace scanner {

class FailuresByReason {
 public:
  // `what` ("2", "“a.jpg”") failed with the system's error `error` (or the
  // SDK's `result` without one), `place` the path the error blames.
  void Add(const QString& what, int error, TqResult result, FailedPlace place = FailedPlace::kSaveFolder);
  // `what` failed for `reason`, worded already.
  void Add(const QString& what, const QString& reason);
  bool Empty() const { return things_.empty(); }
  // `line` once per reason, in the order the reasons came: %1 the things of
  // that reason joined by "、", %2 the reason. Empty when nothing failed.
  QString Message(const QString& line) const;

 private:
  std::vector<QString> order_;                    // reasons in the order they came
  std::map<QString, std::vector<QString>> things_;  // what failed for each reason
};

}  // namespace scanner
