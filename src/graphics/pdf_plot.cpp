// PDFPlot: graph drawing as PDF vector operators.
#include "graphics/pdf_plot.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/debuglog.h"
#include "common/utf8.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_numbers.h"
#include "settings/entities.h"

namespace {

constexpr size_t kGraphDataReserve = 0x500000;
constexpr size_t kGraphDataStep = 102400;
constexpr double kGraphUnitsWide = 600;
constexpr double kGraphUnitsHigh = 420;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int kMaxPieDepth = 5;
constexpr double kSeriesLineUnits = 2;
// Butt caps, miter joins, hairline width.
constexpr char kLineState[] = "0 J 0 j 0.005 w ";

// Nesting of the pie-slice splitting; one PDF graph is drawn at a time.
int gPieDepth = 0;

int32_t Rgb(const RasterPalette& p, int index) {
  if (index < 0 || index > 255) index = 0;
  return ((p.red[index] & 0xFF) << 16) | ((p.green[index] & 0xFF) << 8) | (p.blue[index] & 0xFF);
}

// Coordinates from the renderer can be anything; keep the int conversions
// defined.
int Trunc(double v) {
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

// Where each character of a UTF-8 text starts, in the text and in its
// WinAnsi shown form (which gives a character 1 to 10 bytes); the last pair
// is the end of both.
std::vector<std::pair<size_t, size_t>> ShownBounds(const std::string& text) {
  std::vector<std::pair<size_t, size_t>> bounds;
  size_t shown = 0;
  for (size_t i = 0; i < text.size();) {
    bounds.emplace_back(i, shown);
    const size_t n = std::max<size_t>(1, Utf8CharLength(text.data() + i, text.size() - i));
    shown += WinAnsiShownText(text.substr(i, n).c_str()).size();
    i += n;
  }
  bounds.emplace_back(text.size(), shown);
  return bounds;
}

}  // namespace

PDFPlot::PDFPlot(PlotElapsedLog ownerLog, const PDFPageSetup& setup, PDFFont* pdfFont,
                 PDFGraphStyle* style, float left, float top, float width)
    : owner(std::move(ownerLog)), font(pdfFont), pageSetup(setup), graphStyle(style) {
  if (font) {
    // The first text and colour operators of the graph are always written.
    font->ResetStrokeColor();
    font->ResetFillColor();
    font->currentSize = -1;
    font->currentStyle = -1;
  }
  xOffset = left;
  scale = width * (1.0 / kGraphUnitsWide);
  yOffset = top != 0 ? top : static_cast<float>(pageSetup.PDFTopMargin);
  graphData.reserve(kGraphDataReserve);
  // Butt caps, miter joins, hairline width, miter limit 10, solid lines.
  graphData = kLineState;
  graphData += "10 M []0 d\r";
  loggedSize = graphData.capacity();
  if (owner) owner("graphData.capacity()", static_cast<int64_t>(loggedSize));
}

PDFPlot::~PDFPlot() {
  loggedSize = graphData.size();
  if (owner) owner("graphData.size()", static_cast<int64_t>(loggedSize));
}

int PDFPlot::GetHeightPoints() const { return Trunc(scale * kGraphUnitsHigh); }

// ---- Coordinates and operator pieces ----

float PDFPlot::X(double x) const {
  return static_cast<float>(static_cast<float>(x) * scale + xOffset);
}

float PDFPlot::Y(double y) const {
  return static_cast<float>(pageSetup.PDFPageHeight - static_cast<float>(y) * scale - yOffset);
}

int PDFPlot::PointSize(int size) const {
  int32_t base;
  switch (size) {
    case 0: base = graphStyle ? graphStyle->PDFSmallFontSize : 8; break;
    case 1: base = graphStyle ? graphStyle->PDFNormalFontSize : 11; break;
    case 2: base = graphStyle ? graphStyle->PDFLargeFontSize : 14; break;
    case 3: base = graphStyle ? graphStyle->PDFTinyFontSize : 6; break;
    default: return static_cast<int16_t>(size);
  }
  // Shrunk graphs (landscape pages, several columns) keep readable text.
  constexpr int kSmallestGraphTextSize = 6;
  return std::max(kSmallestGraphTextSize, Trunc(base * scale + 1.0));
}

void PDFPlot::Comment(const char* text) {
  if (pageSetup.PDFCommentsOn) graphData += text;
}

void PDFPlot::AppendNumber(double value) {
  AppendPDFNumber(graphData, static_cast<float>(value));
}

void PDFPlot::AppendPoint(float x, float y) {
  AppendNumber(x);
  graphData += ' ';
  AppendNumber(y);
}

void PDFPlot::MoveTo(double x, double y) {
  AppendPoint(X(x), Y(y));
  graphData += " m\r";
}

// Colour operators may not stand inside a path: callers set the colour
// before the path's first point.
void PDFPlot::LineTo(double x, double y) {
  AppendPoint(X(x), Y(y));
  graphData += " l\r";
}

void PDFPlot::CurveTo(const ArcCurve& arc, bool reversed, double start, double end) {
  if (pageSetup.PDFCommentsOn) {
    graphData += "% Arc ";
    AppendNumber(start);
    graphData += ' ';
    AppendNumber(end);
    graphData += '\r';
  }
  // Reversed, the curve runs from the end back to the start.
  const float points[3][2] = {
      {reversed ? arc.c2x : arc.c1x, reversed ? arc.c2y : arc.c1y},
      {reversed ? arc.c1x : arc.c2x, reversed ? arc.c1y : arc.c2y},
      {reversed ? arc.sx : arc.ex, reversed ? arc.sy : arc.ey}};
  for (const auto& p : points) {
    AppendPoint(X(p[0]), Y(p[1]));
    graphData += ' ';
  }
  graphData += "c\r";
}

void PDFPlot::PlotColour(int colour) {
  if (font) graphData += font->SetPlotColor(GetColourRGB(colour), false);
}

// ---- Image and palette ----

void PDFPlot::CreateImage(int, int, int webPalette) { InitPalette(&palette, webPalette); }
void PDFPlot::DestroyImage() {}

int32_t PDFPlot::GetColourRGB(int colour) { return Rgb(palette, colour); }

int PDFPlot::ColourClosest(int r, int g, int b) { return PaletteColorClosest(&palette, r, g, b); }

// As on a raster image, except that a full palette gives -1 rather than the
// closest entry.
int PDFPlot::ColourResolve(int r, int g, int b) {
  if (palette.defaultPalette) return ColourClosest(r, g, b);
  if (palette.colorsTotal >= 256 && PaletteColorExact(&palette, r, g, b) < 0) {
    bool open = false;
    for (int i = 0; i < 256 && !open; ++i) open = palette.open[i] != 0;
    if (!open) return -1;
  }
  return PaletteColorResolve(&palette, r, g, b);
}

int PDFPlot::ColourResolveRGB(int32_t rgb) {
  return ColourResolve((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void PDFPlot::SaveImage(DomainStats*, const char*) {}
void PDFPlot::WriteBottomShadeImage(DomainStats*, int32_t, int) {}
void PDFPlot::WriteCornerShadeImage(DomainStats*, int32_t, int) {}
void PDFPlot::WriteRightShadeImage(DomainStats*, int32_t, int) {}
void PDFPlot::WriteShadeImages(DomainStats*) {}

// ---- Text ----

// Labels are log text: shown as logged, never read as markup ("&gt;" stays
// "&gt;"). The font's encoding is applied where the text is drawn.
std::string PDFPlot::ConvertText(const char* text) { return text ? text : ""; }

void PDFPlot::DrawText(int size, double x, double y, const char* text, int colour, double angle,
                       int bold, int convert) {
  if (!font) return;
  const int32_t rgb = GetColourRGB(colour);
  graphData += font->SetColor(rgb, false);
  PlotColour(colour);
  graphData += "BT\r";
  const int p = PointSize(size);
  graphData += font->SelectFont(bold ? 1 : 0, p, rgb);
  // The given y is the top of the text; the baseline is p below it.
  if (angle != 0) {
    graphData += "0 1 -1 0 ";
    x += p;
    y -= p;
  }
  AppendPoint(X(x), Y(y + p));
  graphData += angle != 0 ? " Tm\r" : " Td\r";
  graphData += "0 Tc\r(";
  graphData += PDFFont::EscapeText(WinAnsiShownText(convert ? ConvertText(text).c_str() : text));
  graphData += ")Tj\rET\r";
}

void PDFPlot::DrawCentredText(int size, double x, double y, const char* text, int colour) {
  const int p = PointSize(size);
  const double w = GetTextWidth(text, size);
  DrawText(p, Trunc(x - w / 2), y, text, colour, 0, 0, 0);
}

void PDFPlot::DrawTextUp(int size, double x, double y, const char* text, int colour) {
  DrawText(size, x, y, text, colour, 1, 0, 0);
}

void PDFPlot::DrawCentredString(int size, double x, double y, const char* text, int colour,
                                int convert) {
  const double w = GetStringWidth(text, size);
  DrawString(size, x - w / 2, y, text, colour, 0, 0, convert);
}

void PDFPlot::DrawVerticalLabel(int size, double x, double y, const char* text, int colour) {
  DrawText(size, x, y, text, colour, 1, 0, 0);
}

void PDFPlot::DrawString(int size, double x, double y, const char* text, int colour, double angle,
                         int bold, int convert) {
  DrawText(size, x, y, text, colour, angle, bold, convert);
}

// No %-decoding here: the PDF shows the text as logged.
void PDFPlot::DrawUrlText(int size, double x, double y, const char* text, int colour,
                          double angle, int bold, int convert) {
  DrawText(size, x, y, text, colour, angle, bold, convert);
}

// Right-aligned texts are drawn in the colour of palette entry 0.
void PDFPlot::DrawRightUrlText(int size, double x, double y, const char* text, int,
                               int convert) {
  if (!font) return;
  const int32_t rgb = GetColourRGB(0);
  graphData += font->SetColor(rgb, false);
  PlotColour(0);
  graphData += "BT\r";
  const int p = PointSize(size);
  graphData += font->SelectFont(0, p, rgb);
  const std::string shown = WinAnsiShownText(convert ? ConvertText(text).c_str() : text);
  const double w = font->TextWidth(shown, PointSize(size), StyleCurrent) / scale;
  AppendPoint(X(x - w), Y(y + p));
  graphData += " Td\r0 Tc\r(";
  graphData += PDFFont::EscapeText(shown);
  graphData += ")Tj\rET\r";
}

void PDFPlot::DrawRightString(int size, double x, double y, const char* text, int colour,
                              int convert) {
  DrawRightUrlText(size, x, y, text, colour, convert);
}

void PDFPlot::DrawRightText(int size, double x, double y, const char* text, int colour) {
  DrawRightUrlText(size, x, y, text, colour, 0);
}

// In graph units, as every position the renderer computes from it.
double PDFPlot::GetTextWidth(const char* text, int size) {
  if (!font || !text || scale <= 0) return 0;
  return font->TextWidth(WinAnsiShownText(text), PointSize(size), StyleCurrent) / scale;
}

double PDFPlot::GetStringWidth(const char* text, int size) { return GetTextWidth(text, size); }

// The font cuts the shown form; the text itself is cut after the whole
// characters whose shown form the font kept, so no character is split.
std::string PDFPlot::FitTextToWidth(const char* text, double width, int size, int flags) {
  const std::string whole = text ? text : "";
  if (!font) return whole;
  const std::string shown = WinAnsiShownText(whole.c_str());
  const std::string fitted =
      font->FitTextToWidth(shown, width * scale, PointSize(size), flags, StyleCurrent);
  if (fitted == shown || fitted.empty()) return fitted == shown ? whole : fitted;
  const bool ellipsis = (flags & FitEllipsis) && !(flags & FitWordBreak);
  const size_t kept = fitted.size() - (ellipsis ? 3 : 0);
  const auto bounds = ShownBounds(whole);
  if (flags & FitKeepHead) {
    size_t end = 0;
    for (const auto& b : bounds)
      if (b.second <= kept) end = b.first;
    return whole.substr(0, end) + (ellipsis ? "..." : "");
  }
  size_t start = whole.size();
  for (auto b = bounds.rbegin(); b != bounds.rend(); ++b)
    if (bounds.back().second - b->second <= kept) start = b->first;
  return (ellipsis ? "..." : "") + whole.substr(start);
}

std::string PDFPlot::FitStringToWidth(const char* text, double width, int size, int flags) {
  std::string copy = text ? text : "";
  return FitTextToWidth(copy.c_str(), width, size, flags);
}

int PDFPlot::GetTruncateMode() {
  return static_cast<int16_t>(pageSetup.PDFTruncateTextLeftOrRight & 0xFFFF);
}

// ---- Lines and shapes ----

void PDFPlot::SetPixel(double x, double y, int colour) {
  Comment("% Point\r");
  StrokeLine(x, y, colour, x, y);
}

// Every line is stroked at once: a path left open would be dropped by the
// next text object.
void PDFPlot::DrawLine(double x1, double y1, int colour, double x2, double y2) {
  StrokeLine(x1, y1, colour, x2, y2);
}

void PDFPlot::StrokeLine(double x1, double y1, int colour, double x2, double y2) {
  if (font) graphData += font->SetColor(GetColourRGB(colour), false);
  MoveTo(x1, y1);
  LineTo(x2, y2);
  graphData += "S\r";
}

// A data series is as wide as its legend swatch (two graph units); round
// caps and joins make its segments one unbroken polyline.
void PDFPlot::DrawSeriesLine(double x1, double y1, int colour, double x2, double y2) {
  graphData += "1 J 1 j ";
  AppendNumber(kSeriesLineUnits * scale);
  graphData += " w\r";
  StrokeLine(x1, y1, colour, x2, y2);
  graphData += kLineState;
}

void PDFPlot::DrawDashedLine(double x1, double y1, int colour, double x2, double y2) {
  Comment("% Dashed Line\r");
  graphData += '[';
  AppendNumber(graphStyle ? graphStyle->PDFDottedLineStokeSize : 1);
  graphData += ' ';
  AppendNumber(graphStyle ? graphStyle->PDFDottedLineNonStokeSize : 2);
  graphData += "] 0 d\r";
  StrokeLine(x1, y1, colour, x2, y2);
  graphData += "[ ] 0 d\r";
}

void PDFPlot::DrawRect(double x1, double y1, int colour, double x2, double y2) {
  Comment("% Rect\r");
  if (font) graphData += font->SetColor(GetColourRGB(colour), false);
  MoveTo(x1, y1);
  const double corners[4][2] = {{x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  for (const auto& c : corners) LineTo(c[0], c[1]);
  graphData += "S\r";
}

// Raster rectangles include both corners, so the PDF one reaches one unit
// past x2 and y2. Bands that merely meet still show a hairline where an
// anti-aliasing renderer blends both edges with the page: a band that abuts
// the one before it (a gradient background) reaches half a unit into it.
void PDFPlot::FillRect(double x1, double y1, int colour, double x2, double y2) {
  Comment("% Filled Rect\r");
  PlotColour(colour);
  double left = std::min(x1, x2), top = std::min(y1, y2);
  const double right = std::max(x1, x2), bottom = std::max(y1, y2);
  const double* last = lastFill;
  constexpr double kOverlap = 0.5;
  if (left == last[0] && right == last[2] && top == last[3] + 1)
    top -= kOverlap;
  else if (top == last[1] && bottom == last[3] && left == last[2] + 1)
    left -= kOverlap;
  lastFill[0] = std::min(x1, x2);
  lastFill[1] = std::min(y1, y2);
  lastFill[2] = right;
  lastFill[3] = bottom;
  AppendPoint(X(left), Y(top));
  graphData += ' ';
  AppendNumber(static_cast<float>((right - left + 1) * scale));
  graphData += ' ';
  AppendNumber(static_cast<float>(-(bottom - top + 1) * scale));
  graphData += " re\rf\r";
}

void PDFPlot::DrawPolygonPath(const PlotPoint* points, int count, int colour, int fill) {
  if (!points || count < 2) {
    Comment("% Attempted Polygon draw\r");
    return;
  }
  Comment("% Polygon\r");
  if (font) graphData += font->SetColor(GetColourRGB(colour), false);
  MoveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) LineTo(points[i].x, points[i].y);
  LineTo(points[0].x, points[0].y);
  graphData += fill ? "B\r" : "s\r";
}

void PDFPlot::DrawPolygon(const PlotPoint* points, int count, int colour) {
  DrawPolygonPath(points, count, colour, 0);
}

void PDFPlot::FillPolygon(const PlotPoint* points, int count, int colour) {
  if (graphData.capacity() - graphData.size() < kGraphDataStep)
    graphData.reserve(graphData.capacity() + kGraphDataStep);
  Comment("% Filled\r");
  PlotColour(colour);
  DrawPolygonPath(points, count, colour, 1);
}

// ---- Bars and boxes (flat faces: PDF graphs have no shading) ----

void PDFPlot::DrawBar3D(double x, double y, double length, double thickness, int light, int mid,
                        int shadow, int depth) {
  Comment("% Horz Bar...\r");
  const double y2 = y + depth;
  FillRect(x, y2 + 1, mid, x + length, y2 + thickness);
  if (light >= 0) {
    const PlotPoint top[4] = {
        {x, y2 + 1}, {x + length, y2 + 1}, {x + length + depth, y + 1}, {x + depth, y + 1}};
    FillPolygon(top, 4, light);
  }
  if (shadow >= 0) {
    const PlotPoint side[4] = {{x + length, y2 + thickness},
                               {x + length, y2 + 1},
                               {x + length + depth, y + 1},
                               {x + length + depth, y + thickness}};
    FillPolygon(side, 4, shadow);
  }
}

void PDFPlot::DrawVerticalBar(double x, double y, double width, double height, int light,
                              int mid, int shadow, int depth) {
  Comment("% Vert Bar...\r");
  DrawGradientBar(x, y, width, Trunc(height), light, mid, shadow, depth);
}

void PDFPlot::DrawGradientBar3D(double x, double y, double w, double h, int light, int mid,
                                int shadow, int depth) {
  DrawBar3D(x, y, w, h, light, mid, shadow, depth);
}

void PDFPlot::DrawGradientBar(double x, double y, double width, double height, int light,
                              int mid, int shadow, int depth) {
  if (height < 0 || height > 1000 || y < 0) return;
  width = std::clamp(width, 0.0, 640.0);
  height = std::min(height, 400.0);
  const double x0 = Trunc(x), y0 = Trunc(y);
  if (light >= 0) {
    const PlotPoint top[5] = {{x0, y0},
                              {x0 + width, y0},
                              {x0 + width + depth, y0 - depth},
                              {x0 + depth, y0 - depth},
                              {x0, y0}};
    FillPolygon(top, 5, light);
  }
  const double xr = Trunc(x + width), yb = Trunc(y + height);
  if (shadow >= 0) {
    const PlotPoint side[5] = {
        {xr, yb}, {xr + depth, yb - depth}, {xr + depth, y - depth}, {xr, y}, {xr, yb}};
    FillPolygon(side, 5, shadow);
  }
  FillRect(x, y, mid, x + width, y + height);
}

void PDFPlot::DrawBox(double x, double y, double width, double height, int highlight, int face,
                      int shadow) {
  width = std::min(width, 640.0);
  height = std::min(height, 400.0);
  FillRect(x, y, shadow, x + width - 1, y + height - 1);
  FillRect(x, y, highlight, x + width - 2, y + height - 2);
  FillRect(x + 1, y + 1, face, x + width - 2, y + height - 2);
}

// ---- Pie slices ----

void PDFPlot::DrawFilledArc(double cx, double cy, double radius, double start, double end,
                            int fill, int side) {
  Plot3DPieGraph(cx, cy, radius, start, end, fill, side);
}

// One cubic curve for the arc: control points on the rays at a third and two
// thirds of the angle, at r (2 - cos(third)); y offsets scaled by yFactor.
PDFPlot::ArcCurve PDFPlot::MakeArc(double cx, double cy, double r, double start, double end,
                                   double yFactor) const {
  const double delta = (end - start) / 3;
  const double a0 = start * kRadiansPerDegree;
  const double a1 = (start + delta) * kRadiansPerDegree;
  const double a2 = (start + 2 * delta) * kRadiansPerDegree;
  const double a3 = end * kRadiansPerDegree;
  const double reach = r * (2 - std::cos(delta * kRadiansPerDegree));
  ArcCurve arc;
  arc.sx = static_cast<float>(cx + std::cos(a0) * r);
  arc.sy = static_cast<float>(cy + std::sin(a0) * r * yFactor);
  arc.c1x = static_cast<float>(cx + std::cos(a1) * reach);
  arc.c1y = static_cast<float>(cy + std::sin(a1) * reach * yFactor);
  arc.c2x = static_cast<float>(cx + std::cos(a2) * reach);
  arc.c2y = static_cast<float>(cy + std::sin(a2) * reach * yFactor);
  arc.ex = static_cast<float>(cx + std::cos(a3) * r);
  arc.ey = static_cast<float>(cy + std::sin(a3) * r * yFactor);
  return arc;
}

void PDFPlot::Plot3DPieGraph(double cx, double cy, double r, double start, double end, int top,
                             int side) {
  if (gPieDepth >= kMaxPieDepth) {
    DebugLog(
        "PDFPlot::Plot3DPieGraph - Entered recursive function too many times, please look at!");
    return;
  }
  struct DepthGuard {
    DepthGuard() { ++gPieDepth; }
    ~DepthGuard() { --gPieDepth; }
  } guard;

  const float d = static_cast<float>(end - start);
  DebugPrintf("Angle 1 = %.12f, 2 = %.12f, diff = %.12f", start, end, static_cast<double>(d));
  if (d <= 90) Comment("% Pie 3d Slice\r");
  if (d > 90.0001) {
    DrawFilledArc(cx, cy, r, start, start + 90, top, side);
    DrawFilledArc(cx, cy, r, start + 90, end, top, side);
    return;
  }
  if (static_cast<float>(start) < 360 && static_cast<float>(end) > 360) {
    DrawFilledArc(cx, cy, r, start, 360, top, side);
    DrawFilledArc(cx, cy, r, 360, end, top, side);
    return;
  }

  const ArcCurve upper = MakeArc(cx, cy, r, start, end, 0.5);
  Comment("% Pie Flat Slice\r");
  if (font) graphData += font->SetColor(GetColourRGB(top), false);
  PlotColour(top);
  MoveTo(cx, cy);
  LineTo(upper.sx, upper.sy);
  CurveTo(upper, false, start, end);
  LineTo(cx, cy);
  graphData += "b\r";

  // Only slices that begin on the front half show their side.
  if (start < 180 || start >= 360) {
    const double z = Trunc(cy + r * 0.1);
    const ArcCurve lower = MakeArc(cx, z, r, start, end, 0.525);
    Comment("% Pie Bottom Cylinder\r");
    if (font) graphData += font->SetColor(GetColourRGB(side), false);
    PlotColour(side);
    MoveTo(upper.sx, upper.sy);
    CurveTo(upper, false, start, end);
    LineTo(lower.ex, lower.ey);
    CurveTo(lower, true, start, end);
    graphData += "b\r";
  }
}
