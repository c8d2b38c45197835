#include "common/utf8.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Utf8, CutPointsNeverSplitACharacter) {
  // "лицо" is four two-byte characters; "é" two bytes; a stray byte counts alone.
  const char* term = "\xd0\xbb\xd0\xb8\xd1\x86\xd0\xbe";
  struct Case {
    const char* text;
    size_t limit;
    size_t cut;
  } cases[] = {
      {term, 8, 8}, {term, 7, 6}, {term, 5, 4}, {term, 1, 0}, {term, 20, 8},
      {"caf\xc3\xa9!", 4, 3},  {"caf\xc3\xa9!", 5, 5},
      {"a\xd1z", 2, 2},        // lone lead byte is a character of its own
      {"\xf0\x9f\x98\x80x", 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8CutPoint(c.text, std::strlen(c.text), c.limit), c.cut) << c.text << " " << c.limit;
  EXPECT_EQ(testsupport::Utf8CharCount(term, 8), 4u);
  EXPECT_EQ(Utf8Advance(term, 8, 3), 6u);
  EXPECT_TRUE(testsupport::IsValidUtf8(term, 8));
  EXPECT_FALSE(testsupport::IsValidUtf8(term, 7));
}

TEST(Utf8, CharsetsConvertToUtf8) {
  bool known = false;
  EXPECT_EQ(ToUtf8FromCharset("caf\xe9", "ISO-8859-1", &known), "caf\xc3\xa9");
  EXPECT_TRUE(known);
  EXPECT_EQ(ToUtf8FromCharset("\x80 \xa4", "windows-1252"), "\xe2\x82\xac \xc2\xa4");
  EXPECT_EQ(ToUtf8FromCharset("\xa4", "iso-8859-15"), "\xe2\x82\xac");
  EXPECT_EQ(ToUtf8FromCharset("caf\xc3\xa9", "UTF-8", &known), "caf\xc3\xa9");
  EXPECT_EQ(ToUtf8FromCharset("x\xcc", "KOI8-R", &known), "x\xd0\xbb");  // л
  EXPECT_TRUE(known);
  EXPECT_EQ(ToUtf8FromCharset("x\xe9", "no-such-set", &known), "x\xe9");
  EXPECT_FALSE(known);
  EXPECT_EQ(Cp1252FromCodePoint(0xE9), 0xE9);
  EXPECT_EQ(Cp1252FromCodePoint(0x20AC), 0x80);
  EXPECT_EQ(Cp1252FromCodePoint(0x043B), 0);
  std::string four;
  Utf8Append(four, 0x1F600);
  EXPECT_EQ(four, "\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8Decode(four.data(), 4), 0x1F600u);
}

TEST(Utf8, OneByteSetsGetQuestionMarksForWhatTheyLack) {
  const char* text = "caf\xc3\xa9 \xe2\x82\xac \xd0\xbb \xf0\x9f\x98\x80 \xd1";
  EXPECT_EQ(FromUtf8ToCharset(text, ""), "caf\xe9 \x80 ? ? ?");
  EXPECT_EQ(FromUtf8ToCharset(text, "windows-1251"), "caf? \x88 \xeb ? ?");
}
