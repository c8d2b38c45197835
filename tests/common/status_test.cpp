#include "common/status.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/debuglog.h"
#include "common/settings_access.h"
#include "common/state.h"
#include "common/system.h"
#include "stream_capture.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> g_sent;

int RecordConsoleStatus(const char* text) {
  g_sent.push_back(text);
  return 77;
}

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StatusTerminalMode = 1;  // the in-place line; the pipe form is tested below
    OutputLevel = 2;
    DebugLevel = 0;
    LastStatusLength = 0;
    ConsoleEchoFlag = 0;
    UseConsoleSender(nullptr);
    g_sent.clear();
    unlink(kDebugLogFileName);
  }
  void TearDown() override {
    StatusTerminalMode = -1;
    LastStatusLength = 0;
    OutputLevel = 2;
    DebugLevel = 0;
    ConsoleEchoFlag = 0;
    unlink(kDebugLogFileName);
  }
  void UseConsoleSender(int (*send)(const char*)) {
    CommonLayerHooks hooks = hooks_.saved();
    hooks.console_status = send;
    hooks_.Register(hooks);
  }
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
};

TEST_F(StatusTest, EachLineBlanksOutThePreviousOne) {
  StreamCapture out;
  EXPECT_EQ(ShowStatus("0123456789"), 12);
  EXPECT_EQ(ShowStatus("abcd"), 16);
  EXPECT_EQ(ShowStatus(""), 6);
  EXPECT_EQ(ShowStatus(nullptr), 2);
  EXPECT_EQ(out.Finish(), "\r0123456789\r" + std::string(10, ' ') + "\rabcd\r" +
                              std::string(4, ' ') + "\r\r" + "\r\r");
  EXPECT_FALSE(testsupport::FileExists(kDebugLogFileName));
}

TEST_F(StatusTest, QuietLevelsPrintNothing) {
  DebugLevel = 1;
  for (int level : {0, 1}) {
    OutputLevel = level;
    StreamCapture out;
    EXPECT_EQ(ShowStatus("hidden"), 0);
    EXPECT_EQ(ShowProgressLine("hidden"), 0);
    EXPECT_EQ(out.Finish(), "");
  }
  EXPECT_FALSE(testsupport::FileExists(kDebugLogFileName));
  EXPECT_EQ(LastStatusLength, 0);
}

TEST_F(StatusTest, ConsoleRunEchoesEveryLine) {
  UseConsoleSender(RecordConsoleStatus);
  {
    StreamCapture out;
    ShowStatus("no run yet");
  }
  EXPECT_TRUE(g_sent.empty());
  ConsoleEchoFlag = 1;
  StreamCapture out;
  EXPECT_EQ(ShowStatus("shown"), 77);
  OutputLevel = 1;
  EXPECT_EQ(ShowStatus("quiet but sent"), 77);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0], "shown");
  EXPECT_EQ(g_sent[1], "quiet but sent");
  // No console yet: the flag alone does nothing.
  UseConsoleSender(nullptr);
  OutputLevel = 2;
  LastStatusLength = 0;
  EXPECT_EQ(ShowStatus("x"), 3);
}

TEST_F(StatusTest, StatusLinesGoToTheDebugLog) {
  DebugLevel = 1;
  StreamCapture out;
  ShowStatus("Reading settings file...");
  out.Finish();
  std::string log = testsupport::ReadFile(kDebugLogFileName);
  EXPECT_NE(log.find(" :    Reading settings file...\n"), std::string::npos) << log;
}

TEST_F(StatusTest, CatalogueMessages) {
  StreamCapture out;
  EXPECT_EQ(PrintCatalogMessage(1027, "Pages"), 1);
  EXPECT_EQ(PrintCatalogMessage(0), 0);
  EXPECT_EQ(PrintCatalogMessage(768), 0);  // not in the catalogue
  EXPECT_EQ(PrintCatalogMessage(622, 200, 50, 75), 1);
  EXPECT_EQ(ShowCatalogMessage(664, "access.log"), 1);  // an alert: debug log only
  EXPECT_EQ(out.Finish(), "\rWriting Pages ...\r" + std::string(17, ' ') +
                              "\rCompressed 200 Kb to 50 Kb (75%) done.\r");
}

TEST_F(StatusTest, ReadyTextsKeepTheirPercentSigns) {
  DebugLevel = 1;
  StreamCapture out;
  ShowStatus("100% of %s done");
  StatusPrintf("%s", "/a%20b%n");
  ShowMessageText("50%d\n");
  ConsoleNotice("%x%x\n");
  EXPECT_EQ(out.Finish(), "\r100% of %s done\r" + std::string(15, ' ') + "\r/a%20b%n\r");
  std::string log = testsupport::ReadFile(kDebugLogFileName);
  EXPECT_NE(log.find("50%d"), std::string::npos) << log;
  EXPECT_NE(log.find("%x%x"), std::string::npos) << log;
}

// Notices and alerts are no output of their own: what failed is
// told on standard error; the texts stay in the debug log.
TEST_F(StatusTest, PlainLinesGoToTheDebugLogOnly) {
  DebugLevel = 1;
  StreamCapture out;
  EXPECT_EQ(ShowNotice("Making dir '%s'\n", "out"), 0);
  EXPECT_EQ(ShowMessage("Alert %d\n", 3), 0);
  EXPECT_EQ(ShowNotice(nullptr), 0);
  EXPECT_EQ(PrintUserMessage("", 0), 0);
  EXPECT_EQ(PrintUserMessage(nullptr, 2), 0);
  EXPECT_EQ(StatusPrintf(nullptr), 0);
  EXPECT_EQ(ShowProgressStatus(50, nullptr), 0);
  EXPECT_EQ(out.Finish(), "");
  std::string log = testsupport::ReadFile(kDebugLogFileName);
  for (const char* text : {"Making dir 'out'", "Alert 3"})
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

TEST_F(StatusTest, PipeGetsPlainProgressLinesAndTheSummary) {
  StatusTerminalMode = 0;
  struct Case {
    int level;
    std::string expected;
  } cases[] = {
      {2, "Writing Domain 1 of 2 : 'a'...\nRead 1 of 1 logs\n"},
      {1, "Read 1 of 1 logs\n"},
      {0, ""},
  };
  for (const Case& c : cases) {
    OutputLevel = c.level;
    StreamCapture out;
    EXPECT_EQ(ShowStatus("50%, 1,000 lines ..."), 0);
    ShowProgressLine("\r  Writing Domain 1 of 2 : 'a'...\a  \n");
    ShowProgressLine(" \r\n");  // nothing left to show
    Beep();
    ShowSummaryLine("Read 1 of 1 logs");
    EndStatusLine();
    EXPECT_EQ(out.Finish(), c.expected) << c.level;
  }
}

TEST_F(StatusTest, TerminalSummaryClearsTheStatusLineFirst) {
  StreamCapture out;
  ShowStatus("12%, 400 lines ...");
  ShowProgressLine("Writing Domain 1");
  ShowSummaryLine("Read 1 of 1 logs");
  EndStatusLine();  // nothing left open
  EXPECT_EQ(out.Finish(), "\r12%, 400 lines ...\r" + std::string(18, ' ') + "\rWriting Domain 1\r" +
                              std::string(16, ' ') + "\rRead 1 of 1 logs\n");
}

TEST_F(StatusTest, LongOutputIsCut) {
  std::string longText(5000, 'a');
  StreamCapture out;
  StatusPrintf("%s", longText.c_str());
  EXPECT_EQ(LastStatusLength, 3999);
  EXPECT_EQ(ShowProgressStatus(10, "p"), 3999 + 3);
  EXPECT_EQ(out.Finish().size(), 3999u + 2 + 3999 + 3);
}

TEST_F(StatusTest, VersionLine) {
  EXPECT_EQ(BuildNumberOf("Jun 26 2003"), 907);
  EXPECT_EQ(BuildNumberOf("Jan  1 2001"), 1);
  EXPECT_EQ(BuildNumberOf("Mar  1 2004"), 1156);
  char buf[128];
  EXPECT_EQ(FormatBuildDateText("Jun  6 2003", "08:00:01", buf, sizeof buf), 21);
  EXPECT_STREQ(buf, "Jun 06 2003 08:00:01");
  const char* expected =
      "Veltrax Riruzero Ambrel 5.0.1 (Build 907 - Built on Jun 26 2003 17:29:50)";
  EXPECT_EQ(FormatVersionLineOf("Jun 26 2003", "17:29:50", buf, sizeof buf),
            static_cast<int>(strlen(expected)) + 1);
  EXPECT_STREQ(buf, expected);
  EXPECT_EQ(FormatVersionLine(nullptr, 10), 0);
  EXPECT_EQ(GetBuildDateText(nullptr, 10), 0);
  // The program's own line names its real build.
  ASSERT_GT(FormatVersionLine(buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf).rfind("Veltrax Riruzero Ambrel 5.0.1 (Build ", 0), 0u) << buf;
  EXPECT_GT(GetBuildNumber(), 8000);  // built after 2022
  char date[32];
  EXPECT_EQ(GetBuildDateText(date, sizeof date), 21);
  EXPECT_NE(std::string(buf).find(std::string("Built on ") + date), std::string::npos);
  char small[10];
  FormatVersionLineOf("Jun 26 2003", "17:29:50", small, sizeof small);
  EXPECT_STREQ(small, "Veltrax R");
}

}  // namespace
