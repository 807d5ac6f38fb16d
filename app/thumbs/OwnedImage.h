#pragma once
// An SDK image destroyed with its holder.
#include <memory>
#include <type_traits>

#include "base/TqBase.h"

namespace scanner {

struct ImageDestroyer {
  void operator()(TqImage image) const { TqDestroyImage(image); }
};
using OwnedImage = std::unique_ptr<std::remove_pointer_t<TqImage>, ImageDestroyer>;

// The image of `path` (`type` as TqLoadImage takes it), or null.
inline OwnedImage LoadOwnedImage(const std::wstring& path, int32_t type) {
  TqImage image = nullptr;
  return OwnedImage(TqLoadImage(path.c_str(), type, &image) == TQ_OK ? image : nullptr);
}

}  // namespace scanner
