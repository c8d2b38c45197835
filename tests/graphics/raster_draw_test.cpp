/*
 * Checks the drawing calls of the raster library by reading pixels back: lines, dashes,
 * rectangles, polygons, arcs and 3D pie slices. Small shapes are compared with hand-worked pixel
 * sets, while clipped spans and polygon fills run on seeded random input against slower reference
 * drawing in a second image. Tests own their images through ImagePtr, and those that share an
 * image between calls depend on the order of the calls, since later drawing lands on top of
 * earlier pixels. Fixed seeds make a failing round repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/raster/raster_image.h"

namespace {

// Lets unique_ptr release an image through ImageDestroy rather than delete, also when an ASSERT
// leaves the test early. A null pointer never reaches it, because unique_ptr skips the deleter
// then.
struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// The set pixels of an image, in drawing order is not kept: sorted by (x, y).
std::set<std::pair<int, int>> SetPixels(const RasterImage* image) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // Set means nonzero, so pixels drawn in colour 0 do not count. This suits palette images,
      // which start at 0; a fresh true-colour image would report all its pixels.
      if (ImageGetPixel(image, x, y)) out.insert({x, y});
    }
  }
  return out;
}

// A pixel halfway between two rows goes to the side farther from the start. From (0,0) to (4,1)
// the exact y at x = 2 is 0.5 and row 1 is drawn; walked from (4,1) the same column gets row 0.
// Swapping end points inside ImageLine would therefore change the result.
TEST(RasterDraw, LinesFollowTheWalkDirection) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      {0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {3, 3, 3, 3, {{3, 3}}},
  };
  for (const Case& c : cases) {
    ImagePtr image(ImageCreate(8, 8, 0));
    ImageLine(image.get(), c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(SetPixels(image.get()), c.pixels) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

// Dashes count from the start point, not from the left: going from x = 6 to 0, the pixels at steps
// 1, 3 and 5 are x = 5, 3 and 1. The start itself stays clear.
TEST(RasterDraw, DashedLineSetsEverySecondPixelAfterTheStart) {
  ImagePtr image(ImageCreate(8, 8, 0));
  ImageDashedLine(image.get(), 6, 0, 0, 0, 1);
  EXPECT_EQ(SetPixels(image.get()), (std::set<std::pair<int, int>>{{1, 0}, {3, 0}, {5, 0}}));
  ImagePtr vertical(ImageCreate(8, 8, 0));
  ImageDashedLine(vertical.get(), 2, 0, 2, 4, 1);
  EXPECT_EQ(SetPixels(vertical.get()), (std::set<std::pair<int, int>>{{2, 1}, {2, 3}}));
}

TEST(RasterDraw, RectanglesAndClipping) {
  ImagePtr image(ImageCreate(10, 10, 0));
  // Clipping leaves columns 0 to 2 of rows 0 and 1, which are the 6 pixels counted below.
  ImageFilledRectangle(image.get(), -5, -5, 2, 1, 1);
  ImageFilledRectangle(image.get(), 5, 5, 4, 9, 2);  // x1 > x2: nothing
  EXPECT_EQ(SetPixels(image.get()).size(), 6u);
  ImageRectangle(image.get(), 4, 4, 8, 6, 3);
  EXPECT_EQ(ImageGetPixel(image.get(), 8, 5), 3);
  EXPECT_EQ(ImageGetPixel(image.get(), 6, 5), 0);
  // Far-away coordinates are clipped, not walked.
  ImageFilledRectangle(image.get(), -2000000000, 9, 2000000000, 9, 4);
  EXPECT_EQ(ImageGetPixel(image.get(), 9, 9), 4);
}

// Rectangles and straight lines fill whole clipped spans; they must set
// exactly the pixels a per-pixel walk sets, on both image kinds.
TEST(RasterDraw, SpansMatchPerPixelDrawing) {
  std::mt19937 random(11);
  // Gives -20 to limit + 19, so shapes hang over all sides. The cast comes before the subtraction
  // because random() is unsigned and would wrap instead of going negative.
  auto coord = [&](int limit) { return static_cast<int>(random() % (limit + 40)) - 20; };
  for (int trueColor = 0; trueColor <= 1; ++trueColor) {
    const int w = 37, h = 23;
    ImagePtr fast(trueColor ? ImageCreateTrueColor(w, h) : ImageCreate(w, h, 0));
    ImagePtr slow(trueColor ? ImageCreateTrueColor(w, h) : ImageCreate(w, h, 0));
    for (int round = 0; round < 600; ++round) {
      const int kind = round % 3;
      int x1 = coord(w), y1 = coord(h), x2 = coord(w), y2 = coord(h);
      if (kind == 1) y2 = y1;
      if (kind == 2) x2 = x1;
      // Colours run to 299, past the 256 palette entries, and every fifth round uses -1. As 3 and
      // 5 share no factor, each kind of shape meets -1.
      const int color = round % 5 == 0 ? -1 : static_cast<int>(random() % 300);
      if (kind == 0) {
        ImageFilledRectangle(fast.get(), x1, y1, x2, y2, color);
        for (int y = y1; y <= y2; ++y)
          for (int x = x1; x <= x2; ++x) ImageSetPixelRaw(slow.get(), x, y, color);
      } else {
        ImageLine(fast.get(), x1, y1, x2, y2, color);
        // A line may run either way, so the reference orders its ends; the rectangle loops above
        // do not, as a reversed rectangle must draw nothing.
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
          for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            ImageSetPixelRaw(slow.get(), x, y, color);
      }
      // Images are not cleared between rounds, so the whole area is compared each time and the
      // first round that differs is the one reported.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(ImageGetPixel(fast.get(), x, y), ImageGetPixel(slow.get(), x, y))
              << "round " << round << " at " << x << "," << y;
    }
  }
  // A line far outside on both ends still draws its visible part.
  ImagePtr image(ImageCreate(10, 10, 0));
  // The ends are 4,000,000,000 apart, more than a 32-bit int holds. The vertical line comes
  // second, so the crossing at (3, 4) ends up as 8.
  ImageLine(image.get(), 2000000000, 4, -2000000000, 4, 7);
  ImageLine(image.get(), 3, -2000000000, 3, 2000000000, 8);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(ImageGetPixel(image.get(), x, 4), x == 3 ? 8 : 7);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(ImageGetPixel(image.get(), 3, y), 8);
}

TEST(RasterDraw, FilledPolygonRows) {
  ImagePtr image(ImageCreate(40, 40, 0));
  const RasterPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  ImageFilledPolygon(image.get(), square, 4, 1);
  for (int y = 10; y <= 20; ++y) {
    for (int x = 10; x <= 20; ++x) EXPECT_EQ(ImageGetPixel(image.get(), x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(ImageGetPixel(image.get(), 21, 15), 0);
  EXPECT_EQ(ImageGetPixel(image.get(), 15, 21), 0);

  ImagePtr triangle(ImageCreate(40, 40, 0));
  const RasterPoint tri[] = {{5, 10}, {25, 10}, {15, 30}};
  ImageFilledPolygon(triangle.get(), tri, 3, 1);
  // Summing works as a pixel count because the fill colour is 1. Row 30 holds just the lower tip
  // and stays empty, whereas the square's row 20 is filled because a flat edge lies on it.
  int row30 = 0, row29 = 0;
  for (int x = 0; x < 40; ++x) {
    row30 += ImageGetPixel(triangle.get(), x, 30);
    row29 += ImageGetPixel(triangle.get(), x, 29);
  }
  EXPECT_EQ(row30, 0);
  EXPECT_GT(row29, 0);
  EXPECT_EQ(ImageGetPixel(triangle.get(), 15, 20), 1);
  // At row 20 the left edge is at 5 + 10 * 10 / 20 = 10 and the right one at 20, so x = 15 is
  // inside and x = 6 is not.
  EXPECT_EQ(ImageGetPixel(triangle.get(), 6, 20), 0);

  // Spans ending past 9998 are dropped; huge polygons end quickly.
  ImagePtr wide(ImageCreate(10, 10, 0));
  const RasterPoint far[] = {{0, 0}, {20000, 0}, {20000, 2e9f}, {0, 2e9f}};
  ImageFilledPolygon(wide.get(), far, 4, 1);
  EXPECT_EQ(ImageGetPixel(wide.get(), 5, 5), 0);
  EXPECT_EQ(ImageGetPixel(wide.get(), 5, 0), 1);  // the horizontal top edge
  ImageFilledPolygon(wide.get(), far, 0, 1);
  // The call with no points must leave the buffer grown for the four-point polygon in place.
  EXPECT_GE(wide->polyAllocated, 4);
}

// The filler the stepping one replaced, dividing at every crossing and
// drawing flat edges on every row; both must set the same pixels.
void FilledPolygonByDivision(RasterImage* image, const RasterPoint* points, int count, int color) {
  if (count <= 0) return;
  std::vector<float> ints(static_cast<size_t>(count) + 1);
  int miny = static_cast<int>(points[0].y);
  int maxy = miny;
  for (int i = 1; i < count; ++i) {
    if (points[i].y < miny) miny = static_cast<int>(points[i].y);
    if (points[i].y > maxy) maxy = static_cast<int>(points[i].y);
  }
  miny = std::max(miny, 0);
  maxy = std::max(maxy, 0);
  // Row maxy itself is not scanned; it gets pixels from flat edges alone. A polygon whose points
  // share one row has miny equal to maxy and draws nothing.
  const int lastRow = std::min(maxy, image->height);
  for (int y = miny; y < lastRow; ++y) {
    int n = 0;
    bool first = true;
    int lastX = 0;
    int lastDir = 0;
    // The closing edge, last point to first, is visited twice: at i = 0 it just seeds lastX and
    // lastDir, and at i = count its crossing is stored. Without the seed, the first real edge
    // would have nothing to compare with.
    for (int i = 0; i <= count; ++i) {
      const int ind1 = (i == 0 || i == count) ? count - 1 : i - 1;
      const int ind2 = (i == 0 || i == count) ? 0 : i;
      const RasterPoint& a = points[ind1];
      const RasterPoint& b = points[ind2];
      const int ay = static_cast<int>(a.y), by = static_cast<int>(b.y);
      const int ax = static_cast<int>(a.x), bx = static_cast<int>(b.x);
      int x1, y1, x2, y2, dir;
      if (ay < by) {
        x1 = ax; y1 = ay; x2 = bx; y2 = by; dir = -1;
      } else if (ay > by) {
        x1 = bx; y1 = by; x2 = ax; y2 = ay; dir = 1;
      } else {
        if (ay >= 0) ImageLine(image, ax, ay, bx, by, color);
        continue;
      }
      if (y < y1 || y > y2) continue;
      // Ends are ordered by y and flat edges are gone, so the divisor is positive. Division
      // truncates toward zero before x1 is added: from (25,10) to (15,30), row 13 gives -30 / 20 =
      // -1, so x = 24.
      const int x = static_cast<int>(static_cast<long long>(y - y1) * (x2 - x1) / (y2 - y1) + x1);
      if (!first) {
        // Compares the untruncated coordinates: an edge that starts level with point 0 but at
        // another x adds no crossing if it runs the same way as the last one counted.
        if (a.y == points[0].y && a.x != points[0].x && dir == lastDir) continue;
        // Both ends of an edge belong to it, so a shared corner is met twice. Passing straight on
        // through it counts once; at a peak the directions differ and both crossings stay, which
        // keeps the pairs even.
        if (x == lastX && dir == lastDir) continue;
      }
      if (i > 0) ints[n++] = static_cast<float>(x);
      lastX = x;
      lastDir = dir;
      first = false;
    }
    std::sort(ints.begin(), ints.begin() + n);
    // Sorted crossings pair up as left and right ends of spans; an odd one left over is ignored.
    for (int k = 0; k + 1 < n; k += 2) {
      const int right = static_cast<int>(ints[k + 1]);
      if (right < 0 || right > 9998) continue;
      ImageLine(image, static_cast<int>(ints[k]), y, right, y, color);
    }
  }
}

TEST(RasterDraw, FilledPolygonSetsTheSamePixelsAsDividingFiller) {
  std::mt19937 random(4242);
  // Half the values are whole and the rest carry a fraction, to exercise truncation: 5 - 0.25
  // falls to 4, while 0 - 0.25 becomes 0.
  auto coordinate = [&random](int low, int high) {
    const float whole = static_cast<float>(low + static_cast<int>(random() % (high - low + 1)));
    switch (random() % 4) {
      case 0: return whole + 0.5f;
      case 1: return whole - 0.25f;
      default: return whole;
    }
  };
  for (int round = 0; round < 6000; ++round) {
    const bool trueColor = round % 5 == 0;
    const int width = 8 + static_cast<int>(random() % 60);
    const int height = 8 + static_cast<int>(random() % 60);
    ImagePtr fast(trueColor ? ImageCreateTrueColor(width, height) : ImageCreate(width, height, 0));
    ImagePtr slow(trueColor ? ImageCreateTrueColor(width, height) : ImageCreate(width, height, 0));
    // Mostly pie wedges (two rim points and the centre), then any shape,
    // with repeated points and flat edges; partly outside the image too.
    const int count = round % 3 == 0 ? 3 : 1 + static_cast<int>(random() % 12);
    // Some reach far out, so crossings step by many pixels a row.
    const int spread = round % 7 == 0 ? 3000 : 20;
    std::vector<RasterPoint> points;
    for (int i = 0; i < count; ++i) {
      RasterPoint p{coordinate(-spread, width + spread), coordinate(-spread, height + spread)};
      // Borrowing an earlier y makes flat edges and corners level with point 0; the next line
      // repeats the previous point, giving an edge of no length.
      if (i > 0 && random() % 5 == 0) p.y = points[random() % points.size()].y;
      if (i > 0 && random() % 8 == 0) p = points[i - 1];
      points.push_back(p);
    }
    ImageFilledPolygon(fast.get(), points.data(), count, 3);
    FilledPolygonByDivision(slow.get(), points.data(), count, 3);
    bool same = true;
    for (int y = 0; y < height && same; ++y)
      for (int x = 0; x < width && same; ++x)
        same = ImageGetPixel(fast.get(), x, y) == ImageGetPixel(slow.get(), x, y);
    ASSERT_TRUE(same) << "round " << round << ", " << count << " points";
  }
}

TEST(RasterDraw, TrigOffsets) {
  EXPECT_EQ(TrigSin(90), 100000);
  EXPECT_EQ(TrigCos(0), 100000);
  EXPECT_EQ(TrigSin(30), 49999);  // truncated, not rounded
  EXPECT_EQ(TrigSin(-90), -100000);
  EXPECT_EQ(ArcCosOffset(0, 101), 50);
  EXPECT_EQ(ArcSinOffset(90, 100), 50);
  EXPECT_EQ(ArcCosOffset(180, 100), -50);
  // 390 degrees wraps to 30. The size is a diameter, so 100 * 49999 / 100000 is cut to 49.
  EXPECT_EQ(ArcSinOffset(390, 200), 49);
}

TEST(RasterDraw, ArcBandCrossesZeroDegrees) {
  ImagePtr image(ImageCreate(100, 100, 0));
  ImageArcBand(image.get(), 50, 50, 80, 80, 350, 10, 1, 1);
  EXPECT_EQ(ImageGetPixel(image.get(), 90, 50), 1);  // degree 0
  EXPECT_EQ(ImageGetPixel(image.get(), 10, 50), 0);  // degree 180 untouched
  int set = static_cast<int>(SetPixels(image.get()).size());
  // Twenty degrees at radius 40 is an arc of about 14 pixels. The upper bound catches a band that
  // goes the long way round.
  EXPECT_GT(set, 10);
  EXPECT_LT(set, 40);
}

TEST(RasterDraw, PieSliceSideOnlyOnTheLowerHalf) {
  // Upper half only: no side band below the face.
  ImagePtr upper(ImageCreate(200, 200, 0));
  // Angles grow downwards from the east, as y does, so 200 to 340 lies above the centre. Colour 1
  // is the face and 2 the side.
  ImagePieSlice3D(upper.get(), 100, 80, 120, 60, 200, 340, 1, 2);
  int side = 0;
  for (auto p : SetPixels(upper.get())) side += ImageGetPixel(upper.get(), p.first, p.second) == 2;
  EXPECT_EQ(side, 0);
  EXPECT_EQ(ImageGetPixel(upper.get(), 100, 60), 1);
  // 300 to 45 wraps: its side covers 0 to 45.
  ImagePtr wrapped(ImageCreate(200, 200, 0));
  // The wrapped form takes an end angle above 360: 405 stands for 45.
  ImagePieSlice3DWrapped(wrapped.get(), 100, 80, 120, 60, 300, 405, 1, 2);
  EXPECT_EQ(ImageGetPixel(wrapped.get(), 158, 95), 2);  // below the east rim
  EXPECT_EQ(ImageGetPixel(wrapped.get(), 42, 95), 0);   // west rim has no side
  EXPECT_EQ(ImageGetPixel(wrapped.get(), 120, 75), 1);
}

}  // namespace
