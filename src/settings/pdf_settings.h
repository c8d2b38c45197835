// The PDF block of the settings record: table text, graph text and page
// set-up of PDF reports, their defaults, and the "PDF..." settings lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Every "PDF..." key is a row of the settings table (settings_table.h): its
// place in PDFSettings, default, range and value names, in the order the
// settings file writes them.

// Applies one "PDF..." option. A number out of the key's range, or a name
// the key does not know, stores the key's default (a plain numeric key
// keeps its value) and returns what the key takes, for the caller to tell;
// "" when the value was taken. An unknown key, an empty value or no value
// changes nothing.
std::string ParsePDFSetting(const char* key, PDFSettings* settings, const char* value);

// The settings-file line of a "PDF..." row; it reads back through
// ParsePDFSetting.
struct SettingRow;
void WritePDFSettingLine(FILE* file, const SettingRow& row, const PDFSettings& settings);

// The comment of the settings file that lists the colour names.
std::string PDFColourNamesComment();

// Two names with their values; the name lists of the keys are made of
// these records, in a fixed order.
struct PDFSettingChoice {
  const char* firstName;
  int32_t firstValue;
  const char* secondName;
  int32_t secondValue;
};
using PDFChoiceList = std::vector<PDFSettingChoice>;

// When `key` equals `candidate` (case-insensitive) stores `value`, or `def`
// when the value lies outside min-max compared as unsigned 32-bit numbers
// (so a negative number is out of range), and returns 1; else returns 0.
int SetRangedSetting(const char* key, const char* candidate, int32_t* target, int64_t value,
                     int32_t def, int32_t min, int32_t max);

// Stores the value of the last entry named exactly `name`, else `def`.
void LookupNamedValue(int32_t* target, const char* name, int32_t def, const PDFChoiceList& list);

// The name of the first entry with `value` (first entries before second
// ones within a record); "" when none has it.
const char* LookupValueName(int32_t value, const PDFChoiceList& list);

// The "PDF..." keys the reader knows, in the table's order, each with the values
// it takes as they read in a command syntax overview.
struct PDFSettingKeyText {
  std::string name;
  std::string values;
};
std::vector<PDFSettingKeyText> ListPDFSettingKeys();

// Appends the thirteen colour-name records.
void BuildColorNameTable(PDFChoiceList& list);
