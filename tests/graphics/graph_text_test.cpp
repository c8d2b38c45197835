// Graph labels from log data: measured as drawn (decoded once, bad bytes
// escaped), characters the fonts lack drawn from the fallback face, and
// their \uXXXX form without it; the face's reader survives broken files.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_layout.h"
#include "graphics/raster/fallback_font.h"
#include "graphics/raster/raster_image.h"
#include "graphics/standard_plot.h"
#include "settings/colours.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"
#include "support/test_support.h"
#include "recording_plot.h"

namespace {

struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// The ink of a text drawn at the left of an image of its own.
std::vector<int> InkOf(int size, const char* text) {
  BitmapFont* font = GetBitmapFont(size);
  ImagePtr image(ImageCreate(200, 40, 0));
  ImageString(image.get(), font, 0, 10, text, 1);
  std::vector<int> ink;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) ink.push_back(ImageGetPixel(image.get(), x, y));
  return ink;
}

std::vector<unsigned char> ReadGz(const char* path) {
  std::vector<unsigned char> data;
  gzFile f = gzopen(path, "rb");
  if (!f) return data;
  unsigned char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  gzclose(f);
  return data;
}

class GraphTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kFallbackFontPath, R_OK), 0) << kFallbackFontPath << " (make deps installs it)";
    SetDefaultSettings(&gSettings, 0);
    ResetGraphColourTable();
    std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir.path().c_str());
  }
  void TearDown() override {
    SetDefaultSettings(&gSettings, 0);
    ResetGraphColourTable();
  }
  testsupport::TempDir dir;
};

// Escaped, %-coded and CJK names on the URLs bars: each label is the
// name's last part decoded once, bad bytes and control bytes as "\xhh", cut
// between whole characters or escapes, and right-aligned on the width it
// is drawn with, so it ends four pixels left of the bars.
const std::string kLongOne = "/" + std::string(2990, 'a') + "/one.html";
const std::string kLongTwo = "/" + std::string(2990, 'a') + "/two.html";

TEST_F(GraphTextTest, BarLabelsAreMeasuredAsDrawn) {
  struct Case {
    const char* name;
    const char* shown;  // nullptr: cut, checked below
  } cases[] = {
      {"/pct-invalid%FF%FE.html", "pct-invalid\\xff\\xfe.html"},
      {"/caf%C3%A9/%E4%B8%AD%E6%96%87.html", "\xE4\xB8\xAD\xE6\x96\x87.html"},
      {"/%E6%96%87%E7%AB%A0.html", "\xE6\x96\x87\xE7\xAB\xA0.html"},
      {"/100%2541.html", "100%41.html"},
      {"/ctl%01x.html", "ctl\\x01x.html"},
      {"/%FF%FE%FD%FC%FB%FA%F9%F8%F7%F6%F5%F4%F3%F2%F1%F0%EF%EE%ED%EC%EB%EA%E9%E8%E7%E6", nullptr},
      // Entity-like text as logged; names past 2,000 bytes keep what tells
      // them apart.
      {"/x&gt;y&trade;.html", "x&gt;y&trade;.html"},
      {kLongOne.c_str(), "one.html"},
      {kLongTwo.c_str(), "two.html"},
  };
  DomainStats domain{};
  std::snprintf(domain.name, sizeof domain.name, "%s", "example.com");
  StatList list{};
  InitStatList(&list, &domain, 8);
  struct Free {
    StatList* l;
    ~Free() { DestroyStatList(l); }
  } freeList{&list};
  uint32_t hits = 1200;
  for (const Case& c : cases) {
    StatEntry* e = FindOrAddStat(&list, c.name);
    e->hits = hits -= 100;
    list.hits += e->hits;
  }
  RecordingPlot plot;
  ASSERT_EQ(DrawReportGraph(&plot, &domain, &list, kReportUrls, 0, "URLs", "URLs", "Files", 2, 0, 0), 1);
  const double L = plot.imageWidth == 900 ? 270 : 180;  // the bars' left edge
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawnText* label = nullptr;
    for (const DrawnText& t : plot.texts) {
      if (c.shown ? t.text == c.shown : t.text.compare(0, 3, "...") == 0) label = &t;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_DOUBLE_EQ(label->box.right, L - 4);
    EXPECT_GE(label->box.left, 0);
    if (!c.shown) {
      // Cut at the start, keeping whole escapes.
      EXPECT_TRUE(std::regex_match(label->text, std::regex(R"(\.\.\.(\\x[0-9a-f]{2})+)"))) << label->text;
    }
  }
}

// Characters outside the built-in fonts come from the fallback face in every
// size: different characters look different, none is drawn as '?', and the
// width measured is the pen's advance. A character the face lacks shows its
// \UXXXXXXXX form, drawn and measured alike.
TEST_F(GraphTextTest, FallbackFaceDrawsWhatTheFontsLack) {
  const char* wen = "/\xE6\x96\x87\xE7\xAB\xA0.html";   // /文章.html
  const char* zhong = "/\xE4\xB8\xAD\xE6\x96\x87.html";  // /中文.html
  for (int size : {0, 1, 2, 3}) {
    SCOPED_TRACE(size);
    BitmapFont* font = GetBitmapFont(size);
    EXPECT_NE(InkOf(size, wen), InkOf(size, zhong));
    EXPECT_NE(InkOf(size, "\xE6\x96\x87"), InkOf(size, "?"));
    EXPECT_NE(InkOf(size, "\xD0\xBB"), InkOf(size, "\xD0\xB8"));  // л, и
    ImagePtr image(ImageCreate(200, 40, 0));
    EXPECT_EQ(ImageString(image.get(), font, 3, 10, wen, 1), 3 + ImageStringWidth(font, wen));
    EXPECT_GT(ImageStringWidth(font, "\xE6\x96\x87"), ImageStringWidth(font, "i"));
  }
  for (int size : {0, 1, 2, 3}) {
    SCOPED_TRACE(size);
    BitmapFont* font = GetBitmapFont(size);
    EXPECT_EQ(ImageStringWidth(font, "\xF0\x9F\x98\x80"), ImageStringWidth(font, "\\U0001F600"));
    EXPECT_EQ(InkOf(size, "\xF0\x9F\x98\x80"), InkOf(size, "\\U0001F600"));
  }
}

// The face's reader: a glyph from the real file, then the same file cut
// short or with its table of contents pointing past its end gives no glyph
// or a sound one, never a read outside the data.
TEST_F(GraphTextTest, PcfReaderRefusesBrokenFiles) {
  const std::vector<unsigned char> face = ReadGz(kFallbackFontPath);
  ASSERT_GT(face.size(), 1000u);
  FallbackGlyph g;
  ASSERT_TRUE(ReadPcfGlyph(face, 0x6587, &g));
  EXPECT_EQ(g.width, 16);
  EXPECT_EQ(g.height, 16);
  EXPECT_EQ(g.ink.size(), 256u);
  EXPECT_FALSE(ReadPcfGlyph(face, 0x1F600, &g));  // the face holds plane 0 only

  for (size_t cut : {size_t{0}, size_t{7}, size_t{64}, face.size() / 2, face.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::vector<unsigned char> part(face.begin(), face.begin() + static_cast<long>(cut));
    FallbackGlyph out;
    if (ReadPcfGlyph(part, 0x6587, &out)) {
      EXPECT_EQ(out.ink.size(), static_cast<size_t>(out.width) * out.height);
    }
  }
  // The offset of each table the reader needs (metrics, bitmaps,
  // encodings) pointing far past the end.
  int broken = 0;
  for (size_t entry = 0; entry < 16 && 8 + 16 * entry + 16 <= face.size(); ++entry) {
    const unsigned char type = face[8 + 16 * entry];
    if (type != 4 && type != 8 && type != 32) continue;
    std::vector<unsigned char> bad = face;
    bad[8 + 16 * entry + 15] = 0x7F;
    FallbackGlyph out;
    EXPECT_FALSE(ReadPcfGlyph(bad, 0x6587, &out)) << entry;
    ++broken;
  }
  EXPECT_EQ(broken, 3);
}

}  // namespace
