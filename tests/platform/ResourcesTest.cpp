/*
 * Checks resource lookup by module and id: a registered id whose file is compiled in loads and
 * reports its path, while an unregistered id, a registered id without a compiled-in file, or an id
 * asked of another module fails to load, and the last gets an empty path.
 */
#include <gtest/gtest.h>

#include "platform/Resources.h"

using namespace platform;

namespace {

TEST(ResourcesTest, ModuleAndIdFindCompiledInResources) {
  RegisterResources("TestModule", {{101, ":/platformtest/hello.txt"}, {102, ":/platformtest/missing.txt"}});
  QByteArray data;
  ASSERT_TRUE(LoadResource("TestModule", 101, &data));
  EXPECT_EQ(data, QByteArray("resource bytes\n"));
  EXPECT_EQ(ResourcePath("TestModule", 101), QString(":/platformtest/hello.txt"));

  EXPECT_FALSE(LoadResource("TestModule", 102, &data)) << "registered but not compiled in";
  EXPECT_FALSE(LoadResource("TestModule", 103, &data));
  EXPECT_FALSE(LoadResource("OtherModule", 101, &data)) << "ids belong to their module";
  EXPECT_TRUE(ResourcePath("OtherModule", 101).isEmpty());
}

}  // namespace
