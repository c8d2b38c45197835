// The graph renderer: draws one graph from a filled layout through the
// operations of a plot, plus the colour and number helpers that the report
// writers share with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graph_layout.h"

class StandardPlot;
struct DomainStats;

// Nice scale maximum of a largest value: 10, 20, ... below 100, then steps
// of 0.2 of the leading power of ten (150 -> 160, 1234 -> 1400).
double NiceAxisMaximum(double v);
// Each channel of 0xRRGGBB scaled to percent, truncated and held in 0..255.
int32_t ShadeColor(double percent, int32_t colour);
// Each channel moved percent of the way from `from` to `to`.
int32_t BlendColors(double percent, int32_t from, int32_t to);
// Value text of a value kind: bytes with kB/MB/GB, other kinds with "M"
// above 999,999.
void FormatValueWithUnits(int valueKind, char* out, size_t size, int64_t value);

// Draws the graph; true when the run's process status is 0 afterwards.
bool DrawGraph(StandardPlot* plot, DomainStats* domain, GraphLayout* layout);

// ---- Steps of DrawGraph, shared with the item drawers ----

// pct = value / (axisMax x 0.01), 0 when axisMax is 0.
int64_t GraphPercent(int64_t value, int64_t axisMax);
// Plot width of a layout (image width less the left margin and 10).
int GraphPlotWidth(const GraphLayout* layout);
int GraphPlotHeight(const GraphLayout* layout);

// What is behind a graph: nothing, the base colour, bands shaded from it,
// or white (the corporate look).
enum GraphBackground : int { kBackgroundNone = 0, kBackgroundFlat = 1, kBackgroundShaded = 2, kBackgroundWhite = 3 };
void DrawGraphBackground(StandardPlot* plot, GraphLayout* layout, int width, int height,
                         GraphBackground mode);
void DrawPlotArea(StandardPlot* plot, GraphLayout* layout, int threeD, int frameWidth,
                  int plotHeight, int borderColour, int32_t barBackground, int gridColour);
void MakeAxisCaptions(StandardPlot* plot, GraphLayout* layout, int64_t axisMax,
                      std::string& xCaption, std::string& valueCaption, int unitLabelMessage);
// Colour handle of the dashed grid lines (set by DrawPlotArea).
int GraphGridLineColour(const GraphLayout* layout);

// True for the line graphs over days (Daily and the recent days).
bool IsDateLineGraph(const GraphLayout* layout);
// x of day `day` of a date line graph; a graph of one day has it in the
// middle.
double DateLineX(const GraphLayout* layout, int day);
// How far along the floor of a 3D history day `day` stands (x; the floor
// falls half as much); the one day of a one-day history stands mid-floor.
double HistoryDayOffset(const GraphLayout* layout, int day);

// A day of a date axis: where its labels stand (x of its centre, y of the
// top of the day row) and its time.
struct AxisDay {
  double x;
  double y;
  int32_t t;
};
// Draws the labels of a date axis whose days stand `pitch` pixels apart
// across (and, with `ticks`, a short tick above each day named or, when
// there is room, every day). Returns the x of the days it marked.
// With `endYears` the first and the last day carry their years.
std::vector<double> DrawDateAxis(StandardPlot* plot, const std::vector<AxisDay>& days,
                                 double pitch, bool ticks, int colour, bool endYears = false);

void DrawGraphAxes(StandardPlot* plot, DomainStats* domain, GraphLayout* layout, int64_t axisMax,
                   int64_t sessionMax, int steps);
// The value scales on the walls of a 3D history, drawn after the ribbons so
// that no ribbon covers them.
void DrawHistoryScale(StandardPlot* plot, GraphLayout* layout, int64_t axisMax, int steps);
void DrawGraphLegend(StandardPlot* plot, GraphLayout* layout, const int* lightColours);
// The key of a bar graph whose values carry error bars: the value's colour
// and the errors' colour, each with its name.
void DrawBarSeriesLegend(StandardPlot* plot, GraphLayout* layout, int valueColour);

void DrawVerticalBarItem(double xStep, StandardPlot* plot, GraphLayout* layout, int position,
                         int index, int64_t pct, int64_t value, int light, int mid, int shadow);
void DrawHorizontalBarItem(double yStep, StandardPlot* plot, GraphLayout* layout, int position,
                           int index, int64_t pct, int64_t value, int light, int mid, int shadow);
void DrawLineItem(double xStep, StandardPlot* plot, DomainStats* domain, GraphLayout* layout,
                  int position, int index, int64_t pct, int64_t pctIn, int64_t pctErr,
                  int64_t pctSum);
// Days per point of a date line graph: 1, or 7, 30, 91 or 365 where days
// would stand closer than three pixels; such a point is the mean of its days.
int LineMeanDays(const GraphLayout* layout);
// Ends a line graph: its last gathered point, and a marker on a lone point.
void FinishLineGraph(StandardPlot* plot, GraphLayout* layout);
void DrawHistoryFloor(StandardPlot* plot, GraphLayout* layout, int threeD, int plotWidth,
                      int plotHeight, int floorColour, int gridColour);
void DrawHistoryItem(double xStep, StandardPlot* plot, DomainStats* domain, GraphLayout* layout,
                     int item, int day, int count, int64_t pct);
// The domains of the chain from `first` that the virtual-host history draws
// a ribbon for, in order: each that has days to draw, at most `limit`.
std::vector<DomainStats*> VHostRibbonDomains(DomainStats* first, int limit);
void DrawSessionItem(StandardPlot* plot, DomainStats* domain, GraphLayout* layout, int index,
                     int64_t sessionMax, int64_t axisMax, int trendColour);

// Clip error codes shown by the clip-error graph (k = 0..4), 0 when none.
int GraphClipErrorCode(DomainStats* domain, int k);
