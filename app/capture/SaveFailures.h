#pragma once
// Files the program could not write, told to the user in one message per
// capture: which pages, and why in the system's words.
#include <QString>
#include <string>

#include "app/FailuresByReason.h"

namespace scanner {

class SaveFailures {
 public:
  // Page `page` (1-based, in capture order) was not saved into `folder`.
  void Add(int page, int error, TqResult result, const std::wstring& folder) {
    pages_.Add(QString::number(page), SaveFolderReason(error, result, folder));
  }
  bool Empty() const { return pages_.Empty(); }
  // One line per reason: "第2、3页图片未能保存：磁盘空间不足". Empty when
  // every page was saved.
  QString Message() const { return pages_.Message(QStringLiteral("第%1页图片未能保存：%2")); }

 private:
  FailuresByReason pages_;
};

}  // namespace scanner
