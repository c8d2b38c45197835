#include <gtest/gtest.h>

#include "support/test_support.h"

using testsupport::RunXvltx;

TEST(ProgramEntry, EndsWithTheSummaryLine) {
  auto r = RunXvltx({});
  EXPECT_EQ(r.exit_code, 2);  // no log given
  const size_t last = r.out.rfind('\n', r.out.size() - 2);
  EXPECT_EQ(r.out.substr(last + 1, 20), "Read 0 of 0 logs, 0 ") << r.out;
}

TEST(ProgramEntry, UnknownOptionIsReported) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-nosuchoption"},
                                               std::vector<std::string>{"-nogui", "-q", "-nosuchoption"}}) {
    auto r = RunXvltx(args);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("xvltx: unknown option: -nosuchoption: see xvltx -h\n"), std::string::npos) << r.out;
  }
}

TEST(ProgramEntry, UnreadableSettingsFileStopsTheRun) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("bad.vxs"), "not a settings file\n"));
  ASSERT_TRUE(testsupport::WriteFile(dir.file("a.log"), "127.0.0.1 - - [01/Jan/2026:00:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n"));
  for (const char* name : {"bad.vxs", "missing.vxs"}) {
    auto r = RunXvltx({"-settingsfile", dir.file(name), dir.file("a.log")}, dir.path());
    EXPECT_EQ(r.exit_code, 1) << name << "\n" << r.out;
    EXPECT_EQ(r.out.find("Processing Log"), std::string::npos) << r.out;
  }
}

// A report never links to this machine: the browser would carry the
// cookies it holds for every local port to that service.
TEST(ProgramEntry, ReferrersOnThisMachineAreTextNotLinks) {
  testsupport::TempDir dir;
  const std::string log = dir.file("a.log");
  ASSERT_TRUE(testsupport::WriteFile(
      log,
      "10.0.0.1 - - [10/Oct/2023:13:00:00 +0000] \"GET / HTTP/1.0\" 200 10 \"http://127.0.0.1:8080/x\" \"M\"\n"
      "10.0.0.2 - - [10/Oct/2023:13:00:01 +0000] \"GET / HTTP/1.0\" 200 10 \"http://localhost/y\" \"M\"\n"
      "10.0.0.3 - - [10/Oct/2023:13:00:02 +0000] \"GET / HTTP/1.0\" 200 10 \"http://example.com/z\" \"M\"\n"));
  auto r = RunXvltx({"-q", "-out", dir.file("r/index.html"), log}, dir.path(), {"HOME=" + dir.path()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string page = testsupport::ReadFile(dir.file("r/ReferralURLs.html"));
  EXPECT_NE(page.find("<a href=\"http://example.com/z\">"), std::string::npos) << page;
  for (const char* local : {"http://127.0.0.1:8080/x", "http://localhost/y"}) {
    EXPECT_NE(page.find(local), std::string::npos) << local;
    EXPECT_EQ(page.find(std::string("href=\"") + local), std::string::npos) << local;
  }
}
