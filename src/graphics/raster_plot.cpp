// StandardPlot's pixel operations on its palette raster image. Every one of
// them does nothing while the plot has no image.
#include "graphics/raster_plot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "common/wildcard.h"
#include "settings/settings_record.h"

namespace {

// Truncation goes towards zero, so 12.9 gives 12 and -0.5 gives 0: everything between -1 and 1
// lands on pixel 0. NaN is the one value not equal to itself and also gives 0.
int I(double v) {
  // Coordinates are truncated; values far outside the image are held in
  // range so the int conversion stays defined.
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

// The vertices go through I() like the coordinates of lines and rectangles, so a polygon corner
// meets a line drawn to the same point on the same pixel. The floats therefore hold whole numbers.
std::vector<RasterPoint> ToRaster(const PlotPoint* points, int count) {
  std::vector<RasterPoint> out;
  if (!points || count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    out.push_back({static_cast<float>(I(points[i].x)), static_cast<float>(I(points[i].y))});
  return out;
}

}  // namespace

BitmapFont* StandardPlot::GetFont(int size) { return GetBitmapFont(size); }

// An image the plot already has is freed first, so pointers to it and colour handles taken from
// its palette must not be used afterwards. Any non-zero webPalette is passed on as 1.
void StandardPlot::CreateImage(int width, int height, int webPalette) {
  if (image) ImageDestroy(image);
  image = ImageCreate(width, height, webPalette ? 1 : 0);
}

// Clearing the pointer lets a second call pass harmlessly and turns the drawing operations that
// follow into no-ops instead of uses of freed memory.
void StandardPlot::DestroyImage() {
  if (image) ImageDestroy(image);
  image = nullptr;
}

// The angle and bold arguments have no names because this form ignores them: text comes out level
// and in the plain font.
void StandardPlot::DrawText(int size, double x, double y, const char* text, int colour, double,
                            int, int convert) {
  if (!image || !text) return;
  // The converted text is kept in a local string so that the pointer handed to ImageString stays
  // valid for the whole call.
  std::string copy = convert ? ConvertText(text) : text;
  ImageString(image, GetFont(size), I(x), I(y), copy.c_str(), colour);
}

void StandardPlot::DrawTextUp(int size, double x, double y, const char* text, int colour) {
  if (!image || !text) return;
  ImageStringUp(image, GetFont(size), I(x), I(y), text, colour);
}

// What DrawUrlText shows of a text: %-decoded, bad bytes as "\xhh".
static std::string UrlTextShown(StandardPlot* plot, const char* text, int convert) {
  std::string copy = convert ? plot->ConvertText(text) : text;
  // Percent decoding never lengthens a text ("%41" takes three bytes and becomes one), so the
  // original length plus a terminator is room enough.
  std::vector<char> decoded(copy.size() + 1);
  UrlDecode(copy.c_str(), decoded.data(), decoded.size());
  std::string shown;
  AppendVisibleUtf8(shown, decoded.data());
  return shown;
}

void StandardPlot::DrawUrlText(int size, double x, double y, const char* text, int colour,
                               double angle, int bold, int convert) {
  if (!image || !text) return;
  // The last argument is 0 because UrlTextShown has already done the conversion.
  DrawText(size, x, y, UrlTextShown(this, text, convert).c_str(), colour, angle, bold, 0);
}

// Right-aligned on the width of the text as shown, not as given.
void StandardPlot::DrawRightUrlText(int size, double x, double y, const char* text, int colour,
                                    int convert) {
  if (!text) return;
  const std::string shown = UrlTextShown(this, text, convert);
  // With x at 200 and a shown width of 36 the text starts at 164 and ends at x. A missing image
  // needs no test here, since DrawText makes it.
  DrawText(size, x - GetTextWidth(shown.c_str(), size), y, shown.c_str(), colour, 0, 0, 0);
}

// Only the font is consulted, so widths can be measured before CreateImage has run. A null text
// measures 0.
double StandardPlot::GetTextWidth(const char* text, int size) {
  if (!text) return 0;
  return ImageStringWidth(GetFont(size), text);
}

void StandardPlot::SetPixel(double x, double y, int colour) {
  if (image) ImageSetPixel(image, I(x), I(y), colour);
}

void StandardPlot::DrawLine(double x1, double y1, int colour, double x2, double y2) {
  if (image) ImageLine(image, I(x1), I(y1), I(x2), I(y2), colour);
}

void StandardPlot::DrawDashedLine(double x1, double y1, int colour, double x2, double y2) {
  if (image) ImageDashedLine(image, I(x1), I(y1), I(x2), I(y2), colour);
}

void StandardPlot::DrawRect(double x1, double y1, int colour, double x2, double y2) {
  // The right and bottom edges are drawn one pixel inside x2 and y2: a rectangle from 10 to 20 has
  // its lines at 10 and 19. FillRect passes its corners on without this step.
  if (image) ImageRectangle(image, I(x1), I(y1), I(x2) - 1, I(y2) - 1, colour);
}

void StandardPlot::FillRect(double x1, double y1, int colour, double x2, double y2) {
  if (image) ImageFilledRectangle(image, I(x1), I(y1), I(x2), I(y2), colour);
}

void StandardPlot::DrawPolygon(const PlotPoint* points, int count, int colour) {
  if (!image || count <= 0) return;
  std::vector<RasterPoint> p = ToRaster(points, count);
  ImagePolygon(image, p.data(), count, colour);
}

void StandardPlot::FillPolygon(const PlotPoint* points, int count, int colour) {
  if (!image || count <= 0) return;
  std::vector<RasterPoint> p = ToRaster(points, count);
  ImageFilledPolygon(image, p.data(), count, colour);
}

// A flat bar whose 3D top lies inside the bar's height.
void StandardPlot::DrawBar3D(double xd, double yd, double wd, double hd, int top, int face,
                             int side, int depth) {
  if (!image) return;
  // For x 10, y 20, w 100, h 30 and depth 5, right is 110 and bottom is 49. The face is filled
  // from (10, 26) to (109, 49). The loop then draws top rows 25 up to 21, each shifted one pixel
  // further right, and side columns 110 to 114.
  int x = I(xd), y = I(yd), w = I(wd), h = I(hd);
  if (h < 0 || y < 0) return;
  // I() can return values up to a thousand million. Limiting width, height and depth to the image
  // keeps the sums below within int and the number of loop passes small.
  w = std::min(w, image->width);
  h = std::min(h, image->height);
  depth = std::clamp(depth, 0, image->width);
  // A negative width counts as 0, so the right edge never falls left of x.
  const int right = w < 0 ? x : x + w;
  const int bottom = y + h - 1;
  ImageFilledRectangle(image, x, y + depth + 1, right - 1, bottom, face);
  for (int i = 0; i < depth; ++i) {
    const int r = y + depth - i;
    const int c = std::max(right + i, x);
    // A negative top or side colour leaves that surface out while the rest of the bar is still
    // drawn.
    if (top >= 0) ImageLine(image, x + i, r, c, r, top);
    if (side >= 0) ImageLine(image, c, r, c, bottom - i, side);
  }
}

void StandardPlot::DrawVerticalBar(double x, double y, double width, double height, int light,
                                   int mid, int shadow, int depth) {
  // The test is needed here because the web palette case calls ImageBar3D directly, not through a
  // method that checks the image itself. Depth has no effect on the plain box drawn when style is
  // 0.
  if (!image) return;
  if (!gSettings.style)
    DrawBox(x, y, width, height, light, mid, shadow);
  else if (gSettings.webpalette)
    ImageBar3D(image, I(x), I(y), I(width), I(height), light, mid, shadow, depth);
  else
    DrawGradientBar(x, y, width, height, light, mid, shadow, depth);
}

void StandardPlot::DrawGradientBar3D(double x, double y, double w, double h, int light, int mid,
                                     int shadow, int depth) {
  if (image) ImageGradientBar3D(image, I(x), I(y), I(w), I(h), light, mid, shadow, depth);
}

void StandardPlot::DrawGradientBar(double x, double y, double w, double h, int light, int mid,
                                   int shadow, int depth) {
  if (image) ImageGradientBar(image, I(x), I(y), I(w), I(h), light, mid, shadow, depth);
}

void StandardPlot::DrawFilledArc(double cx, double cy, double radius, double start, double end,
                                 int fill, int side) {
  if (!image) return;
  // The remainder keeps the sign and the cast drops the fraction: 450.7 gives 90 and -30 stays
  // -30. An end of 360 becomes 0, so a slice from 270 to 360 is passed on as 270 to 0, with its
  // end below its start.
  const int s = static_cast<int>(std::fmod(start, 360.0));
  const int e = static_cast<int>(std::fmod(end, 360.0));
  // Both extents derive from the one radius: a radius of 50 is passed as 100 and 50, which gives a
  // flattened ellipse and not a circle.
  ImagePieSlice3DWrapped(image, I(cx), I(cy), I(2 * radius), I(radius), s, e, fill, side);
}

int32_t StandardPlot::GetColourRGB(int colour) {
  // The 0 returned without an image is also the value of black, so a caller cannot tell the two
  // apart from the result.
  if (!image) return 0;
  return ImageColorToRGB(image, colour);
}

int StandardPlot::ColourClosest(int r, int g, int b) {
  // Without an image the answer is 0, which is also a valid palette index.
  return image ? ImageColorClosest(image, r, g, b) : 0;
}

int StandardPlot::ColourResolve(int r, int g, int b) {
  return image ? ImageColorResolve(image, r, g, b) : 0;
}

void StandardPlot::DrawBox(double x, double y, double width, double height, int highlight,
                           int face, int shadow) {
  if (image) ImageBox3D(image, I(x), I(y), I(width), I(height), highlight, face, shadow);
}
