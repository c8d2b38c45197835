#include "common/wildcard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  int ignoreCase;
  bool match;
};

TEST(WildcardMatch, GlobCases) {
  const MatchCase cases[] = {
      {"index.html", "*.html", 0, true},
      {"index.html", "*.HTML", 0, false},
      {"index.html", "*.HTML", 1, true},
      {"INDEX.HTML", "index.*", 1, true},
      {"index.html", "!*.gif", 0, true},
      {"index.gif", "!*.gif", 0, false},
      {"a1", "*[1]", 0, true},
      {"a2", "*[1]", 0, false},
      {"a.b", "a?b", 0, true},
      {"ab", "a?b", 0, false},
      {"abc", "a*", 0, true},
      {"abc", "*", 0, true},
      {"abc", "a**c", 0, true},
      {"abc", "ab", 0, false},          // text left over
      {"ab", "abc", 0, false},          // pattern left over
      {"ab", "ab*", 0, true},           // only '*' left
      {"aXbXc", "a*b*c", 0, true},
      {"abcbd", "*b?", 0, true},        // backtracking past the first 'b'
      {"mississippi", "*sip*", 0, true},
      {"mississippi", "*sipx*", 0, false},
      {"b", "[abc]", 0, true},
      {"-", "[a-c]", 0, true},          // no ranges in sets
      {"b", "[a-c]", 0, false},
      {"B", "[abc]", 1, true},
      {"]", "[\\]]", 0, true},          // escaped ']' inside a set
      {"a*", "a\\*", 0, true},
      {"ab", "a\\*", 0, false},
      {"x?y", "x\\?y", 0, true},
      {"page1).html", "page(1).html", 0, true},  // '(' before the third '.'
      {"page(1).html", "page(1).html", 0, false},
      {"", "*", 0, false},
      {"", "", 0, false},
      {"x", "", 0, false},
      {"", "!*", 0, true},
      {"\xe9t\xe9", "*t?", 0, true},   // high bytes are plain characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.ignoreCase) != 0, c.match)
        << "text '" << c.text << "' pattern '" << c.pattern << "' fold " << c.ignoreCase;
  }
}

TEST(WildcardMatch, AddressRangesAtTheirBounds) {
  const MatchCase cases[] = {
      {"10.0.0.25", "10.0.0.#20-30", 0, true},
      {"10.0.0.20", "10.0.0.#20-30", 0, true},
      {"10.0.0.30", "10.0.0.#20-30", 0, true},
      {"10.0.0.19", "10.0.0.#20-30", 0, false},
      {"10.0.0.31", "10.0.0.#20-30", 0, false},
      {"10.0.0.25", "10.0.0.(20-30)", 0, true},
      {"10.0.0.25", "10.0.0.#26-30", 0, false},
      {"10.0.0.130", "10.0.0.#128/25", 0, true},
      {"10.0.0.128", "10.0.0.#128/25", 0, true},
      {"10.0.0.255", "10.0.0.#128/25", 0, true},
      {"10.0.0.127", "10.0.0.#128/25", 0, false},
      {"10.0.0.2", "10.0.0.#2/32", 0, true},
      {"10.0.0.3", "10.0.0.#2/32", 0, false},
      {"10.0.1.25", "10.0.0.#20-30", 0, false},  // earlier octets must match
      {"10.0.0.25", "10.0.*.#20-30", 0, true},
      {"10.7.0.25", "10.*.#20-30", 0, false},    // '#' before the third '.'
      {"10.0.0.25", "10.0.0.#20", 0, false},     // no range form
      {"10.0.0.25", "10.0.0.#20/33", 0, false},  // impossible bit count
      {"10.0.0.x", "10.0.0.#0-255", 0, false},   // no number in the text
      {"10.0.0.25", "!10.0.0.#20-30", 0, false},
      {"10.0.0.5", "!10.0.0.#20-30", 0, true},
      {"10.0.0.5", "10.0.0.#0/0", 0, true},      // 2^32 values: no overflow
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.ignoreCase) != 0, c.match)
        << "text '" << c.text << "' pattern '" << c.pattern << "'";
  }
}

TEST(WildcardMatch, CoreReportsLengthAndRangeAnswersOne) {
  EXPECT_EQ(WildcardMatchCore("index.html", "*.html", 0), 10);
  EXPECT_EQ(WildcardMatchCore("10.0.0.25", "10.0.0.#20-30", 0), 1);
  EXPECT_EQ(WildcardMatchCore("index.html", "*.gif", 0), 0);
  std::string longText(65536, 'a');
  EXPECT_NE(WildcardMatchCore(longText.c_str(), "a*", 0), 0);
  EXPECT_EQ(WildcardMatch(nullptr, "!x", 0), 1);
  EXPECT_EQ(WildcardMatch("x", nullptr, 0), 0);
}

TEST(UrlDecode, DecodesEscapesOfEitherCase) {
  char out[64];
  EXPECT_STREQ(UrlDecode("a%2Fb%41", out, sizeof out), "a/bA");
  EXPECT_STREQ(UrlDecode("%4a%4A", out, sizeof out), "JJ");
  // Malformed escapes and %00 are kept as text.
  EXPECT_STREQ(UrlDecode("100%", out, sizeof out), "100%");
  EXPECT_STREQ(UrlDecode("%4", out, sizeof out), "%4");
  EXPECT_STREQ(UrlDecode("%zz%%41", out, sizeof out), "%zz%A");
  EXPECT_STREQ(UrlDecode("a%00b", out, sizeof out), "a%00b");
  EXPECT_STREQ(UrlDecode(nullptr, out, sizeof out), "");
  EXPECT_EQ(HexPairToByte('f', 'F'), 255);
}

TEST(UrlDecode, BoundedAndInPlace) {
  char small[4];
  EXPECT_STREQ(UrlDecode("abcdef", small, sizeof small), "abc");
  char buf[] = "x%20y%2Fz";
  EXPECT_STREQ(UrlDecode(buf, buf, sizeof buf), "x y/z");
}

TEST(UrlDecodeToFileName, ReplacesUnfitCharacters) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Report%20%3F.html", "Report _.html"},
      {"x%2F..%2Fy", "x_.._y"},
      {"a%5Cb", "a_b"},
      {"dir/sub/file.html", "dir/sub/file.html"},  // own separators stay
      {"a\"b#c*d<e>f?g|h", "a_b_c_d_e_f_g_h"},
      {"caf\xc3\xa9.html", "caf__.html"},
      {"caf%E9.html", "caf_.html"},
      {"../../etc/passwd", "__/__/etc/passwd"},
      {"a/../b", "a/__/b"},
      {"a/..", "a/__"},
      {"..%2F..%2Fx", ".._.._x"},  // one harmless component
      {"%2E%2E/x", "__/x"},
      {"/etc/passwd", "_etc/passwd"},
      {"%2Fetc", "_etc"},
      {"a..b/...", "a..b/..."},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_STREQ(UrlDecodeToFileName(s.data()), c.out) << c.in;
  }
}

TEST(UrlDecodeForDisplay, InsertsBlanksAfterSlashesPast128) {
  std::string path(126, 'a');
  path += "/b/c%2Fd";
  std::string got = UrlDecodeForDisplay(path.c_str());
  // The first '/' is the 127th character; the next two are past the 128th.
  EXPECT_EQ(got, std::string(126, 'a') + "/b/ c/ d");

  std::string huge(3000, '/');
  got = UrlDecodeForDisplay(huge.c_str());
  EXPECT_EQ(got.size(), 1023u);
  EXPECT_EQ(got.substr(0, 128), std::string(128, '/'));
  EXPECT_EQ(got.substr(128, 4), "/ / ");
}

}  // namespace
