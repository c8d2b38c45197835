#include "reports/html_escape.h"

#include <gtest/gtest.h>

TEST(HtmlEscape, TextKeepsOwnEntitiesAndEscapesMarkup) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"&lt;1%", "&lt;1%"},
      {"Tom &amp; Jerry &#39; &#x41;", "Tom &amp; Jerry &#39; &#x41;"},
      {"a & b", "a &amp; b"},
      {"&;&#;&#xZ;&nosemicolon", "&amp;;&amp;#;&amp;#xZ;&amp;nosemicolon"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
  EXPECT_EQ(HtmlText(nullptr), "");
}

TEST(HtmlEscape, AttributesEscapeEveryAmpersand) {
  EXPECT_EQ(HtmlAttribute("/a?x=1&amp;y=\"2\"<>"), "/a?x=1&amp;amp;y=&quot;2&quot;&lt;&gt;");
}

TEST(HtmlEscape, OnlyWebSchemesAndRelativePathsAreLinks) {
  struct Case {
    const char* url;
    bool safe;
  } cases[] = {
      {"http://example.com/", true},   {"HTTPS://example.com/a?b=c", true},
      {"ftp://files.example.com/x", true}, {"/index.html", true},
      {"page.html#top", true},          {"#HELPCARD", true},
      {"?q=1", true},                   {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},   {" javascript:alert(1)", false},
      {"java\tscript:alert(1)", false}, {"data:text/html,<b>", false},
      {"vbscript:x", false},            {"java&#115;cript&#58;alert(1)", false},
      {"\x01http://x", false},          {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeLinkTarget(c.url), c.safe) << (c.url ? c.url : "null");
}

TEST(HtmlEscape, CommentsNeverHoldDoubleDashOrBrackets) {
  std::string out;
  AppendCommentText(out, "a -- b --> c ---- <!-- d");
  EXPECT_EQ(out.find("--"), std::string::npos) << out;
  EXPECT_EQ(out.find('<'), std::string::npos);
  EXPECT_EQ(out.find('>'), std::string::npos);
}
