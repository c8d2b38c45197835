/*
 * Checks the escaping of logged text for its places in a page: element text, attribute values,
 * link targets and comments. Tables of input and expected output cover the known edge cases, and
 * the last test compares the fast functions with a plain byte-at-a-time model over random texts.
 * Text and attributes turn the same four markup characters into entities and differ only in how
 * they show control bytes and bytes outside UTF-8.
 */
#include "reports/html_escape.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "common/utf8.h"

// An ampersand is escaped even where it starts an entity. A logged "&lt;" becomes "&amp;lt;",
// which a browser decodes once and shows as "&lt;", just as it was logged. A null pointer gives an
// empty string.
TEST(HtmlEscape, TextShowsEntityLikeTextAsLoggedAndEscapesMarkup) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"<1%", "&lt;1%"},
      // A logged URL that reads like entities shows them as logged.
      {"/a&lt;b&gt;.html", "/a&amp;lt;b&amp;gt;.html"},
      {"Tom &amp; Jerry &#39; &#x41; &trade;", "Tom &amp;amp; Jerry &amp;#39; &amp;#x41; &amp;trade;"},
      {"a & b", "a &amp; b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
  EXPECT_EQ(HtmlText(nullptr), "");
}

TEST(HtmlEscape, AttributesEscapeEveryAmpersand) {
  EXPECT_EQ(HtmlAttribute("/a?x=1&amp;y=\"2\"<>"), "/a?x=1&amp;amp;y=&quot;2&quot;&lt;&gt;");
}

// Schemes match in either case, and an address without one counts as relative. Leading blanks,
// control bytes and tabs inside the scheme are refused, and so is a scheme spelt with entities,
// which holds no literal colon to find.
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
  // Streaming a null char pointer is undefined, so the null case prints a word instead.
  for (const Case& c : cases) EXPECT_EQ(IsSafeLinkTarget(c.url), c.safe) << (c.url ? c.url : "null");
}

// A double dash could end the comment early, so no pair may remain, not even out of the run of
// four.
TEST(HtmlEscape, CommentsNeverHoldDoubleDashOrBrackets) {
  std::string out;
  AppendCommentText(out, "a -- b --> c ---- <!-- d");
  EXPECT_EQ(out.find("--"), std::string::npos) << out;
  EXPECT_EQ(out.find('<'), std::string::npos);
  EXPECT_EQ(out.find('>'), std::string::npos);
}

// Well-formed UTF-8 passes; control bytes and bytes of no UTF-8 character are
// shown as \xhh in text and %-coded in attributes.
TEST(HtmlEscape, BytesOutsideUtf8AreShownLikeControlBytes) {
  struct Case {
    const char* in;
    const char* text;
    const char* attribute;
  } cases[] = {
      {"/caf\xc3\xa9.html", "/caf\xc3\xa9.html", "/caf\xc3\xa9.html"},
      {"\xd0\xbb\xd0\xb8\xd1\x86\xd0\xbe", "\xd0\xbb\xd0\xb8\xd1\x86\xd0\xbe",
       "\xd0\xbb\xd0\xb8\xd1\x86\xd0\xbe"},
      {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
      {"caf\xe9 <", "caf\\xe9 &lt;", "caf%e9 &lt;"},          // latin1 byte
      {"a\xd1", "a\\xd1", "a%d1"},                              // cut sequence at the end
      {"\xd1z", "\\xd1z", "%d1z"},                              // lead byte, no continuation
      {"\x80\xbf", "\\x80\\xbf", "%80%bf"},                     // stray continuations
      {"\xc0\xaf", "\\xc0\\xaf", "%c0%af"},                     // over-long '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "%ed%a0%80"},         // surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "%f4%90%80%80"},  // above U+10FFFF
      {"\x1b[0m", "\\x1b[0m", "%1b[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlText(c.in), c.text) << c.in;
    EXPECT_EQ(HtmlAttribute(c.in), c.attribute) << c.in;
    // The expected text doubles as the expected answer: a "\x" in it means that some byte had to
    // be shown in hex, and just then HasControlChars must be true.
    EXPECT_EQ(HasControlChars(c.in), std::string(c.text).find("\\x") != std::string::npos) << c.in;
    std::string comment;
    AppendCommentText(comment, c.in);
    EXPECT_EQ(comment.find("\\x") != std::string::npos, HasControlChars(c.in)) << c.in;
  }
  // VisibleText shows the stray byte in hex but leaves "<" alone, so its result still needs
  // escaping before it goes into HTML.
  EXPECT_EQ(VisibleText("caf\xe9 <\xc3\xa9"), "caf\\xe9 <\xc3\xa9");
}

namespace {

// The byte-at-a-time escaping the run-copying one replaced; both must write
// the same bytes for any text.
std::string EscapedByteByByte(const char* text, bool asText) {
  std::string out;
  // Writes the lead and two lower-case hex digits, high half first: 0x7F becomes "\x7f" in text
  // and "%7f" in an attribute.
  auto hex = [&out](const char* lead, unsigned char u) {
    out += lead;
    out += "0123456789abcdef"[u >> 4];
    out += "0123456789abcdef"[u & 15];
  };
  for (const char* p = text; *p; ++p) {
    const unsigned char u = static_cast<unsigned char>(*p);
    // A length of 0 stands for ASCII or for a byte that starts no well-formed character. Such a
    // bad byte is shown alone and the scan moves on by one, so "\xc0\xaf" gives two hex codes.
    const size_t multi = u < 0x80 ? 0 : Utf8CharLength(p, 4);
    if (multi) {
      out.append(p, multi);
      // One less than the length, because the loop's own step adds the last byte.
      p += multi - 1;
    } else if (u < 32 || u == 127 || u >= 0x80) {
      hex(asText ? "\\x" : "%", u);
    } else if (*p == '&') {
      out += "&amp;";
    } else if (*p == '<') {
      out += "&lt;";
    } else if (*p == '>') {
      out += "&gt;";
    } else if (*p == '"') {
      out += "&quot;";
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

TEST(HtmlEscape, SameBytesAsEscapingOneByteAtATime) {
  // Texts drawn from the bytes that matter: markup, entity pieces, UTF-8
  // leads and continuations, control bytes and plain letters.
  const char pieces[] = "&<>\"#;xX0a9Zq \t\x01\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x80\xbf\xff\xc0";
  // A fixed seed draws the same texts on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      if (random() % 4 == 0)
        text += "&amp;&#39;&#x41;&lt"[random() % 18];
      else
        text += pieces[random() % (sizeof pieces - 1)];
    }
    EXPECT_EQ(HtmlText(text.c_str()), EscapedByteByByte(text.c_str(), true)) << text;
    EXPECT_EQ(HtmlAttribute(text.c_str()), EscapedByteByByte(text.c_str(), false)) << text;
    // Stops at the first text that differs, which keeps one fault from filling the output with
    // thousands of failures.
    if (HasFailure()) break;
  }
}
