/*
 * Registers the blank front and back JPEGs as TqBase resources under their ids, at most once per
 * process.
 */
#include "identity/CardPictures.h"

#include <mutex>

#include "platform/Resources.h"

namespace tq {

void RegisterCardPictures() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::RegisterResources(platform::kTqBaseModule, {{kCardFrontPictureId, ":/TqBase/idcard/front.jpg"},
                                                          {kCardBackPictureId, ":/TqBase/idcard/back.jpg"}});
  });
}

}  // namespace tq
