/*
 * Builds the page set-up and table style records that PDF layout works from, and the text scaling
 * that goes with them. FromSettings passes nine table values through the constructor, then
 * replaces the constructor's fitting defaults with the configured ones. The column count links the
 * parts: the page constructor derives it from the paper size, GetColumnWidth divides by it, and a
 * table style can carry it as the divisor for ScalePDFTextSize.
 */
#include "settings/pdf_records.h"

#include <algorithm>
#include <cstdio>

#include "settings/pdf_settings.h"

void PDFGraphStyle::Assign(const PDFGraphStyle& other) { *this = other; }

// column_count comes from an exact match of both sides: 792 x 612 gives 2, while 612 x 792 or 791
// x 612 gives 1. Code that changes the width or height later must set the count itself.
PDFPageSetup::PDFPageSetup(int32_t width, int32_t height, int32_t left, int32_t right,
                           int32_t top, int32_t bottom, int32_t bannerTrail, int32_t graphTrail,
                           int32_t tableTrail, int32_t showBanner, const char* bannerFile,
                           int32_t minTableRows, int32_t commentsOn, int32_t curvedTables)
    : PDFPageWidth(width),
      PDFPageHeight(height),
      column_count(((width == 792 && height == 612) || (width == 842 && height == 595)) ? 2 : 1),
      PDFLeftMargin(left),
      PDFRightMargin(right),
      PDFTopMargin(top),
      PDFBottomMargin(bottom),
      PDFBannerTrailSpace(bannerTrail),
      PDFGraphTrailSpace(graphTrail),
      PDFTableTrailSpace(tableTrail),
      PDFShowBanner(showBanner),
      PDFBannerFile{},
      PDFMinimumTableSizeAtPageEnd(minTableRows),
      PDFCommentsOn(commentsOn),
      PDFTruncateTextLeftOrRight(0),
      PDFPageNumberingPosition(1),
      PDFLinks(0),
      PDFFont(0),
      PDFCurvedTables(curvedTables),
      PDFCompression(1) {
  std::snprintf(PDFBannerFile, sizeof PDFBannerFile, "%s", bannerFile ? bannerFile : "");
}

int32_t PDFPageSetup::GetColumnWidth() const {
  if (column_count < 2) return PDFPageWidth - PDFLeftMargin - PDFRightMargin;
  // One right margin goes with each column, as the gap or the page edge: 792 wide with margins 60
  // and 40 gives (792 - 60 - 80) / 2 = 326.
  return (PDFPageWidth - PDFLeftMargin - column_count * PDFRightMargin) / column_count;
}

PDFPageSetup DefaultPDFPageSetup() {
  return PDFPageSetup(612, 792, 60, 40, 40, 20, 20, 20, 20, 1, "", 5, 0, 0);
}

PDFTableStyle::PDFTableStyle(int32_t titleSize, int32_t titleStyle, int32_t titleColor,
                             int32_t headingSize, int32_t headingStyle, int32_t headingColor,
                             int32_t dataSize, int32_t dataStyle, int32_t dataColor)
    : PDFTitleSize(titleSize),
      PDFTitleStyle(titleStyle),
      PDFTitleColor(titleColor),
      PDFColHeadingSize(headingSize),
      PDFColHeadingStyle(headingStyle),
      PDFColHeadingColor(headingColor),
      PDFDataSize(dataSize),
      PDFDataStyle(dataStyle),
      PDFDataColor(dataColor),
      cell_margin(2.0f),
      PDFReduceFontSizeOfTooLargeData(1),
      PDFReduceFontSizeOfTooLargeDataByPercent(60),
      PDFMinimumTableColumnHeadingChars(3),
      PDFReduceBiggestDataColWidthByPercent(75),
      PDFTextWrap(0),
      scale_divisor(1) {}

PDFTableStyle PDFTableStyle::FromSettings(const PDFSettings& s) {
  PDFTableStyle t(s.PDFTitleSize, s.PDFTitleStyle, s.PDFTitleColor, s.PDFColHeadingSize,
                  s.PDFColHeadingStyle, s.PDFColHeadingColor, s.PDFDataSize, s.PDFDataStyle,
                  s.PDFDataColor);
  // These assignments must follow the constructor, which has just stored its own defaults here.
  // cell_margin has no setting and stays at 2.0.
  t.PDFReduceFontSizeOfTooLargeData = s.PDFReduceFontSizeOfTooLargeData;
  t.PDFReduceFontSizeOfTooLargeDataByPercent = s.PDFReduceFontSizeOfTooLargeDataByPercent;
  t.PDFMinimumTableColumnHeadingChars = s.PDFMinimumTableColumnHeadingChars;
  t.PDFReduceBiggestDataColWidthByPercent = s.PDFReduceBiggestDataColWidthByPercent;
  t.PDFTextWrap = s.PDFTextWrap;
  t.scale_divisor = s.scale_divisor;
  return t;
}

int32_t ScalePDFTextSize(int32_t size, int32_t divisor) {
  // Also keeps the division below from dividing by zero.
  if (divisor < 1) divisor = 1;
  // Scaling never takes text below 6 pt (a smaller size set by hand stays).
  constexpr int32_t kSmallestScaledSize = 6;
  // With divisor 2, size 14 becomes 2 + 12 / 2 = 8, size 9 would become 5 and is held at 6, and
  // size 4 stays 4.
  return std::max(std::min(size, kSmallestScaledSize), 2 + (size - 2) / divisor);
}
