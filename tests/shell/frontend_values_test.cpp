// Values of the front end's switches stay values: a password or user name
// that looks like a log, an option or a settings file is never read as one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  gInputLogs.count = 0;
  std::vector<std::string> args = {"xvltx",        "-proxy_password", log,         "-proxy_username", "-settingsfile",
                                   settings,       "-proxy_server",   "-r",        "-dns_server",     "dns.log",
                                   "-dns_timeout", "-p",              "-dns_retries", "3"};
  // "-settingsfile" above is the user name; the path after it is then a
  // bare word (a file on disk, so taken as a log), not a settings file to load.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ParseFrontEndOptions(static_cast<int>(argv.size()), argv.data());
  // Only the bare word is a log: no switch value became one.
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_EQ(std::string(gInputLogs.names[0]), settings);
  EXPECT_EQ(std::string(gSettings.out), out_before);
}
