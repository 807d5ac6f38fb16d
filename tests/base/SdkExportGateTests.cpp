// Every function of the public header, called before TqInitSdk with every
// argument zero (null handles, null pointers, zero sizes), must answer 19
// without touching anything. The list of functions is generated from the
// header, so a new export is covered as soon as it is declared; each is
// looked up in libTqBase.so itself, so a declared export that the library
// does not export fails here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "ExportCalls.h"
#include "TqBase.h"

namespace {

struct Export {
  std::string name;
  TqResult (*callWithZeros)(void* address);  // null for exports without a TqResult
};

// Only the declaration of each function is used here (for its type); the
// address comes from the library.
#define TQ_RESULT_EXPORT(name) \
  {#name, [](void* address) { return CallWithZeros(reinterpret_cast<decltype(&name)>(address)); }},
#define TQ_OTHER_EXPORT(name) {#name, nullptr},
const std::vector<Export> kExports = {
#include "SdkExportList.inc"
};
#undef TQ_RESULT_EXPORT
#undef TQ_OTHER_EXPORT

TEST(SdkExportGateTest, EveryDeclaredExportExistsAndGives19BeforeInitWithZeroArguments) {
  void* library = dlopen(TQ_BASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  ASSERT_FALSE(kExports.empty());
  // The life-cycle functions are the ones that work before start-up.
  const std::vector<std::string> ungated = {"TqInitSdk", "TqDeinitSdk", "TqGetSdkCfgInfo"};
  for (const Export& entry : kExports) {
    void* address = dlsym(library, entry.name.c_str());
    EXPECT_NE(address, nullptr) << entry.name << " is declared but not exported";
    if (!address || !entry.callWithZeros) continue;
    if (std::find(ungated.begin(), ungated.end(), entry.name) != ungated.end()) continue;
    EXPECT_EQ(entry.callWithZeros(address), TQ_E_NOT_INITIALISED) << entry.name;
  }
  using CfgInfo = decltype(&TqGetSdkCfgInfo);
  TqSdkCfgInfo flags = 0xFFu;
  EXPECT_EQ(reinterpret_cast<CfgInfo>(dlsym(library, "TqGetSdkCfgInfo"))(&flags), TQ_OK);
  EXPECT_EQ(flags, 0u) << "nothing above may have started the SDK";
  dlclose(library);
}

}  // namespace
