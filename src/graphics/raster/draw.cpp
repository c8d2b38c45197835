// Lines, rectangles, polygons, arcs and pie slices. Everything is clipped to
// the image, so any coordinate is accepted.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/raster/raster_image.h"

namespace {

// Filled once by the first image creation, read-only afterwards.
int g_sin[360];
int g_cos[360];
bool g_trigReady = false;

int ReduceDegrees(int angle) {
  int a = angle % 360;
  if (a < 0) a += 360;
  return a;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

void InitTrigTables() {
  if (g_trigReady) return;
  for (int i = 0; i < 360; ++i) {
    const double radians = i * 0.017453292519943295;
    g_sin[i] = static_cast<int>(std::sin(radians) * 100000.0);
    g_cos[i] = static_cast<int>(std::cos(radians) * 100000.0);
  }
  g_trigReady = true;
}

int TrigSin(int degrees) {
  InitTrigTables();
  return g_sin[ReduceDegrees(degrees)];
}

int TrigCos(int degrees) {
  InitTrigTables();
  return g_cos[ReduceDegrees(degrees)];
}

int ArcCosOffset(int angle, int size) {
  return static_cast<int>(static_cast<long long>(size / 2) * TrigCos(angle) / 100000);
}

int ArcSinOffset(int angle, int size) {
  return static_cast<int>(static_cast<long long>(size / 2) * TrigSin(angle) / 100000);
}

namespace {

// Row span [left, right] of row y, already clipped to the image.
void FillSpan(RasterImage* image, int y, int left, int right, int color) {
  if (image->trueColor) {
    int* row = image->trueRows[y];
    std::fill(row + left, row + right + 1, color);
  } else {
    std::memset(image->rows[y] + left, static_cast<unsigned char>(color),
                static_cast<size_t>(right - left + 1));
  }
}

// Clips a span from a to b (either order) to [0, limit - 1]; false when
// nothing is left.
bool ClipSpan(int a, int b, int limit, int* lo, int* hi) {
  *lo = std::max(std::min(a, b), 0);
  *hi = std::min(std::max(a, b), limit - 1);
  return *lo <= *hi;
}

}  // namespace

void ImageLine(RasterImage* image, int x1, int y1, int x2, int y2, int color) {
  if (!image) return;
  const int w = image->width;
  const int h = image->height;
  // Straight lines set every pixel between their ends; clipped once.
  if (y1 == y2) {
    int lo, hi;
    if (y1 >= 0 && y1 < h && ClipSpan(x1, x2, w, &lo, &hi)) FillSpan(image, y1, lo, hi, color);
    return;
  }
  if (x1 == x2) {
    int lo, hi;
    if (x1 < 0 || x1 >= w || !ClipSpan(y1, y2, h, &lo, &hi)) return;
    if (image->trueColor) {
      for (int y = lo; y <= hi; ++y) image->trueRows[y][x1] = color;
    } else {
      const unsigned char value = static_cast<unsigned char>(color);
      for (int y = lo; y <= hi; ++y) image->rows[y][x1] = value;
    }
    return;
  }
  auto put = [image, w, h, color](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    if (image->trueColor) {
      image->trueRows[y][x] = color;
    } else {
      image->rows[y][x] = static_cast<unsigned char>(color);
    }
  };
  const long dx = std::labs(static_cast<long>(x2) - x1);
  const long dy = std::labs(static_cast<long>(y2) - y1);
  const int sx = Sign(x2 > x1 ? 1 : x2 < x1 ? -1 : 0);
  const int sy = Sign(y2 > y1 ? 1 : y2 < y1 ? -1 : 0);
  int x = x1;
  int y = y1;
  if (dx < dy) {
    long d = 2 * dx - dy;
    for (;;) {
      put(x, y);
      if (y == y2) break;
      y += sy;
      if (d >= 0) {
        x += sx;
        d -= 2 * dy;
      }
      d += 2 * dx;
    }
  } else {
    long d = 2 * dy - dx;
    for (;;) {
      put(x, y);
      if (x == x2) break;
      if (d >= 0) {
        y += sy;
        d -= 2 * dx;
      }
      x += sx;
      d += 2 * dy;
    }
  }
}

void ImageDashedLine(RasterImage* image, int x1, int y1, int x2, int y2, int color) {
  if (!image) return;
  const long dx = std::labs(static_cast<long>(x2) - x1);
  const long dy = std::labs(static_cast<long>(y2) - y1);
  bool on = true;
  if (dy <= dx) {
    int x = x1, y = y1, goalX = x2, goalY = y2;
    if (x2 < x1) {
      x = x2;
      y = y2;
      goalX = x1;
      goalY = y1;
    }
    const int step = goalY > y ? 1 : goalY < y ? -1 : 0;
    long d = 2 * dy - dx;
    while (x < goalX) {
      ++x;
      if (d < 0) {
        d += 2 * dy;
      } else {
        y += step;
        d += 2 * (dy - dx);
      }
      on = !on;
      if (!on) ImageSetPixel(image, x, y, color);
    }
  } else {
    int x = x1, y = y1, goalX = x2, goalY = y2;
    if (y2 < y1) {
      x = x2;
      y = y2;
      goalX = x1;
      goalY = y1;
    }
    const int step = goalX > x ? 1 : goalX < x ? -1 : 0;
    long d = 2 * dx - dy;
    while (y < goalY) {
      ++y;
      if (d < 0) {
        d += 2 * dx;
      } else {
        x += step;
        d += 2 * (dx - dy);
      }
      on = !on;
      if (!on) ImageSetPixel(image, x, y, color);
    }
  }
}

void ImageRectangle(RasterImage* image, int x1, int y1, int x2, int y2, int color) {
  ImageLine(image, x1, y1, x2, y1, color);
  ImageLine(image, x1, y2, x2, y2, color);
  ImageLine(image, x1, y1, x1, y2, color);
  ImageLine(image, x2, y1, x2, y2, color);
}

void ImageFilledRectangle(RasterImage* image, int x1, int y1, int x2, int y2, int color) {
  if (!image || x1 > x2 || y1 > y2) return;
  // Only the part inside the image can change.
  const int left = std::max(x1, 0);
  const int right = std::min(x2, image->width - 1);
  const int top = std::max(y1, 0);
  const int bottom = std::min(y2, image->height - 1);
  if (left > right) return;
  for (int y = top; y <= bottom; ++y) FillSpan(image, y, left, right, color);
}

void ImagePolygon(RasterImage* image, const RasterPoint* points, int count, int color) {
  if (!image || !points || count <= 0) return;
  ImageLine(image, static_cast<int>(points[0].x), static_cast<int>(points[0].y),
            static_cast<int>(points[count - 1].x), static_cast<int>(points[count - 1].y), color);
  for (int i = 1; i < count; ++i) {
    ImageLine(image, static_cast<int>(points[i - 1].x), static_cast<int>(points[i - 1].y),
              static_cast<int>(points[i].x), static_cast<int>(points[i].y), color);
  }
}

namespace {

// One edge of a polygon being filled, from its upper end (x1, y1) down to
// (x2, y2). Its crossing with row y is x1 + (y - y1) * dx / dy, rounded
// towards zero; it is stepped from row to row instead of divided each time.
struct FillEdge {
  int x1, y1, x2, y2;
  int dir;          // -1 when drawn downwards, 1 upwards, 0 for a flat edge
  bool fromFirstRow;  // starts on the first point's row, away from that point
  long long dx, dy;
  long long step, stepRest;  // |dx| / dy and its remainder
  long long whole, rest;     // |(y - y1) * dx| / dy and its remainder now
  int row;                   // row of whole and rest; below y1 when not begun

  int CrossingAt(int y) {
    if (row == y - 1) {
      whole += step;
      rest += stepRest;
      if (rest >= dy) {
        rest -= dy;
        ++whole;
      }
    } else {
      const long long t = static_cast<long long>(y) - y1;
      const long long span = (dx < 0 ? -dx : dx) * t;
      whole = span / dy;
      rest = span % dy;
    }
    row = y;
    return static_cast<int>(x1 + (dx < 0 ? -whole : whole));
  }
};

// Grows the image's crossing buffer to hold count crossings; false when
// memory runs out.
bool ReservePolygonCrossings(RasterImage* image, int count) {
  if (image->polyAllocated >= count) return true;
  int wanted = image->polyAllocated ? image->polyAllocated : count;
  while (wanted < count) wanted *= 2;
  float* grown = static_cast<float*>(std::realloc(image->polyInts, sizeof(float) * wanted));
  if (!grown) return false;
  image->polyInts = grown;
  image->polyAllocated = wanted;
  return true;
}

// Edge k joins point k - 1 to point k; edge 0 closes the polygon from the
// last point. Flat edges are drawn as lines here and left out of the fill.
void SetUpFillEdges(RasterImage* image, const RasterPoint* points, int count, int color,
                    FillEdge* edges) {
  for (int k = 0; k < count; ++k) {
    const RasterPoint& a = points[k == 0 ? count - 1 : k - 1];
    const RasterPoint& b = points[k];
    const int ay = static_cast<int>(a.y);
    const int by = static_cast<int>(b.y);
    const int ax = static_cast<int>(a.x);
    const int bx = static_cast<int>(b.x);
    FillEdge& e = edges[k];
    if (ay == by) {
      e.dir = 0;
      if (ay >= 0) ImageLine(image, ax, ay, bx, by, color);
      continue;
    }
    if (ay < by) {
      e.x1 = ax; e.y1 = ay; e.x2 = bx; e.y2 = by;
      e.dir = -1;
    } else {
      e.x1 = bx; e.y1 = by; e.x2 = ax; e.y2 = ay;
      e.dir = 1;
    }
    e.fromFirstRow = a.y == points[0].y && a.x != points[0].x;
    e.dx = static_cast<long long>(e.x2 - e.x1);
    e.dy = static_cast<long long>(e.y2 - e.y1);
    const long long size = e.dx < 0 ? -e.dx : e.dx;
    e.step = size / e.dy;
    e.stepRest = size % e.dy;
    e.row = INT32_MIN;
  }
}

// The edges crossing row y, in the order a row meets them (count stands for
// edge 0's second visit), into visits and *v; returns the first row below
// y where that set changes.
int FindFillBand(const FillEdge* edges, int count, int y, int lastRow, int* visits, int* v) {
  int bandEnd = lastRow;
  int n = 0;
  for (int i = 0; i <= count; ++i) {
    const FillEdge& e = edges[i == count ? 0 : i];
    if (e.dir == 0 || e.y2 < y) continue;
    if (e.y1 > y) {
      bandEnd = std::min(bandEnd, e.y1);
      continue;
    }
    if (e.y2 < bandEnd - 1) bandEnd = e.y2 + 1;
    visits[n++] = i;
  }
  *v = n;
  return bandEnd;
}

// Fills row y between the two crossings of a two-crossing row.
void FillBetween(RasterImage* image, int width, int y, int a, int b, int color) {
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  const int right = static_cast<int>(std::max(fa, fb));
  if (right < 0 || right > 9998) return;
  const int left = std::max(static_cast<int>(std::min(fa, fb)), 0);
  const int last = std::min(right, width - 1);
  if (left <= last) FillSpan(image, y, left, last, color);
}

// Fills row y between pairs of its crossings with the v edges of visits.
// The first visit of edge 0 only sets what the next crossing is compared
// with; a crossing that repeats the previous edge's at a shared corner is
// dropped, so corners do not split the row's spans.
void FillRowCrossings(RasterImage* image, int width, int y, FillEdge* edges, int count,
                      const int* visits, int v, float* ints, int color) {
  int n = 0;
  bool first = true;
  int lastX = 0;
  int lastDir = 0;
  int closing = 0;  // crossing of edge 0 in this row, worked out once
  for (int k = 0; k < v; ++k) {
    const int i = visits[k];
    FillEdge& e = edges[i == count ? 0 : i];
    const int x = i == count ? closing : e.CrossingAt(y);
    if (i == 0) closing = x;
    if (!first) {
      if (e.fromFirstRow && e.dir == lastDir) continue;
      if (x == lastX && e.dir == lastDir) continue;
    }
    if (i > 0) ints[n++] = static_cast<float>(x);
    lastX = x;
    lastDir = e.dir;
    first = false;
  }
  // A handful of crossings: sorted in place.
  for (int k = 1; k < n; ++k) {
    const float f = ints[k];
    int j = k;
    for (; j > 0 && ints[j - 1] > f; --j) ints[j] = ints[j - 1];
    ints[j] = f;
  }
  for (int k = 0; k + 1 < n; k += 2) {
    const int right = static_cast<int>(ints[k + 1]);
    if (right < 0 || right > 9998) continue;
    const int left = std::max(static_cast<int>(ints[k]), 0);
    const int last = std::min(right, width - 1);
    if (left <= last) FillSpan(image, y, left, last, color);
  }
}

}  // namespace

// Scan-line fill: each row is filled between pairs of edge crossings, and
// flat edges are drawn as lines. The rows go in bands over which the same
// edges cross them.
void ImageFilledPolygon(RasterImage* image, const RasterPoint* points, int count, int color) {
  if (!image || !points || count <= 0) return;
  if (!ReservePolygonCrossings(image, count)) return;
  float* ints = image->polyInts;
  int miny = static_cast<int>(points[0].y);
  int maxy = miny;
  for (int i = 1; i < count; ++i) {
    if (points[i].y < miny) miny = static_cast<int>(points[i].y);
    if (points[i].y > maxy) maxy = static_cast<int>(points[i].y);
  }
  miny = std::max(miny, 0);
  maxy = std::max(maxy, 0);
  // Rows below the image cannot change a pixel, except through flat edges,
  // which are drawn on rows of their own.
  const int lastRow = std::min(maxy, image->height);
  if (miny >= lastRow) return;

  FillEdge few[8];
  std::vector<FillEdge> many;
  FillEdge* edges = few;
  if (count > 8) {
    many.resize(static_cast<size_t>(count));
    edges = many.data();
  }
  SetUpFillEdges(image, points, count, color, edges);

  const int width = image->width;
  int fewVisits[9];
  std::vector<int> manyVisits;
  int* visits = fewVisits;
  if (count >= 9) {
    manyVisits.resize(static_cast<size_t>(count) + 1);
    visits = manyVisits.data();
  }
  for (int y = miny; y < lastRow;) {
    int v = 0;
    const int bandEnd = FindFillBand(edges, count, y, lastRow, visits, &v);
    // Two edges running opposite ways (the sides of most shapes) never have
    // a crossing dropped: each row is the one span between them.
    FillEdge* a = nullptr;
    FillEdge* b = nullptr;
    if (v == 2) {
      a = &edges[visits[0]];
      b = &edges[visits[1]];
    } else if (v == 3 && visits[0] == 0 && visits[2] == count) {
      a = &edges[0];
      b = &edges[visits[1]];
    }
    if (a && a->dir != b->dir) {
      for (; y < bandEnd; ++y) {
        FillBetween(image, width, y, a->CrossingAt(y), b->CrossingAt(y), color);
      }
      continue;
    }
    for (; y < bandEnd; ++y) {
      FillRowCrossings(image, width, y, edges, count, visits, v, ints, color);
    }
  }
}

namespace {

// Walks the ellipse one whole degree at a time from start to end (end
// raised past start), calling draw(px, py, x, y) for every new point.
template <typename Draw>
void WalkArc(int cx, int cy, int width, int height, int start, int end, Draw draw) {
  long long last = end;
  if (last < start) last += ((static_cast<long long>(start) - last + 359) / 360) * 360;
  // Past one full turn the walk only repeats its points.
  if (last - start > 720) last = static_cast<long long>(start) + 720;
  bool have = false;
  int px = 0, py = 0;
  for (long long step = start; step <= last; ++step) {
    const int i = static_cast<int>(step % 360);
    const int x = cx + ArcCosOffset(i, width);
    const int y = cy + ArcSinOffset(i, height);
    if (have && (x != px || y != py)) draw(px, py, x, y);
    if (!have || x != px || y != py) {
      px = x;
      py = y;
    }
    have = true;
  }
}

}  // namespace

void ImageArcBand(RasterImage* image, int cx, int cy, int width, int height, int start, int end,
                  int thickness, int color) {
  if (!image) return;
  WalkArc(cx, cy, width, height, start, end, [&](int px, int py, int x, int y) {
    if (thickness < 2) {
      ImageLine(image, px, py, x, y, color);
    } else {
      const RasterPoint quad[4] = {{static_cast<float>(px), static_cast<float>(py)},
                                   {static_cast<float>(x), static_cast<float>(y)},
                                   {static_cast<float>(x), static_cast<float>(y - thickness)},
                                   {static_cast<float>(px), static_cast<float>(y - thickness)}};
      ImageFilledPolygon(image, quad, 4, color);
    }
  });
}

void ImageFilledWedge(RasterImage* image, int cx, int cy, int width, int height, int start,
                      int end, int color) {
  if (!image) return;
  WalkArc(cx, cy, width, height, start, end, [&](int px, int py, int x, int y) {
    const RasterPoint tri[3] = {{static_cast<float>(px), static_cast<float>(py)},
                                {static_cast<float>(x), static_cast<float>(y)},
                                {static_cast<float>(cx), static_cast<float>(cy)}};
    ImageFilledPolygon(image, tri, 3, color);
  });
}

void ImagePieSlice3D(RasterImage* image, int cx, int cy, int width, int height, int start,
                     int end, int color, int sideColor) {
  if (!image) return;
  ImageFilledWedge(image, cx, cy, width, height, start, end, color);
  if (start > 179 && end <= 179) start = 0;
  if (end > 179) end = 180;
  if (start < 0 || start > 180 || end < 0 || end > 180) return;
  ImageArcBand(image, cx, cy + 20, width, height, start, end, 20, sideColor);
}

void ImagePieSlice3DWrapped(RasterImage* image, int cx, int cy, int width, int height,
                            int start, int end, int color, int sideColor) {
  ImagePieSlice3D(image, cx, cy, width, height, start % 360, end % 360, color, sideColor);
}
