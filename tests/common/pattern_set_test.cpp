// One pass over a folded text finds what asking StrFindNoCase for each
// pattern in list order finds: the first pattern held, and where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pattern_set.h"
#include "common/strings.h"

namespace {

// The pattern-by-pattern answer the set must give.
int FirstByEachPattern(const std::vector<std::string>& patterns, const char* text, size_t* at) {
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i].empty()) continue;
    if (const char* found = StrFindNoCase(text, patterns[i].c_str())) {
      *at = static_cast<size_t>(found - text);
      return static_cast<int>(i);
    }
  }
  return -1;
}

TEST(NoCasePatternSet, FindsWhatEachPatternInTurnFinds) {
  const std::vector<std::string> patterns = {"Googlebot", "", "bot", "X", "MSIE ", "msie 5", "Crawl",
                                             "slurp", "b", "BoTs", "bingbot/", "q"};
  std::vector<const std::string*> refs;
  for (const std::string& p : patterns) refs.push_back(&p);
  NoCasePatternSet set;
  BuildNoCasePatternSet(&set, refs);
  const char* texts[] = {
      "",
      "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
      "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
      "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)",  // "MSIE " before "msie 5"
      "msie 5",
      "Yahoo! SLURP",
      "webcrawler",      // "Crawl" folded; then "b" at no place
      "abc",             // a one-byte pattern inside
      "MOZILLA",         // nothing
      "robots robots",   // "bot" at its first place
      "xxxxxxxxxxxxxx",  // "X" at the start
      "unique",          // the last pattern
      "go",              // a text shorter than the patterns
  };
  for (const char* text : texts) {
    size_t wantAt = 0, gotAt = 0;
    const int want = FirstByEachPattern(patterns, text, &wantAt);
    std::string folded;
    FoldText(set, text, &folded);
    const int got = FindFirstPattern(set, folded, &gotAt);
    EXPECT_EQ(got, want) << text;
    if (want >= 0) {
      EXPECT_EQ(gotAt, wantAt) << text;
    }
  }
}

TEST(NoCasePatternSet, EmptyListFindsNothing) {
  NoCasePatternSet set;
  BuildNoCasePatternSet(&set, {});
  std::string folded;
  FoldText(set, "Googlebot", &folded);
  EXPECT_EQ(FindFirstPattern(set, folded, nullptr), -1);
}

}  // namespace
