/*
 * Checks the records that hold page, table and graph settings: what the constructors work out,
 * what copying keeps and how values are taken over from PDFSettings. No document is opened; the
 * tests build records and read their fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/pdf_records.h"
#include "settings/pdf_settings.h"

TEST(PDFPageSetup, ColumnCountFollowsLandscapeSizes) {
  struct Case {
    int w, h, columns, columnWidth;
  } cases[] = {
      {792, 612, 2, 326}, {842, 595, 2, (842 - 60 - 80) / 2}, {612, 792, 1, 512},
      {595, 842, 1, 495}, {842, 842, 1, 742},
  };
  // Only a width above the height gives two columns, so 842 x 842 has one. One column takes the
  // width less 100, as in 612 - 100 = 512; two share what is left, as in (792 - 60 - 80) / 2 =
  // 326.
  for (const Case& c : cases) {
    PDFPageSetup p(c.w, c.h, 60, 40, 40, 20, 20, 20, 20, 1, "", 5, 0, 0);
    EXPECT_EQ(p.column_count, c.columns) << c.w << "x" << c.h;
    EXPECT_EQ(p.GetColumnWidth(), c.columnWidth) << c.w << "x" << c.h;
    EXPECT_EQ(p.PDFPageNumberingPosition, 1);
    EXPECT_EQ(p.PDFFont, 0);
  }
  PDFPageSetup zero = DefaultPDFPageSetup();
  // A count of 0 is treated as one column and must not lead to a division by zero.
  zero.column_count = 0;
  EXPECT_EQ(zero.GetColumnWidth(), 512);
}

TEST(PDFPageSetup, BannerFileCutAndCopiedWhole) {
  std::string longName(200, 'x');
  PDFPageSetup p(612, 792, 60, 40, 40, 20, 20, 20, 20, 1, longName.c_str(), 5, 0, 0);
  EXPECT_EQ(std::strlen(p.PDFBannerFile), 127u);
  p.PDFPageNumberingPosition = 5;
  p.PDFLinks = 1;
  p.PDFFont = 1;
  p.PDFTruncateTextLeftOrRight = 3;
  PDFPageSetup copy = DefaultPDFPageSetup();
  copy = p;
  // Assigning a record to itself must keep its values.
  copy = copy;
  EXPECT_EQ(copy.PDFPageNumberingPosition, 5);
  EXPECT_EQ(copy.PDFLinks, 1);
  EXPECT_EQ(copy.PDFFont, 1);
  EXPECT_EQ(copy.PDFTruncateTextLeftOrRight, 3);
  EXPECT_STREQ(copy.PDFBannerFile, p.PDFBannerFile);
}

TEST(PDFTableStyle, DefaultsSettingsAndScaledSizes) {
  PDFTableStyle t;
  EXPECT_EQ(t.PDFTitleSize, 14);
  EXPECT_EQ(t.PDFColHeadingStyle, 1);
  EXPECT_EQ(t.PDFDataSize, 9);
  EXPECT_FLOAT_EQ(t.cell_margin, 2.0f);
  EXPECT_EQ(t.PDFReduceFontSizeOfTooLargeDataByPercent, 60);
  EXPECT_EQ(t.PDFReduceBiggestDataColWidthByPercent, 75);
  EXPECT_EQ(t.scale_divisor, 1);

  PDFSettings s{};
  SetDefaultPDFSettings(&s);
  s.PDFDataSize = 12;
  s.PDFTextWrap = 1;
  s.scale_divisor = 2;
  PDFTableStyle f = PDFTableStyle::FromSettings(s);
  EXPECT_EQ(f.PDFDataSize, 12);
  EXPECT_EQ(f.PDFTextWrap, 1);
  EXPECT_EQ(f.scale_divisor, 2);
  EXPECT_FLOAT_EQ(f.cell_margin, 2.0f);

  EXPECT_EQ(ScalePDFTextSize(13, 1), 13);
  // Scaling adds one to the whole quotient: 13 / 2 = 6 gives 7 and 14 / 2 = 7 gives 8, while a
  // divisor of 1 leaves the size alone.
  EXPECT_EQ(ScalePDFTextSize(13, 2), 7);
  // Scaling stops at 6 pt; a smaller size set by hand is kept.
  EXPECT_EQ(ScalePDFTextSize(4, 2), 4);
  EXPECT_EQ(ScalePDFTextSize(9, 2), 6);
  EXPECT_EQ(ScalePDFTextSize(9, 3), 6);
  EXPECT_EQ(ScalePDFTextSize(14, 2), 8);
}

TEST(PDFGraphStyle, AssignTakesTheSettingsValues) {
  PDFSettings s{};
  SetDefaultPDFSettings(&s);
  ParsePDFSetting("PDFTinyFontSize", &s, "7");
  PDFGraphStyle b{};
  b.Assign(s.graph);
  EXPECT_EQ(b.PDFTinyFontSize, 7);
  EXPECT_EQ(b.PDFDottedLineNonStokeSize, 2);
}
