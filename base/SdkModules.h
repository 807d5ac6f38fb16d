#pragma once
// For the generated forwarders of libTqBase.so (see SdkModules.cpp).
namespace tq {

// The window module's function `name`, loading the module first if need be;
// null when the module or the function is missing.
void* WindowModuleEntry(const char* name);

// The same for the imaging module.
void* ImagingModuleEntry(const char* name);

}  // namespace tq
