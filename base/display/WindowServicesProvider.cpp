// The window half registers what the SDK proper calls in it (see
// core/WindowServices.h) as soon as it is loaded.
#include "Image/ops/TextDrawing.h"
#include "capture/dialogs/CameraControls.h"
#include "core/WindowServices.h"
#include "identity/CardFont.h"

namespace tq {
namespace {

constexpr WindowServices kServices{
    .drawImageText = &DrawImageText,
    .prepareCardFont = &PrepareCardFont,
    .cardCharacterHeight = &CardCharacterHeight,
    .forgetCameraInDialogs = &capture::ForgetCameraInDialogs,
};

[[maybe_unused]] const bool g_registered = (RegisterWindowServices(&kServices), true);

}  // namespace
}  // namespace tq
