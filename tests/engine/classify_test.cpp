/*
 * Checks the classifiers against fixed inputs: agents, media players, search phrases, status
 * codes, refresh codes and country domains, and then the repair of lost names in statistics lists.
 * The tests lean on process-wide definitions reached through GetDefinitions(), which the fixture
 * loads from disk. A ClassificationMemo remembers results by text, so several tests ask it the
 * same question again and compare the answer with the direct call. Its contents belong to one
 * generation of the definitions: raising the generation or reading the file again has to empty it
 * on the next request.
 */
#include "engine/classify/classify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/hash.h"
#include "common/settings_access.h"
#include "settings/definitions.h"
#include "engine/lists/statlist.h"
#include "settings/lang_strings.h"
#include "support/test_support.h"

namespace {

// Loads the shipped definitions file once for every test here.
class ShippedDefinitions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory macro is joined to the file name by literal concatenation, so it must be a
    // string literal that brings any separator itself. A failed read leaves this function at once,
    // before the language is loaded.
    ASSERT_EQ(1, ReadDefinitionsFile(GetDefinitions(), XVLTX_HOME_DIR "VTXSettings.txt"));
    LoadLanguage("English", 1);
  }
};

// Absence is an empty string, not null, so the expected columns go straight into the string
// comparisons and browser[0] alone says whether a browser is expected.
struct AgentCase {
  const char* agent;
  const char* os;
  const char* browser;  // "" none
  const char* robot;    // "" none
};

const AgentCase kAgents[] = {
    {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "Windows XP", "Internet Explorer 6.0", ""},
    {"Mozilla/4.0 (compatible; MSIE 5.0; Windows 98; DigExt)", "Windows 98", "Internet Explorer 5.0", ""},
    {"Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)", "Windows 2000", "Internet Explorer 5.5", ""},
    {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 95)", "Windows 95", "Internet Explorer 5.5", ""},
    {"Mozilla/4.0 (compatible; MSIE 5.5; Windows 9x 4.90)", "Windows Me", "Internet Explorer 5.5", ""},
    {"Mozilla/4.0 (compatible; MSIE 4.01; Windows CE)", "Windows 98", "Internet Explorer 4.0", ""},
    {"Mozilla/4.0 (compatible; MSIE 5.0; Mac_PowerPC)", "Mac OS", "Internet Explorer 5.0", ""},
    {"Mozilla/4.0 (compatible; MSIE 5.1; Mac_PowerPC)", "Mac OS X", "Internet Explorer 5.1", ""},
    {"Mozilla/4.7 [en] (X11; I; Linux 2.2.14 i686)", "Linux", "", ""},
    {"Mozilla/4.76 [en] (X11; U; SunOS 5.8 sun4u)", "SunOS", "", ""},
    {"Lynx/2.8.4rel.1 libwww-FM/2.14", "Unix Console", "Lynx 2.8", ""},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/116.0.5845.96 Safari/537.36",
     "Windows NT", "Chrome 116.0", ""},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91",
     "Windows NT", "Edge 120.0", ""},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0", "Windows NT",
     "Firefox 121.0", ""},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/17.1 Safari/605.1.15",
     "Mac OS", "Safari 17.1", ""},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "CriOS/119.0.6045.169 Mobile/15E148 Safari/604.1",
     "Mac OS", "Chrome 119.0", ""},
    {"Mozilla/5.0 (Linux; Android 13; SM-S901B) AppleWebKit/537.36 (KHTML, like Gecko) "
     "SamsungBrowser/23.0 Chrome/115.0.0.0 Mobile Safari/537.36",
     "Linux", "Samsung Internet 23.0", ""},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/119.0.0.0 Safari/537.36 OPR/105.0.0.0",
     "Windows NT", "Opera 105.0", ""},
    {"Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0", "Linux", "Firefox 115.0", ""},
    {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "Unknown", "", "Googlebot"},
    // Crawlers that also name a browser are robots, not that browser.
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; Googlebot/2.1; "
     "+http://www.google.com/bot.html) Chrome/120.0.6099.216 Safari/537.36",
     "Unknown", "", "Googlebot"},
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/14.0 Mobile/15E148 Safari/604.1 (compatible; AdsBot-Google-Mobile; "
     "+http://www.google.com/mobile/adsbot.html)",
     "Mac OS", "", "Google AdsBot"},
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm) Chrome/116.0.1938.76 Safari/537.36",
     "Unknown", "", "Bingbot"},
    {"Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)", "Unknown", "", "YandexBot"},
    {"Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)", "Unknown", "", "Ahrefs"},
    {"Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)", "Unknown", "",
     "Baiduspider"},
    {"curl/8.4.0", "Unknown", "", "curl"},
    {"Wget/1.21.4", "Unknown", "", "Wget"},
    {"python-requests/2.31.0", "Unknown", "", "Python Requests"},
    {"Go-http-client/1.1", "Unknown", "", "Go HTTP client"},
};

// One memo serves the whole table, and the robot lookup goes through the same memo as the
// classification. A row added here is also picked up by CachedEqualsUncached, which needs the
// agent texts to be distinct.
TEST_F(ShippedDefinitions, RealAgentsGiveSystemBrowserAndRobot) {
  ClassificationMemo memo;
  for (const AgentCase& c : kAgents) {
    const AgentClass* k = ClassifyAgentCached(memo, c.agent);
    EXPECT_STREQ(c.os, k->osName) << c.agent;
    EXPECT_EQ(c.browser[0] != 0, k->isBrowser) << c.agent;
    // The browser text is compared only when isBrowser is set; otherwise an empty string stands in
    // for it and must match the empty column of the table.
    EXPECT_STREQ(c.browser, k->isBrowser ? k->browser : "") << c.agent;
    int number = 0;
    const char* robot = FindRobotAgent(memo, c.agent, &number);
    EXPECT_STREQ(c.robot, robot ? robot : "") << c.agent;
    // A robot's number is positive exactly when a name is returned. Starting from 0 lets the check
    // hold for other agents whether the call writes 0 or leaves the variable alone.
    EXPECT_EQ(robot != nullptr, number > 0) << c.agent;
  }
}

// A plain TEST, so nothing here loads the definitions file; the expected systems must come out
// without it.
TEST(OperatingSystem, FamiliesAndCodes) {
  int family = 0, code = 0;
  ClassifyOperatingSystemUncached("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", &family, &code);
  EXPECT_EQ(1, family);
  EXPECT_EQ(21, code);
  // A null agent is valid input. Family and code must be overwritten with 4 and 0, since they
  // still hold 1 and 21 from the call above.
  EXPECT_STREQ("Unknown", ClassifyOperatingSystemUncached(nullptr, &family, &code));
  EXPECT_EQ(4, family);
  EXPECT_EQ(0, code);
  // This agent names no system at all; the product name alone has to lead to the Windows group.
  EXPECT_STREQ("Windows Unknown",
               ClassifyOperatingSystemUncached("Go!Zilla 3.5 (www.gozilla.com)", &family, &code));
  EXPECT_STREQ("WebTV",
               ClassifyOperatingSystemUncached("Mozilla/3.0 (WebTV/1.2; compatible; MSIE 2.0)", &family, &code));
  // The unknown system above also has family 4, so the family alone does not tell WebTV from an
  // unrecognised agent.
  EXPECT_EQ(4, family);
  // Logs may carry the blank as %20, and the encoded form must be recognised like a real blank.
  EXPECT_STREQ("Windows NT",
               ClassifyOperatingSystemUncached("Mozilla/4.0 (compatible; MSIE 5.0; Windows%20NT)", &family, &code));
  EXPECT_STREQ("Windows XP", ClassifyOperatingSystemUncached("Mozilla/4.0 (WinNT 5.1)", &family, &code));
}

// Versions keep one digit after the dot: Winamp/5.66 gives "Winamp 5.6" and 9.0.0.2980 gives 9.0.
// The RealPlayer row expects no version, and its name ends in a blank that belongs to the expected
// text.
TEST_F(ShippedDefinitions, MediaPlayers) {
  struct {
    const char* agent;
    const char* name;
  } cases[] = {
      {"NSPlayer/9.0.0.2980 WMFSDK/9.0", "WindowsMedia 9.0"},
      {"RMA/1.0 (compatible; RealMedia 6.0)", "RealMedia 6.0"},
      {"Winamp/5.66", "Winamp 5.6"},
      {"QuickTime (qtver=6.5;os=Windows NT 5.1)", "QuickTime 6.5"},
      {"RealPlayer 6.0.10.505 (play32 6.0.9)", "RealOne Player "},
  };
  for (const auto& c : cases) {
    // Starting with an empty string keeps the comparison below defined even if the call fails
    // without writing anything.
    char out[128] = "";
    EXPECT_EQ(1, ClassifyMediaPlayerUncached(out, sizeof out, c.agent)) << c.agent;
    EXPECT_STREQ(c.name, out) << c.agent;
  }
  char out[128];
  EXPECT_EQ(0, ClassifyMediaPlayerUncached(out, sizeof out, "curl/8.0"));
}

// Traced through "a+b%21&x=1": the plus becomes a blank, %21 becomes "!", and the ampersand ends
// the value, giving "a b!". Runs of blanks shrink to one and a leading blank is dropped. A
// trailing blank is dropped at the end of the text but kept before an ampersand. An encoded line
// feed turns into a blank, and a percent sign without two hex digits stays as it is.
TEST(SearchPhrase, DecodeQueryValue) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a+b%21&x=1", "a b!"}, {"a++b", "a b"}, {"+lead", "lead"}, {"trail+", "trail"},
      {"keep+&", "keep "},    {"%41%4a", "AJ"}, {"x%0Ay", "x y"},  {"50%", "50%"},
  };
  for (const auto& c : cases) {
    char out[64];
    EXPECT_TRUE(DecodeQueryValue(c.in, out, sizeof out)) << c.in;
    EXPECT_STREQ(c.out, out) << c.in;
  }
  char out[4];
  // A value that is empty before the ampersand counts as no value, unlike a value that was merely
  // cut short.
  EXPECT_FALSE(DecodeQueryValue("&x", out, sizeof out));
  EXPECT_TRUE(DecodeQueryValue("abcdef", out, sizeof out));  // cut to the buffer
  EXPECT_STREQ("abc", out);
}

TEST(SearchPhrase, KeysOfMatchingEngines) {
  AgentDefinitions* defs = GetDefinitions();
  AgentDefinitions saved = *defs;
  // Two invented engines replace the loaded ones, so the results do not hang on the shipped file.
  // The keys of an engine are tried in the order given: for "p=&q=fallback" the first key finds an
  // empty value and the second supplies the phrase.
  defs->searchEngines = {{"Example", "example.", {"q="}}, {"Other", "other.", {"p=", "q="}}};
  ++defs->generation;  // drops phrases remembered from other definitions
  ClassificationMemo memo;
  char out[128];
  // A key counts only at the start of a parameter. In "aq=a&q=b" the first "q=" lies inside "aq=",
  // and the search does not go on to the real one, so no phrase is expected.
  struct {
    const char* referrer;
    const char* phrase;  // nullptr: none
  } cases[] = {
      {"http://www.example.com/search?q=a+b%21&x=1", "a b!"},
      {"http://www.example.com/search?x=1&q=second", "second"},
      {"http://www.example.com/search?aq=a&q=b", nullptr},  // first occurrence only
      {"http://www.example.com/search?%20q=enc", "enc"},   // a key behind an encoded blank
      {"http://www.EXAMPLE.com/search?q=upper", "upper"},   // patterns ignore case
      {"http://www.example.com/search?Q=x", nullptr},        // keys do not
      {"http://other.org/s?p=&q=fallback", "fallback"},     // an empty value tries the next key
      {"http://nowhere.net/?q=x", nullptr},
      {"http://www.example.com/no-query", nullptr},
  };
  for (const auto& c : cases) {
    // The last argument is null here, so the query has to be found in the referrer itself;
    // CachedEqualsUncached passes the text after the question mark instead.
    char* got = ExtractSearchPhrase(memo, out, sizeof out, c.referrer, nullptr);
    if (c.phrase) {
      ASSERT_NE(nullptr, got) << c.referrer;
      EXPECT_STREQ(c.phrase, got) << c.referrer;
    } else {
      EXPECT_EQ(nullptr, got) << c.referrer;
    }
  }
  *defs = saved;
  ++defs->generation;
}

// A remembered agent's name hashes follow the ignore-case setting of the
// moment, and new definitions empty the memo.
TEST_F(ShippedDefinitions, MemoFollowsIgnoreCaseAndNewDefinitions) {
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks;
  const char* agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0.0.0";
  ClassificationMemo memo;
  // Going back to 0 shows that the hashes are refreshed in both directions. The definitions do not
  // change between turns, so the same remembered agent is asked for three times.
  for (int ignoreCase : {0, 1, 0}) {
    CommonLayerHooks h = hooks.saved();
    // The unary plus turns each lambda into a plain function pointer. Without it the two branches
    // would have different closure types and the conditional would not compile.
    h.settings.ignoreCase = ignoreCase ? +[] { return 1; } : +[] { return 0; };
    hooks.Register(h);
    const AgentClass* c = ClassifyAgentCached(memo, agent);
    // The expected hash is worked out under the setting just registered, so a hash kept from the
    // previous turn would not match when the two settings hash the name differently.
    EXPECT_EQ(c->osHash, HashitName(c->osName, nullptr)) << ignoreCase;
    ASSERT_TRUE(c->isBrowser);
    EXPECT_EQ(c->browserHash, HashitName(c->browser, nullptr)) << ignoreCase;
  }
  // Changing the setting must refresh the existing record, not add a second one for the same text.
  EXPECT_EQ(1u, memo.agents.size());
  // Only the number is raised and the definitions stay the same: the memo goes by the generation,
  // and notices it on the next request.
  ++GetDefinitions()->generation;
  ClassifyAgentCached(memo, "Lynx/2.8");
  EXPECT_EQ(1u, memo.agents.size());  // the first agent went with the old definitions
}

// Compares each remembered answer with a fresh direct call. The first pass fills the memo and the
// second is answered from it, so both the storing and the finding of records are covered.
TEST_F(ShippedDefinitions, CachedEqualsUncached) {
  std::vector<std::string> agents;
  for (const AgentCase& c : kAgents) agents.push_back(c.agent);
  agents.push_back("");
  agents.push_back("NSPlayer/9.0");
  // Each referrer needs a question mark, because the loop below takes strchr(r, '?') + 1 without a
  // check.
  const char* referrers[] = {"http://www.google.com/search?q=log+analysis&hl=en",
                             "https://www.bing.com/search?q=%22web+stats%22",
                             "https://duckduckgo.com/?q=x",
                             "http://www.example.org/page?id=3",
                             "https://search.yahoo.com/search?p=weather"};
  ClassificationMemo memo;
  std::string folded;
  // Every text twice, as a log repeats them; the memo must give what the
  // direct calls give each time.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& a : agents) {
      AgentClass direct;
      ClassifyAgent(a.c_str(), &direct, folded);
      const AgentClass* cached = ClassifyAgentCached(memo, a.c_str());
      EXPECT_EQ(direct.osCode, cached->osCode) << a;
      EXPECT_EQ(direct.osFamily, cached->osFamily) << a;
      EXPECT_STREQ(direct.osName, cached->osName) << a;
      EXPECT_EQ(direct.isBrowser, cached->isBrowser) << a;
      EXPECT_STREQ(direct.browser, cached->browser) << a;
      // Robot names are compared as pointers, not as text: both calls must hand out the same
      // stored name, and null equals null.
      EXPECT_EQ(direct.robot, cached->robot) << a;
      EXPECT_EQ(direct.robotNumber, cached->robotNumber) << a;
      EXPECT_EQ(direct.isPlayer, cached->isPlayer) << a;
      EXPECT_STREQ(direct.player, cached->player) << a;
    }
    for (const char* r : referrers) {
      char out[256];
      const char* direct = ExtractSearchPhraseUncached(out, sizeof out, r, nullptr);
      // This call takes no output buffer, and its result is compared only after the next call has
      // asked the memo for the same referrer, so the pointer has to stay valid across that call.
      const char* phrase = ExtractSearchPhraseCached(memo, r);
      char viaPublic[256];
      const char* pub = ExtractSearchPhrase(memo, viaPublic, sizeof viaPublic, r, strchr(r, '?') + 1);
      EXPECT_STREQ(direct ? direct : "(none)", pub ? pub : "(none)") << r;
      EXPECT_STREQ(direct ? direct : "(none)", phrase ? phrase : "(none)") << r;
    }
  }
  // The sizes agree only while the agent list has no duplicates. The empty agent counts as a text
  // of its own and gets a record too.
  EXPECT_EQ(agents.size(), memo.agents.size());  // once per distinct text
  EXPECT_EQ(5u, memo.referrers.size());
  // New definitions drop what was remembered.
  ASSERT_EQ(1, ReadDefinitionsFile(GetDefinitions(), XVLTX_HOME_DIR "VTXSettings.txt"));
  // Reading the same file again still counts as new definitions. One agent request is enough to
  // clear both collections, which leaves this agent alone and no referrers.
  ClassifyAgentCached(memo, agents[0].c_str());
  EXPECT_EQ(1u, memo.agents.size());
  EXPECT_EQ(0u, memo.referrers.size());
}

// Agents that differ only where the memo's quick hash does not look share
// its slot; each must still get its own record.
TEST_F(ShippedDefinitions, AgentsSharingAQuickHash) {
  // Each replacement swaps five characters for five, so both texts stay 100 long and differ only
  // at positions 8 to 11.
  std::string a(100, 'z'), b(100, 'z');
  a.replace(8, 5, "Wget/");
  b.replace(8, 5, "curl/");
  ClassificationMemo memo;
  // The two agents alternate, so from the second pass on each request follows one for the other
  // text in the same slot. Checking the slot without comparing the full text would return the
  // wrong robot.
  for (int pass = 0; pass < 3; ++pass) {
    const AgentClass* ka = ClassifyAgentCached(memo, a.c_str());
    EXPECT_STREQ("Wget", ka->robot ? ka->robot : "(none)");
    const AgentClass* kb = ClassifyAgentCached(memo, b.c_str());
    EXPECT_STREQ("curl", kb->robot ? kb->robot : "(none)");
  }
  EXPECT_EQ(2u, memo.agents.size());
}

TEST_F(ShippedDefinitions, StatusTexts) {
  EXPECT_STREQ("File Not Found (404)", StatusCodeMessageId(404));
  EXPECT_STREQ("Internal Server Error (500)", StatusCodeMessageId(500));
  EXPECT_STREQ("Action aborted (551)", StatusCodeMessageId(551));
  EXPECT_STREQ("Gateway Timeout (504)", StatusCodeMessageId(504));
  EXPECT_STREQ("Incomplete/Undefined (0)", StatusCodeMessageId(0));
  // A code without a name keeps a row of its own under its number.
  EXPECT_STREQ("Status 418", StatusCodeMessageId(418));
  EXPECT_STREQ("Status 429", StatusCodeMessageId(429));
  EXPECT_STREQ("Status 599", StatusCodeMessageId(599));
  EXPECT_STREQ("Status 1234", StatusCodeMessageId(1234));
  // Both pointers are in use at once, so the second call must not overwrite the text returned by
  // the first.
  EXPECT_STRNE(StatusCodeMessageId(429), StatusCodeMessageId(418));
  // Unusual codes keep their names when others come after them.
  const char* low = StatusCodeMessageId(-7);
  const char* high = StatusCodeMessageId(4242);
  StatusCodeMessageId(100000);
  EXPECT_STREQ("Status -7", low);
  EXPECT_STREQ("Status 4242", high);
  // A pointer comparison: asking again for an unusual code must return the text already made for
  // it, not a new copy.
  EXPECT_EQ(high, StatusCodeMessageId(4242));
}

// Small values are codes and larger ones are plain seconds: 1 stands for 60, 15 for 30 days (30 *
// 86400 = 2592000), while 90 is returned unchanged.
TEST(Codes, RefreshIntervals) {
  EXPECT_EQ(0, RefreshIntervalSeconds(0));
  EXPECT_EQ(60, RefreshIntervalSeconds(1));
  EXPECT_EQ(2592000, RefreshIntervalSeconds(15));
  EXPECT_EQ(90, RefreshIntervalSeconds(90));
}

// The index has to be built before the first lookup. Near misses such as "cox", "coopx" and "d"
// make sure that neither a prefix nor a longer text is taken for a match.
TEST_F(ShippedDefinitions, CountriesByExactDomain) {
  BuildCountryIndex();
  struct {
    const char* domain;
    const char* name;  // nullptr: unknown
    int region;
  } cases[] = {
      {"de", "Germany", 7},  {"DE", "Germany", 7},   {"com", "US Commercial", 4},
      {"uk", "United Kingdom", 7}, {"jp", "Japan", 3}, {"arpa", "Adv Proj Res Agency", 4},
      {"aero", "Aviation", 4}, {"nato", "NATO", 7},  {"name", "Personal", 4},
      {"by", "Byelorussian", 7}, {"aq", "Antarctica", 2}, {"int", "International", 0},
      {"cox", nullptr, 0},   {"coopx", nullptr, 0},  {"d", nullptr, 0},
      {"", nullptr, 0},      {"d1", nullptr, 0},     {"zz", nullptr, 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 proves that the region is set to 0 for unknown domains. Region 0 does not
    // itself mean unknown, since "int" has it too; the null name does.
    int region = -1;
    const char* name = GetCountryName(c.domain, &region);
    EXPECT_STREQ(c.name, name) << c.domain;
    EXPECT_EQ(c.region, region) << c.domain;
  }
  int rows = 0;
  // The table ends with a row whose domain is empty. That row is not part of kCountryRows, so the
  // constant must be changed along with the rows.
  for (const CountryRow* r = CountryTable; r->domain[0]; ++r) ++rows;
  EXPECT_EQ(kCountryRows, rows);
  EXPECT_STREQ("info", CountryTable[kCountryRows - 1].domain);
}

}  // namespace

namespace {

// An entry keeps the hash of its first name, so a lost name can be found again by looking for a
// text with the same hash, either in a fixed table or in another list.
TEST(RestoreNames, FromTablesAndOtherLists) {
  StatList list;
  InitStatList(&list, nullptr, 8);
  // The entry pointers are used after later additions to the same list, so adding must not move
  // entries that exist.
  StatEntry* hour = FindOrAddStat(&list, "07");
  StatEntry* os = FindOrAddStat(&list, "Windows XP");
  RenameStat(hour, "x");  // the hash stays: only the name was lost
  RenameStat(os, "y");
  EXPECT_EQ(1, RestoreHourName(hour));
  EXPECT_STREQ("07", GetName(hour));
  EXPECT_EQ(1, RestoreOsName(os));
  EXPECT_STREQ("Windows XP", GetName(os));
  // A failed search returns 0 and must leave the current name alone, which the next line checks.
  EXPECT_EQ(0, RestoreWeekdayName(os));  // no weekday has that hash
  EXPECT_STREQ("Windows XP", GetName(os));

  StatList other;
  InitStatList(&other, nullptr, 8);
  FindOrAddStat(&other, "/page.html");
  StatEntry* page = FindOrAddStat(&list, "/page.html");
  RenameStat(page, "z");
  EXPECT_EQ(1, RestoreNameByHash(page, &other));
  EXPECT_STREQ("/page.html", GetName(page));

  // The status name is looked up from the code in the visitors field, not from the hash, which
  // still belongs to "/page.html". The language is loaded here because this plain TEST has no
  // fixture to do it.
  page->visitors = 404;
  LoadLanguage("English", 1);
  EXPECT_EQ(1, RestoreStatusName(page));
  EXPECT_STREQ("File Not Found (404)", GetName(page));

  // A wrong index is planted before renumbering. Indexes follow the position in the list and count
  // from 0, so the third entry gets 2.
  list.entries[0].index = 7;
  RenumberStats(&list);
  EXPECT_EQ(2, list.entries[2].index);
  DestroyStatList(&list);
  DestroyStatList(&other);
}

}  // namespace
