// "Save settings" of the settings page: each pair is held to the command
// line's own checks, and what the web may not set is refused with the reason.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/run_failures.h"
#include "common/state.h"
#include "net/settings_save.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"

namespace {

// The settings as they were before the test.
class WebSaveSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    CopySettings(kept.get(), &gSettings);
    ClearRunFailures();
  }
  void TearDown() override {
    CopySettings(&gSettings, kept.get());
    DebugLevel = 0;
    ArgEchoFlag = 0;
    ClearRunFailures();
  }
  std::unique_ptr<SettingsRecord> kept = std::make_unique<SettingsRecord>();
};

// A value the command line refuses is refused with its reason and the
// setting keeps its value; the server's own exit status stays untouched.
TEST_F(WebSaveSettings, RefusesWhatTheCommandLineRefusesWithTheReason) {
  gSettings.dnsAmount = 7;
  gSettings.sessiontime = 30;
  gSettings.weekstartday = 1;
  gSettings.sort = 1;
  std::snprintf(gSettings.remotelogin_passwd, sizeof gSettings.remotelogin_passwd, "%s", "kept");
  struct Case {
    const char* query;
    const char* refusal;
  } cases[] = {
      {"dnsAmount=-5", "dnsAmount: -5 is not a number from 0 to 10000"},
      {"dnsAmount=abc", "dnsAmount: abc is not a number from 0 to 10000"},
      {"dnsAmount=5x", "dnsAmount: 5x is not a number from 0 to 10000"},
      {"dnsAmount=10001", "dnsAmount: 10001 is not a number from 0 to 10000"},
      {"dnsAmount=", "dnsAmount: (empty) is not a number from 0 to 10000"},
      {"dnsAmount", "dnsAmount: needs a value"},
      {"sessiontime=500", "sessiontime: 500 is not a number from 1 to 127"},
      {"weekstartday=7", "weekstartday: 7 is not a number from 0 to 6"},
      {"sort=bogus", "sort: bogus: expected name, byte, hits or page"},
      // Secrets the settings table takes from settings files only.
      {"remotelogin_passwd=s3cret", "remotelogin_passwd: taken only from a settings file"},
      {"-remotelogin_pass=s3cret", "-remotelogin_pass: taken only from a settings file"},
      // The debug log is written in the server's working folder.
      {"debugprint=1", "debugprint: not allowed from the web"},
      {"debug", "debug: not allowed from the web"},
      {"debugarg", "debugarg: not allowed from the web"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(SaveSettings(c.query, message)) << c.query;
    EXPECT_EQ(message, std::string("<P CLASS=error>Refused: ") + c.refusal + "</P>") << c.query;
    EXPECT_EQ(message.find("s3cret"), std::string::npos);
  }
  EXPECT_EQ(gSettings.dnsAmount, 7);
  EXPECT_EQ(gSettings.sessiontime, 30);
  EXPECT_EQ(gSettings.weekstartday, 1);
  EXPECT_EQ(gSettings.sort, 1);
  EXPECT_STREQ(gSettings.remotelogin_passwd, "kept");
  EXPECT_EQ(DebugLevel, 0);
  EXPECT_EQ(ArgEchoFlag, 0);
  EXPECT_EQ(RunExitStatus(), 0);

  // What the command line takes is saved, beside a refusal in the same form.
  std::string message;
  EXPECT_FALSE(SaveSettings("dnsAmount=20&sessiontime=-1&weekstartday=6&sort=2", message));
  EXPECT_EQ(message,
            "<P CLASS=ok>Saved: dnsAmount, weekstartday, sort</P>"
            "<P CLASS=error>Refused: sessiontime: -1 is not a number from 1 to 127</P>");
  EXPECT_EQ(gSettings.dnsAmount, 20);
  EXPECT_EQ(gSettings.sessiontime, 30);
  EXPECT_EQ(gSettings.weekstartday, 6);
  EXPECT_EQ(gSettings.sort, 2);
  EXPECT_EQ(RunExitStatus(), 0);
}

// The checks are the command line's own: the same values fail a command
// line, told there as its mistakes (status 1).
TEST_F(WebSaveSettings, TheCommandLineRefusesTheSameValues) {
  for (const char* value : {"-5", "abc", "10001"}) {
    ClearRunFailures();
    const char* argv[] = {"-dnsAmount", value};
    OptionReader reader;
    const OptionOutcome outcome = ParseSettingOption(reader, 2, argv, nullptr, 0, &gSettings, kCallerLocal);
    EXPECT_EQ(RunExitStatus(), 1) << value;
    EXPECT_EQ(outcome.status, OptionStatus::kFailed) << value;  // told on standard error instead
    EXPECT_EQ(outcome.reason, "") << value;
  }
}

}  // namespace
