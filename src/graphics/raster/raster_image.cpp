/*
 * Creates and frees raster images, manages their palettes and reads and writes single pixels. An
 * image holds either index rows or true-colour rows, and its trueColor flag decides which of the
 * two the pixel functions touch. Colour matching works on the palette block that the image record
 * inherits, so the image forms simply pass the image on. Pixel access goes through one bounds
 * check, which makes drawing outside the image a no-op.
 */
#include "graphics/raster/raster_image.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Both limits apply: 8192 x 8192 is exactly 2^26 pixels and passes, while 32767 x 32767 meets the
// side limit but fails on the count. Sides are tested first, which keeps the product small enough
// for a 32-bit long.
bool SizeAccepted(int width, int height) {
  if (width < 1 || height < 1 || width > kRasterMaxSide || height > kRasterMaxSide) return false;
  return static_cast<long>(width) * height <= kRasterMaxPixels;
}

RasterImage* NewImageRecord(int width, int height) {
  if (!SizeAccepted(width, height)) return nullptr;
  RasterImage* image = new (std::nothrow) RasterImage();
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  return image;
}

}  // namespace

// The index is read as three base-6 digits, red highest, each step lowering a channel by 0x33 from
// 0xFF. Index 8 has digits 0, 1, 2 and gives 0xFFCC99; 0 is white and 215 black.
int BuiltinPaletteColor(int index) {
  if (index < 0 || index >= 216) return 0;
  const int r = 0xFF - 0x33 * (index / 36);
  const int g = 0xFF - 0x33 * ((index / 6) % 6);
  const int b = 0xFF - 0x33 * (index % 6);
  return (r << 16) | (g << 8) | b;
}

// The built-in palette starts with all 256 entries in use. The other kind starts empty, and
// PaletteColorResolve adds entries as colours are asked for.
void InitPalette(RasterPalette* palette, int useDefaultPalette) {
  if (!palette) return;
  palette->defaultPalette = useDefaultPalette ? 1 : 0;
  if (useDefaultPalette) {
    for (int i = 0; i < 256; ++i) {
      const int rgb = BuiltinPaletteColor(i);
      palette->red[i] = (rgb >> 16) & 0xFF;
      palette->green[i] = (rgb >> 8) & 0xFF;
      palette->blue[i] = rgb & 0xFF;
      palette->open[i] = 0;
    }
    palette->colorsTotal = 256;
  } else {
    for (int i = 0; i < 256; ++i) {
      palette->red[i] = palette->green[i] = palette->blue[i] = palette->open[i] = 0;
    }
    palette->colorsTotal = 0;
  }
}

RasterImage* ImageCreate(int width, int height, int useDefaultPalette) {
  RasterImage* image = NewImageRecord(width, height);
  if (!image) return nullptr;
  // Zeroed row pointers let ImageDestroy clean up after a failure halfway, since freeing a null
  // row does nothing.
  image->rows = static_cast<unsigned char**>(std::calloc(height, sizeof(unsigned char*)));
  if (!image->rows) {
    delete image;
    return nullptr;
  }
  for (int y = 0; y < height; ++y) {
    // Zeroed bytes make every pixel start as palette index 0.
    image->rows[y] = static_cast<unsigned char*>(std::calloc(width, 1));
    if (!image->rows[y]) {
      ImageDestroy(image);
      return nullptr;
    }
  }
  InitPalette(image, useDefaultPalette);
  InitTrigTables();
  return image;
}

RasterImage* ImageCreateTrueColor(int width, int height) {
  RasterImage* image = NewImageRecord(width, height);
  if (!image) return nullptr;
  image->trueColor = 1;
  image->trueRows = static_cast<int**>(std::calloc(height, sizeof(int*)));
  if (!image->trueRows) {
    delete image;
    return nullptr;
  }
  for (int y = 0; y < height; ++y) {
    image->trueRows[y] = static_cast<int*>(std::malloc(sizeof(int) * width));
    if (!image->trueRows[y]) {
      ImageDestroy(image);
      return nullptr;
    }
    // Filling with 0xFF bytes makes each pixel 0xFFFFFFFF, white in its colour bytes and -1 as an
    // int.
    std::memset(image->trueRows[y], 0xFF, sizeof(int) * width);
  }
  InitPalette(image, 0);
  InitTrigTables();
  return image;
}

// Also handles a partly built image. Rows and polyInts are released with free, so they must come
// from the malloc family, whereas the record itself comes from new.
void ImageDestroy(RasterImage* image) {
  if (!image) return;
  if (image->rows) {
    for (int y = 0; y < image->height; ++y) std::free(image->rows[y]);
    std::free(image->rows);
  }
  if (image->trueRows) {
    for (int y = 0; y < image->height; ++y) std::free(image->trueRows[y]);
    std::free(image->trueRows);
  }
  std::free(image->polyInts);
  delete image;
}

// Entries marked open are skipped, as their old colour no longer counts. With duplicates the
// lowest index wins.
int PaletteColorExact(const RasterPalette* palette, int r, int g, int b) {
  if (!palette) return -1;
  for (int i = 0; i < palette->colorsTotal && i < 256; ++i) {
    if (palette->open[i]) continue;
    if (palette->red[i] == r && palette->green[i] == g && palette->blue[i] == b) return i;
  }
  return -1;
}

// Distance is the largest of the three channel differences, not their sum: (250, 10, 10) against
// (240, 10, 40) gives 30. Ties keep the lowest index, and a palette without a usable entry yields
// 0.
int PaletteColorClosest(const RasterPalette* palette, int r, int g, int b) {
  if (!palette) return 0;
  int best = 0;
  unsigned bestDistance = 0xFFFF;
  for (int i = 0; i < palette->colorsTotal && i < 256; ++i) {
    if (palette->open[i]) continue;
    int d = std::abs(palette->red[i] - r);
    const int dg = std::abs(palette->green[i] - g);
    const int db = std::abs(palette->blue[i] - b);
    if (dg > d) d = dg;
    if (db > d) d = db;
    const unsigned distance = static_cast<unsigned>(d) & 0xFFFFu;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  return best;
}

// Tries in turn an exact match, the first open entry, a new entry at the end and, once all 256 are
// taken, the closest colour. The caller therefore gets a valid index even if the colour could not
// be added.
int PaletteColorResolve(RasterPalette* palette, int r, int g, int b) {
  if (!palette) return 0;
  if (palette->defaultPalette) return PaletteColorClosest(palette, r, g, b);
  const int exact = PaletteColorExact(palette, r, g, b);
  if (exact >= 0) return exact;
  int index = -1;
  for (int i = 0; i < palette->colorsTotal && i < 256; ++i) {
    if (palette->open[i]) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    if (palette->colorsTotal >= 256) return PaletteColorClosest(palette, r, g, b);
    // The new entry takes the old count as its index, so the first colour added to an empty
    // palette gets 0.
    index = palette->colorsTotal++;
  }
  palette->red[index] = r;
  palette->green[index] = g;
  palette->blue[index] = b;
  palette->open[index] = 0;
  return index;
}

int ImageColorClosest(const RasterImage* image, int r, int g, int b) {
  return PaletteColorClosest(image, r, g, b);
}

int ImageColorResolve(RasterImage* image, int r, int g, int b) {
  return PaletteColorResolve(image, r, g, b);
}

int ImageColorResolveRGB(RasterImage* image, int rgb) {
  return ImageColorResolve(image, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Leaves colorsTotal alone, so an entry set at or beyond that count is not found by the matching
// functions, though ImageColorToRGB still reads it.
void ImageColorSet(RasterImage* image, int index, int r, int g, int b) {
  if (!image || index < 0 || index > 255) return;
  image->red[index] = r;
  image->green[index] = g;
  image->blue[index] = b;
  image->open[index] = 0;
}

void ImageColorSetRGB(RasterImage* image, int index, int rgb) {
  ImageColorSet(image, index, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int ImageColorToRGB(const RasterImage* image, int index) {
  if (!image) return 0;
  // An index out of range reads as entry 0 instead of failing.
  if (index < 0 || index > 255) index = 0;
  return ((image->red[index] & 0xFF) << 16) | ((image->green[index] & 0xFF) << 8) |
         (image->blue[index] & 0xFF);
}

// Scales each channel on its own, truncates, and clamps to 0-255. 50 percent of 0xFF8040 gives
// 0x7F4020; at 200 percent the 0x80 channel would reach 256 and stops at 255.
int ScaleColorPercent(double percent, int rgb) {
  int result = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double scaled = ((rgb >> shift) & 0xFF) * percent * 0.01;
    int channel = scaled >= 255.0 ? 255 : scaled <= 0.0 ? 0 : static_cast<int>(scaled);
    result |= channel << shift;
  }
  return result;
}

void ImageInterlace(RasterImage* image, int flag) {
  if (image) image->interlace = flag;
}

bool ImageBoundsSafe(const RasterImage* image, int x, int y) {
  return image && x >= 0 && y >= 0 && x < image->width && y < image->height;
}

// Stores the value without looking for special colours. In a palette image only its low byte is
// kept.
void ImageSetPixelRaw(RasterImage* image, int x, int y, int value) {
  if (!ImageBoundsSafe(image, x, y)) return;
  if (image->trueColor) {
    image->trueRows[y][x] = value;
  } else {
    image->rows[y][x] = static_cast<unsigned char>(value);
  }
}

void ImageSetPixel(RasterImage* image, int x, int y, int color) {
  if (!image) return;
  // Special colours must be caught before the raw write, which would store them as ordinary
  // values. -1 is not among them and is written: white in a true-colour image, index 255 in a
  // palette image.
  switch (color) {
    case kColorStyled:
    case kColorStyledBrushed:
    case kColorBrushed:
    case kColorTiled:
    case kColorTransparent:
      return;
    default:
      ImageSetPixelRaw(image, x, y, color);
  }
}

// Outside the image the result is 0, which cannot be told from a real pixel of value 0.
int ImageGetPixel(const RasterImage* image, int x, int y) {
  if (!ImageBoundsSafe(image, x, y)) return 0;
  return image->trueColor ? image->trueRows[y][x] : image->rows[y][x];
}

int ImageGetTrueColorPixel(const RasterImage* image, int x, int y) {
  // Outside gives -1 here, not the 0 of ImageGetPixel. An untouched true-colour pixel has the same
  // value, so -1 alone does not prove the point was outside.
  if (!ImageBoundsSafe(image, x, y)) return -1;
  const int value = ImageGetPixel(image, x, y);
  // Unsigned view: 0xFFFFFFFF (a fresh true-colour pixel) is above 255.
  if (static_cast<unsigned>(value) > 255u) return value;
  return ImageColorToRGB(image, value);
}
