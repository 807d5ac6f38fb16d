// A vendor library that, when loaded, finds a library of its own beside
// itself: through dladdr of its own code, as vendor libraries find their
// data and helper libraries.
#include <dlfcn.h>

#include <string>

namespace {

int g_siblingAnswer = 0;

__attribute__((constructor)) void FindSibling() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<const void*>(&FindSibling), &self) || !self.dli_fname) return;
  std::string folder = self.dli_fname;
  folder.erase(folder.rfind('/') + 1);
  void* sibling = dlopen((folder + "libtqlayout_sibling.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!sibling) return;
  if (const auto answer = reinterpret_cast<int (*)()>(dlsym(sibling, "TqLayoutSiblingAnswer"))) g_siblingAnswer = answer();
  // Kept while the process lives, as vendors keep theirs.
}

}  // namespace

// 7 when the sibling was found, else 0.
extern "C" int TqLayoutSiblingFound() { return g_siblingAnswer; }
