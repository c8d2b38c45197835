// The PDF block of the settings record: table text, graph text and page
// set-up of PDF reports, their defaults, and the "PDF..." settings lines.
#pragma once

#include <cstdint>
#include <cstdio>

#include "settings/pdf_records.h"

struct PDFSettings {
  // Table block.
  int32_t scale_divisor;  // not a settings key
  int32_t PDFTitleSize;
  int32_t PDFTitleStyle;
  int32_t PDFTitleColor;
  int32_t PDFColHeadingSize;
  int32_t PDFColHeadingStyle;
  int32_t PDFColHeadingColor;
  int32_t PDFDataSize;
  int32_t PDFDataStyle;
  int32_t PDFDataColor;
  int32_t PDFReduceFontSizeOfTooLargeData;
  int32_t PDFReduceFontSizeOfTooLargeDataByPercent;
  int32_t PDFMinimumTableColumnHeadingChars;
  int32_t PDFReduceBiggestDataColWidthByPercent;
  int32_t PDFTextWrap;
  PDFGraphStyle graph;
  PDFPageSetup page;
};

// Stores every default except PDFPageNumberingPosition, which the caller's
// clearing of the whole record leaves at 0.
void SetDefaultPDFSettings(PDFSettings* settings);

// Applies one "PDF..." option. A number out of the key's range stores the
// key's default; an unknown key, an empty value or no value changes nothing.
void ParsePDFSetting(const char* key, PDFSettings* settings, const char* value);

// Writes the three commented PDF blocks of a settings file; every line reads
// back through ParsePDFSetting.
void WritePDFSettings(FILE* file, const PDFSettings* settings);
