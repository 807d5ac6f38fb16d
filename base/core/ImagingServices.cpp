/*
 * Holds the process's one imaging table in a constant-initialised ModuleServices and forwards
 * registration, lookup, load on demand and the loader setting to it.
 */
#include "core/ImagingServices.h"

#include "core/ModuleServices.h"

namespace tq {
namespace {

constinit ModuleServices<ImagingServices> g_imaging;

}  // namespace

void RegisterImagingServices(const ImagingServices* services) { g_imaging.Register(services); }

const ImagingServices* LoadedImagingServices() { return g_imaging.Loaded(); }

const ImagingServices* ImagingServicesOrLoad() { return g_imaging.OrLoad(); }

void SetImagingModuleLoader(ImagingModuleLoader loader) { g_imaging.SetLoader(loader); }

}  // namespace tq
