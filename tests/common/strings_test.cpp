#include "common/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(KeywordChecks, PrefixCompareNoCase) {
  struct Case {
    const char* keyword;
    const char* text;
    bool match;
  } cases[] = {
      {"today", "Today-3", true}, {"today", "tod", false},  {"DD", "DD_BEG}", true},
      {"", "abc", false},         {"", "", true},           {"mmm", "MM}", false},
      {"abc", "abd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrPrefixCompareNoCase(c.keyword, c.text) == 0, c.match)
        << c.keyword << " / " << c.text;
  EXPECT_EQ(StrPrefixCompareNoCase(nullptr, "x"), 1);
  EXPECT_EQ(StrPrefixCompareNoCase("x", nullptr), 1);
  // Difference of the folded bytes, keyword minus text.
  EXPECT_EQ(StrPrefixCompareNoCase("b", "a"), 1);
  EXPECT_EQ(StrPrefixCompareNoCase("ab", "aD"), 'B' - 'D');
}

TEST(KeywordChecks, WholeAndBoundedComparisons) {
  EXPECT_EQ(StrICompare("OutPath", "outpath"), 0);
  EXPECT_NE(StrICompare("out", "outpath"), 0);
  EXPECT_EQ(StrICompare(nullptr, "x"), 0);
  EXPECT_EQ(StrNICompare("abcX", "ABCy", 3), 0);
  EXPECT_EQ(StrNICompare("abc", "abd", 3), -1);
  EXPECT_EQ(StrNICompare("b", "A", 5), 1);
  EXPECT_EQ(StrPrefixOrderNoCase("ab", "ABC"), 0);
  EXPECT_EQ(StrPrefixOrderNoCase("abd", "abc"), 1);
  EXPECT_EQ(StrPrefixOrderNoCase("abc", "ab"), 1);  // text ends first
  EXPECT_EQ(StrPrefixOrderNoCase(nullptr, "ab"), 0);
  const char* list[] = {"http", "ftp", nullptr};
  EXPECT_EQ(StrPrefixListCompare("FTP://x", list), 0);
  EXPECT_EQ(StrPrefixListCompare("file:x", list), 1);
}

TEST(Copies, BoundedCopiesCutExactly) {
  char buf[16];
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(StrCopyN(buf, "abcdef", 3), 3);
  EXPECT_EQ(buf[3], 'Z');  // no terminator when n bytes were copied
  EXPECT_EQ(StrCopyN(buf, "ab", 5), 2);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(buf[3], 'Z');  // nothing past the terminator

  std::memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(StrCopyBounded(buf, "abcdef", 4), 4);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(buf[5], 'Z');

  EXPECT_EQ(StrCopyLowerN(buf, "ABCDEF", 2), 2);
  EXPECT_STREQ(buf, "ab");
}

TEST(Copies, AppendBounded) {
  char buf[10] = "abcdefgh";
  EXPECT_EQ(StrAppendBounded(buf, "xyz", sizeof buf), 9);
  EXPECT_STREQ(buf, "abcdefghx");
  EXPECT_EQ(StrAppendBounded(buf, "more", sizeof buf), 9);
  EXPECT_STREQ(buf, "abcdefghx");
  char fits[10] = "ab";
  EXPECT_EQ(StrAppendBounded(fits, "cd", sizeof fits), 4);
  EXPECT_STREQ(fits, "abcd");
}

// The first place where the pattern matches under A-Z folding, whichever
// case each try's first byte has: false starts in either case before it,
// and folds that only letters get.
TEST(Searches, FindNoCaseTakesTheFirstMatchOfEitherCase) {
  struct Case {
    const char* text;
    const char* pattern;
    int at;  // -1: none
  } cases[] = {
      {"Windows NT; win64", "WIN64", 12},
      {"wINDOW wIn wIN95", "win9", 11},
      {"WiW WiX wix", "wix", 4},          // a false start in each case first
      {"player Player", "PLAYER", 0},
      {"abc", "abcd", -1},                // runs into the end
      {"xxAB", "ab", 2},                  // at the very end
      {"a[b{c", "{C", 3},                 // '{' is no letter: '[' is no match for it
      {"A[B[C", "[c", 3},
      {"\x01V \x16v", "\x16V", 3},         // control bytes: no folding
      {"caf\xC9 caf\xE9", "CAF\xE9", 5},      // bytes past ASCII: no folding
      {"", "a", -1},
      {"abc", "", 0},
  };
  for (const Case& c : cases) {
    const char* found = StrFindNoCase(c.text, c.pattern);
    EXPECT_EQ(found, c.at < 0 ? nullptr : c.text + c.at) << c.text << " / " << c.pattern;
  }
}

TEST(Searches, FindAndCount) {
  const char* text = "Path/To/File.LOG";
  EXPECT_EQ(StrFind(text, "To"), text + 5);
  EXPECT_EQ(StrFind(text, ""), text);
  EXPECT_EQ(StrFind(text, "zz"), nullptr);
  EXPECT_EQ(StrFindNoCase(text, "file.log"), text + 8);
  EXPECT_EQ(StrFindNoCase(text, "LOGX"), nullptr);
  EXPECT_EQ(StrFindCharBackward(text, text + 6, '/'), text + 4);
  EXPECT_EQ(StrFindCharBackward(text, text + 3, '/'), nullptr);
  EXPECT_EQ(StrFindCharBackward(text, text, 'P'), text);
  EXPECT_EQ(StrFindCharBackward(text, text + 4, '/'), text + 4);
  EXPECT_EQ(CountChar(text, '/'), 2);
  EXPECT_EQ(CountChar("//a//", '/'), 4);
  EXPECT_EQ(CountChar(text, 0), 0);
}

TEST(Tokens, NthCharPieces) {
  char out[32];
  CopyUntilNthChar(out, "a/b/c/d", '/', 3);
  EXPECT_STREQ(out, "a/b/c");
  CopyUntilNthChar(out, "a/b", '/', 4);
  EXPECT_STREQ(out, "a/b");
  char text[] = "1,2,3,4";
  EXPECT_EQ(CutAtNthChar(text, ',', 2), 2);
  EXPECT_STREQ(text, "1,2");
  char empty[] = "abc";
  CutAtNthChar(empty, ',', 0);
  EXPECT_STREQ(empty, "");
  // Fewer than n: the text stays whole and the count of them comes back.
  char few[] = "1,2";
  EXPECT_EQ(CutAtNthChar(few, ',', 3), 1);
  EXPECT_STREQ(few, "1,2");
  char nul[] = "a,b";
  EXPECT_EQ(CutAtNthChar(nul, 0, 1), 0);
  EXPECT_STREQ(nul, "a,b");
  EXPECT_EQ(CopyUntilNthChar(out, "/a/b", '/', 1), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(CopyUntilNthChar(out, "a/b", 0, 1), 3);
  EXPECT_STREQ(out, "a/b");
  EXPECT_EQ(CopyUntilNthChar(out, "a/b", '/', 0), 0);
  EXPECT_STREQ(out, "");
}

TEST(Lines, Trimming) {
  char a[] = "line\r\n\n";
  TrimLineEnd(a);
  EXPECT_STREQ(a, "line");
  char c[] = "/out/";
  EXPECT_EQ(StripTrailingChar(c, '/'), 5);
  EXPECT_STREQ(c, "/out");
  EXPECT_EQ(StripTrailingChar(c, '/'), 4);
  EXPECT_STREQ(c, "/out");
}

TEST(Replace, InPlaceAndIntoDestination) {
  char text[64] = "x{DD}y{DD}";
  EXPECT_EQ(ReplaceAll(text, nullptr, "{DD}", "05", 0), 2);
  EXPECT_STREQ(text, "x05y05");

  char src[] = "a-b-c";
  char dest[32];
  EXPECT_EQ(ReplaceAll(src, dest, "-", "+-+", 0), 2);
  EXPECT_STREQ(dest, "a+-+b+-+c");
  EXPECT_STREQ(src, "a-b-c");

  char none[] = "nothing here";
  EXPECT_EQ(ReplaceAll(none, nullptr, "zz", "y", 0), 0);
  EXPECT_STREQ(none, "nothing here");
  EXPECT_EQ(ReplaceAll(none, nullptr, "", "y", 0), 0);  // empty find never loops
}

TEST(Replace, WholeWordRule) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"today", "today"},         // letter before
      {"day one", "DAY one"},     // start of text, blank after
      {"days", "days"},           // letter after
      {"day/x", "day/x"},         // '/' after
      {"day.x", "day.x"},         // '.' after
      {"\"day", "\"day"},         // quote before
      {"(day)", "(DAY)"},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    ReplaceAll(buf, nullptr, "day", "DAY", 1);
    EXPECT_STREQ(buf, c.expect) << c.text;
  }
}

TEST(Replace, OutputIsBoundedByCapacity) {
  char text[16] = "aaaa";
  EXPECT_EQ(ReplaceAll(text, nullptr, "a", "bbbb", 0, sizeof text), 4);
  EXPECT_EQ(std::strlen(text), sizeof text - 1);
  EXPECT_STREQ(text, "bbbbbbbbbbbbbbb");
}

TEST(UrlPieces, VersionHostAndScheme) {
  char out[64];
  EXPECT_EQ(ExtractVersionNumber(out, "Mozilla/4.08 [en]", 10), 1);
  EXPECT_STREQ(out, "4.0");
  EXPECT_EQ(ExtractVersionNumber(out, "Opera 12x 7.54", 10), 1);
  EXPECT_STREQ(out, "7.5");
  EXPECT_EQ(ExtractVersionNumber(out, "Version 10.5", 2), 1);
  EXPECT_STREQ(out, "10");
  EXPECT_EQ(ExtractVersionNumber(out, "no version 4.", 10), 0);

  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://www.example.com/path", "example.com"},
      {"http://example.com:8080/", "example.com"},
      {"www.site.org\\dir", "site.org"},
      {"HTTP://host/x", "HTTP"},  // the scheme is matched case-sensitively
      {"http://wwwserver/a.html", "wwwserver"},
      {"https://www.google.com/search?q=a", "google.com"},
  };
  for (const Case& c : cases) {
    int n = GetUrlHostName(out, sizeof out, c.url);
    EXPECT_STREQ(out, c.host) << c.url;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.host)));
  }
  char tiny[5];
  EXPECT_EQ(GetUrlHostName(tiny, sizeof tiny, "http://example.com/"), 4);
  EXPECT_STREQ(tiny, "exam");

  EXPECT_STREQ(SkipWwwPrefix("www.a.com"), "a.com");
  EXPECT_STREQ(SkipWwwPrefix("WWW.a.com"), "a.com");
  EXPECT_EQ(SkipWwwPrefix("Www.a.com"), nullptr);

  LowerUrlAfterScheme("HTTP://WWW.Example.COM/Path", out, sizeof out);
  EXPECT_STREQ(out, "www.example.com/path");
  LowerUrlAfterScheme("Example.COM", out, sizeof out);
  EXPECT_STREQ(out, "example.com");
}

}  // namespace
