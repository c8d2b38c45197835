// Bars and boxes of raster graphs: flat and shaded bars with a 3D top and
// side, and a raised box. A colour below 0 leaves its part undrawn.
#include <algorithm>

#include "graphics/raster/raster_image.h"

namespace {

// Bands of a shaded bar, each a slice of the face in a scaled base colour.
// Returns the colour of the last band drawn (-1 when none) and its end row.
int DrawBands(RasterImage* image, int x, int right, int top, int span, int bands,
              double percentStep, int baseIndex, int* lastEnd) {
  const int base = ImageColorToRGB(image, baseIndex);
  int lastColor = -1;
  int lastTop = 0;
  bool drawn = false;
  for (int i = 0; i < bands; ++i) {
    // The shade falls evenly around the base colour. With 20 bands and a step of 0.05, it runs
    // from 115 percent at the top to 86.5 in the last band.
    const double percent = 100.0 - (i * percentStep - 0.5) * 30.0;
    // Each edge is computed from the full span, so rounding never builds up: a span of 50 in 20
    // bands starts them at offsets 0, 2, 5, 7, 10.
    const int t = top + static_cast<int>(static_cast<long long>(i) * span / bands);
    const int e = top + static_cast<int>(static_cast<long long>(i + 1) * span / bands);
    // When the span has fewer rows than bands, several bands start on one row and only the first
    // is drawn.
    if (drawn ? t > lastTop : t > 0) {
      lastColor = ImageColorResolveRGB(image, ScaleColorPercent(percent, base));
      ImageFilledRectangle(image, x, t, right, e, lastColor);
      lastTop = t;
      *lastEnd = e;
      drawn = true;
    }
  }
  return lastColor;
}

}  // namespace

void ImageBar3D(RasterImage* image, int x, int y, int w, int h, int topColor, int faceColor,
                int sideColor, int depth) {
  if (!image || h < 0 || y < 0) return;
  w = std::max(std::min(w, image->width), 0);
  h = std::min(h, image->height);
  // The face starts at y + 1 because the first top line below takes row y.
  ImageFilledRectangle(image, x, y + 1, x + w - 1, y + h - 1, faceColor);
  // Each layer moves one pixel up and right, so the depth rises above y. With x 10, y 50, w 20 and
  // h 30, layer 2 has its top on row 48 from 12 to 32.
  for (int i = 0; i < depth; ++i) {
    const int r = y - i;
    const int c = x + w + i;
    if (topColor >= 0) ImageLine(image, x + i, r, c, r, topColor);
    if (sideColor >= 0) ImageLine(image, c, r, c, r + h, sideColor);
  }
}

void ImageGradientBar3D(RasterImage* image, int x, int y, int w, int h, int topColor,
                        int baseIndex, int sideColor, int depth) {
  if (!image || h < 0 || y < 0) return;
  w = std::max(std::min(w, image->width), 0);
  h = std::min(h, image->height);
  const int right = x + w;
  // Here the depth is taken out of h: with y 10, h 40 and depth 5, the face covers rows 15 to 50
  // and the top rows 15 to 11.
  const int top = y + depth;
  const int span = h - depth;
  const int bottom = y + h;
  int lastEnd = 0;
  const int last = DrawBands(image, x, right, top, span, 20, 0.05, baseIndex, &lastEnd);
  // A skipped last band leaves rows uncovered, so its predecessor's colour is carried down to the
  // bottom.
  if (last >= 0) ImageFilledRectangle(image, x, lastEnd, right, bottom, last);
  for (int i = 0; i < depth; ++i) {
    const int r = top - i;
    const int l = std::max(x + i, x);
    const int c = std::max(right + i, x);
    if (topColor >= 0) ImageLine(image, l, r, c, r, topColor);
    if (sideColor >= 0) ImageLine(image, c, r, c, bottom - i, sideColor);
  }
}

void ImageGradientBar(RasterImage* image, int x, int y, int w, int h, int topColor,
                      int baseIndex, int sideColor, int depth) {
  // The limit of 1000 applies to the height passed in, before it is cut to the image.
  if (!image || h < 0 || h > 1000 || y < 0) return;
  w = std::min(w, image->width);
  h = std::min(h, image->height);
  const int right = x + w;
  const int bottom = y + h;
  int lastEnd = 0;
  const int last = DrawBands(image, x, right, y, h, 32, 0.03125, baseIndex, &lastEnd);
  if (last >= 0) ImageFilledRectangle(image, x, lastEnd, right, bottom, last);
  for (int i = 0; i < depth; ++i) {
    const int r = y - i;
    // The face fill includes column right, so the side begins one column further.
    const int c = right + 1 + i;
    if (topColor >= 0) ImageLine(image, x + i, r, c, r, topColor);
    if (sideColor >= 0) ImageLine(image, c, r, c, r + h, sideColor);
  }
}

void ImageBox3D(RasterImage* image, int x, int y, int w, int h, int highlightColor,
                int faceColor, int shadowColor) {
  if (!image) return;
  w = std::min(w, image->width);
  h = std::min(h, image->height);
  const int x2 = x + w - 1;
  const int y2 = y + h - 1;
  // Order matters: each fill leaves part of the one before visible, shadow at the right and
  // bottom, then highlight at the left and top.
  ImageFilledRectangle(image, x, y, x2, y2, shadowColor);
  ImageFilledRectangle(image, x, y, x2 - 1, y2 - 1, highlightColor);
  ImageFilledRectangle(image, x + 1, y + 1, x2 - 1, y2 - 1, faceColor);
}
