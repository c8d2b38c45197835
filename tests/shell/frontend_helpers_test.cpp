// The front end's helpers: folder scans, path and word conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/frontend.h"
#include "common/run_failures.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MacPath, ConvertsOnlySingleColonPaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {":Disk:logs:a.log", "/logs/a.log"},
      {"::odd:path", "::odd:path"},
      {"/already/unix", "/already/unix"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    char path[64];
    snprintf(path, sizeof path, "%s", c.in);
    MacPathToUnixPath(path);
    EXPECT_STREQ(path, c.out) << c.in;
  }
}

TEST(WildcardScan, MatchesCaseInsensitivelyAndSkipsSettingsFiles) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("access.log"), "x\n"));
  ASSERT_TRUE(WriteFile(dir.file("error.log"), "x\n"));
  ASSERT_TRUE(WriteFile(dir.file("profile.log"), "#Veltrax settings\n"));
  ASSERT_TRUE(WriteFile(dir.file("notes.txt"), "x\n"));
  int count = AddWildcardDirList((dir.path() + "/*.LOG").c_str(), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(AddWildcardDirList((dir.path() + "/*.none").c_str(), count), count);
  testing::internal::CaptureStderr();
  EXPECT_EQ(AddWildcardDirList((dir.path() + "/nowhere/*.log").c_str(), 5), 5);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "xvltx: cannot open the log folder: " + dir.path() + "/nowhere/: No such file or directory\n");
  ClearRunFailures();
}
