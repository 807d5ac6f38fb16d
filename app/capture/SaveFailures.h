#pragma once
// Files the program could not write, told to the user in one message per
// capture: which pages, and why in the system's words.
#include <QString>
#include <map>
#include <vector>

#include "app/SystemReason.h"

namespace scanner {

class SaveFailures {
 public:
  // Page `page` (1-based, in capture order) was not saved.
  void Add(int page, int error, TqResult result);
  bool Empty() const { return reasons_.empty(); }
  // One line per reason: "第2、3页图片未能保存：磁盘空间不足". Empty when
  // every page was saved.
  QString Message() const;

 private:
  std::vector<QString> order_;               // reasons in the order they came
  std::map<QString, std::vector<int>> reasons_;  // pages of each reason
};

}  // namespace scanner
