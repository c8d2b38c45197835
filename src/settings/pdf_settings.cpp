#include "settings/pdf_settings.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

enum KeyKind { kPlain, kColour, kStyle, kSwitch, kWidth, kHeight, kTruncate, kPosition, kFont };
enum Block { kTable, kGraph, kPage };

struct PDFKey {
  const char* name;
  Block block;
  size_t offset;
  int32_t def;
  int32_t min;
  int32_t max;
  KeyKind kind;
};

#define TKEY(n, d, lo, hi, k) {#n, kTable, offsetof(PDFSettings, n), d, lo, hi, k}
#define GKEY(n, d, lo, hi) {#n, kGraph, offsetof(PDFGraphStyle, n), d, lo, hi, kPlain}
#define PKEY(n, d, lo, hi, k) {#n, kPage, offsetof(PDFPageSetup, n), d, lo, hi, k}

// Keys in block order: graph, table, page (the order of the written blocks).
const PDFKey kKeys[] = {
    GKEY(PDFTinyFontSize, 6, 3, 8),
    GKEY(PDFSmallFontSize, 8, 6, 11),
    GKEY(PDFNormalFontSize, 11, 8, 14),
    GKEY(PDFLargeFontSize, 14, 12, 16),
    GKEY(PDFDottedLineStokeSize, 1, 1, 10),
    GKEY(PDFDottedLineNonStokeSize, 2, 1, 10),
    TKEY(PDFTitleSize, 14, 10, 18, kPlain),
    TKEY(PDFTitleStyle, 1, 0, 3, kStyle),
    TKEY(PDFTitleColor, 0, 0, 0xFFFFFF, kColour),
    TKEY(PDFColHeadingSize, 12, 8, 16, kPlain),
    TKEY(PDFColHeadingStyle, 1, 0, 3, kStyle),
    TKEY(PDFColHeadingColor, 0, 0, 0xFFFFFF, kColour),
    TKEY(PDFDataSize, 9, 4, 13, kPlain),
    TKEY(PDFDataStyle, 0, 0, 3, kStyle),
    TKEY(PDFDataColor, 0, 0, 0xFFFFFF, kColour),
    TKEY(PDFReduceFontSizeOfTooLargeData, 1, 0, 1, kSwitch),
    TKEY(PDFReduceFontSizeOfTooLargeDataByPercent, 60, 40, 100, kPlain),
    TKEY(PDFMinimumTableColumnHeadingChars, 3, 3, 10, kPlain),
    TKEY(PDFReduceBiggestDataColWidthByPercent, 75, 40, 100, kPlain),
    TKEY(PDFTextWrap, 0, 0, 1, kSwitch),
    PKEY(PDFPageWidth, 612, 500, 1000, kWidth),
    PKEY(PDFPageHeight, 792, 500, 2000, kHeight),
    PKEY(PDFLeftMargin, 60, 0, 100, kPlain),
    PKEY(PDFRightMargin, 40, 0, 80, kPlain),
    PKEY(PDFTopMargin, 40, 20, 40, kPlain),
    PKEY(PDFBottomMargin, 20, 20, 40, kPlain),
    PKEY(PDFBannerTrailSpace, 20, 0, 40, kPlain),
    PKEY(PDFGraphTrailSpace, 20, 0, 40, kPlain),
    PKEY(PDFTableTrailSpace, 20, 0, 40, kPlain),
    PKEY(PDFShowBanner, 1, 0, 1, kSwitch),
    PKEY(PDFMinimumTableSizeAtPageEnd, 5, 3, 10, kPlain),
    PKEY(PDFCommentsOn, 0, 0, 1, kSwitch),
    PKEY(PDFTruncateTextLeftOrRight, 2, 0, 3, kTruncate),
    PKEY(PDFPageNumberingPosition, 1, 0, 2, kPosition),
    PKEY(PDFLinks, 0, 0, 1, kSwitch),
    PKEY(PDFFont, 0, 0, 1, kFont),
    PKEY(PDFCurvedTables, 0, 0, 1, kSwitch),
};

#undef TKEY
#undef GKEY
#undef PKEY

const char kBannerKey[] = "PDFBannerFile";

int32_t* Field(PDFSettings* s, const PDFKey& k) {
  char* base = k.block == kTable ? reinterpret_cast<char*>(s)
               : k.block == kGraph ? reinterpret_cast<char*>(&s->graph)
                                   : reinterpret_cast<char*>(&s->page);
  return reinterpret_cast<int32_t*>(base + k.offset);
}

const int32_t* Field(const PDFSettings* s, const PDFKey& k) {
  return Field(const_cast<PDFSettings*>(s), k);
}

struct NamedValue {
  const char* name;
  int32_t value;
};

// Choice names per kind; a later entry with the same name wins.
const NamedValue kSwitchNames[] = {{"Yes", 1}, {"No", 0}, {"On", 1}, {"Off", 0}};
const NamedValue kStyleNames[] = {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldItalic", 3}};
const NamedValue kTruncateNames[] = {
    {"LeftEllipse", 0}, {"RightEllipse", 1}, {"LeftNoEllipse", 2}, {"RightNoEllipse", 3}};
const NamedValue kWidthNames[] = {
    {"A4", 595}, {"USLetter", 612}, {"A4Landscape", 842}, {"USLetterLandscape", 792}};
const NamedValue kHeightNames[] = {
    {"USLetter", 792}, {"A4", 842}, {"USLetterLandscape", 612}, {"A4Landscape", 595}};
const NamedValue kPositionNames[] = {{"BottomCenter", 5},       {"BottomRight", 6},
                                     {"TopCenter", 3},          {"TopRight", 4},
                                     {"TopAndBottomCenter", 1}, {"TopAndBottomRight", 2}};
const NamedValue kFontNames[] = {{"TimesNewRoman", 0}, {"Helvetica", 1}};
const NamedValue kColourNames[] = {
    {"Black", 0x000000},       {"Red", 0xFF0000},         {"Green", 0x00FF00},
    {"LightGreen", 0x99FF66},  {"DarkGreen", 0x008800},   {"Blue", 0x0000FF},
    {"LightBlue", 0x6699FF},   {"DarkBlue", 0x000088},    {"Grey", 0xCCCCCC},
    {"LightGrey", 0x888888},   {"DarkGrey", 0x333333},    {"Pink", 0xFF00CC},
    {"LightPink", 0xFF9999},   {"DarkPink", 0xFF0066},    {"Brown", 0x883300},
    {"LightBrown", 0x993300},  {"DarkBrown", 0x993300},   {"Yellow", 0xFFFF00},
    {"LightYellow", 0xFFFF99}, {"Orange", 0xFF6600},      {"LightOrange", 0xFFCC33},
    {"Purple", 0x9900CC},      {"LightPurple", 0x9900CC}, {"DarkPurple", 0x990066},
    {"Khaki", 0x666600},       {"Aqua", 0x339999}};

template <size_t N>
void LookupNamedValue(int32_t* target, const char* name, int32_t def, const NamedValue (&list)[N]) {
  int32_t value = def;
  for (const NamedValue& nv : list)
    if (std::strcmp(nv.name, name) == 0) value = nv.value;
  *target = value;
}

// Keys that accept a name, in the order names are tried.
bool ApplyName(PDFSettings* s, const PDFKey& k, const char* name) {
  int32_t* f = Field(s, k);
  switch (k.kind) {
    case kStyle: LookupNamedValue(f, name, k.def, kStyleNames); return true;
    case kColour: LookupNamedValue(f, name, k.def, kColourNames); return true;
    case kSwitch: LookupNamedValue(f, name, k.def, kSwitchNames); return true;
    case kTruncate: LookupNamedValue(f, name, k.def, kTruncateNames); return true;
    case kPosition: LookupNamedValue(f, name, k.def, kPositionNames); return true;
    case kFont: LookupNamedValue(f, name, k.def, kFontNames); return true;
    case kWidth:
      LookupNamedValue(f, name, k.def, kWidthNames);
      s->page.column_count = (*f == 792 || *f == 842) ? 2 : 1;
      return true;
    case kHeight:
      LookupNamedValue(f, name, k.def, kHeightNames);
      s->page.column_count = (*f == 612 || *f == 595) ? 2 : 1;
      return true;
    case kPlain: return false;
  }
  return false;
}

}  // namespace

void SetDefaultPDFSettings(PDFSettings* s) {
  if (!s) return;
  for (const PDFKey& k : kKeys) {
    if (std::strcmp(k.name, "PDFPageNumberingPosition") == 0) continue;
    *Field(s, k) = k.def;
  }
  s->page.PDFBannerFile[0] = '\0';
  s->scale_divisor = 1;
  s->page.column_count = 1;
}

void ParsePDFSetting(const char* key, PDFSettings* s, const char* value) {
  if (!key || !s || !value || !*value) return;
  long number = 0;
  if (value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    if (!value[2]) return;
    number = std::isxdigit(static_cast<unsigned char>(value[2])) ? std::strtol(value + 2, nullptr, 16)
                                                                   : 0;
  } else {
    number = std::strtol(value, nullptr, 10);
  }
  if (number == 0 && strcasecmp(value, "0") != 0) {
    if (strcasecmp(key, kBannerKey) == 0) {
      std::snprintf(s->page.PDFBannerFile, sizeof s->page.PDFBannerFile, "%s", value);
      return;
    }
    for (const PDFKey& k : kKeys)
      if (strcasecmp(key, k.name) == 0) {
        ApplyName(s, k, value);
        return;
      }
    return;
  }
  for (const PDFKey& k : kKeys) {
    if (strcasecmp(key, k.name) != 0) continue;
    // Compared unsigned, so a negative number is out of range.
    uint32_t u = static_cast<uint32_t>(number);
    bool in_range = u >= static_cast<uint32_t>(k.min) && u <= static_cast<uint32_t>(k.max);
    *Field(s, k) = in_range ? static_cast<int32_t>(number) : k.def;
    return;
  }
}

void WritePDFSettings(FILE* file, const PDFSettings* s) {
  if (!file || !s) return;
  const char* heading[] = {"# PDF Graph Settings\n", "# PDF Table Settings\n", "# PDF Page Settings\n"};
  const Block order[] = {kGraph, kTable, kPage};
  for (int b = 0; b < 3; ++b) {
    std::fprintf(file, "\n%s", heading[b]);
    for (const PDFKey& k : kKeys) {
      if (k.block != order[b]) continue;
      int32_t v = *Field(s, k);
      if (k.kind == kColour)
        std::fprintf(file, "%s 0x%06X # Valid Range (0x%06X - 0x%06X)\n", k.name,
                     static_cast<unsigned>(v), static_cast<unsigned>(k.min), static_cast<unsigned>(k.max));
      else
        std::fprintf(file, "%s %d # Valid Range (%d - %d)\n", k.name, v, k.min, k.max);
      if (std::strcmp(k.name, "PDFShowBanner") == 0)
        std::fprintf(file, "%s %s\n", kBannerKey, s->page.PDFBannerFile);
    }
  }
}
