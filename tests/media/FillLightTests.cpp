// The fill light over the fake chip library: the register sequence, the
// model list, missing libraries and failing chips, and two processes that
// never hold the chip at once.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MediaTestSupport.h"
#include "capture/filllight/FillLight.h"
#include "support/TestEnv.h"

extern char** environ;

namespace {

using tq::capture::SetCameraFillLight;

class FillLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = tqtest::TestDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".regs";
    log = state + ".log";
    std::ofstream(state) << "1005=5c\n1006=00\n1007=f3\n";
    std::remove(log.c_str());
    setenv("TQ_FAKE_SONIX_STATE", state.c_str(), 1);
    setenv("TQ_FAKE_SONIX_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"TQ_FAKE_SONIX_STATE", "TQ_FAKE_SONIX_LOG", "TQ_FAKE_SONIX_FAIL_INIT",
                             "TQ_FAKE_SONIX_FAIL_READ", "TQ_FAKE_SONIX_HOLD_MS"})
      unsetenv(name);
  }
  static std::string Folder(const char* variant) { return tqtest::BinDir() + "/fakes/" + variant + "/"; }
  std::string Read(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::string state, log;
};

TEST_F(FillLightTest, OnAndOffDriveTheLightRegisterFromTheSourceRegister) {
  tq::capture::ScopedFillLightFolder folder(Folder("sonixcamera"));
  ASSERT_EQ(SetCameraFillLight(0x1b17, 0x0211, true), TQ_OK);
  EXPECT_EQ(Read(state), "1005=5c\n1006=5e\n1007=f3\n");
  EXPECT_EQ(Read(log),
            "init 1b170211\nread 1007\nwrite 1007 f1\nread 1005\nwrite 1007 f3\nwrite 1006 5e\nuninit\n");
  ASSERT_EQ(SetCameraFillLight(0x1b17, 0x0211, false), TQ_OK);
  // Off leaves the source register's value with the light bit cleared.
  EXPECT_EQ(Read(state), "1005=5c\n1006=5c\n1007=f3\n");
}

TEST_F(FillLightTest, OnlyFillLightModelsAreSwitched) {
  tq::capture::ScopedFillLightFolder folder(Folder("sonixcamera"));
  struct Case {
    uint16_t vendor, product;
    TqResult expected;
  };
  const Case cases[] = {
      {0x1b17, 0x0211, TQ_OK},         {0x1b17, 0x0212, TQ_E_FAILED},   // one product only
      {0x2c3a, 0xc830, TQ_OK},         {0x2c3a, 0x9fff, TQ_OK},         // the named id, a digit first
      {0x2c3a, 0x0001, TQ_OK},         {0x2c3a, 0xa000, TQ_E_FAILED},   // a letter first
      {0xf0ca, 0x0d0c, TQ_E_FAILED},                                     // the virtual camera
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetCameraFillLight(c.vendor, c.product, true), c.expected) << std::hex << c.vendor << ":" << c.product;
  // Ids reach the chip as lower-case text.
  EXPECT_NE(Read(log).find("init 2c3ac830\n"), std::string::npos);
  EXPECT_EQ(Read(log).find("init 1b170212"), std::string::npos);
}

TEST_F(FillLightTest, MissingLibrariesAndFailingChips) {
  {
    // The library is looked for before the model: every camera gets 18.
    tq::capture::ScopedFillLightFolder folder(tqtest::TestDir() + "/");
    EXPECT_EQ(SetCameraFillLight(0x1b17, 0x0211, true), TQ_E_NO_LIBRARY);
    EXPECT_EQ(SetCameraFillLight(0x1234, 0x5678, true), TQ_E_NO_LIBRARY);
  }
  {
    tq::capture::ScopedFillLightFolder folder(Folder("sonixcamera-partial"));
    EXPECT_EQ(SetCameraFillLight(0x1b17, 0x0211, true), TQ_E_NO_LIBRARY);
  }
  tq::capture::ScopedFillLightFolder folder(Folder("sonixcamera"));
  setenv("TQ_FAKE_SONIX_FAIL_INIT", "1", 1);
  EXPECT_EQ(SetCameraFillLight(0x1b17, 0x0211, true), TQ_E_FAILED);
  unsetenv("TQ_FAKE_SONIX_FAIL_INIT");
  EXPECT_EQ(Read(log), "init 1b170211\n");
  // A source register that cannot be read is not written back as 0.
  setenv("TQ_FAKE_SONIX_FAIL_READ", "1005", 1);
  EXPECT_EQ(SetCameraFillLight(0x1b17, 0x0211, true), TQ_E_DEVICE);
  EXPECT_EQ(Read(state), "1005=5c\n1006=00\n1007=f3\n");
  EXPECT_EQ(Read(log).find("write 1006"), std::string::npos);
  EXPECT_NE(Read(log).find("uninit"), std::string::npos);
}

TEST_F(FillLightTest, TwoProcessesNeverHoldTheChipAtOnce) {
  setenv("TQ_FAKE_SONIX_HOLD_MS", "5", 1);
  const std::string program = tqtest::BinDir() + "/tq_filllight_toggler";
  const std::string folder = Folder("sonixcamera");
  pid_t children[2];
  for (pid_t& child : children) {
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("20"), const_cast<char*>(folder.c_str()),
                    nullptr};
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string calls = Read(log);
  EXPECT_EQ(calls.find("overlap"), std::string::npos);
  // Each init is followed by its own sequence up to its uninit.
  std::istringstream lines(calls);
  int inits = 0, depth = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("init", 0) == 0) ++inits, ++depth;
    if (line == "uninit") --depth;
    EXPECT_LE(depth, 1);
  }
  EXPECT_EQ(inits, 40);
  // An even number of switches per process ends with the light off.
  EXPECT_EQ(Read(state), "1005=5c\n1006=5c\n1007=f3\n");
}

}  // namespace
