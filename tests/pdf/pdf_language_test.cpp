// The language a document declares comes from the language file's name.
#include <gtest/gtest.h>

#include <string>

#include "pdf/pdf_document.h"
#include "pdf/pdf_language.h"
#include "settings/lang_strings.h"
#include "support/test_support.h"

TEST(PDFLanguage, TagsOfLanguageFileNames) {
  const struct {
    const char* name;
    const char* tag;
  } cases[] = {
      {"English", "en"},   {"", "en"},         {nullptr, "en"},     {"French", "fr"},
      {"Deutsch", "de"},   {"german", "de"},   {"Brazilian", "pt-BR"}, {"Portuguese", "pt"},
      {"GermanSwiss", "de"}, {"Chinese_Simplified", "zh"}, {"pt-BR", "pt-BR"}, {"nl", "nl"},
      {"Klingon", ""},     {"../../etc", ""},
  };
  // Null and empty names fall back to en, while an unknown name gives an empty tag. A longer name
  // built on a known language, such as GermanSwiss, still gives de, and a name already in tag form
  // comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(PDFLanguageTag(c.name), c.tag) << (c.name ? c.name : "(null)");
}

// With no language file read the texts are English, and so is the document.
TEST(PDFLanguage, CatalogueDeclaresTheLanguageBesideTheTitle) {
  EXPECT_STREQ(InUseLanguageName(), "English");
  testsupport::TempDir dir;
  const std::string path = dir.file("lang.pdf");
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  // Title and language are set after Open but before Close, so both keys still reach the file.
  doc.documentTitle = "Report";
  doc.documentLanguage = PDFLanguageTag(InUseLanguageName());
  doc.NewPage();
  ASSERT_EQ(doc.Close(), 1);
  const std::string bytes = testsupport::ReadFile(path);
  EXPECT_NE(bytes.find("/Type /Catalog\r"), std::string::npos);
  EXPECT_NE(bytes.find("/Lang (en)\r"), std::string::npos);
  EXPECT_NE(bytes.find("/Title (Report)\r"), std::string::npos);
  EXPECT_EQ(testsupport::RunProgram({"qpdf", "--check", path}).exit_code, 0);
  // No tag, no key.
  PDFDocument plain(DefaultPDFPageSetup(), PDFTableStyle());
  // The second document goes to the same path, so finding no /Lang also shows that the earlier
  // file, which held the key, was replaced and not appended to.
  ASSERT_EQ(plain.Open(path.c_str()), 1);
  plain.NewPage();
  ASSERT_EQ(plain.Close(), 1);
  EXPECT_EQ(testsupport::ReadFile(path).find("/Lang"), std::string::npos);
}
