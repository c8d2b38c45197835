// Notification rules: which entries each rule picks, the message lines and
// the file they go to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/dates.h"
#include "engine/lists/domains.h"
#include "engine/export/notify_rules.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Gives a test a small domain with a URL, a client and an hour list of known entries. Rules go in
// through Write, and FileLines reads the result back from notify_msg.txt, a relative name, so
// tests that share a working directory must not run at the same time. The file is removed before
// and after a test, so one left by an earlier run cannot count as output.
class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDateTables();
    unlink("notify_msg.txt");
    d = std::make_unique<DomainStats>();
    d->url = ResetStatList(d.get(), nullptr, 16);
    d->client = ResetStatList(d.get(), nullptr, 16);
    d->hour = ResetStatList(d.get(), nullptr, 32);
    Add(d->url, "/big.zip", 5000, 2);
    Add(d->url, "/small.html", 10, 7);
    Add(d->url, "/mid.pdf", 4999, 1);
    Add(d->client, "host.Example.EDU", 1, 1);
    Add(d->client, "10.0.0.1", 1, 1);
    Add(d->client, "evil\nname.edu", 1, 1);
    // Hours 3 and 15 get one hit and the other 22 none, which is the 22 that the Urls/Files == 0
    // rule must find.
    for (int h = 0; h < 24; ++h) Add(d->hour, std::to_string(h).c_str(), 0, h % 12 == 3 ? 1 : 0);
  }
  void TearDown() override {
    DeleteStatList(d->url);
    DeleteStatList(d->client);
    DeleteStatList(d->hour);
    unlink("notify_msg.txt");
  }
  // The values are assigned, not added, so a second call with a name already in the list replaces
  // its numbers. ASSERT_NE needs a function that returns void, and a failure leaves this helper
  // but not the test that called it.
  static void Add(StatList* list, const char* name, int64_t bytes, uint32_t hits) {
    StatEntry* e = FindOrAddStat(list, name);
    ASSERT_NE(e, nullptr);
    e->bytes = bytes;
    e->hits = hits;
  }
  int Write(const std::vector<const char*>& rules) {
    return WriteNotifyMessage(d.get(), 0, rules.data(), static_cast<int>(rules.size()));
  }
  // A last line without its newline fails the check but is still returned; setting end to the text
  // size then puts start past it and ends the loop.
  static std::vector<std::string> FileLines() {
    std::vector<std::string> out;
    std::string text = ReadFile("notify_msg.txt");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      EXPECT_NE(end, std::string::npos) << "every line ends";
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  std::unique_ptr<DomainStats> d;
};

}  // namespace

// Some names begin with others: File also starts filetype, and Bytes starts Bytes-In, so taking a
// shorter match would give 11 instead of 18, or 2 instead of 3.
TEST(NotifyNames, LongestLeadingNameWins) {
  EXPECT_EQ(FindNotifyList("File Bytes >= 1"), 11);
  EXPECT_EQ(FindNotifyList("filetype Name == x"), 18);
  EXPECT_EQ(FindNotifyList("ReferalSite Name == x"), 15);
  EXPECT_EQ(FindNotifyList("Referal Name == x"), 14);
  EXPECT_EQ(FindNotifyList("ErrorURL Name == x"), 20);
  EXPECT_EQ(FindNotifyList("Search String Name == x"), 22);
  EXPECT_EQ(FindNotifyList("Nothing"), -1);
  EXPECT_EQ(FindNotifyList(nullptr), -1);
  EXPECT_EQ(FindNotifyField("Bytes-In >= 3"), 3);
  EXPECT_EQ(FindNotifyField("Bytes >= 3"), 2);
  EXPECT_EQ(FindNotifyField("VisitsTotal >= 3"), 6);
  EXPECT_EQ(FindNotifyOperator("!= 3"), 3);
  EXPECT_EQ(FindNotifyOperator("=> 3"), -1);
  EXPECT_STREQ(NotifyListNames[kNotifyListCount - 1], "Billing");
}

TEST_F(NotifyTest, NumberRulesPickEntriesInListOrder) {
  EXPECT_EQ(Write({"File Bytes >= 4999.9"}), 2);  // fraction dropped: 4999
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "(N/A) : (/big.zip) File->Bytes >= 4999.9 = '5000' last (N/A)");
  EXPECT_EQ(lines[1], "(N/A) : (/mid.pdf) File->Bytes >= 4999.9 = '4999' last (N/A)");

  EXPECT_EQ(Write({"Hour Urls/Files == 0"}), 22);
  // Urls/Files compares the hits: 2 and 1 differ from 7, then /small.html passes the second rule,
  // which makes three lines.
  EXPECT_EQ(Write({"File Urls/Files != 7", "File Bytes <= 10"}), 3);
  lines = FileLines();
  ASSERT_EQ(lines.size(), 3u);  // rule order
  EXPECT_NE(lines[2].find("(/small.html) File->Bytes <= 10 = '10'"), std::string::npos);
  EXPECT_EQ(Write({"File Bytes >= 5000KB"}), 1);  // the leading number counts
}

TEST_F(NotifyTest, TextRulesMatchNamesIgnoringCase) {
  EXPECT_EQ(Write({"Client Name == *.edu"}), 2);
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "(N/A) : (host.Example.EDU) Client->Name == *.edu = 'host.Example.EDU' last (N/A)");
  // Log data cannot add a line of its own.
  EXPECT_EQ(lines[1].find("evil?name.edu"), 9u);
  EXPECT_EQ(Write({"Client Name != *.edu"}), 1);
  EXPECT_NE(ReadFile("notify_msg.txt").find("(10.0.0.1)"), std::string::npos);
}

TEST_F(NotifyTest, UnknownListStopsAndNoMatchLeavesTheFile) {
  ASSERT_TRUE(WriteFile("notify_msg.txt", "earlier\n"));
  // The second rule alone would pick all three URLs, so the 0 shows that an unknown list ends the
  // run.
  EXPECT_EQ(Write({"Nowhere Bytes >= 0", "File Bytes >= 0"}), 0);
  EXPECT_EQ(Write({"Advert Bytes >= 0", "File Bytes >= 0"}), 0);  // a list the domain lacks
  EXPECT_EQ(Write({"File Bytes >= 999999"}), 0);
  // Malformed rules are passed over, the later ones still run.
  EXPECT_EQ(Write({"File Bytes", "File Sizes >= 1", "File Bytes >= 999999"}), 0);
  EXPECT_EQ(ReadFile("notify_msg.txt"), "earlier\n");
  // A match replaces the file: the old text is gone and a single new line is left.
  EXPECT_EQ(Write({"File Bytes", "File Bytes >= 5000"}), 1);
  EXPECT_EQ(FileLines().size(), 1u);
}

TEST_F(NotifyTest, LongLinesAreCutButKeepTheirLineEnd) {
  std::string longName = "/" + std::string(400, 'x');
  Add(d->url, longName.c_str(), 1, 1);
  Add(d->url, (longName + "y").c_str(), 1, 1);  // cuts to the same line: written once
  EXPECT_EQ(Write({"File Name == /xxx*"}), 1);
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  // FileLines drops the newline, so text and newline together fill kNotifyLineLimit.
  EXPECT_EQ(lines[0].size(), static_cast<size_t>(kNotifyLineLimit - 1));
}

TEST_F(NotifyTest, RunNotifyRulesFollowsTheSettings) {
  // gSettings is global, so the defaults are put back at both ends: leftover patterns would add
  // rules here, and the rule added here would reach later tests.
  FreeSettingsLists(&gSettings);
  SetDefaultSettings(&gSettings, 0);
  AddPattern(&gSettings.notifyrules, "File Bytes >= 5000");
  gSettings.notify_type = 0;
  EXPECT_EQ(RunNotifyRules(d.get(), 0, 1), 0);
  EXPECT_FALSE(FileExists("notify_msg.txt"));
  gSettings.notify_type = 2;
  EXPECT_EQ(RunNotifyRules(d.get(), 0, 1), 1);
  EXPECT_TRUE(FileExists("notify_msg.txt"));
  FreeSettingsLists(&gSettings);
  SetDefaultSettings(&gSettings, 0);
}
