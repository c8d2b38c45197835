/*
 * Runs the matchers that work on lists of text patterns: filter rules, groups, adverts, campaigns
 * and maps from a pattern to a name, and then the clean-up of domain names taken from logs. Items
 * turns literals into the slot table the matchers take. Group lists go through two matchers,
 * NextGroupMatch called in a loop and a compiled list that reports matches through a callback, and
 * both must give the same names in the same order. A random test also holds both against
 * WildcardMatch.
 */
#include "engine/classify/filters.h"

#include <array>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "common/hash.h"
#include "common/wildcard.h"
#include "engine/reading/logentry.h"
#include "gtest/gtest.h"

namespace {

// Owns the slots that get() points into, so a result that points to an item is valid only while
// the Items object lives.
struct Items {
  std::vector<std::array<char, kPatternSlotSize>> slots;
  explicit Items(std::initializer_list<const char*> texts) {
    for (const char* t : texts) {
      // The slot starts as zeros and at most its size less one is copied, so a text that is too
      // long is cut but still terminated.
      std::array<char, kPatternSlotSize> slot{};
      strncpy(slot.data(), t, kPatternSlotSize - 1);
      slots.push_back(slot);
    }
  }
  // Works because the vector keeps its fixed-size arrays one after another, which is the layout of
  // a table of char[kPatternSlotSize].
  PatternItems get() const { return reinterpret_cast<PatternItems>(slots.data()); }
  int count() const { return static_cast<int>(slots.size()); }
};

// The entry needs writable text, hence the local copies. A null argument stays null in the entry,
// because the rules tell a missing referrer from one with text.
int Rejects(const Items& rules, const char* url, const char* agent, const char* referrer = nullptr) {
  std::string u = url ? url : "", a = agent ? agent : "", r = referrer ? referrer : "";
  LogEntry e;
  e.url = url ? u.data() : nullptr;
  e.agent = agent ? a.data() : nullptr;
  e.referrer = referrer ? r.data() : nullptr;
  return MatchFilterRules(nullptr, &e, "", rules.get(), rules.count(), 1);
}

// Every group of the plain list matching the text: NextGroupMatch, each call
// on a fresh copy of the text, up to the first null answer.
std::vector<std::string> PlainGroupMatches(const char* text, const Items& items, int ignoreCase) {
  std::vector<std::string> found;
  // Carries the place in the list from call to call; starting again at 0 would find the first
  // group forever.
  int position = 0;
  for (;;) {
    std::string copy = text;
    const char* g = NextGroupMatch(copy.data(), items.get(), &position, items.count(), ignoreCase);
    if (!g) return found;
    // The answer may point into copy, as a query value does, so it is stored as a string before
    // copy goes out of scope.
    found.push_back(g);
  }
}

// Every group of the compiled list matching the text, each name's hash checked.
std::vector<std::string> CompiledGroupMatches(const char* text, const CompiledGroupPatterns* compiled) {
  std::vector<std::string> found;
  ForEachCompiledGroupMatch(
      text, compiled,
      [](void* context, const char* name, uint32_t hash) {
        static_cast<std::vector<std::string>*>(context)->push_back(name);
        // The callback's hash has to be the one HashitName gives, so that it can be used without
        // hashing the name again.
        EXPECT_EQ(hash, HashitName(name, nullptr)) << name;
      },
      &found);
  return found;
}

TEST(FiltersTest, RunsOfRules) {
  // The first character picks the field, here 2 for the agent, and '!' makes the rule reject what
  // it matches. One match in the run is enough to reject.
  Items robots{"2!*bot*", "2!*crawler*"};
  EXPECT_EQ(Rejects(robots, "/a.html", "Googlebot/2.1"), 1);
  EXPECT_EQ(Rejects(robots, "/a.html", "WebCrawler"), 1);
  EXPECT_EQ(Rejects(robots, "/a.html", "Mozilla/4.0"), 0);

  // Rules without '!' on the same field are alternatives: /a.htm fails the first but passes by the
  // second, while /a.gif matches neither and is rejected.
  Items html{"0*.html", "0*.htm"};
  EXPECT_EQ(Rejects(html, "/a.html", "x"), 0);
  EXPECT_EQ(Rejects(html, "/a.htm", "x"), 0);
  EXPECT_EQ(Rejects(html, "/a.gif", "x"), 1);

  // Runs on different fields must all pass, so a good URL does not save "somebot", nor a good
  // agent /a.gif.
  Items both{"0*.html", "2!*bot*"};
  EXPECT_EQ(Rejects(both, "/a.html", "Mozilla"), 0);
  EXPECT_EQ(Rejects(both, "/a.html", "somebot"), 1);
  EXPECT_EQ(Rejects(both, "/a.gif", "Mozilla"), 1);

  // A lone '-' stands for a missing referrer: "3-" keeps only hits without one and "3!-" rejects
  // just those.
  Items noReferrer{"3-"}, withReferrer{"3!-"};
  EXPECT_EQ(Rejects(noReferrer, "/", "x", nullptr), 0);
  EXPECT_EQ(Rejects(noReferrer, "/", "x", "http://a/"), 1);
  EXPECT_EQ(Rejects(withReferrer, "/", "x", nullptr), 1);
  EXPECT_EQ(Rejects(withReferrer, "/", "x", "http://a/"), 0);

  Items none{};
  EXPECT_EQ(Rejects(none, "/", "bot"), 0);
  // A rule whose first character names no known field is passed over instead of rejecting
  // everything.
  Items unknownField{"x*"};
  EXPECT_EQ(Rejects(unknownField, "/", "bot"), 0);
}

TEST(FiltersTest, PatternLookups) {
  // The URL matches all four patterns, but the item beginning with '!' is skipped, leaving three
  // groups in list order.
  Items groups{"*.gif=Images", "/docs/*=Docs", "!*=Never", "*=All"};
  std::string url = "/docs/a.gif";
  int position = 0;
  std::vector<std::string> found;
  while (const char* g = NextGroupMatch(url.data(), groups.get(), &position, groups.count(), 1)) found.push_back(g);
  EXPECT_EQ(found, (std::vector<std::string>{"Images", "Docs", "All"}));

  // A compiled list finds the same groups in the same order.
  static CompiledGroupPatterns compiled;
  CompileGroupPatterns(&compiled, groups.get(), groups.count(), 1);
  for (const char* text : {"/docs/a.gif", "/DOCS/x", "/other"})
    EXPECT_EQ(CompiledGroupMatches(text, &compiled), PlainGroupMatches(text, groups, 1)) << text;

  // With "==?" the group name is the parameter's value, which ends at the next '&', so cat gives
  // "shoes" and not "shoes&x=1".
  Items query{"cat==?"};
  std::string q = "/shop?cat=shoes&x=1";
  // The loop above left position at the end of its list.
  position = 0;
  const char* value = NextGroupMatch(q.data(), query.get(), &position, query.count(), 1);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "shoes");
  Items queries{"dog==?", "cat==?", "x==?"};
  // The same object is compiled again, so nothing of the earlier list may survive in it.
  CompileGroupPatterns(&compiled, queries.get(), queries.count(), 1);
  for (const char* text : {"/shop?cat=shoes&x=1", "/shop?cat&x=1", "/shop?y=2"})
    EXPECT_EQ(CompiledGroupMatches(text, &compiled), PlainGroupMatches(text, queries, 1)) << text;
  // The text has no dog parameter, so that item is passed over and the search goes on to cat and
  // x.
  EXPECT_EQ(CompiledGroupMatches("/shop?cat=shoes&x=1", &compiled), (std::vector<std::string>{"shoes", "1"}));

  // Every match at once: what the loop over fresh copies of the text finds,
  // up to a "?name" group whose parameter has no value.
  Items orgs{"*.org=Org", "*.org.*=OrgAbroad", "!*=Never", "*proxy*=Proxy", "host?.*=Hosts", "cat=?",
             "www.*.com=Www", "*.COM=Com", "exact.net=Exact", "*=All"};
  for (int ignoreCase : {0, 1}) {
    CompileGroupPatterns(&compiled, orgs.get(), orgs.count(), ignoreCase);
    for (const char* text : {"www.example.org", "proxy.example.org.uk", "host1.proxy.com", "WWW.X.COM", "exact.net",
                             "a?cat=shoes", "a?cat&x", "", "10.0.0.1"}) {
      const std::vector<std::string> each = CompiledGroupMatches(text, &compiled);
      EXPECT_EQ(each, PlainGroupMatches(text, orgs, ignoreCase)) << text << " ignoreCase " << ignoreCase;
      // A parameter without a value ends the whole search, so even the final "*=All" is not
      // reached.
      if (std::string(text) == "a?cat&x") {
        EXPECT_TRUE(each.empty());
      }
      if (std::string(text) == "a?cat=shoes") {
        EXPECT_EQ(each, (std::vector<std::string>{"shoes", "All"}));
      }
    }
  }

  // The answer is the address of the matching slot itself, so it can be compared with an element
  // of the list. The kind is 0 for the second column and 2 for a click.
  Items adverts{"Banner,*/ad/show*,*/ad/click*"};
  int kind = -1;
  EXPECT_EQ(MatchAdvertPattern("/ad/show?id=1", adverts.get(), &kind, adverts.count(), 1), adverts.get()[0]);
  EXPECT_EQ(kind, 0);
  EXPECT_NE(MatchAdvertPattern("/ad/click", adverts.get(), &kind, adverts.count(), 1), nullptr);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(MatchAdvertPattern("/other", adverts.get(), &kind, adverts.count(), 1), nullptr);

  Items campaigns{"Spring,*spring*,42"};
  int number = 0;
  EXPECT_NE(MatchCampaignPattern("http://x/?spring", campaigns.get(), &number, campaigns.count(), 1), nullptr);
  EXPECT_EQ(number, 42);

  // The last '=' divides pattern from name, so "a=b=Split" maps the text "a=b" to "Split".
  Items map{"*google*=Google", "a=b=Split"};
  EXPECT_STREQ(MapByPattern("http://www.google.com/", map.get(), map.count(), 1), "Google");
  EXPECT_STREQ(MapByPattern("a=b", map.get(), map.count(), 1), "Split");
  EXPECT_EQ(MapByPattern("none", map.get(), map.count(), 1), nullptr);
}

// "name,column,column...": an advert matches its second column (an
// impression) or its last from the third on (a click); a campaign its
// second column, giving the number behind it.
TEST(FiltersTest, AdvertAndCampaignColumns) {
  struct Case {
    std::initializer_list<const char*> items;
    const char* text;
    int item;    // index of the item found, -1 none
    int answer;  // advert kind or campaign number
  };
  // The second column is tried first, so "A,*x*,*x*" gives 0. An empty column matches nothing, and
  // of "*a*,*b*,*c*" the middle one is never tried. Items with '!' or without a comma are skipped
  // yet keep their index, hence 2 for B. List order outweighs kind: /x takes the click of item 0
  // before the impression of item 1.
  const Case adverts[] = {
      {{"A,*show*,*click*"}, "/show", 0, 0},
      {{"A,*show*,*click*"}, "/click", 0, 2},
      {{"A,*x*,*x*"}, "/x", 0, 0},
      {{"A,*x*"}, "/x", 0, 0},
      {{"A,,*x*"}, "/x", 0, 2},
      {{"A,*q*,"}, "/x", -1, 0},
      {{"A,*a*,*b*,*c*"}, "/c", 0, 2},
      {{"A,*a*,*b*,*c*"}, "/b", -1, 0},
      {{"!A,*x*,*y*", "nocomma", "B,*x*,*y*"}, "/x", 2, 0},
      {{"A,*n*,*x*", "B,*x*,*n*"}, "/x", 0, 2},
      {{"A,*X*,*y*"}, "/x", 0, 0},
  };
  for (const Case& c : adverts) {
    Items items(c.items);
    int kind = -1;
    const char* found = MatchAdvertPattern(c.text, items.get(), &kind, items.count(), 1);
    EXPECT_EQ(found, c.item < 0 ? nullptr : items.get()[c.item]) << *c.items.begin() << " " << c.text;
    // The kind is checked only when an item was found; its value after a miss is left open.
    if (c.item >= 0) {
      EXPECT_EQ(kind, c.answer) << *c.items.begin() << " " << c.text;
    }
  }
  // A missing or non-numeric third column gives 0, replacing the -1 set before the call. Columns
  // after the number are ignored, so "7,9" gives 7, and a pattern in the number's place does not
  // match.
  const Case campaigns[] = {
      {{"S,*spring*,42"}, "spring", 0, 42},
      {{"S,*spring*"}, "spring", 0, 0},
      {{"S,*spring*,7,9"}, "spring", 0, 7},
      {{"S,,5", "T,*s*,3"}, "s", 1, 3},
      {{"!S,*s*,1", "T,*s*,x"}, "s", 1, 0},
      {{"S,*a*,*s*"}, "s", -1, 0},
  };
  for (const Case& c : campaigns) {
    Items items(c.items);
    int number = -1;
    const char* found = MatchCampaignPattern(c.text, items.get(), &number, items.count(), 1);
    EXPECT_EQ(found, c.item < 0 ? nullptr : items.get()[c.item]) << *c.items.begin() << " " << c.text;
    if (c.item >= 0) {
      EXPECT_EQ(number, c.answer) << *c.items.begin() << " " << c.text;
    }
  }
  // Null text is answered with null, even with no place given for the kind. The temporary Items
  // lasts until the end of this statement.
  EXPECT_EQ(MatchAdvertPattern(nullptr, Items{"A,*,*"}.get(), nullptr, 1, 1), nullptr);
}

// Group patterns take a quicker path when they hold only '*' and plain
// characters; it must answer exactly as the general matcher does.
TEST(FiltersTest, GroupPatternsAgreeWithWildcardMatch) {
  // Whether a one-item group list gives the text a group.
  auto group = [](std::string text, const std::string& pattern, int ignoreCase) {
    // None of the random characters is '=', so the added "=G" is the only divider and the whole
    // random text remains the pattern.
    Items items{(pattern + "=G").c_str()};
    int position = 0;
    return NextGroupMatch(text.data(), items.get(), &position, 1, ignoreCase) != nullptr;
  };
  const char textChars[] = "aAb.o*?#";
  // The star fills 5 of the 15 places, so about a third of the pattern characters are stars and
  // many patterns hold several. The '?', '#', '[' and '\\' bring in patterns that are not just
  // stars and plain characters.
  const char patternChars[] = "aAb.o*****?#[\\!";
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 100000; ++i) {
    std::string text, pattern;
    // Lengths run from 0 to 7 here and from 0 to 6 for the pattern, so empty texts and patterns
    // occur too. The size less one leaves out the terminator.
    for (int n = static_cast<int>(random() % 8); n > 0; --n) text += textChars[random() % (sizeof textChars - 1)];
    for (int n = static_cast<int>(random() % 7); n > 0; --n)
      pattern += patternChars[random() % (sizeof patternChars - 1)];
    for (int ignoreCase = 0; ignoreCase <= 1; ++ignoreCase) {
      const bool expected = WildcardMatch(text.c_str(), pattern.c_str(), ignoreCase);
      // A group list passes over items beginning with '!'.
      const bool grouped = group(text, pattern, ignoreCase);
      // A pattern starting with '!' must give no group even where WildcardMatch accepts it. ASSERT
      // stops at the first of up to 200000 comparisons, so one mistake does not flood the output.
      ASSERT_EQ(grouped, expected && pattern[0] != '!')
          << "group text \"" << text << "\" pattern \"" << pattern << "\" ignoreCase " << ignoreCase;
      // The compiled list answers alike.
      Items items{(pattern + "=G").c_str()};
      static CompiledGroupPatterns compiled;
      CompileGroupPatterns(&compiled, items.get(), 1, ignoreCase);
      ASSERT_EQ(!CompiledGroupMatches(text.c_str(), &compiled).empty(), grouped)
          << "compiled text \"" << text << "\" pattern \"" << pattern << "\" ignoreCase " << ignoreCase;
    }
  }
  // Fixed cases in the form of host names: a suffix, a part in the middle, and "Proxy7" found by
  // "*proxy*" only when case is ignored.
  EXPECT_TRUE(group("host1.dsl.example.org", "*.org", 1));
  EXPECT_TRUE(group("mail.uni.edu.au", "*.edu.*", 1));
  EXPECT_TRUE(group("Proxy7.example.net", "*proxy*", 1));
  EXPECT_FALSE(group("Proxy7.example.net", "*proxy*", 0));
  EXPECT_FALSE(group("10.0.0.1", "*.org", 1));
}

TEST(FiltersTest, HostPathMap) {
  // An item may hold a host pattern followed by a path. When both match, the path is cut from the
  // URL in place but its last slash stays: "/shop/x.html" becomes "/x.html". An item with only a
  // host, like the second, takes any path and leaves the URL alone.
  Items map{"a.*/shop/=Shop", "c.*=Cee"};
  std::string url = "/shop/x.html";
  EXPECT_STREQ(MapHostPathPattern("a.b", url.data(), map.get(), map.count(), 1), "Shop");
  EXPECT_STREQ(url.c_str(), "/x.html");
  url = "/other/x.html";
  // The host fits "a.*" but the path is not under /shop/, so the item as a whole fails.
  EXPECT_EQ(MapHostPathPattern("a.b", url.data(), map.get(), map.count(), 1), nullptr);
  EXPECT_STREQ(MapHostPathPattern("c.d", url.data(), map.get(), map.count(), 1), "Cee");
  EXPECT_STREQ(url.c_str(), "/other/x.html");
}

TEST(FiltersTest, LogDomainNames) {
  char out[64];
  // The scheme and the path are dropped and the rest is lowered.
  EXPECT_STREQ(GetLogDomainName("http://WWW.Example.COM/path/x", out, sizeof out, 0), "www.example.com");
  EXPECT_STREQ(GetLogDomainName("", out, sizeof out, 0), "unknown host");
  EXPECT_STREQ(GetLogDomainName(nullptr, out, sizeof out, 0), "unknown host");
  EXPECT_STREQ(GetLogDomainName("host.name.", out, sizeof out, 0), "host.name");
  // With the last argument 1 the text is taken as a file path, and its last part becomes the name.
  EXPECT_STREQ(GetLogDomainName("/var/log/Access.LOG", out, sizeof out, 1), "access.log");
  // A buffer of 8 holds 7 characters and the terminator, so the host is cut to "averyve".
  EXPECT_STREQ(GetLogDomainName("http://averyveryverylonghost.example/", out, 8, 0), "averyve");
  EXPECT_TRUE(HasControlCharacter("a\tb"));
  // Bytes above the ASCII range count as control characters here, so an accented letter in UTF-8
  // is enough.
  EXPECT_TRUE(HasControlCharacter("caf\xc3\xa9"));
  EXPECT_FALSE(HasControlCharacter("plain"));
}

}  // namespace
