/*
 * Owns and copies certificate records. The destructor releases all four images. The clone copies
 * the type and fields and then deep-copies each image that is present. If an image clone fails,
 * the clone returns its result at once, and `copy` frees the partial record so `*out` is never
 * written.
 */
#include "identity/certreader/CertRecoInfo.h"

#include <memory>

#include "core/image/ImageRecord.h"

CertRecoInfoRec::~CertRecoInfoRec() {
  for (TqImageRec* image : {whiteLight, infrared, ultraviolet, photo}) tq::DeleteImageRecord(image);
}

namespace tq {

TqResult CloneCertRecoInfo(const CertRecoInfoRec& source, CertRecoInfoRec** out) {
  auto copy = std::make_unique<CertRecoInfoRec>();
  copy->type = source.type;
  copy->fields = source.fields;
  const std::pair<TqImageRec* const*, TqImageRec**> images[] = {{&source.photo, &copy->photo},
                                                                {&source.ultraviolet, &copy->ultraviolet},
                                                                {&source.infrared, &copy->infrared},
                                                                {&source.whiteLight, &copy->whiteLight}};
  // A missing image stays null in the copy rather than failing the clone.
  for (const auto& [from, to] : images)
    if (*from)
      if (TqResult r = CloneImageRecord(**from, to)) return r;
  *out = copy.release();
  return TQ_OK;
}

}  // namespace tq
