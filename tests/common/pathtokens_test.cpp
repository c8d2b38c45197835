#include "common/pathtokens.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/settings_access.h"
#include "support/test_support.h"

namespace {

int32_t At(int y, int mo, int d, int h = 0) {
  struct tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  return static_cast<int32_t>(timegm(&t));
}

int32_t g_first = 0, g_last = 0;
const char* g_site = "";
const char* g_profile = nullptr;
int32_t First() { return g_first; }
int32_t Last() { return g_last; }
const char* Site() { return g_site; }
const char* Profile() { return g_profile; }

class PathTokens : public ::testing::Test {
 protected:
  void SetUp() override {
    g_first = g_last = 0;
    g_site = "";
    g_profile = nullptr;
    CommonLayerHooks hooks;
    hooks.settings = {.runFirstDay = First, .runLastDay = Last, .siteUrl = Site, .profilePath = Profile};
    hooks_.Register(hooks);
  }
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;

  static std::string Expand(const std::string& path, int32_t now) {
    char buf[kPathTokenBufferSize];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    return ExpandPathTokensAt(buf, nullptr, sizeof buf, now);
  }
};

TEST_F(PathTokens, DateTokens) {
  struct {
    const char* path;
    int32_t now;
    const char* out;
  } cases[] = {
      {"/reports/{YYYY}/{MM}/{DD}.html", At(2003, 6, 26), "/reports/2003/06/26.html"},
      {"{MM-1}", At(2003, 1, 15), "12"},
      {"{MMM+1}", At(2003, 12, 15), "Jan"},
      {"{MM+14}", At(2003, 12, 15), "02"},
      {"{YY-1}", At(2000, 5, 1), "99"},
      {"{YYYY+1}", At(2003, 12, 31), "2004"},
      {"{DD-1}", At(2003, 3, 1), "28"},
      {"{DD-1}", At(2004, 3, 1), "29"},
      {"{DD+1}", At(2003, 12, 31), "01"},
      {"{Q}", At(2003, 1, 1), "1"},
      {"{Q}", At(2003, 3, 31), "1"},
      {"{Q}", At(2003, 4, 1), "2"},
      {"{Q}", At(2003, 9, 30), "3"},
      {"{Q}", At(2003, 12, 31), "4"},
      {"{QQ}", At(2003, 8, 1), "3rd"},
      {"{QQQQ}", At(2003, 11, 1), "fourth"},
      {"{DAY}/{DAYN}", At(2003, 6, 26), "Thursday/4"},
      {"{HH}h", At(2003, 6, 26, 7), "07h"},
      {"{DD}-{DD}", At(2003, 6, 5), "05-05"},
      {"{dd}.{mmm}", At(2003, 6, 5), "05.Jun"},
      {"{MM-1}_{MM}", At(2003, 1, 5), "12_01"},
  };
  for (const auto& c : cases) EXPECT_EQ(Expand(c.path, c.now), c.out) << c.path;
}

TEST_F(PathTokens, RunFirstAndLastDay) {
  g_first = At(2003, 1, 10);
  g_last = At(2003, 2, 20);
  const int32_t now = At(2003, 6, 26);
  EXPECT_EQ(Expand("{MM_BEG}", now), "01");
  EXPECT_EQ(Expand("{MM-1_BEG}", now), "12");
  EXPECT_EQ(Expand("{DD_END}/{MM_END}", now), "20/02");
  EXPECT_EQ(Expand("{MM}", now), "06");
  g_first = 0;  // no run data: the current time
  EXPECT_EQ(Expand("{MM_BEG}", now), "06");
}

TEST_F(PathTokens, SiteAndProfileNames) {
  const int32_t now = At(2003, 6, 26);
  EXPECT_EQ(Expand("/r/{SITENAME}/x", now), "/r//x");
  EXPECT_EQ(Expand("{PREFSNAME}.html", now), "Untitled.html");
  g_site = "HTTP://www.example.com";
  g_profile = "/home/u/My.Site.vxs";
  EXPECT_EQ(Expand("/r/{SITENAME}/{PREFSNAME}", now), "/r/www.example.com/My");
  g_site = "../../etc/a/..";
  EXPECT_EQ(Expand("/r/{sitename}/x", now), "/r/__/__/etc/a/__/x");
  g_site = "shop/en";  // sub-folders stay
  EXPECT_EQ(Expand("/r/{SITENAME}", now), "/r/shop/en");
}

TEST_F(PathTokens, NonTokensStay) {
  const int32_t now = At(2003, 6, 26);
  EXPECT_EQ(Expand("a{FOO}b{DD}", now), "a{FOO}b26");
  EXPECT_EQ(Expand("a{DD", now), "a{DD");
  EXPECT_EQ(Expand("{{DD}", now), "{26");
  EXPECT_EQ(Expand("{DD                               }", now), "{DD                               }");
  EXPECT_EQ(Expand("", now), "");
  EXPECT_EQ(ExpandPathTokensAt(nullptr, nullptr, 10, now), nullptr);
}

TEST_F(PathTokens, NeverOverflows) {
  const int32_t now = At(2003, 11, 5);  // Wednesday, fourth quarter
  std::string path;
  for (int i = 0; i < 200; ++i) path += "{DAY}";  // 1000 characters growing to 1800
  std::string got = Expand(path, now);
  EXPECT_EQ(got.size(), 1023u);
  EXPECT_EQ(got.substr(0, 18), "WednesdayWednesday");

  char src[] = "/out/{QQQQ}/{DAY}/index.html";
  char small[12];
  EXPECT_STREQ(ExpandPathTokensAt(src, small, sizeof small, now), "/out/fourth");
  EXPECT_STREQ(src, "/out/{QQQQ}/{DAY}/index.html");  // source untouched with a destination
}

TEST(TokenParts, OffsetsAndFields) {
  EXPECT_EQ(ParseTokenOffset("{MM}"), 0);
  EXPECT_EQ(ParseTokenOffset("{MM-1_END}"), -1);
  EXPECT_EQ(ParseTokenOffset("{DD+12}"), 12);
  EXPECT_EQ(ParseTokenOffset("{DD+1-2}"), -2);  // the '-' wins
  EXPECT_EQ(TokenMonth(At(2003, 1, 1), "{MM-25}"), 12);
  EXPECT_EQ(TokenYear(At(2003, 1, 1), "{YY+2}"), 2005);
  EXPECT_EQ(TokenDay(At(2003, 1, 1), "{DD-99999999999}"), TokenDay(0, "{DD}"));  // clamped, no overflow
}

}  // namespace
