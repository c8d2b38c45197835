#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "graphics/raster/font_glyphs.h"
#include "graphics/raster/raster_image.h"

namespace {

struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

TEST(RasterText, FontsHaveTheirCellsAndInkInEveryPrintableGlyph) {
  struct Want {
    int size, nchars, offset, w, h, space;
  };
  const Want wants[] = {{0, 96, 32, 6, 12, 2}, {1, 224, 32, 15, 13, 4}, {7, 224, 32, 15, 13, 4},
                        {2, 224, 32, 26, 23, 6}, {3, 128, 0, 5, 8, 2}};
  for (const Want& want : wants) {
    BitmapFont* font = GetBitmapFont(want.size);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->nchars, want.nchars);
    EXPECT_EQ(font->offset, want.offset);
    EXPECT_EQ(font->w, want.w);
    EXPECT_EQ(font->h, want.h);
    EXPECT_EQ(ImageStringWidth(font, " "), want.space + 1);
    for (int c = 33; c < 127; ++c) EXPECT_GT(font->glyphs[c].width, 0) << want.size << " " << c;
    if (want.nchars == 224) {
      for (int c = 161; c < 256; ++c) EXPECT_GT(font->glyphs[c].width, 0) << c;
    }
  }
}

// The glyph data made from the typefaces: every printable glyph has ink,
// starts at the left edge and fits its cell, and the letters of a font stand
// on one baseline with room for descenders.
TEST(RasterText, EveryPrintableGlyphHasInkAndFitsItsCell) {
  struct Font {
    const uint32_t* rows;
    int first, count, w, h;
  };
  const Font fonts[] = {{kGlyphs6x12, 32, 96, 6, 12},
                        {kGlyphs15x13, 32, 224, 15, 13},
                        {kGlyphs26x23, 32, 224, 26, 23},
                        {kGlyphs5x8, 0, 128, 5, 8}};
  for (const Font& f : fonts) {
    auto glyph = [&](int code) { return f.rows + static_cast<size_t>(code - f.first) * f.h; };
    auto lastInkRow = [&](int code) {
      int last = -1;
      for (int r = 0; r < f.h; ++r)
        if (glyph(code)[r]) last = r;
      return last;
    };
    for (int code = std::max(f.first, 33); code < f.first + f.count; ++code) {
      if (code >= 127 && code <= 160) continue;  // DEL, C1 controls and the no-break space
      uint32_t ink = 0;
      for (int r = 0; r < f.h; ++r) ink |= glyph(code)[r];
      EXPECT_NE(ink, 0u) << f.w << "x" << f.h << " glyph " << code << " has no ink";
      EXPECT_EQ(ink >> f.w, 0u) << f.w << "x" << f.h << " glyph " << code << " leaves its cell";
      EXPECT_EQ(ink & 1u, 1u) << f.w << "x" << f.h << " glyph " << code << " not at the left edge";
    }
    EXPECT_EQ(lastInkRow('H'), lastInkRow('x')) << f.w << "x" << f.h;
    EXPECT_GT(lastInkRow('g'), lastInkRow('H')) << f.w << "x" << f.h;
    EXPECT_LT(lastInkRow('g'), f.h) << f.w << "x" << f.h;
  }
  // The fonts are drawn at their own sizes, not one design scaled: capitals
  // of the large fonts are taller than those of the small ones.
  auto capHeight = [](BitmapFont* font) {
    int top = -1, bottom = -1;
    const unsigned char* cell = font->data + static_cast<size_t>('H' - font->offset) * font->w * font->h;
    for (int r = 0; r < font->h; ++r)
      for (int c = 0; c < font->w; ++c)
        if (cell[r * font->w + c]) {
          if (top < 0) top = r;
          bottom = r;
        }
    return bottom - top + 1;
  };
  EXPECT_LT(capHeight(GetBitmapFont(3)), capHeight(GetBitmapFont(0)));
  EXPECT_LT(capHeight(GetBitmapFont(0)), capHeight(GetBitmapFont(1)));
  EXPECT_LT(capHeight(GetBitmapFont(1)), capHeight(GetBitmapFont(2)));
}

TEST(RasterText, ProportionalWidthsAndPen) {
  BitmapFont* small = GetBitmapFont(0);
  EXPECT_EQ(small->glyphs['A'].width, 5);
  EXPECT_EQ(ImageStringWidth(small, "A A"), 15);
  EXPECT_EQ(ImageStringWidth(small, ""), 0);
  EXPECT_EQ(ImageStringWidth(small, nullptr), 0);
  ImagePtr image(ImageCreate(60, 20, 0));
  EXPECT_EQ(ImageString(image.get(), small, 7, 2, "", 1), 7);
  // Code 200 lies outside the small font: it comes from the fallback face,
  // drawn and measured alike.
  const int pen = ImageString(image.get(), small, 7, 2, "\xC8", 1);
  EXPECT_EQ(pen, 7 + ImageStringWidth(small, "\xC8"));
  EXPECT_GT(pen, 8);
  int inked = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 60; ++x) inked += ImageGetPixel(image.get(), x, y);
  }
  EXPECT_GT(inked, 0);
  ImageFilledRectangle(image.get(), 0, 0, 59, 19, 0);
  // "!" starts at column 2 of its cell but is drawn from the pen position.
  const int after = ImageString(image.get(), small, 10, 0, "!", 1);
  EXPECT_EQ(after, 10 + small->glyphs['!'].width + 1);
  int column10 = 0;
  for (int y = 0; y < 12; ++y) column10 += ImageGetPixel(image.get(), 10, y);
  EXPECT_GT(column10, 0);
}

TEST(RasterText, UpwardTextTurnsTheCell) {
  BitmapFont* tiny = GetBitmapFont(3);
  ImagePtr image(ImageCreate(20, 20, 0));
  ImageCharUp(image.get(), tiny, 2, 15, '-', 1);
  // "-" is row 4 of columns 0-3: x = 2 + 4, y from 15 up to 12.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ImageGetPixel(image.get(), 6, 15 - i), 1) << i;
  EXPECT_EQ(ImageGetPixel(image.get(), 6, 11), 0);
}

TEST(RasterChart, GradientBarBands) {
  ImagePtr image(ImageCreate(100, 100, 0));
  const int base = ImageColorResolveRGB(image.get(), 0x808080);
  ImageGradientBar3D(image.get(), 10, 10, 20, 60, -1, base, -1, 0);
  EXPECT_EQ(ImageColorToRGB(image.get(), ImageGetPixel(image.get(), 15, 10)), 0x939393);
  EXPECT_EQ(ImageColorToRGB(image.get(), ImageGetPixel(image.get(), 15, 69)), 0x6E6E6E);
  // 20 bands, one of them (100%) the base colour itself.
  EXPECT_EQ(image->colorsTotal, 20);

  // A span below 20 rows draws fewer bands.
  ImagePtr shortBar(ImageCreate(100, 100, 0));
  const int b2 = ImageColorResolveRGB(shortBar.get(), 0x808080);
  ImageGradientBar3D(shortBar.get(), 10, 10, 20, 10, -1, b2, -1, 0);
  EXPECT_EQ(shortBar->colorsTotal, 10);

  ImagePtr limit(ImageCreate(100, 100, 0));
  const int b3 = ImageColorResolveRGB(limit.get(), 0x808080);
  ImageGradientBar(limit.get(), 0, 10, 10, 1001, -1, b3, -1, 0);
  EXPECT_EQ(limit->colorsTotal, 1);
  ImageGradientBar(limit.get(), 0, 10, 10, 64, -1, b3, -1, 0);
  EXPECT_EQ(ImageColorToRGB(limit.get(), ImageGetPixel(limit.get(), 5, 10)), 0x939393);
  EXPECT_EQ(ImageColorToRGB(limit.get(), ImageGetPixel(limit.get(), 5, 73)), 0x6E6E6E);
}

TEST(RasterChart, Bar3DAndBox3D) {
  ImagePtr image(ImageCreate(50, 50, 0));
  ImageBar3D(image.get(), 10, 10, 5, 10, 1, 2, 3, 0);
  EXPECT_EQ(ImageGetPixel(image.get(), 12, 10), 0);  // top row untouched
  EXPECT_EQ(ImageGetPixel(image.get(), 12, 11), 2);
  EXPECT_EQ(ImageGetPixel(image.get(), 12, 19), 2);
  EXPECT_EQ(ImageGetPixel(image.get(), 12, 20), 0);
  ImageBar3D(image.get(), 30, 20, 5, 10, 1, 2, 3, 3);
  EXPECT_EQ(ImageGetPixel(image.get(), 36, 19), 3);  // side column c = x + w + 1
  EXPECT_EQ(ImageGetPixel(image.get(), 33, 18), 1);  // top line of i = 2

  ImagePtr box(ImageCreate(20, 20, 0));
  ImageBox3D(box.get(), 0, 0, 10, 10, 1, 2, 3);
  EXPECT_EQ(ImageGetPixel(box.get(), 9, 9), 3);
  EXPECT_EQ(ImageGetPixel(box.get(), 9, 0), 3);
  EXPECT_EQ(ImageGetPixel(box.get(), 0, 0), 1);
  EXPECT_EQ(ImageGetPixel(box.get(), 0, 8), 1);
  EXPECT_EQ(ImageGetPixel(box.get(), 5, 5), 2);
}

}  // namespace
