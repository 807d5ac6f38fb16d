// Text on a picture: an export of the SDK proper, drawn by the window half,
// so that it loads no imaging libraries.
#include "core/ExportGate.h"
#include "core/WindowServices.h"

using tq::Gate;

extern "C" {

TQAPI TqResult TqDrawImageString(TqImage image, int32_t x, int32_t y, const wchar_t* text, TqFont font,
                                 uint32_t colour, int32_t opacity) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&]() -> TqResult {
    // Text is drawn by the window half.
    const tq::WindowServices* windows = tq::WindowServicesOrLoad();
    if (!windows) return TQ_E_NO_LIBRARY;
    return windows->drawImageText(image, x, y, text, font, colour, opacity);
  });
}

}  // extern "C"
