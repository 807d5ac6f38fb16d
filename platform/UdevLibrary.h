#pragma once
// libudev, loaded when devices are first listed or watched, so that a
// process that never looks for a device does not map it. Only its header is
// used at build time.
#include <libudev.h>

namespace platform {

// The entry points the device source calls, each member named without the
// "udev_" prefix ("new" becomes context_new) and typed as the header
// declares the function.
#define TQ_UDEV_FUNCTIONS(X)                                                                                    \
  X(unref) X(device_unref) X(enumerate_unref) X(monitor_unref) X(device_new_from_syspath) X(device_get_action) \
  X(device_get_subsystem) X(device_get_devtype) X(device_get_devnode) X(device_get_syspath)                    \
  X(device_get_sysname) X(device_get_properties_list_entry) X(device_get_sysattr_value)                         \
  X(device_get_parent_with_subsystem_devtype) X(list_entry_get_next) X(list_entry_get_name)                     \
  X(list_entry_get_value) X(enumerate_new) X(enumerate_add_match_subsystem) X(enumerate_scan_devices)           \
  X(enumerate_get_list_entry) X(monitor_new_from_netlink) X(monitor_filter_add_match_subsystem_devtype)         \
  X(monitor_enable_receiving) X(monitor_get_fd) X(monitor_receive_device)

struct UdevApi {
  decltype(&::udev_new) context_new;
#define TQ_UDEV_MEMBER(name) decltype(&::udev_##name) name;
  TQ_UDEV_FUNCTIONS(TQ_UDEV_MEMBER)
#undef TQ_UDEV_MEMBER
};

// libudev's functions, loaded on the first call and kept for the life of the
// process; null when the library or one of the entry points is missing (the
// reason is reported once through ReportLibraryFailure; no device is then
// listed and changes cannot be followed).
const UdevApi* Udev();

}  // namespace platform
