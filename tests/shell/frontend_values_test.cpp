// Values of the front end's switches stay values: a password or user name
// that looks like a log or a settings file is never read as one, and an
// option where a value belongs is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run_failures.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "shell/frontend.h"
#include "support/test_support.h"

TEST(FrontEndValues, SwitchValuesAreNeverLogsOptionsOrSettingsFiles) {
  testsupport::TempDir dir;
  const std::string log = dir.file("secret.log");
  const std::string settings = dir.file("s.vxs");
  ASSERT_TRUE(testsupport::WriteFile(log, "x\n"));
  ASSERT_TRUE(testsupport::WriteFile(settings, "#Vel settings\nout " + dir.file("moved/index.html") + "\n#END\n"));
  SetDefaultSettings(&gSettings, 0);
  const std::string out_before = gSettings.out;
  auto parse = [](std::vector<std::string> args) {
    gInputLogs.count = 0;
    ClearRunFailures();
    args.insert(args.begin(), "xvltx");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ParseFrontEndOptions(static_cast<int>(argv.size()), argv.data());
  };
  // Only the bare word is a log: no switch value became one.
  parse({"-proxy_password", log, "-dns_server", "dns.log", "-dns_retries", "3", settings});
  EXPECT_EQ(RunExitStatus(), kExitOk);
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_EQ(std::string(gInputLogs.names[0]), settings);
  EXPECT_EQ(std::string(gSettings.out), out_before);
  // A value that is an option is a forgotten value: refused, and the option
  // after it is not run (no settings file loaded from it).
  for (const char* sw : {"-proxy_username", "-proxy_server", "-dns_server", "-dns_timeout"}) {
    testing::internal::CaptureStderr();
    parse({sw, "-settingsfile", settings});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(RunExitStatus(), kExitSettings) << sw;
    EXPECT_EQ(err, std::string("xvltx: option ") + sw + " takes a value, not the option: -settingsfile: give " + sw +
                       " its value (see xvltx -h)\n");
    EXPECT_EQ(gInputLogs.count, 0) << sw;
    EXPECT_EQ(std::string(gSettings.out), out_before) << sw;
  }
  ClearRunFailures();
  gInputLogs.count = 0;
}
