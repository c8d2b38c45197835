/*
 * Exercises the list that maps virtual host patterns to folders, from adding and looking up
 * entries to copying and writing them. Each test fills its own list through a small owner that
 * frees it at scope end, and compares the path that a lookup leaves in its buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/vhost_map.h"
#include "support/test_support.h"

namespace {

struct Map {
  VhostPathMap map{nullptr};
  ~Map() { FreeVhostPathList(&map); }
  void Add(const char* pattern, const char* path) {
    // The entries are read after these copies are gone, so the list must hold its own text.
    std::string p(pattern), d(path);
    AddVhostPath(&map, p.data(), d.data());
  }
};

std::string Lookup(const Map& m, const char* host, const char* buffer = "reports/index.html") {
  char out[512];
  // The buffer is both input and result: the lookup rewrites the path in place.
  std::snprintf(out, sizeof out, "%s", buffer);
  return LookupVhostPath(m.map.first, host, out, sizeof out) ? out : "(none)";
}

}  // namespace

TEST(VhostPathMap, EmptyMap) {
  Map m;
  EXPECT_EQ(VhostPathCount(m.map.first), 0);
  EXPECT_EQ(Lookup(m, "shop"), "(none)");
  EXPECT_EQ(VhostPathListMatches(m.map.first, "shop"), 0);
  EXPECT_EQ(AddVhostPath(nullptr, nullptr, nullptr), nullptr);
}

TEST(VhostPathMap, FirstMatchDecides) {
  Map m;
  m.Add("shop*", "/sites/shop/");
  m.Add("*", "");
  EXPECT_EQ(Lookup(m, "Shop1"), "/sites/shop/index.html");
  // Only "*" matches here, and its empty path yields no mapping.
  EXPECT_EQ(Lookup(m, "news"), "(none)");
  EXPECT_EQ(VhostPathListMatches(m.map.first, "Shop1"), 1);
}

TEST(VhostPathMap, MatchesKeepsCase) {
  Map m;
  m.Add("shop*", "/sites/shop/");
  EXPECT_EQ(VhostPathListMatches(m.map.first, "Shop1"), 0);
  EXPECT_EQ(VhostPathListMatches(m.map.first, "shop1"), 1);
}

TEST(VhostPathMap, FolderPartOfThePath) {
  Map m;
  m.Add("a", "/sites/shop");
  m.Add("b", "/sites/shop/");
  m.Add("c", "nofolder");
  // Whatever follows the last slash of the mapped path is dropped, so "/sites/shop" gives
  // "/sites/" plus "index.html".
  EXPECT_EQ(Lookup(m, "a"), "/sites/index.html");
  EXPECT_EQ(Lookup(m, "b"), "/sites/shop/index.html");
  EXPECT_EQ(Lookup(m, "c"), "index.html");
  // With no file name after "reports/", the folder comes back without its trailing slash.
  EXPECT_EQ(Lookup(m, "b", "reports/"), "/sites/shop");
}

TEST(VhostPathMap, WwwPrefixCoversTheBareHost) {
  Map m;
  m.Add("www.shop.test", "/shop/");
  EXPECT_EQ(Lookup(m, "shop.test"), "/shop/index.html");
  EXPECT_EQ(Lookup(m, "WWW.SHOP.TEST"), "/shop/index.html");
  // The full pattern matches in any case, but the bare host must match it exactly.
  EXPECT_EQ(Lookup(m, "Shop.test"), "(none)");
}

TEST(VhostPathMap, AddTrimsLineEndsAndCutsLongTexts) {
  Map m;
  m.Add("p\r\n", "/d/\n");
  std::string long_path(700, 'x');
  m.Add("q", long_path.c_str());
  ASSERT_EQ(VhostPathCount(m.map.first), 2);
  const VhostPathEntry* first = m.map.first;
  EXPECT_STREQ(first->pattern, "p");
  EXPECT_STREQ(first->path, "/d/");
  EXPECT_EQ(std::string(first->next->path).size(), 511u);
}

TEST(VhostPathMap, CopyIsIndependentAndWritten) {
  Map source, copy;
  source.Add("shop*", "/sites/shop/");
  source.Add("news", "/news/");
  EXPECT_EQ(CopyVhostPathList(&copy.map, &source.map), 2);
  // The destructor frees this map again, so freeing must leave it in a state that allows a second
  // call.
  FreeVhostPathList(&copy.map);
  EXPECT_EQ(VhostPathCount(source.map.first), 2);
  EXPECT_EQ(CopyVhostPathList(nullptr, &source.map), 0);

  testsupport::TempDir dir;
  std::string path = dir.file("paths.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  WriteVhostPathList(f, source.map.first);
  // Closing flushes the buffered text, which must reach the file before it is read back.
  std::fclose(f);
  EXPECT_EQ(testsupport::ReadFile(path), "vhostpath shop* /sites/shop/\nvhostpath news /news/\n");
}
