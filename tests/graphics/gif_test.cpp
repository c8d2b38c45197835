/*
 * Checks the GIF writer and reader against each other, and the writer also against giflib. Images
 * are built in memory, written to a temporary directory and read back as bytes, then compared by
 * colour. Reader tests go on to patch written bytes or assemble small files by hand, so that
 * palette trimming, bad codes and truncation can be aimed at exact offsets. Random seeds are
 * fixed, which makes a failing case repeatable.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/raster/gif_writer.h"
#include "graphics/raster/raster_image.h"
#include "common/written_files.h"
#include "support/gif_reader.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;

// Makes ImagePtr release through ImageDestroy instead of delete; unique_ptr does not call it for a
// null image.
struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// Returns an empty string when the file cannot be opened. A nonzero runLength selects the
// run-length encoder, as the "rl-" cases below do.
std::string WriteGif(RasterImage* image, const std::string& path, int runLength) {
  FILE* file = OpenOutputFile(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (!file) return "";
  EXPECT_EQ(ImageGif(image, file, runLength), 1);
  // Closing flushes the buffered bytes; ReadFile would otherwise see a short file.
  std::fclose(file);
  return ReadFile(path);
}

// The caller owns the image; rejected data gives null.
RasterImage* ReadGif(const std::string& bytes) {
  return ImageCreateFromGifData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                bytes.size());
}

// An image with n colours (a colour ramp) whose pixels come from fill(x, y).
template <typename Fill>
RasterImage* MakeImage(int w, int h, int colours, Fill fill) {
  RasterImage* image = ImageCreate(w, h, 0);
  // Red equals i, so up to 256 colours stay distinct and none resolves to an earlier entry: i = 3
  // gives (3, 252, 21). The fill functions rely on this when they return palette indices.
  for (int i = 0; i < colours; ++i) ImageColorResolve(image, i, 255 - i, (i * 7) & 0xFF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) ImageSetPixel(image, x, y, fill(x, y));
  }
  return image;
}

void ExpectSamePixels(const RasterImage* a, const RasterImage* b) {
  ASSERT_EQ(a->width, b->width);
  ASSERT_EQ(a->height, b->height);
  // Differences are counted so that a bad image gives one failure rather than one for each pixel.
  int differing = 0;
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x) {
      // Colours are compared, not indices, since the two palettes need not be laid out alike.
      if (ImageColorToRGB(a, ImageGetPixel(a, x, y)) != ImageColorToRGB(b, ImageGetPixel(b, x, y))) {
        ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// The RGB bytes that giflib's gif2rgb decodes from the file.
std::string DecodeWithGiflib(const TempDir& dir, const std::string& gif) {
  const std::string out = dir.file("decoded.rgb");
  // The option -1 puts the RGB triplets in one file, which each call overwrites.
  auto result = RunProgram({"gif2rgb", "-1", "-o", out, gif});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  return ReadFile(out);
}

// Builds the bytes gif2rgb should produce: rows top down, red, green, blue, even when the file
// itself is interlaced.
std::string ExpectedRgb(const RasterImage* image) {
  std::string rgb;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const int c = ImageColorToRGB(image, ImageGetPixel(image, x, y));
      rgb.push_back(static_cast<char>((c >> 16) & 0xFF));
      rgb.push_back(static_cast<char>((c >> 8) & 0xFF));
      rgb.push_back(static_cast<char>(c & 0xFF));
    }
  }
  return rgb;
}

TEST(GifWriter, HeaderBitsAndTransparency) {
  // The result is the smallest depth that holds the count, at least 1: 3 colours need 2 bits, 129
  // need 8.
  EXPECT_EQ(GifBitsPerPixel(0), 1);
  EXPECT_EQ(GifBitsPerPixel(2), 1);
  EXPECT_EQ(GifBitsPerPixel(3), 2);
  EXPECT_EQ(GifBitsPerPixel(129), 8);
  TempDir dir;
  ImagePtr two(MakeImage(4, 4, 2, [](int x, int) { return x & 1; }));
  const std::string a = WriteGif(two.get(), dir.file("two.gif"), 0);
  ASSERT_GE(a.size(), 20u);
  EXPECT_EQ(a.substr(0, 6), "GIF87a");
  // The top bit announces a global colour table; the low three bits are 0, meaning 2 entries, or 6
  // bytes after the 13-byte header.
  EXPECT_EQ(static_cast<unsigned char>(a[10]), 0x80);
  EXPECT_EQ(a[13 + 6], 0x2C);  // two table entries, then the image separator
  EXPECT_EQ(a[13 + 6 + 10], 2);  // initial code size never below 2
  EXPECT_EQ(a.back(), 0x3B);

  // Index 5 lies past the two-entry table, yet it must be written and read back unchanged.
  two->transparent = 5;
  const std::string b = WriteGif(two.get(), dir.file("two89.gif"), 0);
  EXPECT_EQ(b.substr(0, 6), "GIF89a");
  // The control extension fills bytes 19 to 26: introducer, label, length 4, flags 1, two delay
  // bytes, index 5, terminator. The explicit length 8 keeps the zero bytes in the expected string.
  EXPECT_EQ(b.substr(19, 8), std::string("\x21\xF9\x04\x01\x00\x00\x05\x00", 8));
  EXPECT_EQ(b[27], 0x2C);
  ImagePtr back(ReadGif(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->transparent, 5);
}

TEST(GifWriter, EncodersRoundTripThroughOurReaderAndGiflib) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    int w, h, colours, interlace, runLength;
    int kind;  // 0 one colour, 1 noise, 2 stripes
  };
  // With three rows the second interlace pass, which starts at row 4, is empty, so the rows are
  // stored as 0, 2, 1.
  const Case cases[] = {
      {"lzw-flat", 16, 16, 2, 0, 0, 0},      {"lzw-noise", 200, 150, 256, 0, 0, 1},
      {"lzw-stripes", 301, 47, 16, 1, 0, 2}, {"rl-flat", 640, 20, 2, 0, 1, 0},
      {"rl-noise", 120, 90, 256, 0, 1, 1},   {"rl-stripes", 333, 61, 5, 1, 1, 2},
      {"interlaced-3-rows", 10, 3, 4, 1, 0, 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> noise(c.w * c.h);
    for (int& v : noise) v = static_cast<int>(random() % c.colours);
    ImagePtr image(MakeImage(c.w, c.h, c.colours, [&](int x, int y) {
      if (c.kind == 0) return 1;
      if (c.kind == 1) return noise[y * c.w + x];
      return ((x / 7) + y) % c.colours;
    }));
    ImageInterlace(image.get(), c.interlace);
    const std::string path = dir.file(std::string(c.name) + ".gif");
    const std::string bytes = WriteGif(image.get(), path, c.runLength);
    if (c.kind == 0) {
      // Header, table and descriptor take 29 bytes, leaving 200 for data. The 640 x 20 image has
      // 12800 pixels, about 4800 bytes at 3 bits each, so it passes only if runs are really
      // compressed.
      EXPECT_LT(bytes.size(), 13u + 6 + 10 + 200);
    }
    ImagePtr back(ReadGif(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->interlace, c.interlace);
    ExpectSamePixels(image.get(), back.get());
    // An independent decoder catches a mistake that our writer and reader share and would cancel
    // out.
    EXPECT_EQ(DecodeWithGiflib(dir, path), ExpectedRgb(image.get()));
  }
}

TEST(GifWriter, PixelsPastTheCountedColoursStillDecode) {
  ImagePtr image(ImageCreate(8, 8, 0));
  ImageColorResolveRGB(image.get(), 0x000000);
  ImageColorSetRGB(image.get(), 9, 0xFF0000);  // colorsTotal stays 1
  // Index 9 needs four bits, while the one counted colour would suggest a single bit, so the
  // colours match only if the written table reaches entry 9.
  ImageFilledRectangle(image.get(), 2, 2, 5, 5, 9);
  TempDir dir;
  const std::string bytes = WriteGif(image.get(), dir.file("set.gif"), 0);
  ImagePtr back(ReadGif(bytes));
  ASSERT_TRUE(back);
  ExpectSamePixels(image.get(), back.get());
  EXPECT_EQ(DecodeWithGiflib(dir, dir.file("set.gif")), ExpectedRgb(image.get()));
}

TEST(GifReader, PaletteTrimmingAndFreeEntries) {
  // Pixels use indices 0 to 99 of 256; moving those of 42 to 41 below leaves a hole inside the
  // used range.
  ImagePtr image(MakeImage(50, 20, 256, [](int x, int y) { return (x + y * 50) % 100; }));
  ImageColorSetRGB(image.get(), 42, 0x010203);
  for (int x = 0; x < 50; ++x) {
    for (int y = 0; y < 20; ++y) {
      if (ImageGetPixel(image.get(), x, y) == 42) ImageSetPixel(image.get(), x, y, 41);
    }
  }
  TempDir dir;
  const std::string bytes = WriteGif(image.get(), dir.file("p.gif"), 0);
  ImagePtr back(ReadGif(bytes));
  ASSERT_TRUE(back);
  // Trimming ends after the highest used index, 99. The unused entry 42 is marked open instead,
  // and the next new colour takes it without raising the count.
  EXPECT_EQ(back->colorsTotal, 100);
  EXPECT_EQ(back->open[42], 1);
  EXPECT_EQ(ImageColorResolveRGB(back.get(), 0xABCDEF), 42);
  EXPECT_EQ(back->colorsTotal, 100);

  // A second image: the first comes back untrimmed at its descriptor.
  std::string twice = bytes.substr(0, bytes.size() - 1);
  // The first copy lost its trailer byte above; offset 781, past the header and 256 table entries,
  // is where the image descriptor starts.
  twice += bytes.substr(13 + 3 * 256);
  ImagePtr first(ReadGif(twice));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->colorsTotal, 256);
}

TEST(GifReader, ControlExtensionWithoutTransparencyFlag) {
  ImagePtr image(MakeImage(4, 4, 4, [](int x, int) { return x; }));
  image->transparent = 3;
  TempDir dir;
  std::string bytes = WriteGif(image.get(), dir.file("t.gif"), 0);
  // Four colours make a 12-byte table, so the extension starts at 25 and its flags are byte 28.
  // The index byte still says 3, but without the flag it must be ignored.
  bytes[13 + 12 + 3] = 0;  // flags byte of the control extension
  ImagePtr back(ReadGif(bytes));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->transparent, -1);
}

// A hand-made GIF: 2 x 2, colour table of 2, min code size 2, given data.
std::string HandGif(int width, int height, const std::string& data) {
  // Sizes go low byte first, in both the screen and the image descriptor. The data must bring its
  // own code size byte, sub-blocks and closing zero block.
  std::string g = "GIF89a";
  g += static_cast<char>(width & 0xFF);
  g += static_cast<char>(width >> 8);
  g += static_cast<char>(height & 0xFF);
  g += static_cast<char>(height >> 8);
  g += std::string("\x80\x00\x00", 3);
  g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
  g += std::string("\x2C\x00\x00\x00\x00", 5);
  g += static_cast<char>(width & 0xFF);
  g += static_cast<char>(width >> 8);
  g += static_cast<char>(height & 0xFF);
  g += static_cast<char>(height >> 8);
  g += '\0';
  g += data;
  g += ';';
  return g;
}

TEST(GifReader, HostileDataFailsCleanly) {
  EXPECT_EQ(ReadGif(""), nullptr);
  EXPECT_EQ(ReadGif("GIF88a" + std::string(20, '\0')), nullptr);
  EXPECT_EQ(ReadGif("GIF89a\x01\x00\x01\x00"), nullptr);  // shorter than 13
  // Codes 4 (clear), 1, 1, 1, 1, 5 (end); the width grows to 4 bits after
  // the third code.
  const std::string good = std::string("\x02\x03\x4C\x12\x05\x00", 6);
  ImagePtr ok(ReadGif(HandGif(2, 2, good)));
  ASSERT_TRUE(ok);
  // This is the last of the four pixels, so it is right only if the code after the width change
  // was read at 4 bits.
  EXPECT_EQ(ImageGetPixel(ok.get(), 1, 1), 1);
  EXPECT_EQ(ok->colorsTotal, 2);
  // Huge or empty sizes.
  EXPECT_EQ(ReadGif(HandGif(65535, 65535, std::string("\x02\x01\x4C\x00", 4))), nullptr);
  EXPECT_EQ(ReadGif(HandGif(0, 10, std::string("\x02\x01\x4C\x00", 4))), nullptr);
  // Minimum code sizes the format cannot hold.
  EXPECT_EQ(ReadGif(HandGif(2, 2, std::string("\x0C\x01\x00\x00", 4))), nullptr);
  // Clear, 1, then 7 while 6 is the next free code: the data ends there and
  // the pixels decoded so far stay.
  ImagePtr bad(ReadGif(HandGif(2, 2, std::string("\x02\x02\xCC\x01\x00", 5))));
  ASSERT_TRUE(bad);
  // Read from the low bits, CC gives 4 and 1, and its top two bits with the low bit of 01 give 7.
  // One pixel is drawn and the next keeps 0.
  EXPECT_EQ(ImageGetPixel(bad.get(), 0, 0), 1);
  EXPECT_EQ(ImageGetPixel(bad.get(), 1, 0), 0);
  // Cut off in the middle of the image data.
  const std::string cut = HandGif(2, 2, good);
  // The block promises three bytes but only one is left. Unlike a bad code, this yields no image
  // at all.
  EXPECT_EQ(ReadGif(cut.substr(0, cut.size() - 4)), nullptr);
}

// Nothing is asserted about the decoded images: a failure shows as a crash or a sanitizer report.
// The transparent index adds a control extension, so edits can land there too.
TEST(GifReader, RandomCorruptionNeverReadsOutside) {
  std::mt19937 random(11);
  ImagePtr image(MakeImage(37, 23, 64, [](int x, int y) { return (x * y + x) % 64; }));
  image->transparent = 2;
  TempDir dir;
  const std::string bytes = WriteGif(image.get(), dir.file("c.gif"), 0);
  for (int round = 0; round < 3000; ++round) {
    std::string mutated = bytes;
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      mutated[random() % mutated.size()] = static_cast<char>(random() & 0xFF);
    }
    // Every fifth round also shortens the file, possibly to nothing.
    if (round % 5 == 0) mutated.resize(random() % mutated.size());
    ImageDestroy(ReadGif(mutated));
  }
}

}  // namespace
