/*
 * Checks how images are created, how palette entries are allotted and matched, and how pixel
 * values and colours are read back. Palette and true-colour images differ in their starting pixels
 * and in how a stored value is read, so several tests cover both. The palette tests build up state
 * in one image, and their steps must stay in order.
 */
#include "graphics/raster/raster_image.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

TEST(RasterImage, CreationRefusesEmptyAndOversizedImages) {
  EXPECT_EQ(ImageCreate(0, 10, 0), nullptr);
  EXPECT_EQ(ImageCreate(10, -1, 0), nullptr);
  // Each side is positive here, yet the image is refused for its size.
  EXPECT_EQ(ImageCreate(65535, 65535, 0), nullptr);
  EXPECT_EQ(ImageCreateTrueColor(kRasterMaxSide + 1, 1), nullptr);
  ImagePtr image(ImageCreate(3, 2, 0));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colorsTotal, 0);
  EXPECT_EQ(image->transparent, -1);
  EXPECT_EQ(ImageGetPixel(image.get(), 2, 1), 0);
  ImagePtr truecolor(ImageCreateTrueColor(2, 2));
  ASSERT_TRUE(truecolor);
  // Cast to unsigned because the getter returns an int, in which all bits set is -1.
  EXPECT_EQ(static_cast<unsigned>(ImageGetPixel(truecolor.get(), 1, 1)), 0xFFFFFFFFu);
}

TEST(RasterImage, ResolveAllocatesThenFallsBackToClosestWithLowestIndexOnTies) {
  ImagePtr image(ImageCreate(4, 4, 0));
  EXPECT_EQ(PaletteColorExact(image.get(), 0, 0, 0), -1);
  EXPECT_EQ(ImageColorClosest(image.get(), 9, 9, 9), 0);
  // Each new colour takes the next free index, so entry i holds red i with no green or blue. The
  // distances below rest on this layout.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(ImageColorResolve(image.get(), i, 0, 0), i);
  EXPECT_EQ(image->colorsTotal, 256);
  // Full: (10, 5, 0) is 5 away from entries 5 to 15 (largest channel
  // difference); the lowest index wins.
  EXPECT_EQ(ImageColorResolve(image.get(), 10, 5, 0), 5);
  // 20 away from entries 80 to 120, so again the lowest.
  EXPECT_EQ(ImageColorResolve(image.get(), 100, 20, 0), 80);
  EXPECT_EQ(image->colorsTotal, 256);
  // A freed entry is taken before the palette is considered full.
  image->open[7] = 1;
  // The total is still 256, but the freed slot stores the exact green instead of settling for the
  // closest colour.
  EXPECT_EQ(ImageColorResolveRGB(image.get(), 0x00FF00), 7);
  EXPECT_EQ(ImageColorToRGB(image.get(), 7), 0x00FF00);
}

TEST(RasterImage, BuiltinPaletteNeverChanges) {
  ImagePtr image(ImageCreate(4, 4, 1));
  EXPECT_EQ(image->colorsTotal, 256);
  EXPECT_EQ(ImageColorToRGB(image.get(), 0), 0xFFFFFF);
  EXPECT_EQ(ImageColorToRGB(image.get(), 1), 0xFFFFCC);
  EXPECT_EQ(ImageColorToRGB(image.get(), 215), 0x000000);
  // Neither lookup may add an entry, so both are answered from the existing 256.
  EXPECT_EQ(ImageColorResolveRGB(image.get(), 0x123456), 207);
  EXPECT_EQ(ImageColorResolveRGB(image.get(), 0x808080), 86);
  EXPECT_EQ(image->colorsTotal, 256);
  EXPECT_EQ(ImageColorToRGB(image.get(), 300), 0xFFFFFF);
}

TEST(RasterImage, SpecialColoursDrawNothing) {
  const int special[] = {kColorStyled, kColorBrushed, kColorStyledBrushed, kColorTiled, kColorTransparent};
  for (int trueColour = 0; trueColour <= 1; ++trueColour) {
    ImagePtr image(trueColour ? ImageCreateTrueColor(5, 1) : ImageCreate(5, 1, 0));
    for (int x = 0; x < 5; ++x) {
      // The 9 is put down first so that a special colour written as a plain value would show.
      ImageSetPixelRaw(image.get(), x, 0, 9);
      ImageSetPixel(image.get(), x, 0, special[x]);
      EXPECT_EQ(ImageGetPixel(image.get(), x, 0), 9) << special[x] << " true colour " << trueColour;
    }
  }
}

TEST(RasterImage, TrueColourSmallValuesReadAsPaletteEntries) {
  ImagePtr image(ImageCreateTrueColor(2, 1));
  ImageSetPixel(image.get(), 0, 0, 0x00000080);
  ImageSetPixel(image.get(), 1, 0, 0x00123456);
  // 0x80 is small enough to be taken as a palette index and reads as 0 here, while 0x123456 is
  // returned as a colour. Outside the image this getter gives -1, but ImageGetPixel gives 0.
  EXPECT_EQ(ImageGetTrueColorPixel(image.get(), 0, 0), 0);
  EXPECT_EQ(ImageGetTrueColorPixel(image.get(), 1, 0), 0x123456);
  EXPECT_EQ(ImageGetTrueColorPixel(image.get(), 2, 0), -1);
  EXPECT_EQ(ImageGetPixel(image.get(), -1, 0), 0);
}

TEST(RasterImage, ScaleColorPercentTruncatesAndClamps) {
  // Per channel, 128 * 1.15 = 147.2 is cut to 147 (0x93) and 128 * 0.865 = 110.72 to 110 (0x6E);
  // 240 * 1.15 = 276 is held at 255.
  EXPECT_EQ(ScaleColorPercent(115, 0x808080), 0x939393);
  EXPECT_EQ(ScaleColorPercent(86.5, 0x808080), 0x6E6E6E);
  EXPECT_EQ(ScaleColorPercent(115, 0xF00000), 0xFF0000);
}

}  // namespace
