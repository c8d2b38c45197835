// A plot that keeps what a graph draws besides drawing it: the texts with
// their boxes, the shapes, the lines of the series and the order of it all.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/standard_plot.h"

// Keeps a record of drawing calls while still drawing: each override notes its arguments, often as
// a bounding box, and then calls the StandardPlot method of the same name with the arguments it
// was given. A test can draw a graph and afterwards compare texts, shapes and series lines by
// position. DrawText and FillPolygon number their entries from one shared counter, so their
// relative order can be told. No list is ever emptied here, so a second image on the same object
// adds to the first one's entries.
struct Label {
  std::string text;
  double x, y, width;
  int size = 1;
};

struct Box {
  double left, top, right, bottom;
  // The comparisons are strict, so boxes that only share an edge do not meet: with {0,0,10,10} and
  // {10,0,20,10} the test 10 < 10 fails. A box without area still meets one that it lies strictly
  // inside. Both boxes need left <= right and top <= bottom.
  bool Meets(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

struct DrawnText {
  std::string text;
  Box box;
  int order = 0;  // when it was drawn, among texts and filled shapes
};

// Needs at least one point, since points[0] seeds the box before the loop. The points (5,2) and
// (1,8) give {1,2,5,8}.
inline Box BoxOf(const PlotPoint* points, int count) {
  Box b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i)
    b = {std::min(b.left, points[i].x), std::min(b.top, points[i].y),
         std::max(b.right, points[i].x), std::max(b.bottom, points[i].y)};
  return b;
}

// Keeps what the graph draws besides drawing it.
class RecordingPlot : public StandardPlot {
 public:
  void CreateImage(int width, int height, int webPalette) override {
    imageWidth = width;
    imageHeight = height;
    StandardPlot::CreateImage(width, height, webPalette);
  }
  // Every text ends here: its box, and the box of every shape drawn.
  void DrawText(int size, double x, double y, const char* text, int colour, double angle,
                int bold, int convert) override {
    // The width must be that of the converted text, while the base call below still gets the
    // original text together with the flag.
    const std::string shown = convert ? ConvertText(text) : text;
    // The box is that of level text with x, y as its top left corner; angle and bold do not enter
    // it.
    const Box box{x, y, x + GetTextWidth(shown.c_str(), size), y + GetFont(size)->h};
    texts.push_back({shown, box, ++drawn});
    shapes.push_back(box);
    StandardPlot::DrawText(size, x, y, text, colour, angle, bold, convert);
  }
  void DrawTextUp(int size, double x, double y, const char* text, int colour) override {
    upright.push_back(text);
    // The text runs upwards from y, so its width becomes the height of the box: 40 wide in a font
    // 8 high at (10,100) gives {10,60,18,100}.
    shapes.push_back({x, y - GetTextWidth(text, size), x + GetFont(size)->h, y});
    StandardPlot::DrawTextUp(size, x, y, text, colour);
  }
  void SetPixel(double x, double y, int colour) override {
    shapes.push_back({x, y, x, y});
    StandardPlot::SetPixel(x, y, colour);
  }
  void DrawDashedLine(double x1, double y1, int colour, double x2, double y2) override {
    // BoxOf sorts the ends, so a line from (9,4) to (2,4) is still kept as {2,4,9,4}.
    const PlotPoint p[2] = {{x1, y1}, {x2, y2}};
    shapes.push_back(BoxOf(p, 2));
    StandardPlot::DrawDashedLine(x1, y1, colour, x2, y2);
  }
  void DrawRect(double x1, double y1, int colour, double x2, double y2) override {
    shapes.push_back({x1, y1, x2, y2});
    StandardPlot::DrawRect(x1, y1, colour, x2, y2);
  }
  void FillRect(double x1, double y1, int colour, double x2, double y2) override {
    shapes.push_back({x1, y1, x2, y2});
    StandardPlot::FillRect(x1, y1, colour, x2, y2);
  }
  void DrawPolygon(const PlotPoint* points, int count, int colour) override {
    shapes.push_back(BoxOf(points, count));
    StandardPlot::DrawPolygon(points, count, colour);
  }
  void DrawCentredText(int size, double x, double y, const char* text, int colour) override {
    centred.push_back({text, x, y, GetTextWidth(text, size), size});
    StandardPlot::DrawCentredText(size, x, y, text, colour);
  }
  void DrawCentredString(int size, double x, double y, const char* text, int colour,
                         int convert) override {
    centred.push_back({text, x, y, GetStringWidth(text, size), size});
    StandardPlot::DrawCentredString(size, x, y, text, colour, convert);
  }
  void DrawString(int size, double x, double y, const char* text, int colour, double angle,
                  int bold, int convert) override {
    // The size is not passed on, so these labels keep the default of 1.
    strings.push_back({text, x, y, GetStringWidth(text, size)});
    StandardPlot::DrawString(size, x, y, text, colour, angle, bold, convert);
  }
  void FillPolygon(const PlotPoint* points, int count, int colour) override {
    ++polygons;
    shapes.push_back(BoxOf(points, count));
    // Copies the points, so the record does not depend on the caller's array afterwards.
    filled.emplace_back(points, points + count);
    filledOrder.push_back(++drawn);
    StandardPlot::FillPolygon(points, count, colour);
  }
  void DrawRightString(int size, double x, double y, const char* text, int colour,
                       int convert) override {
    right.push_back(text);
    StandardPlot::DrawRightString(size, x, y, text, colour, convert);
  }
  void DrawRightUrlText(int size, double x, double y, const char* text, int colour,
                        int convert) override {
    right.push_back(text);
    StandardPlot::DrawRightUrlText(size, x, y, text, colour, convert);
  }
  void StrokeLine(double x1, double y1, int colour, double x2, double y2) override {
    const PlotPoint p[2] = {{x1, y1}, {x2, y2}};
    strokes.push_back(BoxOf(p, 2));
    StandardPlot::StrokeLine(x1, y1, colour, x2, y2);
  }
  void DrawSeriesLine(double x1, double y1, int colour, double x2, double y2) override {
    // Unlike a box, the pair keeps which end came first.
    series.push_back({{x1, y1}, {x2, y2}});
    StandardPlot::DrawSeriesLine(x1, y1, colour, x2, y2);
  }
  void FillRectFramed(double x1, double y1, int fill, int frame, double x2, double y2) override {
    framed.push_back({x1, y1, x2, y2});
    StandardPlot::FillRectFramed(x1, y1, fill, frame, x2, y2);
  }
  void DrawLine(double x1, double y1, int colour, double x2, double y2) override {
    ++lines;
    const PlotPoint p[2] = {{x1, y1}, {x2, y2}};
    shapes.push_back(BoxOf(p, 2));
    StandardPlot::DrawLine(x1, y1, colour, x2, y2);
  }
  std::vector<Label> centred, strings;
  std::vector<std::string> right, upright;
  std::vector<DrawnText> texts;
  std::vector<Box> shapes;
  std::vector<std::vector<PlotPoint>> filled;
  // Runs parallel to filled: entry i is the drawing number of polygon i.
  std::vector<int> filledOrder;
  std::vector<Box> strokes, framed;
  std::vector<std::pair<PlotPoint, PlotPoint>> series;
  // The last number given out; it is raised before use, so the first entry gets 1.
  int drawn = 0;
  int imageWidth = 0, imageHeight = 0;
  int polygons = 0;
  int lines = 0;
};

