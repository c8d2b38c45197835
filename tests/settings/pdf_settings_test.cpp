#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/pdf_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "support/test_support.h"
#include "settings_fixture.h"

namespace {

PDFSettings Defaults() {
  PDFSettings s{};
  SetDefaultPDFSettings(&s);
  return s;
}

// The settings file a record with these PDF settings writes.
std::string Written(const PDFSettings& s) {
  RecordHolder record;
  record->pdf = s;
  testsupport::TempDir dir;
  std::string path = dir.file("pdf.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return "";
  WriteSettingsFile(f, record.get());
  std::fclose(f);
  return testsupport::ReadFile(path);
}

}  // namespace

TEST(PDFSettings, Defaults) {
  PDFSettings s = Defaults();
  EXPECT_EQ(s.scale_divisor, 1);
  EXPECT_EQ(s.PDFTitleSize, 14);
  EXPECT_EQ(s.PDFReduceBiggestDataColWidthByPercent, 75);
  EXPECT_EQ(s.graph.PDFNormalFontSize, 11);
  EXPECT_EQ(s.page.PDFPageWidth, 612);
  EXPECT_EQ(s.page.PDFPageHeight, 792);
  EXPECT_EQ(s.page.column_count, 1);
  EXPECT_EQ(s.page.PDFShowBanner, 1);
  EXPECT_EQ(s.page.PDFPageNumberingPosition, 0);
}

TEST(PDFSettings, NumbersRangesAndNames) {
  PDFSettings s = Defaults();
  struct Case {
    const char* key;
    const char* value;
    int32_t PDFSettings::*field;
    int32_t expected;
  } cases[] = {
      {"PDFTitleSize", "12", &PDFSettings::PDFTitleSize, 12},
      {"PDFTitleSize", "25", &PDFSettings::PDFTitleSize, 14},
      {"PDFTitleSize", "-3", &PDFSettings::PDFTitleSize, 14},
      {"PDFTitleColor", "0xFF0000", &PDFSettings::PDFTitleColor, 0xFF0000},
      {"PDFTitleColor", "0x", &PDFSettings::PDFTitleColor, 0xFF0000},
      {"PDFTitleColor", "0xZZ", &PDFSettings::PDFTitleColor, 0},
      {"PDFDataColor", "LightBrown", &PDFSettings::PDFDataColor, 0x993300},
      {"PDFDataStyle", "bold", &PDFSettings::PDFDataStyle, 0},
      {"PDFdatastyle", "Bold", &PDFSettings::PDFDataStyle, 1},
      {"PDFNoSuchKey", "5", &PDFSettings::PDFDataStyle, 1},
      {"PDFDataStyle", "", &PDFSettings::PDFDataStyle, 1},
  };
  for (const Case& c : cases) {
    ParsePDFSetting(c.key, &s, c.value);
    EXPECT_EQ(s.*c.field, c.expected) << c.key << " " << c.value;
  }
  ParsePDFSetting("PDFTinyFontSize", &s, "Bold");
  EXPECT_EQ(s.graph.PDFTinyFontSize, 6);
}

// A value the key cannot take is told (what the key takes comes back);
// values it takes, and keys or values that are not there, are not.
TEST(PDFSettings, BadValuesAreTold) {
  struct Case {
    const char* key;
    const char* value;
    const char* expected;  // part of the text returned, "" when taken
  } cases[] = {
      {"PDFTitleSize", "12", ""},
      {"PDFTitleSize", " 12 ", ""},
      {"PDFTitleSize", "25", "a number in 10 - 18"},
      {"PDFTitleSize", "-3", "10 - 18"},
      {"PDFTitleSize", "12pt", "10 - 18"},
      {"PDFTitleSize", "99999999999999999999", "10 - 18"},
      {"PDFTitleColor", "0x", "0x000000 - 0xFFFFFF"},
      {"PDFTitleColor", "0xZZ", "Black, Red"},
      {"PDFTitleColor", "Red", ""},
      {"PDFDataStyle", "bold", "Bold"},
      {"PDFTextWrap", "Yes", ""},
      {"PDFTextWrap", "maybe", "Yes, No"},
      {"PDFPageWidth", "A4Landscape", ""},
      {"PDFPageWidth", "Tabloid", "USLetterLandscape"},
      {"PDFTinyFontSize", "Bold", "a number in 3 - 8"},
      {"PDFNoSuchKey", "5", ""},
      {"PDFDataStyle", "", ""},
      {"PDFBannerFile", "0", ""},
  };
  for (const Case& c : cases) {
    PDFSettings s = Defaults();
    const std::string told = ParsePDFSetting(c.key, &s, c.value);
    if (!*c.expected)
      EXPECT_EQ(told, "") << c.key << " " << c.value;
    else
      EXPECT_NE(told.find(c.expected), std::string::npos) << c.key << " " << c.value << ": " << told;
  }
}

TEST(PDFSettings, PageSizeNamesSetTheColumnCount) {
  PDFSettings s = Defaults();
  // A named width brings its paper's height; a height line still wins.
  ParsePDFSetting("PDFPageWidth", &s, "A4Landscape");
  EXPECT_EQ(s.page.PDFPageHeight, 595);
  ParsePDFSetting("PDFPageHeight", &s, "700");
  EXPECT_EQ(s.page.PDFPageHeight, 700);
  ParsePDFSetting("PDFPageHeight", &s, "A4Landscape");
  EXPECT_EQ(s.page.PDFPageWidth, 842);
  EXPECT_EQ(s.page.PDFPageHeight, 595);
  EXPECT_EQ(s.page.column_count, 2);
  ParsePDFSetting("PDFPageWidth", &s, "612");
  EXPECT_EQ(s.page.PDFPageWidth, 612);
  EXPECT_EQ(s.page.column_count, 2);
  ParsePDFSetting("PDFPageNumberingPosition", &s, "5");
  EXPECT_EQ(s.page.PDFPageNumberingPosition, 1);
  ParsePDFSetting("PDFPageNumberingPosition", &s, "BottomCenter");
  EXPECT_EQ(s.page.PDFPageNumberingPosition, 5);
}

// A paper's name sets the page as the name says, given to either key, from
// any page before; numbers change one side only.
TEST(PDFSettings, PageSizeNamesSetTheWholePage) {
  struct Case {
    const char* key;
    const char* name;
    int width, height, columns;
  } cases[] = {
      {"PDFPageHeight", "A4Landscape", 842, 595, 2},
      {"PDFPageHeight", "USLetterLandscape", 792, 612, 2},
      {"PDFPageHeight", "A4", 595, 842, 1},
      {"PDFPageHeight", "USLetter", 612, 792, 1},
      {"PDFPageWidth", "A4Landscape", 842, 595, 2},
      {"PDFPageWidth", "USLetterLandscape", 792, 612, 2},
      {"PDFPageWidth", "A4", 595, 842, 1},
      {"PDFPageWidth", "USLetter", 612, 792, 1},
  };
  for (const Case& c : cases) {
    for (const char* before : {"USLetter", "A4Landscape"}) {
      PDFSettings s = Defaults();
      ParsePDFSetting("PDFPageWidth", &s, before);
      ParsePDFSetting("PDFPageWidth", &s, "700");
      EXPECT_EQ(ParsePDFSetting(c.key, &s, c.name), "");
      EXPECT_EQ(s.page.PDFPageWidth, c.width) << c.key << " " << c.name << " after " << before;
      EXPECT_EQ(s.page.PDFPageHeight, c.height) << c.key << " " << c.name << " after " << before;
      EXPECT_EQ(s.page.column_count, c.columns) << c.key << " " << c.name << " after " << before;
    }
  }
}

// A page no paper name describes is written by its numbers, so that it
// reads back as it was (a name would set both sides).
TEST(PDFSettings, PageOfNoNamedPaperIsWrittenInNumbers) {
  PDFSettings s = Defaults();
  ParsePDFSetting("PDFPageWidth", &s, "A4Landscape");
  ParsePDFSetting("PDFPageHeight", &s, "842");
  const std::string text = Written(s);
  EXPECT_NE(text.find("\nPDFPageWidth 842 #"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPDFPageHeight 842 #"), std::string::npos) << text;
  auto back = std::make_unique<SettingsRecord>();
  SetDefaultSettings(back.get(), 0);
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("s.vxs"), text));
  ASSERT_GT(LoadSettingsFile(dir.file("s.vxs").c_str(), back.get()), 0);
  EXPECT_EQ(back->pdf.page.PDFPageWidth, 842);
  EXPECT_EQ(back->pdf.page.PDFPageHeight, 842);
  FreeSettingsLists(back.get());
}

// The defaults the key list (-h) states are those a run starts with: page
// numbers are off.
TEST(PDFSettings, ListedDefaultsAreTheRunsDefaults) {
  RecordHolder record;
  int checked = 0;
  for (const PDFSettingKeyText& key : ListPDFSettingKeys()) {
    const size_t at = key.values.find("(default ");
    if (at == std::string::npos) continue;
    const int listed = std::atoi(key.values.c_str() + at + 9);
    if (key.name == std::string("PDFPageNumberingPosition")) {
      EXPECT_EQ(listed, 0) << key.values;
      EXPECT_EQ(record->pdf.page.PDFPageNumberingPosition, 0);
    }
    if (key.name == std::string("PDFPageWidth")) {
      EXPECT_EQ(listed, record->pdf.page.PDFPageWidth);
    }
    if (key.name == std::string("PDFDataSize")) {
      EXPECT_EQ(listed, record->pdf.PDFDataSize);
    }
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST(PDFSettings, BannerFileIsCut) {
  PDFSettings s = Defaults();
  std::string name(200, 'b');
  ParsePDFSetting("PDFBannerFile", &s, name.c_str());
  EXPECT_EQ(std::strlen(s.page.PDFBannerFile), 127u);
}

TEST(PDFSettings, WrittenBlocksReadBack) {
  PDFSettings s = Defaults();
  ParsePDFSetting("PDFTitleColor", &s, "0x123456");
  ParsePDFSetting("PDFDataSize", &s, "12");
  ParsePDFSetting("PDFBannerFile", &s, "banner.jpg");
  std::string text = Written(s);
  EXPECT_NE(text.find("# PDF Graph Settings\n"), std::string::npos);
  EXPECT_NE(text.find("# PDF Table Settings\n"), std::string::npos);
  EXPECT_NE(text.find("# PDF Page Settings\n"), std::string::npos);
  EXPECT_NE(text.find("PDFTinyFontSize 6 # Valid Range (3 - 8)\n"), std::string::npos);
  EXPECT_NE(text.find("PDFTitleColor 1193046 # Valid Range (0x000000 - 0xFFFFFF as RGB values"), std::string::npos);

  PDFSettings back = Defaults();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("PDF", 0) != 0) continue;
    size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = line.substr(blank + 1);
    value = value.substr(0, value.find(" #"));
    ParsePDFSetting(key.c_str(), &back, value.c_str());
  }
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST(PDFSettings, DefaultBlocksAsWritten) {
  std::string text = Written(Defaults());
  const char* lines[] = {
      "\n# PDF Graph Settings\nPDFTinyFontSize 6 # Valid Range (3 - 8)\n",
      "PDFDottedLineNonStokeSize 2 # Valid Range (1 - 10)\n\n",
      "# PDF Settings which use a RGB color can specify a colors by name, valid names are: \n"
      "#\tBlack, Red, Green, LightGreen, DarkGreen, Blue, LightBlue, DarkBlue, Grey, LightGrey, \n"
      "#\tDarkGrey, Pink, LightPink, DarkPink, Brown, LightBrown, DarkBrown, Yellow, LightYellow, Orange, \n"
      "#\tLightOrange, Purple, LightPurple, DarkPurple, Khaki, Aqua\n\n# PDF Table Settings\n",
      "PDFTitleStyle Bold # Valid Range (0 - 3 also valid style names may be used Normal, Bold, Italic, BoldItalic)\n",
      "PDFTitleColor Black # Valid Range (0x000000 - 0xFFFFFF as RGB values, also valid color names may be used - see color list above)\n",
      "PDFReduceFontSizeOfTooLargeData Yes # Valid Range (0 - 1 also valid settings are Yes, No, On, Off)\n",
      "PDFTextWrap No # Valid Range (0 - 1 also valid settings are Yes, No, On, Off)\n\n# PDF Page Settings\n",
      "PDFPageWidth USLetter # Valid Range (500 - 1000 also valid settings are A4, USLetter, A4Landscape, USLetterLandscape)\n",
      "PDFPageHeight USLetter # Valid Range (500 - 2000 also valid settings are USLetter, A4, USLetterLandscape, A4Landscape)\n",
      "PDFShowBanner Yes # Valid Range (0 - 1 also valid settings are Yes, No, On, Off)\nPDFBannerFile \n"
      "PDFMinimumTableSizeAtPageEnd 5 # Valid Range (3 - 10)\n",
      "PDFPageNumberingPosition 0 # Valid Range (0 - 2 also valid settings are BottomCenter, BottomRight, TopCenter, TopRight, TopAndBottomCenter, TopAndBottomRight)\n",
      "PDFFont TimesNewRoman # Valid Range (0 - 1 also valid settings are TimesNewRoman, Helvetica)\n",
      "PDFCurvedTables No # Valid Range (0 - 1 also valid settings are Yes, No, On, Off)\n",
      "PDFCompression Yes # Valid Range (0 - 1 also valid settings are Yes, No, On, Off)\n\n",
  };
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
  EXPECT_EQ(text.find("column"), std::string::npos);

  PDFSettings s = Defaults();
  s.PDFDataColor = 0x993300;
  s.PDFTitleColor = 0x9900CC;
  text = Written(s);
  EXPECT_NE(text.find("PDFDataColor LightBrown #"), std::string::npos);
  EXPECT_NE(text.find("PDFTitleColor Purple #"), std::string::npos);
}

TEST(PDFSettings, ChoiceHelpers) {
  int32_t v = 7;
  EXPECT_EQ(SetRangedSetting("pdftitlesize", "PDFTitleSize", &v, 12, 14, 10, 18), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(SetRangedSetting("PDFTitleSize", "PDFTitleSize", &v, -3, 14, 10, 18), 1);
  EXPECT_EQ(v, 14);
  EXPECT_EQ(SetRangedSetting("PDFTitleSize", "PDFTitleSize", &v, 4294967308LL, 14, 10, 18), 1);
  EXPECT_EQ(v, 14);
  EXPECT_EQ(SetRangedSetting("PDFDataSize", "PDFTitleSize", &v, 12, 14, 10, 18), 0);
  PDFChoiceList colours;
  BuildColorNameTable(colours);
  ASSERT_EQ(colours.size(), 13u);
  EXPECT_STREQ(LookupValueName(0x993300, colours), "LightBrown");
  EXPECT_STREQ(LookupValueName(0x123456, colours), "");
  LookupNamedValue(&v, "DarkBrown", 0, colours);
  EXPECT_EQ(v, 0x993300);
  LookupNamedValue(&v, "darkbrown", 5, colours);
  EXPECT_EQ(v, 5);
}

TEST(PDFSettings, BannerFileNamesThatLookLikeNumbers) {
  PDFSettings s = Defaults();
  ParsePDFSetting("PDFBannerFile", &s, "2024 banner.jpg");
  EXPECT_STREQ(s.page.PDFBannerFile, "2024 banner.jpg");
  ParsePDFSetting("PDFBannerFile", &s, "0");
  EXPECT_STREQ(s.page.PDFBannerFile, "0");
}

TEST(PDFSettings, RoundTripThroughASettingsFile) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> options;
    int columns;
  } cases[] = {
      {{{"PDFPageWidth", "A4Landscape"}, {"PDFPageHeight", "A4Landscape"}, {"PDFPageNumberingPosition", "TopRight"},
        {"PDFTitleColor", "0x123456"}, {"PDFDataColor", "Aqua"}, {"PDFFont", "Helvetica"}, {"PDFLinks", "On"},
        {"PDFTruncateTextLeftOrRight", "RightNoEllipse"}, {"PDFBannerFile", "/images/banner.jpg"},
        {"PDFTinyFontSize", "4"}, {"PDFDataStyle", "BoldItalic"}},
       2},
      {{{"PDFPageWidth", "A4"}, {"PDFPageHeight", "A4"}, {"PDFLeftMargin", "10"}}, 1},
      {{{"PDFPageWidth", "USLetterLandscape"}, {"PDFPageHeight", "USLetterLandscape"}}, 2},
  };
  for (const Case& c : cases) {
    auto a = std::make_unique<SettingsRecord>();
    auto b = std::make_unique<SettingsRecord>();
    SetDefaultSettings(a.get(), 0);
    SetDefaultSettings(b.get(), 0);
    for (const auto& [key, value] : c.options) ParsePDFSetting(key, &a->pdf, value);
    ASSERT_EQ(a->pdf.page.column_count, c.columns);
    testsupport::TempDir dir;
    std::string path = dir.file("settings.vxs");
    ASSERT_EQ(SaveSettingsFile(path.c_str(), a.get()), 0);
    ASSERT_GT(LoadSettingsFile(path.c_str(), b.get()), 0);
    EXPECT_EQ(std::memcmp(&a->pdf, &b->pdf, sizeof a->pdf), 0) << c.options.front().second;
    EXPECT_STREQ(b->pdf.page.PDFBannerFile, a->pdf.page.PDFBannerFile);
    EXPECT_EQ(b->pdf.page.column_count, c.columns);
    FreeSettingsLists(a.get());
    FreeSettingsLists(b.get());
  }
}
