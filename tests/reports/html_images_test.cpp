/*
 * Draws the report pictures, encodes them as GIF and decodes the bytes with an independent reader,
 * so an encoder error shows up as changed pixels or a refused stream. A noisy picture drives the
 * LZW code table to its limit, and the last test covers bad input and failed writes.
 */
#include "reports/html_images.h"

#include <gtest/gtest.h>

#include <map>

#include "common/checked_output.h"
#include "common/run_failures.h"
#include "engine/core/diagnostics.h"
#include "support/test_support.h"

namespace {

// A plain GIF decoder (the rules every viewer follows) to read back what the
// encoder wrote.
bool DecodeGif(const std::vector<uint8_t>& g, PalettePicture& out) {
  if (g.size() < 13 || std::string(g.begin(), g.begin() + 6) != "GIF89a") return false;
  size_t p = 6;
  auto u16 = [&](size_t at) { return g[at] | g[at + 1] << 8; };
  out.width = u16(p);
  out.height = u16(p + 2);
  uint8_t flags = g[p + 4];
  p += 7;
  // The low three bits hold the table size as a power of two: 3 gives 16 colours, 7 gives 256.
  int colours = 2 << (flags & 7);
  out.palette.clear();
  for (int i = 0; i < colours; ++i, p += 3)
    out.palette.push_back(g[p] << 16 | g[p + 1] << 8 | g[p + 2]);
  if (g[p] != 0x2C) return false;
  p += 10;
  int minCode = g[p++];
  std::vector<uint8_t> data;
  // Image data comes in blocks, each led by its length byte; a zero length ends them.
  while (p < g.size() && g[p]) {
    data.insert(data.end(), g.begin() + p + 1, g.begin() + p + 1 + g[p]);
    p += g[p] + 1;
  }
  // Here p is at the zero block, so exactly one byte, the trailer, may follow.
  if (p + 2 != g.size() || g[p + 1] != 0x3B) return false;
  const int clear = 1 << minCode, end = clear + 1;
  int width = minCode + 1, next = end + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    // Two empty slots stand for the clear and end codes, which keeps table indexes equal to codes.
    // With minCode 8 these are 256 and 257, and the first new entry is 258.
    table.assign(clear + 2, {});
    for (int i = 0; i < clear; ++i) table[i] = {static_cast<uint8_t>(i)};
    width = minCode + 1;
    next = end + 1;
  };
  reset();
  size_t bit = 0;
  int prev = -1;
  out.pixels.clear();
  while (bit + width <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    if (code == clear) {
      reset();
      prev = -1;
      continue;
    }
    if (code == end) break;
    std::vector<uint8_t> entry;
    if (code < static_cast<int>(table.size()) && (code < clear || code > end)) {
      entry = table[code];
    } else if (code == next && prev >= 0) {
      // The encoder may use an entry in the very step that creates it; it must then be the
      // previous string plus that string's own first pixel.
      entry = table[prev];
      entry.push_back(table[prev][0]);
    } else {
      return false;
    }
    // The first code after a clear has no predecessor and adds nothing; a full table stays as it
    // is until the next clear.
    if (prev >= 0 && next < 4096) {
      std::vector<uint8_t> added = table[prev];
      added.push_back(entry[0]);
      table.push_back(added);
      ++next;
      // Codes widen as soon as next no longer fits: at 512 from 9 to 10 bits, up to 12.
      if (next == (1 << width) && width < 12) ++width;
    }
    out.pixels.insert(out.pixels.end(), entry.begin(), entry.end());
    prev = code;
  }
  return out.pixels.size() == static_cast<size_t>(out.width) * out.height;
}

}  // namespace

TEST(HtmlImages, PicturesHaveTheirSizesAndDecodeToWhatWasDrawn) {
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"Top.gif", {16, 16}},          {"Help.gif", {16, 16}},      {"OverviewIcon.gif", {32, 32}},
      {"GraphIcon.gif", {32, 32}},    {"TableIcon.gif", {32, 32}}, {"blackdot.gif", {16, 5}},
      {"Veltrax.gif", {606, 80}},
  };
  for (const auto& [name, size] : sizes) {
    PalettePicture drawn = DrawReportPicture(name);
    ASSERT_EQ(drawn.width, size.first) << name;
    ASSERT_EQ(drawn.height, size.second) << name;
    PalettePicture read;
    ASSERT_TRUE(DecodeGif(EncodeGif(drawn), read)) << name;
    EXPECT_EQ(read.pixels, drawn.pixels) << name;
  }
}

TEST(HtmlImages, LongNoisyPictureRunsPastTheFullCodeTable) {
  PalettePicture p;
  p.width = 300;
  p.height = 200;
  for (int i = 0; i < 256; ++i) p.palette.push_back(i * 0x010101);
  // The fixed seed and wrapping 32-bit arithmetic give the same noise in each run.
  uint32_t seed = 12345;
  for (int i = 0; i < p.width * p.height; ++i) {
    seed = seed * 1103515245 + 12345;
    p.pixels.push_back(static_cast<uint8_t>(seed >> 16));
  }
  PalettePicture read;
  ASSERT_TRUE(DecodeGif(EncodeGif(p), read));
  EXPECT_EQ(read.pixels, p.pixels);
}

TEST(HtmlImages, MalformedPicturesAndUnknownNamesGiveNothing) {
  PalettePicture bad = DrawReportPicture("Top.gif");
  bad.pixels[3] = 200;  // outside the palette
  EXPECT_TRUE(EncodeGif(bad).empty());
  // An unknown name yields a picture that EncodeGif refuses, so the empty result covers both
  // steps.
  EXPECT_TRUE(EncodeGif(DrawReportPicture("nothing.gif")).empty());
  testsupport::TempDir dir;
  EXPECT_EQ(WriteReportPicture("Top.gif", dir.file("Top.gif").c_str()), 1);
  EXPECT_EQ(testsupport::ReadFile(dir.file("Top.gif")).substr(0, 6), "GIF89a");
  EXPECT_EQ(WriteReportPicture("Top.gif", dir.file("missing/Top.gif").c_str()), 0);
  // The failed write is recorded for the run and stops its later writes;
  // the next test starts clean.
  ClearOutputFailure();
  ClearRunFailures();
  SetProcessStatus(0);
}
