/*
 * Checks path editing on plain text first, then the creation of real folders. The text functions
 * accept '/', '\' and ':' as separators and mostly change the caller's buffer, so the tests copy
 * each literal into a local array before the call. The folder tests work inside a TempDir and look
 * at the disk afterwards, because the return value alone would not show which levels were made.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

using testsupport::TempDir;

namespace {

// The folder part keeps its last separator, and the result is its length: "C:\logs\" gives 8. A
// name without a separator gives an empty text and 0.
TEST(Paths, DirPart) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {
      {"a/b\\c", "a/"},  // a '/' anywhere wins over a later '\'
      {"file.log", ""},  {"C:\\logs\\x.log", "C:\\logs\\"}, {"disk:folder:f", "disk:folder:"},
      {"/var/log/", "/var/log/"},
  };
  for (const Case& c : cases) {
    char copy[64];
    EXPECT_EQ(PathDirPart(c.path, copy), static_cast<int>(std::strlen(c.dir)));
    EXPECT_STREQ(copy, c.dir) << c.path;
    // Without a second buffer the path itself is cut, and must end up the same as the copy.
    char inPlace[64];
    std::snprintf(inPlace, sizeof inPlace, "%s", c.path);
    PathDirPart(inPlace);
    EXPECT_STREQ(inPlace, c.dir);
  }
}

// A last name without a dot is taken for a folder and gets a '/', so the buffer needs one spare
// byte. A last name with a dot is cut off as a file, and a bare name leaves nothing.
TEST(Paths, AsDirectory) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {
      {"/logs/site", "/logs/site/"}, {"/logs/x.log", "/logs/"}, {"/logs/", "/logs/"},
      {"name", ""},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", c.path);
    EXPECT_EQ(PathAsDirectory(buf), static_cast<int>(std::strlen(c.dir)));
    EXPECT_STREQ(buf, c.dir) << c.path;
  }
}

TEST(Paths, FileNameJoinAndEdits) {
  char out[64];
  EXPECT_STREQ(PathFileName("/a/b/report.html", out), "report.html");
  EXPECT_STREQ(out, "report.html");
  EXPECT_STREQ(PathFileName("plain.log"), "plain.log");

  // The second argument lends only its folder part; its file name is replaced. With no folder
  // there, the new name stands alone.
  PathJoin(out, "/out/index.html", "Hourly.html");
  EXPECT_STREQ(out, "/out/Hourly.html");
  PathJoin(out, "index.html", "x.gif");
  EXPECT_STREQ(out, "x.gif");

  char p[64] = "/out/t_graph.gif";
  ReplaceExtension(p, ".png");
  EXPECT_STREQ(p, "/out/t_graph.png");
  char noExt[64] = "/out.d/report";
  ReplaceExtension(noExt, ".pdf");  // a '.' in a folder name is no extension
  EXPECT_STREQ(noExt, "/out.d/report");

  // An array and not a pointer to the literal, since the text is changed in place. The ':' becomes
  // a '/' too, hence the double slash.
  char s[] = "C:\\logs\\a";
  EXPECT_STREQ(ToForwardSlashes(s), "C//logs/a");
}

TEST(Paths, StripTrailingSlash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"http://", "http://"}, {"/out/", "/out"}, {"/out", "/out"}, {"", ""}, {"/", ""}};
  for (const Case& c : cases) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", c.in);
    StripTrailingSlash(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(Dirs, MakeDirCreatesOneLevelWithTheUmaskMode) {
  TempDir dir;
  std::string one = dir.file("one");
  // The umask belongs to the whole process, so it is fixed just for this call and restored before
  // any ASSERT can leave the test. 0777 without 022 gives the 0755 expected below.
  const mode_t mask = umask(022);
  EXPECT_EQ(MakeDir((one + "/").c_str()), 0);  // one trailing '/' is dropped
  umask(mask);
  ASSERT_TRUE(IsDir(one));
  struct stat st;
  ASSERT_EQ(stat(one.c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_ISVTX);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(MakeDir(one.c_str()), -1);  // exists
  EXPECT_EQ(MakeDir(dir.file("x/y").c_str()), -1);  // parent missing
}

TEST(Dirs, MakeDirsCreatesEveryLevel) {
  TempDir dir;
  // Each separator ends a step, so the step before '\' makes "b" and the later steps make a second
  // folder named "b\c" beside it.
  std::string deep = dir.file("a/b\\c/d");
  EXPECT_EQ(MakeDirs(deep.c_str()), 0);
  EXPECT_TRUE(IsDir(dir.file("a/b")));
  // '\' ends a step too, but on this system it is part of the last name.
  EXPECT_TRUE(IsDir(dir.file("a/b\\c/d")));
  // Existing levels are passed over; a trailing separator adds no step.
  EXPECT_EQ(MakeDirs((dir.file("a/b/e") + "/").c_str()), 0);
  EXPECT_TRUE(IsDir(dir.file("a/b/e")));
}

TEST(Dirs, RelativePathsAndLongPaths) {
  TempDir dir;
  // Relative to the current folder (the scratch folder while tests run).
  const std::string& scratch = testsupport::ScratchDir();
  // Makes sure the prefix and its '/' are really there before the next line cuts them off to get a
  // relative path.
  ASSERT_EQ(dir.path().compare(0, scratch.size() + 1, scratch + "/"), 0);
  std::string rel = dir.path().substr(scratch.size() + 1) + "/r1/r2";
  EXPECT_EQ(MakeDirs(rel.c_str()), 0);
  EXPECT_TRUE(IsDir(dir.file("r1/r2")));

  std::string tooLong = dir.path() + "/" + std::string(600, 'd');
  EXPECT_EQ(MakeDir(tooLong.c_str()), -1);
  EXPECT_EQ(MakeDirs(tooLong.c_str()), -1);
  // The call must fail outright and not create a folder under a shortened form of the path.
  EXPECT_FALSE(IsDir(tooLong.substr(0, 512)));
}

}  // namespace
