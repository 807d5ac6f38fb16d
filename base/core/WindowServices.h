#pragma once
// The window half of the SDK (windows, fonts, printing, text on images: the
// code that needs Qt Gui/Widgets/PrintSupport and fontconfig) lives in its own
// module, libTqBaseWindows.so, loaded beside libTqBase.so the first time it is
// needed, so that a process that never shows a window never loads those
// libraries. The few calls the SDK proper makes into that half go through
// this table, which the window half registers when it is loaded (or, in a
// program linking both halves statically, at start-up).
#include <cstdint>

#include "TqBase.h"

struct TqCameraRec;
struct TqFontRec;
struct TqImageRec;

namespace tq {

struct WindowServices {
  // Image/ops/TextDrawing.h.
  TqResult (*drawImageText)(TqImageRec* image, int32_t x, int32_t y, const wchar_t* text, const TqFontRec* font,
                            uint32_t colour, int32_t opacity);
  // identity/CardFont.h.
  void (*prepareCardFont)();
  int (*cardCharacterHeight)(int cellHeight);
  // capture/dialogs/CameraControls.h.
  void (*forgetCameraInDialogs)(const TqCameraRec* camera);
};

// Called by the window half once, as it is loaded.
void RegisterWindowServices(const WindowServices* services);

// The table when the window half is loaded already, else null (nothing of it
// can be in use then).
const WindowServices* LoadedWindowServices();

// The table, loading the window half first if need be (once per process,
// from any thread). Null when it cannot be loaded; the reason is in the SDK
// log.
const WindowServices* WindowServicesOrLoad();

// How the window half is loaded: set by libTqBase.so (WindowModule.cpp). A
// program linking both halves statically has them registered at start-up and
// sets none. The loader gives false when the module cannot be loaded.
using WindowModuleLoader = bool (*)();
void SetWindowModuleLoader(WindowModuleLoader loader);

}  // namespace tq
