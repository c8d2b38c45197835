#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/run_failures.h"

namespace {

// A run holds every page of a large report set until the set is whole: a
// stop must remove all of them, however many there are.
TEST(RunTemps, AStopRemovesEveryRegisteredFileBeyondTheFirstThousand) {
  char pattern[] = "/tmp/xvltx-temps-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const int kFiles = 1300;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallStopHandlers();
    std::vector<int> slots;
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = dir + "/.page" + std::to_string(i);
      std::ofstream(path) << i;
      const int slot = RegisterRunTemp(path.c_str());
      if (slot < 0) ::_exit(3);
      slots.push_back(slot);
    }
    // A freed slot is taken again, in any chunk.
    ForgetRunTemp(slots[700]);
    if (RegisterRunTemp((dir + "/.page700").c_str()) != slots[700]) ::_exit(4);
    ::raise(SIGTERM);
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
