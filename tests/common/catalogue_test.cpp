/*
 * Checks the message catalogue from two sides: a walk over the raw table tests ids, row count and
 * a hash of the contents, and lookups through GetCatalogString test single texts, the month names
 * and ids that have no text.
 */
#include "common/catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(Catalogue, HoldsEveryTextOnce) {
  std::set<int> ids;
  int rows = 0;
  // FNV-1a over "id NUL text NUL" of every row, in table order: any changed,
  // lost or reordered byte of the 490 texts changes it.
  uint64_t hash = 0xcbf29ce484222325ULL;
  auto mix = [&hash](const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(s[i]);
      hash *= 0x100000001b3ULL;
    }
  };
  // A row with id 0 ends the table. The allowed ids 591 to 1096 are 506 numbers for 490 distinct
  // rows, so 16 ids in the range have no text.
  for (const CatalogueRow* row = MessageCatalogue; row->id != 0; ++row) {
    ++rows;
    EXPECT_GE(row->id, 591);
    EXPECT_LE(row->id, 1096);
    EXPECT_TRUE(ids.insert(row->id).second) << row->id;
    ASSERT_NE(row->text, nullptr);
    std::string id = std::to_string(row->id);
    // The + 1 hashes the terminator too. Without it, id 591 with text "1x" and id 5911 with text
    // "x" would feed the same bytes.
    mix(id.c_str(), id.size() + 1);
    mix(row->text, strlen(row->text) + 1);
  }
  EXPECT_EQ(rows, 490);
  EXPECT_EQ(hash, 0x892a57c35fab709aULL);
}

TEST(Catalogue, SampleTexts) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {591, "About"},
      {605, "Build"},
      {606, "Built on"},
      {607, "Cancelled creating FileMaker file.\r\rThe log file will not been saved to ' %s'"},
      {622, "Compressed %d Kb to %d Kb (%d%%) done."},
      {623, "Your log file been compressed.\n\n"},
      {637, "Seperator to use between fields   , or \\t or a space"},
      {654, "Done."},
      {656, "Downloading %s...%d KB (%.2f%%)"},
      {670, "No valid data processed,\nbecause the date range (%s - %s)\nignored all hits from "
            "(%s - %s).\n"},
      {693, "Failed to create directory ' %s '. \r\rCan not write log file to ' %s "},
      {797, "Not enough memory!!!"},
      {975, "Report Completed."},
      {1014, "Your usage report has been uploaded to %S.\n\n"},
      {1027, "Writing %s ..."},
      {1095, "The file %s does not exist."},
      {1096, "Convert selected log file(s) to W3C format"},
  };
  for (const Case& c : cases) {
    // Stops the test on a missing text before the comparison uses it.
    ASSERT_NE(GetCatalogString(c.id), nullptr) << c.id;
    EXPECT_STREQ(GetCatalogString(c.id), c.text) << c.id;
  }
  const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) EXPECT_STREQ(GetCatalogString(CatalogMonthIds[m]), months[m]);
}

TEST(Catalogue, MissingIds) {
  // 0 is the id of the end row, 590 and 1097 lie just outside the range, and 768 and 904 are gaps
  // within it.
  for (int id : {0, 590, 768, 904, 1097, -1}) EXPECT_EQ(GetCatalogString(id), nullptr) << id;
}

}  // namespace
