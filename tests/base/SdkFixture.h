#pragma once
// Fixture for tests that need the SDK initialised.
#include <gtest/gtest.h>

#include "TqBase.h"

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TqInitSdk(), TQ_OK); }
  void TearDown() override { TqDeinitSdk(); }
};
