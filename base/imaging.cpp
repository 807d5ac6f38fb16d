// libTqBaseImaging.so is TqImagingInternal linked whole (see CMakeLists.txt);
// this file only gives the shared library a source.
#include "TqBase.h"
