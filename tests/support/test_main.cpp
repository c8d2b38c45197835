// Test entry: every test process runs in its own scratch folder, which is
// also HOME, so nothing lands in the source tree or the real home folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/startup.h"
#include "support/test_support.h"

namespace testsupport {
void SetScratchDir(const std::string& dir);
}

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/xvltx-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return 2;
  std::string scratch = buf.data();
  testsupport::SetScratchDir(scratch);
  setenv("HOME", scratch.c_str(), 1);
  if (chdir(scratch.c_str()) != 0) return 2;

  InstallLayerHooks();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();

  if (chdir("/") != 0) rc = rc ? rc : 2;
  testsupport::RemoveTree(scratch);
  return rc;
}
