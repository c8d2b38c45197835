/*
 * Checks how text is measured, cut and written for a PDF content stream. Widths are taken per
 * character, style and size, and the fitting and line-splitting results are checked against the
 * same measuring calls. Text is measured as it shows, before escaping; entities are decoded first
 * and escaping comes last. A font object remembers the font and colours it last wrote and leaves
 * out repeated operators, so the expectations on one object depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdf/pdf_font.h"
#include "pdf/pdf_numbers.h"
#include "support/test_support.h"

// Rows are styles (0 regular, 1 bold, 2 italic, 3 both) and columns follow the characters above
// them. Size 1 makes the result the bare width factor, which larger sizes multiply.
TEST(PDFFont, TellingWidthCells) {
  const char chars[] = {' ', '0', 'A', 'W', 'a', 'i', 'm', '.'};
  const double times[4][8] = {
      {0.2778, 0.5, 0.7222, 0.9444, 0.4437, 0.2778, 0.7778, 0.25},
      {0.25, 0.5, 0.7225, 1.0, 0.5, 0.2778, 0.8333, 0.25},
      {0.25, 0.5, 0.6098, 0.8333, 0.5, 0.2778, 0.7225, 0.25},
      {0.25, 0.5, 0.6667, 0.8897, 0.5, 0.2778, 0.7788, 0.25},
  };
  const double helvetica[4][8] = {
      {0.2778, 0.5556, 0.6667, 0.9434, 0.5556, 0.2222, 0.8333, 0.2778},
      {0.2778, 0.5556, 0.7225, 0.9434, 0.5556, 0.2778, 0.8897, 0.2778},
      {0.25, 0.5556, 0.6667, 0.9434, 0.5556, 0.2222, 0.8333, 0.2778},
      {0.2778, 0.5556, 0.7225, 0.9467, 0.5556, 0.2778, 0.8897, 0.2778},
  };
  PDFTimesNewRomanFont t("TNRoman", 9, 4);
  PDFHelveticaFont h("Helvetica", 9, 4);
  for (int style = 0; style < 4; ++style)
    for (int i = 0; i < 8; ++i) {
      unsigned char c = static_cast<unsigned char>(chars[i]);
      EXPECT_DOUBLE_EQ(t.GetCharWidth(c, 1, style), times[style][i]) << style << chars[i];
      EXPECT_DOUBLE_EQ(h.GetCharWidth(c, 1, style), helvetica[style][i]) << style << chars[i];
    }
}

TEST(PDFFont, WidthTableShape) {
  PDFTimesNewRomanFont t("TNRoman", 9, 4);
  PDFHelveticaFont h("Helvetica", 9, 4);
  // Only control bytes have no glyph: WinAnsi has a character at every code
  // from 128 on (the unused ones show a bullet).
  const int zero[] = {0, 10, 31, 127};
  // The casts give both pointers one type, without which the braced list could not be deduced.
  for (PDFFont* f : {static_cast<PDFFont*>(&t), static_cast<PDFFont*>(&h)})
    for (int style = 0; style < 4; ++style) {
      for (int c : zero) {
        EXPECT_EQ(f->GetCharWidth(static_cast<unsigned char>(c), 1, style), 0) << c;
      }
      for (int c = 33; c < 127; ++c) EXPECT_GT(f->GetCharWidth(static_cast<unsigned char>(c), 1, style), 0.1) << c;
      for (int c = 128; c < 256; ++c) {
        bool isZero = false;
        for (int z : zero) isZero |= z == c;
        if (!isZero) {
          EXPECT_GT(f->GetCharWidth(static_cast<unsigned char>(c), 1, style), 0.1) << c;
        }
      }
    }
  // WinAnsi positions, the encoding the fonts are written with: 220
  // U-dieresis as wide as U, 233 e-acute as e, 195 A-tilde as A, 128 the euro.
  for (int style = 0; style < 4; ++style) {
    EXPECT_DOUBLE_EQ(t.GetCharWidth(220, 1, style), t.GetCharWidth('U', 1, style));
    EXPECT_DOUBLE_EQ(t.GetCharWidth(233, 1, style), t.GetCharWidth('e', 1, style));
    // (A itself is one of the cells tuned by hand.)
    EXPECT_NEAR(h.GetCharWidth(195, 1, style), h.GetCharWidth('A', 1, style), 0.001) << style;
  }
  EXPECT_DOUBLE_EQ(h.GetCharWidth(128, 1, 0), 0.556);
  // Code 129 is unused in WinAnsi and is as wide as the bullet at 149.
  EXPECT_DOUBLE_EQ(h.GetCharWidth(129, 1, 0), h.GetCharWidth(149, 1, 0));
  // The fallback is style 0, not the low bits of 9: those would mean bold, where W is 1.0 wide
  // instead of 0.9444.
  EXPECT_DOUBLE_EQ(t.GetCharWidth('W', 10, 9), t.GetCharWidth('W', 10, 0));  // unknown style
}

// Runs the generator again and compares whole files, so a change made by hand in the width tables
// fails here unless the script produces it too.
TEST(PDFFont, GeneratedTablesMatchTheGenerator) {
  const char* afm = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";
  if (!testsupport::FileExists(afm)) GTEST_SKIP() << "fonts-urw-base35 not installed";
  testsupport::TempDir dir;
  // A shell is needed for the redirection that puts the script's output into w.cpp.
  auto r = testsupport::RunProgram(
      {"/bin/sh", "-c",
       std::string("/usr/bin/python3 ") + XVLTX_SOURCE_DIR + "/scripts/gen_pdf_font_widths.py > " +
           dir.file("w.cpp")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(testsupport::ReadFile(dir.file("w.cpp")),
            testsupport::ReadFile(std::string(XVLTX_SOURCE_DIR) + "/src/pdf/pdf_font_widths.cpp"));
}

// Each call builds on the state left by the one before, so these lines cannot be reordered.
// Lower-case operators set the fill colour and upper-case ones the stroke colour.
TEST(PDFFont, SelectFontAndColours) {
  PDFHelveticaFont f("Helvetica", 9, 4);
  EXPECT_EQ(f.SelectFont(1, 12, 0), "/HelveticaBld 12 Tf\r0 g\r0 G\r");
  EXPECT_EQ(f.SelectFont(1, 12, 0), "");
  EXPECT_EQ(f.SelectFont(1, 12, 0xFF0000), "1 0 0 rg\r1 0 0 RG\r");
  // The size falls back to the 9 given to the constructor; the colour is unchanged and is not
  // written again.
  EXPECT_EQ(f.SelectFont(1, SizeDefault, 0xFF0000), "/HelveticaBld 9 Tf\r");
  // Unlike the repeated size 12 above, a repeated SizeDefault writes the font operator again.
  EXPECT_EQ(f.SelectFont(1, SizeDefault, 0xFF0000), "/HelveticaBld 9 Tf\r");
  EXPECT_EQ(f.SelectFont(3, SizeCurrent, 0xFF0000), "/HelveticaBldItlc 9 Tf\r");
  // Equal components are written as one grey value: 0x80 is 128, and 128 / 255 gives 0.5019608.
  EXPECT_EQ(f.SetColor(0x808080, false), "0.5019608 g\r0.5019608 G\r");
  EXPECT_EQ(f.SetColor(0xFFFFFF, false), "1 g\r1 G\r");
  EXPECT_EQ(f.SetColor(0xFFFFFF, false), "");
  // The second argument forces the operators out even when the colour has not changed.
  EXPECT_EQ(f.SetColor(0xFFFFFF, true), "1 g\r1 G\r");
  // A negative colour is written as black, and GetColor then reports -1.
  EXPECT_EQ(f.FillColorOperator(-5, false), "0 g\r");
  EXPECT_EQ(f.GetColor(), -1);
  f.ResetFillColor();
  EXPECT_EQ(f.StrokeColorOperator(0, false), "0 G\r");
  PDFTimesNewRomanFont t("TNRoman", 9, 4);
  EXPECT_EQ(t.SelectFont(0, 10, 0).substr(0, 13), "/TNRoman 10 T");
}

TEST(PDFFont, MetricsAndMeasuring) {
  PDFHelveticaFont f("Helvetica", 9, 4);
  // Leading does not shrink in proportion: size 12 gets 3, yet size 4 gets 2 rather than 1. The
  // line height adds all of it (12 + 3) and the half-lead height half of it (12 + 1.5).
  EXPECT_FLOAT_EQ(f.GetLeadingForSize(4), 2);
  EXPECT_FLOAT_EQ(f.GetLeadingForSize(12), 3);
  EXPECT_FLOAT_EQ(f.GetLineHeightForSize(12), 15);
  EXPECT_FLOAT_EQ(f.GetHalfLeadLineHeight(12), 13.5);
  // StringWidth gives 4 even for an empty text where TextWidth gives 0, so the two are not
  // interchangeable.
  EXPECT_EQ(f.StringWidth("", 12, 0), 4);
  EXPECT_DOUBLE_EQ(f.TextWidth("", 12, 0), 0);
  EXPECT_NEAR(f.TextWidth("mm", 10, 0), 16.666, 1e-9);
  // Texts are measured as they show: a backslash is a glyph like any other.
  EXPECT_NEAR(f.TextWidth("a\\\\b", 10, 0),
              f.GetCharWidth('a', 10, 0) + 2 * f.GetCharWidth('\\', 10, 0) + f.GetCharWidth('b', 10, 0), 1e-9);
  // The literal holds a backslash and then xe9, four glyphs in all, not the single byte 0xE9.
  EXPECT_NEAR(f.TextWidth("\\xe9", 10, 0), f.GetCharWidth('\\', 10, 0) + f.TextWidth("xe9", 10, 0), 1e-9);
  // Markup tags switch styles and measure nothing.
  EXPECT_NEAR(f.TextWidth("<b>m</b>m", 10, StyleMarkup),
              f.GetCharWidth('m', 10, 1) + f.GetCharWidth('m', 10, 0), 1e-9);
  // Tags count in either case, and nested ones add up: bold 1 and italic 2 make style 3.
  EXPECT_NEAR(f.TextWidth("<B><I>W</I></B>", 10, StyleMarkup), f.GetCharWidth('W', 10, 3), 1e-9);
  f.currentStyle = 1;
  EXPECT_NEAR(f.TextWidth("m", 10, StyleCurrent), 8.897, 1e-9);
  // A long logged string is measured in full (no 16-bit length).
  std::string longText(70000, 'i');
  EXPECT_NEAR(f.TextWidth(longText, 1, 0), 70000 * 0.2222, 1e-6);
  EXPECT_GT(f.StringWidth(longText, 10, 0), 155530);
}

// The plain numbers are sums of flags: 1 keeps the head instead of the tail and 2 adds the
// ellipsis. The extra 0.01 keeps rounding from spoiling an exact fit.
TEST(PDFFont, FitTextToWidth) {
  PDFHelveticaFont f("Helvetica", 10, 4);
  double abc = f.TextWidth("abc", 10, 0), dots = f.TextWidth("...", 10, 0);
  EXPECT_EQ(f.FitTextToWidth("abcdef", abc + dots + 0.01, 10, 3, 0), "abc...");
  EXPECT_EQ(f.FitTextToWidth("abcdef", abc + dots + 0.01, 10, 2, 0), "...def");
  EXPECT_EQ(f.FitTextToWidth("abcdef", abc + 0.01, 10, 1, 0), "abc");
  EXPECT_EQ(f.FitTextToWidth("abcdef", abc + 0.01, 10, 0, 0), "def");
  EXPECT_EQ(f.FitTextToWidth("abcdef", 1000, 10, 3, 0), "abcdef");
  // Three dots alone need about 8.3 points, so at width 2 nothing is left, not even the ellipsis.
  EXPECT_EQ(f.FitTextToWidth("abcdef", 2, 10, 3, 0), "");
  // The width ends inside "three". With FitWordBreak the partial word goes, and the space before
  // it too, whereas a slash is kept at the end of the cut path below.
  double cut = f.TextWidth("one two th", 10, 0);
  EXPECT_EQ(f.FitTextToWidth("one two three", cut + 0.01, 10, FitKeepHead | FitWordBreak, 0), "one two");
  EXPECT_EQ(f.FitTextToWidth("/usr/local/bin", f.TextWidth("/usr/loc", 10, 0) + 0.01, 10,
                             FitKeepHead | FitWordBreak, 0),
            "/usr/");
  EXPECT_EQ(f.FitTextToWidth("abcdef", abc + 0.01, 0, 1, 0), "abc");  // size 0: default size
}

// A character the font lacks is shown as "&#N;" and a byte of no character
// as "\xNN": a cut at any width keeps such a reference whole or leaves it out.
TEST(PDFFont, FitTextToWidthNeverCutsAReference) {
  PDFHelveticaFont f("Helvetica", 10, 4);
  const std::string text = "a&#1083;&#1080;\\xffb";
  const double whole = f.TextWidth(text, 10, 0);
  for (int flags : {0, FitKeepHead, FitEllipsis, FitKeepHead | FitEllipsis}) {
    // Stopping short of the full width means that every pass has to cut something.
    for (double w = 1; w < whole; w += 1) {
      std::string cut = f.FitTextToWidth(text, w, 10, flags, 0);
      if (flags & FitEllipsis) {
        if (cut.empty()) continue;
        // The three dots are taken off so that the rest can be compared with the original text.
        cut = (flags & FitKeepHead) ? cut.substr(0, cut.size() - 3) : cut.substr(3);
      }
      const bool head = flags & FitKeepHead;
      ASSERT_TRUE(head ? text.compare(0, cut.size(), cut) == 0
                       : text.compare(text.size() - cut.size(), cut.size(), cut) == 0)
          << cut;
      // The cut falls between the units a, &#1083;, &#1080;, \xff, b.
      const size_t at = head ? cut.size() : text.size() - cut.size();
      // The units are 1, 7, 7, 4 and 1 characters long, which puts the allowed cuts at 0, 1, 8,
      // 15, 19 and 20.
      EXPECT_TRUE(at == 0 || at == 1 || at == 8 || at == 15 || at == 19 || at == 20)
          << "flags " << flags << " width " << w << ": " << cut;
    }
  }
}

// Parentheses and backslashes get a backslash, since a bare closing parenthesis would end the PDF
// string early. Control bytes and bytes above ASCII become three octal digits, so 0xA9 is written
// as 251.
TEST(PDFFont, EscapeText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a(b)c\\d\\101", "a\\(b\\)c\\\\d\\\\101"},
      {") /S /JavaScript", "\\) /S /JavaScript"},
      {"x\ny\r\x01", "x\\012y\\015\\001"},
      {"\xa9\xff", "\\251\\377"},
      {std::string("a\0b", 3), "a\\000b"},
      {"\\", "\\\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(PDFFont::EscapeText(c.in), c.out) << c.in;
}

// Entities become single WinAnsi bytes, such as 8482 to 0x99. What has no such byte (1690), lacks
// its semicolon or is unknown stays as it stands, and so does the ampersand entity, which is left
// to DecodeBasicEntities.
TEST(PDFFont, Entities) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"&copy;", "\xa9"},          {"&#169;", "\xa9"},       {"&frac12;", "\xbd"},
      {"&amp;", "&amp;"},          {"&copy", "&copy"},       {"a&shy;b", "a-b"},
      {"&quot;x&Dot;", "\"x."},    {"&#8482;", "\x99"},      {"&#1690;", "&#1690;"},
      {"&copyright;", "&copyright;"}, {"no entity", "no entity"}, {"&&eacute;", "&\xe9"},
      {"&abcdefghijk;", "&abcdefghijk;"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    PDFFont::DecodeEntities(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  // Decoded then escaped, an entity reaches the file as its octal escape.
  std::string s = "&copy; 2003";
  PDFFont::DecodeEntities(s);
  EXPECT_EQ(PDFFont::EscapeText(s), "\\251 2003");

  // Decoding is a single pass: the ampersand freed at the end does not combine with "copy;" into a
  // second entity.
  std::string basic = "a &amp; b &lt;c&gt;&nbsp;&amp;copy;";
  DecodeBasicEntities(basic);
  EXPECT_EQ(basic, "a & b <c> &copy;");
}

TEST(PDFFont, MarkupAndLineSplitting) {
  EXPECT_EQ(PDFFont::CheckMarkupText(""), 0);
  EXPECT_EQ(PDFFont::CheckMarkupText("a<b>"), 1);
  EXPECT_EQ(PDFFont::CheckMarkupText("plain"), 0);
  size_t pos = 0;
  // The position moves to the tag found and the result is its code, negative for a closing tag.
  EXPECT_EQ(NextMarkupTag(pos, "x<u>y</i>"), 8);
  EXPECT_EQ(pos, 1u);
  pos = 2;
  EXPECT_EQ(NextMarkupTag(pos, "x<u>y</i>"), -3);
  EXPECT_EQ(pos, 5u);
  pos = 0;
  EXPECT_EQ(NextMarkupTag(pos, "a<c>"), StyleCurrent);
  // With no known tag the position ends at 5, past the four characters of the text, so the result
  // must be checked before the position is used as an index.
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(MarkupTagLength(-9), 4);
  EXPECT_EQ(MarkupTagLength(7), 0);

  PDFTimesNewRomanFont f("TNRoman", 9, 4);
  struct Case {
    std::string in;
    std::vector<std::string> lines;
  } cases[] = {
      {"x<br>y<p>z", {"x", "y", "z"}},
      {"a<BR><BR>b", {"a", "", "b"}},
      {"a\r\nb", {"a", "", "b"}},
      {"single", {"single"}},
  };
  for (const Case& c : cases) {
    std::vector<PDFCellLine> out;
    f.SplitStyledRuns(c.in, 10, 0, out);
    // The loop below indexes both lists, so a differing count has to stop the test here.
    ASSERT_EQ(out.size(), c.lines.size()) << c.in;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].text, c.lines[i]);
      EXPECT_EQ(out[i].width, f.StringWidth(c.lines[i], 10, 0));
    }
  }
}

// PDF numbers have no exponent form. Fractions keep seven significant digits by default, counted
// after leading zeros, so -1e-12 still shows its 1, while whole numbers keep all their digits.
TEST(PDFNumbers, NeverExponent) {
  struct Case {
    double v;
    const char* out;
  } cases[] = {
      {12, "12"},         {0.5019608, "0.5019608"}, {1.0 / 3, "0.3333333"}, {-2.5, "-2.5"},
      {1e8, "100000000"}, {123456789.0, "123456789"}, {1.5e-5, "0.000015"}, {0, "0"},
      {-1e-12, "-0.000000000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPDFNumber(c.v), c.out) << c.v;
  EXPECT_EQ(FormatPDFNumber(0.123456, 3), "0.123");
  // The digit limit does not round the whole part: 12345 stays as it is and does not become 12300.
  EXPECT_EQ(FormatPDFNumber(12345.0, 3), "12345");
}
