// The four ways a setting travels (settings file written, read, served as
// XML, written again) against files kept from a known-good build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/dates.h"
#include "net/http_server.h"
#include "settings/home_folder_access.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/pdf_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_table.h"
#include "../settings/settings_fixture.h"
#include "support/test_support.h"

namespace {

const std::string kFolder = std::string(XVLTX_FIXTURES_DIR) + "/settings/";

void Replace(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
    text.replace(at, what.size(), with);
}

std::string Folder(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The program's and the user's home folders show in saved paths; the kept
// files name them @HOME@ and @USER@ (the default templates carry a doubled
// slash that a reload drops).
std::string WithoutHome(std::string text) {
  Replace(text, Folder(GetHomeFolder()), "@HOME@");
  Replace(text, Folder(std::getenv("HOME") ? std::getenv("HOME") : ""), "@USER@");
  Replace(text, "@HOME@//", "@HOME@/");
  return text;
}

std::string Saved(SettingsRecord* r, const testsupport::TempDir& dir) {
  std::string path = dir.file("saved.vxs");
  EXPECT_EQ(SaveSettingsFile(path.c_str(), r), 0);
  return testsupport::ReadFile(path);
}

std::string Xml(const SettingsRecord* r) {
  std::string xml;
  WriteSettingsXml(xml, r);
  return xml;
}

// XVLTX_WRITE_KEPT=1 writes the kept files instead of comparing.
void ExpectKept(const std::string& name, const std::string& text) {
  const std::string path = kFolder + name;
  if (std::getenv("XVLTX_WRITE_KEPT")) {
    ASSERT_TRUE(testsupport::WriteFile(path, text)) << path;
    return;
  }
  const std::string kept = testsupport::ReadFile(path);
  ASSERT_FALSE(kept.empty()) << path;
  EXPECT_EQ(text, kept) << name;
}

class SettingsPaths : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { gInputLogs.count = 0; }
  testsupport::TempDir dir;
};

}  // namespace

// The defaults, and a file that moves every setting away from its default.
TEST_P(SettingsPaths, SaveServeLoadAndSaveAgainGiveTheKeptBytes) {
  const std::string name = GetParam();
  RecordHolder first;
  if (name != "defaults") {
    ASSERT_GT(LoadSettingsFile((kFolder + name + ".vxs").c_str(), first.get()), 100);
  }
  const std::string saved = Saved(first.get(), dir);
  ExpectKept(name + ".saved", WithoutHome(saved));
  ExpectKept(name + ".xml", WithoutHome(Xml(first.get())));

  RecordHolder second;
  testsupport::WriteFile(dir.file("again.vxs"), saved);
  ASSERT_GT(LoadSettingsFile(dir.file("again.vxs").c_str(), second.get()), 100);
  EXPECT_EQ(Saved(second.get(), dir), saved);
  EXPECT_EQ(WithoutHome(Xml(second.get())), WithoutHome(Xml(first.get())));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsPaths, ::testing::Values("defaults", "away"));

// The kept files above prove every setting only when the fixture sets
// every one: each row that the file or the XML shows must be there.
TEST(SettingsTable, TheAwayFixtureShowsEverySetting) {
  const std::string saved = "\n" + testsupport::ReadFile(kFolder + "away.saved");
  const std::string xml = testsupport::ReadFile(kFolder + "away.xml");
  // Rows shown under another name: the date range by its two dates.
  const std::map<std::string, std::string> kSavedAs = {{"date", "start_date"}};
  const std::map<std::string, std::string> kServedAs = {{"date", "start_date"}};
  int checked = 0;
  ForEachSettingRow([&](const SettingRow& row) {
    if (!row.name) return;
    std::string key = row.key ? row.key : row.name;
    // Of the modes of one field one is written; the player switch only in
    // streaming mode, the report upload only when not to a folder.
    const bool one_of_modes = row.save == SettingSave::kIfValue || key == "useplayerGUID" || key == "post_upreport";
    if (!one_of_modes && (row.save != SettingSave::kNot || row.writer)) {
      const auto other = kSavedAs.find(key);
      const std::string name = other == kSavedAs.end() ? key : other->second;
      const std::string off = row.save == SettingSave::kOnOrOff ? row.text : name;
      EXPECT_TRUE(saved.find("\n" + name) != std::string::npos || saved.find("\n+" + name) != std::string::npos ||
                  saved.find("\n" + off + "\n") != std::string::npos)
          << name;
      ++checked;
    }
    if (row.xml != SettingXml::kNot && row.xml != SettingXml::kBoolIfValue) {
      const auto other = kServedAs.find(row.name);
      const std::string name = other == kServedAs.end() ? row.name : other->second;
      EXPECT_NE(xml.find("name=\"" + name + "\""), std::string::npos) << name;
    }
  });
  EXPECT_GT(checked, 100);
}

// The font's "default" word and the date range: the file and the XML each
// have their own rule (the file's word stands for the default font in any
// case, the XML's for one literal text).
TEST(SettingsTable, FontWordAndDateRangeInTheFileAndTheXml) {
  struct Case {
    const char* font;
    int date;
    const char* line;     // in the file ("" none)
    const char* element;  // in the XML ("" none)
  } cases[] = {
      {"TAHOMA,verdana,Helvetica", 1, "\nhtml_font default\n", "\"html_font\" type=\"string\" value=\"TAHOMA,verdana,Helvetica\""},
      {"DEFAULT_FONT", 1, "\nhtml_font DEFAULT_FONT\n", "\"html_font\" type=\"string\" value=\"default\""},
      {"", 1, "", ""},
      {"x", 1, "\ndate all\n", "\"date\" type=\"string\" value=\"all\""},
      {"x", 5, "\ndate prevweek\n", "\"date\" type=\"string\" value=\"prevweek\""},
      {"x", 0, "\nstart_date 2024/02/01      # YYYY/MM/DD\nend_date 2024/02/29,12:00:00        # YYYY/MM/DD\n",
       "\"start_date\" type=\"string\" value=\"2024/02/01\"/>\n<setting name=\"end_date\" type=\"string\" "
       "value=\"2024/02/29,12:00:00\""},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.date));
    RecordHolder r;
    std::snprintf(r->html_font, sizeof r->html_font, "%s", c.font);
    r->date = static_cast<int8_t>(c.date);
    ASSERT_TRUE(ParseStoredDateTime("2024/02/01", &r->start_date));
    ASSERT_TRUE(ParseStoredDateTime("2024/02/29,12:00:00", &r->end_date));
    const std::string saved = Saved(r.get(), dir);
    const std::string xml = Xml(r.get());
    if (*c.line) {
      EXPECT_NE(saved.find(c.line), std::string::npos) << saved;
    }
    if (*c.element) {
      EXPECT_NE(xml.find(c.element), std::string::npos) << xml;
    }
    if (!*c.font) {
      EXPECT_EQ(saved.find("\nhtml_font "), std::string::npos);
      EXPECT_EQ(xml.find("\"html_font\""), std::string::npos);
    }
    if (c.date != 0) {
      EXPECT_EQ(xml.find("\"start_date\""), std::string::npos);
    }
  }
}

// What the writers and readers take from the table holds: every XML
// element has its place, every PDF key's default lies in its range and
// its value within the PDF block.
TEST(SettingsTable, XmlPlacesAndPdfKeysHold) {
  int pdf_keys = 0;
  ForEachSettingRow([&](const SettingRow& row) {
    if (row.xml != SettingXml::kNot) {
      EXPECT_GT(row.xml_at, 0) << row.name;
    }
    if (row.type != SettingType::kPdf) return;
    ++pdf_keys;
    // Read through the PDF options only: the "PDF" row answers its name.
    const SettingRow* found = FindSettingRow(row.name);
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_TRUE(found->flags & kSettingPrefix) << row.name;
    if (row.pdf.names == PdfNames::kPath) {
      EXPECT_LE(row.pdf.at + sizeof(PDFPageSetup::PDFBannerFile), sizeof(PDFSettings)) << row.name;
      return;
    }
    EXPECT_LE(row.pdf.at + sizeof(int32_t), sizeof(PDFSettings)) << row.name;
    EXPECT_LE(static_cast<uint32_t>(row.low), static_cast<uint32_t>(row.value)) << row.name;
    EXPECT_LE(static_cast<uint32_t>(row.value), static_cast<uint32_t>(row.high)) << row.name;
  });
  EXPECT_EQ(pdf_keys, 39);
  std::vector<const SettingRow*> xml = SettingXmlRows();
  ASSERT_FALSE(xml.empty());
  EXPECT_STREQ(xml.front()->name, "stat_style");
  EXPECT_STREQ(xml.back()->name, "post_emailmsg");
}
