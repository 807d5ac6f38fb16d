#pragma once
// Vendor libraries laid out as vendors ship them (the fronts built in
// tests/fakes/layouts): a test puts a vendor library at the file name an
// export looks for, in each layout, and compares what the export makes of
// it with what a plain dlopen of the same file makes of it.
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace tqtest {

enum class VendorLayout {
  kPlain,        // the vendor library itself
  kBeside,       // a library that finds a library beside itself through dladdr
  kRpathChain,   // DT_RPATH "$ORIGIN" on the first of a chain of three
  kRunpath,      // DT_RUNPATH "$ORIGIN" and a dependency without a SONAME
  kLibraryPath,  // what it needs is in a folder LD_LIBRARY_PATH names
};

inline const std::vector<VendorLayout>& AllVendorLayouts() {
  static const std::vector<VendorLayout> all{VendorLayout::kPlain, VendorLayout::kBeside, VendorLayout::kRpathChain,
                                             VendorLayout::kRunpath, VendorLayout::kLibraryPath};
  return all;
}

inline const char* LayoutName(VendorLayout layout) {
  switch (layout) {
    case VendorLayout::kPlain: return "plain";
    case VendorLayout::kBeside: return "finds its sibling through dladdr";
    case VendorLayout::kRpathChain: return "DT_RPATH $ORIGIN chain";
    case VendorLayout::kRunpath: return "DT_RUNPATH $ORIGIN, dependency without SONAME";
    case VendorLayout::kLibraryPath: return "dependency on LD_LIBRARY_PATH";
  }
  return "?";
}

// Where a laid-out library is, and the LD_LIBRARY_PATH its process needs
// (empty for none).
struct LaidOutVendor {
  std::string library;
  std::string libraryPath;
};

// Puts `vendor` (a library file) into `folder` (made as needed) as the file
// `name`, laid out as `layout` says. What a layout adds lies beside it, or
// for kLibraryPath in `folder` + "-search".
inline LaidOutVendor LayOutVendor(VendorLayout layout, const std::string& vendor, const std::string& folder,
                                  const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path pieces = fs::path(BinDir()) / "fakes" / "layouts";
  const fs::path into(folder);
  fs::create_directories(into);
  const auto place = [](const fs::path& from, const fs::path& to) {
    fs::remove(to);
    fs::copy_file(from, to);
  };
  LaidOutVendor laid{(into / name).string(), {}};
  const auto front = [&](const char* file) { place(pieces / file, into / name); };
  switch (layout) {
    case VendorLayout::kPlain:
      place(vendor, into / name);
      break;
    case VendorLayout::kBeside:
      front("libtqlayout_beside.so");
      place(pieces / "libtqlayout_sibling.so", into / "libtqlayout_sibling.so");
      place(vendor, into / "libtqvendor.so");
      break;
    case VendorLayout::kRpathChain:
      front("libtqlayout_rpath.so");
      place(pieces / "libtqlayout_b.so", into / "libtqlayout_b.so");
      place(pieces / "libtqlayout_c.so", into / "libtqlayout_c.so");
      place(vendor, into / "libtqvendor.so");
      break;
    case VendorLayout::kRunpath:
      front("libtqlayout_runpath.so");
      place(pieces / "libtqlayout_nosoname.so", into / "libtqlayout_nosoname.so");
      place(vendor, into / "libtqvendor.so");
      break;
    case VendorLayout::kLibraryPath: {
      front("libtqlayout_env.so");
      const fs::path search = folder + "-search";
      fs::create_directories(search);
      place(vendor, search / "libtqvendor.so");
      laid.libraryPath = search.string();
      break;
    }
  }
  return laid;
}

}  // namespace tqtest
