/*
 * Checks which HTML entities are turned into UTF-8 characters and which are left as they stand.
 * Each case goes through both decoders, one for a std::string and one for a C buffer, and both
 * must give the same text. DecodeEntityChar, tested on its own, takes the text after the '&' and
 * returns the character's code, or 0 if it finds none.
 */
#include "settings/entities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EntityCase {
  const char* in;
  std::string out;
};

TEST(Entities, DecodesNamesNumbersAndLeavesUnknownOnes) {
  const EntityCase cases[] = {
      {"caf&eacute;", "caf\xC3\xA9"},
      {"&pound;&#163;", "\xC2\xA3\xC2\xA3"},
      {"&curren;&#164;", "\xC2\xA4\xC2\xA4"},
      {"&Ouml;&times;&ograve;&oacute;", "\xC3\x96\xC3\x97\xC3\xB2\xC3\xB3"},
      {"x&#8482;y", "x\xE2\x84\xA2y"},
      {"&cents;", "\xC2\xA2"},      // only four name characters count
      {"&#1690;", "\xC2\xA9"},      // only three digits count
      {"&frac12;&frac34;&frac14;", "\xC2\xBD\xC2\xBE\xC2\xBC"},
      {"&quot;&yuml;", "\"\xC3\xBF"},
      {"&nbsp;&amp;&lt;", "&nbsp;&amp;&lt;"},
      {"&AGRAVE;", "&AGRAVE;"},  // names are case-sensitive
      {"&ETH;&divide;", "&ETH;&divide;"},
      {"&eacute", "&eacute"},    // no ';'
      {"&abcdefghijk;&eacute;", "&abcdefghijk;\xC3\xA9"},  // more than ten characters
      {"a & b; &eacute;", "a & b; \xC3\xA9"},
      {"plain text", "plain text"},
      {"&", "&"},
      {"&;", "&;"},
  };
  for (const EntityCase& c : cases) {
    std::string s = c.in;
    DecodeEntitiesInString(s);
    EXPECT_EQ(s, c.out) << c.in;
    std::string buf = c.in;
    DecodeEntities(buf.data());
    // The buffer is decoded in place while buf keeps its old size, so the comparison goes through
    // c_str(), which stops at the new end.
    EXPECT_EQ(std::string(buf.c_str()), c.out) << c.in;
  }
}

TEST(Entities, DecodeEntityCharBounds) {
  // 233 is the character code (0xE9), not its two UTF-8 bytes.
  EXPECT_EQ(DecodeEntityChar("eacute;"), 233);
  EXPECT_EQ(DecodeEntityChar("abcdefghij;"), 0);  // ten characters: allowed, unknown
  EXPECT_EQ(DecodeEntityChar("#34;"), 34);
  EXPECT_EQ(DecodeEntityChar("#34"), 0);
  EXPECT_EQ(DecodeEntityChar(""), 0);
  EXPECT_EQ(DecodeEntityChar(nullptr), 0);
  DecodeEntities(nullptr);  // no crash
}

}  // namespace
