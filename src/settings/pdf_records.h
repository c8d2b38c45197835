// The three value records that carry the PDF settings into the objects that
// lay out a document: page set-up, table style and graph style.
#pragma once

#include <cstdint>

// Graph text sizes and dash pattern of PDF graphs.
struct PDFGraphStyle {
  int32_t PDFTinyFontSize;
  int32_t PDFSmallFontSize;
  int32_t PDFNormalFontSize;
  int32_t PDFLargeFontSize;
  int32_t PDFDottedLineStokeSize;
  int32_t PDFDottedLineNonStokeSize;

  // Trivial, so the settings record can be cleared as a whole.
  PDFGraphStyle() = default;
  void Assign(const PDFGraphStyle& other);
};

// Page size, margins, columns and page options. Lengths in points.
struct PDFPageSetup {
  int32_t PDFPageWidth;
  int32_t PDFPageHeight;
  int32_t column_count;  // not a settings key: follows the page size
  int32_t PDFLeftMargin;
  int32_t PDFRightMargin;  // also the gap between two columns
  int32_t PDFTopMargin;
  int32_t PDFBottomMargin;
  int32_t PDFBannerTrailSpace;
  int32_t PDFGraphTrailSpace;
  int32_t PDFTableTrailSpace;
  int32_t PDFShowBanner;
  char PDFBannerFile[128];  // at most 127 characters and a zero
  int32_t PDFMinimumTableSizeAtPageEnd;
  int32_t PDFCommentsOn;
  int32_t PDFTruncateTextLeftOrRight;
  int32_t PDFPageNumberingPosition;
  int32_t PDFLinks;
  int32_t PDFFont;  // 0 Times, 1 Helvetica
  int32_t PDFCurvedTables;
  int32_t PDFCompression;  // Flate-encode content streams and images

  PDFPageSetup() = default;
  // Two columns for the landscape US-letter and A4 sizes; page numbers at
  // position 1; font, truncation mode and links 0.
  PDFPageSetup(int32_t width, int32_t height, int32_t left, int32_t right, int32_t top,
               int32_t bottom, int32_t bannerTrail, int32_t graphTrail, int32_t tableTrail,
               int32_t showBanner, const char* bannerFile, int32_t minTableRows,
               int32_t commentsOn, int32_t curvedTables);

  // Width of one text column; a count below 2 means one column.
  int32_t GetColumnWidth() const;
};

// The page set-up a document or plot starts from before it takes the one it
// was given: US letter, margins 60/40/40/20, trail spaces 20, banner shown.
PDFPageSetup DefaultPDFPageSetup();

struct PDFSettings;

// Table text sizes, styles, colours and fitting options.
struct PDFTableStyle {
  int32_t PDFTitleSize;
  int32_t PDFTitleStyle;  // 0 regular, 1 bold, 2 italic, 3 bold italic
  int32_t PDFTitleColor;  // 0xRRGGBB
  int32_t PDFColHeadingSize;
  int32_t PDFColHeadingStyle;
  int32_t PDFColHeadingColor;
  int32_t PDFDataSize;
  int32_t PDFDataStyle;
  int32_t PDFDataColor;
  float cell_margin;
  int32_t PDFReduceFontSizeOfTooLargeData;
  int32_t PDFReduceFontSizeOfTooLargeDataByPercent;
  int32_t PDFMinimumTableColumnHeadingChars;
  int32_t PDFReduceBiggestDataColWidthByPercent;
  int32_t PDFTextWrap;
  int32_t scale_divisor;  // 1, or the column count

  PDFTableStyle() : PDFTableStyle(14, 1, 0, 12, 1, 0, 9, 0, 0) {}
  PDFTableStyle(int32_t titleSize, int32_t titleStyle, int32_t titleColor, int32_t headingSize,
                int32_t headingStyle, int32_t headingColor, int32_t dataSize, int32_t dataStyle,
                int32_t dataColor);

  static PDFTableStyle FromSettings(const PDFSettings& settings);
};

// 2 + (size - 2) / divisor in integers, but not below 6 (or below `size`
// when that is smaller): every table and text size of the layout is scaled
// this way; a divisor below 1 counts as 1.
int32_t ScalePDFTextSize(int32_t size, int32_t divisor);
