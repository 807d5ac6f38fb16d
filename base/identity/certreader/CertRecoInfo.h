#pragma once
// The record of one certificate capture: document type, the recognised or
// chip-read fields in the order they were added, the portrait and the three
// pictures. It owns its strings and images.
#include <string>
#include <utility>
#include <vector>

#include "TqBase.h"

struct CertRecoInfoRec {
  int32_t type = 0;
  std::vector<std::pair<std::wstring, std::wstring>> fields;  // (tag, value)
  TqImageRec* photo = nullptr;
  TqImageRec* ultraviolet = nullptr;
  TqImageRec* infrared = nullptr;
  TqImageRec* whiteLight = nullptr;

  CertRecoInfoRec() = default;
  ~CertRecoInfoRec();
  CertRecoInfoRec(const CertRecoInfoRec&) = delete;
  CertRecoInfoRec& operator=(const CertRecoInfoRec&) = delete;
};

namespace tq {

// Deep copy; 7 when memory runs out (nothing is handed out then).
TqResult CloneCertRecoInfo(const CertRecoInfoRec& source, CertRecoInfoRec** out);

}  // namespace tq
