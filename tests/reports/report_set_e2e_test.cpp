// Whole report sets written by the real binary: one folder per domain for
// every split option, every page reachable from the front page, no dead
// link, images in the format their names say, a help card wherever the
// Help icon points.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "graphics/raster/raster_image.h"
#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

const std::string kLog = std::string(XVLTX_FIXTURES_DIR) + "/multi_vhosts.log";
const std::string kWalker = std::string(XVLTX_SOURCE_DIR) + "/tests/reports/walk_links.py";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

// Pixels of a GIF with a clear hue (neither white, grey nor black).
int ColouredPixels(const std::string& bytes) {
  RasterImage* image = ImageCreateFromGifData(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (!image) return -1;
  int n = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const int rgb = ImageColorToRGB(image, ImageGetPixel(image, x, y));
      const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++n;
    }
  ImageDestroy(image);
  return n;
}

testsupport::RunResult Walk(const std::string& folder, const std::string& front) {
  return testsupport::RunProgram({"/usr/bin/python3", kWalker, folder, front});
}

struct Split {
  const char* option;
  int domains;
  const char* folder;  // one domain folder that must hold a report set
};

TEST(ReportSets, EverySplitOptionWritesAFolderPerDomainWithTheListPages) {
  const Split kSplits[] = {
      {"-multivhosts", 3, "_yyyy_.gamma.net"},  // a host name holding a path token
      {"-multitopdirs", 3, "shop"},
      {"-multiclients", 8, "10.0.0.1"},
      {"-multimonths", 2, "01-2016"},
      {"-multiweeks", 6, "Week 03 Jan 2016"},
      {"-multidomains", 2, "second.log"},
  };
  for (const Split& s : kSplits) {
    SCOPED_TRACE(s.option);
    testsupport::TempDir dir;
    const std::string out = dir.file("out");
    const std::string front = out + "/index.html";
    std::vector<std::string> args = {kLog};
    if (std::string(s.option) == "-multidomains") {
      ASSERT_TRUE(testsupport::WriteFile(dir.file("second.log"), testsupport::ReadFile(kLog)));
      args.push_back(dir.file("second.log"));
    }
    args.insert(args.end(), {s.option, "-o", front});
    testsupport::RunResult run = testsupport::RunXvltx(args, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;

    // The front page is the frameset page, not a folder of that name.
    ASSERT_FALSE(IsFolder(front));
    EXPECT_NE(testsupport::ReadFile(front).find("frm_index.html"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(out + "/VirtualBanner.gif").substr(0, 4), "GIF8");
    const std::string list = testsupport::ReadFile(out + "/frm_index.html");
    EXPECT_NE(list.find("VirtualBanner.gif"), std::string::npos);

    // "Writing Domain n of M" counts every domain once, and each has a folder.
    const std::regex line("Writing Domain ([0-9]+) of ([0-9]+) : '");
    int seen = 0;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line);
         it != std::sregex_iterator(); ++it) {
      ++seen;
      EXPECT_EQ(std::stoi((*it)[1]), seen);
      EXPECT_EQ(std::stoi((*it)[2]), s.domains);
    }
    EXPECT_EQ(seen, s.domains) << run.out;
    int folders = 0;
    for (const std::string& name : Entries(out))
      if (IsFolder(out + "/" + name)) {
        ++folders;
        EXPECT_TRUE(testsupport::FileExists(out + "/" + name + "/index.html")) << name;
      }
    EXPECT_EQ(folders, s.domains);
    EXPECT_TRUE(testsupport::FileExists(out + "/" + s.folder + "/Hourly.html"));
    EXPECT_TRUE(testsupport::FileExists(out + "/" + s.folder + "/Hourly.gif"));

    testsupport::RunResult walk = Walk(out, front);
    EXPECT_EQ(walk.exit_code, 0) << walk.out;
    // The host history draws the days of 2015 and 2016 as ribbons.
    if (std::string(s.option) == "-multivhosts") {
      EXPECT_GT(ColouredPixels(testsupport::ReadFile(out + "/VirtualHost.gif")), 1500);
    }
  }
}

// One domain, every image format: the pages name the files written, every
// page is reached and each Help icon leads to a card on its page.
TEST(ReportSets, LinkWalkImagesAndHelpCards) {
  for (const char* format : {"gif", "bmp", "png", "jpeg"}) {
    SCOPED_TRACE(format);
    testsupport::TempDir dir;
    const std::string front = dir.file("index.html");
    testsupport::RunResult run =
        testsupport::RunXvltx({kLog, "-imageformat", format, "-o", front}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;
    testsupport::RunResult walk = Walk(dir.path(), front);
    EXPECT_EQ(walk.exit_code, 0) << walk.out;

    const std::string front_page = testsupport::ReadFile(front);
    for (const char* page : {"Loyalty.html", "TimeOnline.html", "Hourly.html"})
      EXPECT_NE(front_page.find(std::string("href=\"") + page + "\""), std::string::npos) << page;

    int cards = 0;
    for (const std::string& name : Entries(dir.path())) {
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
      const std::string text = testsupport::ReadFile(dir.file(name));
      if (text.find("#HELPCARD\"") == std::string::npos) continue;
      EXPECT_NE(text.find("<a name=\"HELPCARD\"></a>"), std::string::npos) << name;
      EXPECT_NE(text.find("OverviewIcon.gif"), std::string::npos) << name;
      ++cards;
    }
    EXPECT_GT(cards, 30);
  }
}

}  // namespace
