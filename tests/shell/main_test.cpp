#include <gtest/gtest.h>

#include "support/test_support.h"

using testsupport::RunXvltx;

TEST(ProgramEntry, EndsWithDone) {
  auto r = RunXvltx({});
  EXPECT_EQ(r.exit_code, 2);  // no log given
  EXPECT_NE(r.out.find("Done."), std::string::npos) << r.out;
}

TEST(ProgramEntry, HelpPrintsTheUsageTextThenDone) {
  auto r = RunXvltx({"-h"});
  EXPECT_EQ(r.exit_code, 0);
  // Start-up may warn about the definitions file before the options apply.
  EXPECT_NE(r.out.find("--------------------- Veltrax Analzyer AMBREL EDITION ------------------------\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("-sort X              Sort all by [name | byte | hits | page]\n"), std::string::npos);
  // The usage text ends in three empty lines; the run goes on to "Done.".
  EXPECT_NE(r.out.find("Done.", r.out.find("\n\n\n")), std::string::npos) << r.out;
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
