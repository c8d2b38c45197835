/*
 * Checks the lists of file extensions in a settings record: their defaults, how a comma-separated
 * text replaces them, how single entries are added, and how a list is written out. Each list has a
 * fixed number of short slots, filled from the first one on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/extension_lists.h"
#include "settings_fixture.h"
#include "support/test_support.h"

TEST(ExtensionLists, Defaults) {
  RecordHolder r;
  EXPECT_EQ(ExtensionCount(&r->page_ext), 30);
  EXPECT_EQ(ExtensionCount(&r->download_ext), 17);
  EXPECT_EQ(ExtensionCount(&r->audio_ext), 9);
  EXPECT_EQ(ExtensionCount(&r->video_ext), 11);
  EXPECT_STREQ(r->page_ext.slot[0], ".html");
  EXPECT_STREQ(r->page_ext.slot[29], ".swf");
  EXPECT_STREQ(r->download_ext.slot[16], ".bz2");
}

TEST(ExtensionLists, ReplaceAndAdd) {
  RecordHolder r;
  struct Case {
    const char* text;
    int count;
  } cases[] = {{".a,.b,.c", 3}, {".a,,.b", 1}, {"", 0}, {".a,", 1}};
  for (const Case& c : cases) {
    // An empty piece ends the list, so ".a,,.b" counts 1, and an empty text leaves no entries.
    SetExtensionList(&r->page_ext, c.text);
    EXPECT_EQ(ExtensionCount(&r->page_ext), c.count) << c.text;
  }
  SetExtensionList(&r->page_ext, ".a,.b,.c");
  AddExtension(&r->page_ext, ".d");
  EXPECT_EQ(ExtensionCount(&r->page_ext), 4);
  EXPECT_STREQ(r->page_ext.slot[3], ".d");
  // Unlike an empty text, a null one changes nothing.
  SetExtensionList(&r->page_ext, nullptr);
  EXPECT_EQ(ExtensionCount(&r->page_ext), 4);
}

TEST(ExtensionLists, LongPiecesAreCutAndTheListIsBounded) {
  RecordHolder r;
  SetExtensionList(&r->page_ext, ".abcdefgh");
  // A piece keeps at most seven characters, the dot included.
  EXPECT_STREQ(r->page_ext.slot[0], ".abcdef");
  std::string many;
  for (int i = 0; i < 300; ++i) many += (i ? ",.x" : ".x");
  SetExtensionList(&r->page_ext, many.c_str());
  EXPECT_EQ(ExtensionCount(&r->page_ext), 255);
  AddExtension(&r->page_ext, ".y");
  EXPECT_EQ(ExtensionCount(&r->page_ext), 255);
  // The last slot stays empty as the end of the list, so 300 pieces fill only 255 and a further
  // one is dropped.
  EXPECT_EQ(r->page_ext.slot[255][0], '\0');
}

TEST(ExtensionLists, WrittenLine) {
  RecordHolder r;
  testsupport::TempDir dir;
  std::string path = dir.file("ext.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  WriteExtensionList(f, &r->video_ext, "video.ext");
  std::fclose(f);
  EXPECT_EQ(testsupport::ReadFile(path), "video.ext .mov,.asf,.asx,.wmv,.rm,.qt,.mpg,.avi,.m2v,.m1v,.vob\n");
}
