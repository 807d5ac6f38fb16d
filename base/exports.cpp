// libTqBase.so is TqBaseInternal linked whole; the exports live beside the
// objects they serve. This file only gives the shared library a source.
#include "TqBase.h"
