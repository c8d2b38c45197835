/*
 * Checks the debug log from level 0, where nothing is written, to level 2, where the text is also
 * printed. The tests set the global DebugLevel, call DebugLog or DebugPrintf, then read the log
 * file back from the working folder and compare it with what a StreamCapture caught. Lower-level
 * tests call WriteLogLine and FormatLogLinePrefix directly with their own path or time. Because
 * the level and the log's name are shared by the whole process, the fixture resets both around
 * each test.
 */
#include "common/debuglog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>

#include "common/state.h"
#include "stream_capture.h"
#include "support/test_support.h"

namespace {

// Clears the level and the log file on both sides of a test. TearDown runs even after a failed
// ASSERT, so neither a raised level nor old lines reach the next test. A missing file makes unlink
// fail, which is harmless here and ignored.
class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DebugLevel = 0;
    unlink(kDebugLogFileName);
  }
  void TearDown() override {
    DebugLevel = 0;
    unlink(kDebugLogFileName);
  }
};

// Day and month may have one digit, while the time has two digits per part. The four spaces after
// the colon belong to the prefix.
const std::string kLinePrefix = R"(\d\d:\d\d:\d\d \d{1,2}/\d{1,2}/\d{4} :    )";

TEST_F(DebugLogTest, OffWritesNothing) {
  StreamCapture out;
  EXPECT_EQ(DebugLog("text"), 0);
  EXPECT_EQ(DebugPrintf("value %d", 1), 0);
  EXPECT_EQ(GetDebugLevel(), 0);
  EXPECT_EQ(out.Finish(), "");
  EXPECT_FALSE(testsupport::FileExists(kDebugLogFileName));
}

TEST_F(DebugLogTest, LinesAreAppendedInTheirDatedForm) {
  DebugLevel = 1;
  StreamCapture out;
  EXPECT_EQ(DebugLog("first"), 1);
  // The argument itself holds "%s": it must come out as "x%sy", which shows that the finished text
  // is not taken as a format a second time.
  EXPECT_EQ(DebugPrintf("n=%d %s", 5, "x%sy"), 1);
  // A null text still returns the level but adds no line, so the file ends up with two lines after
  // four calls.
  EXPECT_EQ(DebugLog(nullptr), 1);
  EXPECT_EQ(DebugPrintf(nullptr), 1);
  EXPECT_EQ(out.Finish(), "");
  std::string log = testsupport::ReadFile(kDebugLogFileName);
  std::string rest = log;
  const char* texts[] = {"first", "n=5 x%sy"};
  for (const char* text : texts) {
    size_t nl = rest.find('\n');
    ASSERT_NE(nl, std::string::npos) << log;
    std::string line = rest.substr(0, nl);
    // regex_match must cover the whole line, so stray text before the time or after the message
    // fails. The texts are pasted in unescaped and must therefore hold no regex metacharacters.
    ASSERT_TRUE(std::regex_match(line, std::regex(kLinePrefix + std::string(text))))
        << line;
    rest = rest.substr(nl + 1);
  }
  EXPECT_EQ(rest, "");
}

// The debug log holds what peers sent: only its owner reads it, and the
// credentials of Authorization headers never reach it.
TEST_F(DebugLogTest, PrivateAndWithoutAuthorizationValues) {
  ASSERT_TRUE(testsupport::WriteFile(kDebugLogFileName, ""));
  // The file exists beforehand with a wider mode, so the 0600 expected below shows that an
  // existing log is tightened, not just a new one.
  chmod(kDebugLogFileName, 0644);
  DebugLevel = 1;
  DebugLog("HTTPD3 REC: 'Authorization: Basic dXNlcjpzZWNyZXQ=' d");
  DebugPrintf("Sending to proxy : '%s'", "GET / HTTP/1.0\r\nproxy-authorization: Basic cHVzZXI6cHBhc3M=\r\nHost: h");
  // A header name that ends the text, with no value to mask. Nothing is expected of its line; the
  // call just has to cope with it.
  DebugLog("Authorization:");
  struct stat st;
  ASSERT_EQ(stat(kDebugLogFileName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string log = testsupport::ReadFile(kDebugLogFileName);
  // The trailing '=' is left out of the search, so a value that lost just its padding would still
  // be found.
  EXPECT_EQ(log.find("dXNlcjpzZWNyZXQ"), std::string::npos) << log;
  EXPECT_EQ(log.find("cHVzZXI6cHBhc3M"), std::string::npos) << log;
  EXPECT_NE(log.find("'Authorization: Basic ****"), std::string::npos) << log;
  // The header name matches in lower case too, and masking stops at the CR: the Host line and the
  // closing quote survive.
  EXPECT_NE(log.find("proxy-authorization: Basic ****\r\nHost: h'"), std::string::npos) << log;
  // With the old file gone, the next call has to create one, which covers the mode of a fresh log.
  unlink(kDebugLogFileName);
  DebugLog("new");
  ASSERT_EQ(stat(kDebugLogFileName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The debug log lies in the working folder, where others may plant a link
// (to a file of the user's, which would be appended to), a FIFO (which would
// hang the writer) or a hard link: none of them is written.
TEST_F(DebugLogTest, APlantedLinkFifoOrHardLinkIsNeverWritten) {
  testsupport::TempDir dir;
  const std::string victim = dir.file("victim.txt");
  ASSERT_TRUE(testsupport::WriteFile(victim, "keep\n"));
  chmod(victim.c_str(), 0644);
  DebugLevel = 1;
  struct Plant {
    const char* what;
    // Lambdas without captures convert to this plain function pointer. Each returns 0 on success;
    // the FIFO needs no victim and ignores the argument.
    int (*make)(const std::string& victim);
  } plants[] = {
      {"link", [](const std::string& v) { return symlink(v.c_str(), kDebugLogFileName); }},
      {"hard link", [](const std::string& v) { return link(v.c_str(), kDebugLogFileName); }},
      {"FIFO", [](const std::string&) { return mkfifo(kDebugLogFileName, 0600); }},
  };
  for (const Plant& plant : plants) {
    ASSERT_EQ(plant.make(victim), 0) << plant.what;
    StreamCapture err(STDERR_FILENO);
    DebugLog("request line");
    EXPECT_NE(err.Finish().find("cannot open logger debug_log.txt"), std::string::npos) << plant.what;
    EXPECT_EQ(testsupport::ReadFile(victim), "keep\n") << plant.what;
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    // Writing a log sets its mode to 0600, so an unchanged 0644 shows that the victim's
    // permissions were not touched through the link either.
    EXPECT_EQ(st.st_mode & 0777, 0644u) << plant.what;
    // Removes the planted name, not the victim. The next plant needs the name free, and success
    // here also shows that DebugLog left the plant in place.
    ASSERT_EQ(unlink(kDebugLogFileName), 0) << plant.what;
  }
  // Its own file it writes as ever.
  DebugLog("request line");
  EXPECT_NE(testsupport::ReadFile(kDebugLogFileName).find("request line"), std::string::npos);
}

TEST_F(DebugLogTest, LevelTwoAlsoPrints) {
  DebugLevel = 2;
  StreamCapture out;
  EXPECT_EQ(DebugLog("both"), 2);
  EXPECT_EQ(out.Finish(), "both\n");
  std::string log = testsupport::ReadFile(kDebugLogFileName);
  // The last ten characters are the colon, four spaces, "both" and the newline. The printed copy
  // above has no prefix.
  EXPECT_EQ(log.substr(log.size() - 10), ":    both\n");
}

TEST_F(DebugLogTest, LinePrefix) {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 give 5/3/2024, day first.
  when.tm_year = 124;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 4;
  when.tm_sec = 7;
  char buf[64];
  EXPECT_EQ(FormatLogLinePrefix(&when, buf, sizeof buf), 23);
  EXPECT_STREQ(buf, "09:04:07 5/3/2024 :    ");
  when.tm_mday = 28;
  when.tm_mon = 11;
  when.tm_hour = 23;
  // A size of 10 leaves room for nine characters and the NUL. The result is the length actually
  // stored, not the 23 or more the full prefix would take.
  EXPECT_EQ(FormatLogLinePrefix(&when, buf, 10), 9);
  EXPECT_STREQ(buf, "23:04:07 ");
  EXPECT_EQ(FormatLogLinePrefix(nullptr, buf, sizeof buf), 0);
}

TEST_F(DebugLogTest, WriteLogLineToAnyFile) {
  testsupport::TempDir dir;
  std::string path = dir.file("transcript.txt");
  EXPECT_EQ(WriteLogLine(path.c_str(), "one"), 0);
  // DebugLevel is 0 throughout this test, yet lines are written: WriteLogLine does not depend on
  // it. A null text adds no line, hence two newlines after three calls.
  EXPECT_EQ(WriteLogLine(path.c_str(), nullptr), 0);
  EXPECT_EQ(WriteLogLine(path.c_str(), "two"), 0);
  std::string text = testsupport::ReadFile(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find(":    one\n"), std::string::npos);
  EXPECT_NE(text.find(":    two\n"), std::string::npos);
  // A file that cannot be opened is reported and the caller goes on.
  StreamCapture err(STDERR_FILENO);
  EXPECT_EQ(WriteLogLine((dir.path() + "/missing/log.txt").c_str(), "lost"), 0);
  EXPECT_EQ(err.Finish(), "cannot open logger " + dir.path() +
                              "/missing/log.txt: No such file or directory\n");
}

TEST_F(DebugLogTest, LongTextsAreCut) {
  DebugLevel = 1;
  std::string big(6000, 'z');
  DebugPrintf("%s", big.c_str());
  std::string log = testsupport::ReadFile(kDebugLogFileName);
  size_t colon = log.find(":    ");
  ASSERT_NE(colon, std::string::npos);
  // Skipping the colon and four spaces leaves the text: DebugPrintf keeps 3999 of the 6000
  // characters, plus the newline.
  EXPECT_EQ(log.size() - (colon + 5), 3999u + 1);
  // DebugLog itself takes a ready text of any length.
  unlink(kDebugLogFileName);
  DebugLog(big.c_str());
  log = testsupport::ReadFile(kDebugLogFileName);
  EXPECT_EQ(log.size() - (log.find(":    ") + 5), 6001u);
}

}  // namespace
