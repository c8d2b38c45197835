#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "settings/pdf_settings.h"
#include "support/test_support.h"

namespace {

PDFSettings Defaults() {
  PDFSettings s{};
  SetDefaultPDFSettings(&s);
  return s;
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

TEST(PDFSettings, PageSizeNamesSetTheColumnCount) {
  PDFSettings s = Defaults();
  ParsePDFSetting("PDFPageWidth", &s, "A4Landscape");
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
  testsupport::TempDir dir;
  std::string path = dir.file("pdf.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  WritePDFSettings(f, &s);
  std::fclose(f);
  std::string text = testsupport::ReadFile(path);
  EXPECT_NE(text.find("# PDF Graph Settings\n"), std::string::npos);
  EXPECT_NE(text.find("# PDF Table Settings\n"), std::string::npos);
  EXPECT_NE(text.find("# PDF Page Settings\n"), std::string::npos);
  EXPECT_NE(text.find("PDFTinyFontSize 6 # Valid Range (3 - 8)\n"), std::string::npos);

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
