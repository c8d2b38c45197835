// Item drawers of the bar, line and pie graphs. Labels come from log data
// and are only ever drawn as text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <cctype>

#include "common/dates.h"
#include "common/paths.h"
#include "common/url.h"
#include "common/utf8.h"
#include "common/wildcard.h"
#include "common/settings_access.h"
#include "engine/classify/client_key.h"
#include "engine/lists/report_domain.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_renderer.h"
#include "graphics/raster_plot.h"
#include "netclient/http_client.h"
#include "settings/lang_strings.h"
#include "settings/report_ids.h"
#include "settings/settings_record.h"

namespace {

// The whole name: a label is cut to its room where it is drawn, with the
// ellipsis inside the width; a cut before that could drop what tells two
// long names apart.
std::string EntryName(StatList* list, int index) {
  const char* name = GetStatNameByIndex(list, index);
  return name ? name : "";
}

// Line drawer state, reset by the item with index 0.
struct LineState {
  bool started = false;  // a point has been placed
  int64_t pctSum = 0;    // of the points placed, for the running mean
  int64_t placed = 0;
  double prevX = 0;
  double prevH[4] = {};
  int labelEnd = -100000;
  int points = 0;
  // A long date line is drawn as the mean of each run of `bucketDays`
  // days (days without hits count as 0): the values of the bucket so far.
  int bucketDays = 1;
  int64_t bucket = -1;
  double bucketSum[4] = {};
  double bucketLast = 0;  // the running average at its last day
  double bucketX0 = 0, bucketX1 = 0;
} gLine;

// Right end of the last year drawn under the monthly bars; reset by the
// first bar.
int gMonthYearEnd = -100000;

// Pie drawer state, reset by the item with index 0.
struct PieState {
  double sum = 0;
  int counter = 0;
} gPie;

}  // namespace

// The monthly bars name the year in a row of its own under the month
// names: under the first bar and under each January.
static void DrawMonthYearLabel(double xStep, StandardPlot* plot, GraphLayout* layout,
                               int position, int index) {
  if (position == 0) gMonthYearEnd = -100000;
  std::tm tm{};
  SecondsToTm(GetStatLastDay(layout->statList, index), &tm, 0);  // full year
  if (position != 0 && tm.tm_mon != 0) return;
  char year[16];
  std::snprintf(year, sizeof year, "%d", tm.tm_year);
  const int bottom = layout->height - layout->topMargin;
  const double centre = layout->leftMargin + position * xStep + (xStep - 11) / 2;
  const int w = static_cast<int>(plot->GetTextWidth(year, 3));
  if (centre - w / 2.0 <= gMonthYearEnd + 2) return;
  plot->DrawCentredText(3, centre, bottom + 17, year, GraphColours[kGraphLabel]);
  gMonthYearEnd = static_cast<int>(centre + w / 2.0);
}

void DrawVerticalBarItem(double xStep, StandardPlot* plot, GraphLayout* layout, int position,
                         int index, int64_t pct, int64_t, int light, int mid, int shadow) {
  if (!plot || !layout) return;
  const int bottom = layout->height - layout->topMargin;
  const int plotHeight = GraphPlotHeight(layout);
  const double x = layout->leftMargin + position * xStep;
  const int64_t h = pct * plotHeight / 100;
  const int barWidth = std::max(static_cast<int>(xStep) - 4, 3);
  plot->DrawVerticalBar(x + 1, static_cast<double>(bottom - h), barWidth - layout->barGap,
                        static_cast<double>(h), light, mid, shadow, layout->depth);
  if (!layout->xLabels) return;
  if (layout->reportId == kReportMonthly) DrawMonthYearLabel(xStep, plot, layout, position, index);
  std::string text;
  if (layout->reportId == kReportWeekly)
    text = GetDayName((index + SettingWeekStartDay()) % 7);
  else if (layout->reportId == kReportMonthly)
    text = GetMonthNameOfTime(GetStatLastDay(layout->statList, index));
  else
    text = EntryName(layout->statList, index);
  const double room = barWidth + layout->barGap;
  if (plot->GetStringWidth(text.c_str(), 1) > room) {
    // Cut by characters, never inside one.
    const size_t blank = text.find(' ');
    text.resize(blank != std::string::npos ? blank : Utf8Advance(text.data(), text.size(), 2));
    if (plot->GetStringWidth(text.c_str(), 1) > room)
      text.resize(Utf8Advance(text.data(), text.size(), 3));
  }
  const std::string shown = plot->ConvertText(text.c_str());
  const int w = static_cast<int>(plot->GetStringWidth(shown.c_str(), 1));
  // Labels that would still touch their neighbours: every second (third,
  // ...) one is drawn, never one over another or a cut-off digit.
  if (w + 2 > xStep) {
    const int stride = static_cast<int>(std::ceil((w + 2) / std::max(xStep, 1.0)));
    if (stride > 1 && position % stride != 0) return;
  }
  plot->DrawString(1, x + (static_cast<int>(xStep - 11) - w) / 2, bottom + 5, text.c_str(),
                   GraphColours[kGraphLabel], 0, 0, 1);
}


void DrawHorizontalBarItem(double yStep, StandardPlot* plot, GraphLayout* layout, int position,
                           int index, int64_t pct, int64_t value, int light, int mid,
                           int shadow) {
  if (!plot || !layout) return;
  int truncateMode = plot->GetTruncateMode();
  const int plotWidth = GraphPlotWidth(layout);
  const double y = layout->topMargin + static_cast<int>(position * yStep);
  const int thickness = std::min(static_cast<int>(yStep) - 4, 20);
  const int length = static_cast<int>(plotWidth * pct * 0.01);
  const double x = layout->leftMargin + 1;
  StatList* list = layout->statList;
  const int label = GraphColours[kGraphLabel];

  if (layout->reportId == kReportClipErrorCodes && value > 0) {
    StatEntry* e = GetStatEntry(list, index);
    double at = x;
    for (int k = 0; k < 4 && e; ++k) {
      const int code = GraphClipErrorCode(layout->domain, k);
      const int c = code ? GetEntryHistory2CountSorted(e, code) : 0;
      if (c < 1) continue;
      const int seg = static_cast<int>(length * (c * 100.0 / value) * 0.01);
      plot->DrawBar(at, y, seg, thickness, plot->lightColours[k], plot->baseColours[k],
                    plot->darkColours[k], layout->depth);
      at += seg;
    }
  } else {
    plot->DrawBar(x, y, length, thickness, light, mid, shadow, layout->depth);
  }

  if (layout->yLabels && value >= 0 && list) {
    std::string name = EntryName(list, index);
    const int id = layout->reportId;
    bool titled = false;
    if (id == kReportServerErrors || id == kReportFailedUrls || id == kReportDirectories ||
        id == kReportTopDirectories || id == kReportUrls || id == kReportDownloads ||
        id == kReportOrganisations) {
      // Addresses show their last segment; other values are cut with an
      // ellipsis like any long label.
      if (IsSiteOrWebAddress(name.c_str()) && name.back() != '/' && name.back() != '\\') {
        std::vector<char> buf(name.begin(), name.end());
        buf.push_back('\0');
        StripTrailingSlash(buf.data());
        const size_t cut = std::string(buf.data()).find_last_of("/\\:");
        name = cut == std::string::npos ? buf.data() : std::string(buf.data() + cut + 1);
      }
    } else if (id == kReportPages || id == kReportPagesHistory || id == kReportPagesLeast ||
               id == kReportEntryPages || id == kReportExitPages || id == kReportKeyPagesTo ||
               id == kReportKeyPagesFrom) {
      if (gSettings.remotetitle) {
        // The page's title from the site, its start kept when cut.
        char host[1024], link[2048], title[512];
        JoinUrl(link, sizeof link, MakeHostLink(layout->domain, host, sizeof host), name.c_str());
        if (RemotePageTitle(link, title, sizeof title)) {
          name = title;
          titled = true;
        }
        truncateMode = 1;
      }
    } else if (id == kReportVisitors || id == kReportVisitorsUnlisted || id == kReportSecondLevelDomains ||
               id == kReportCountries || id == kReportKeyVisitors) {
      if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]))) {
        std::vector<char> out(name.size() + 2);
        ReverseDottedName(name.c_str(), out.data(), out.size());
        name = out.data();
      }
    }
    if (!titled) {
      const size_t http = name.find("http://");
      if (http != std::string::npos) name.erase(0, 7);
      std::vector<char> decoded(name.size() + 1);
      UrlDecode(name.c_str(), decoded.data(), decoded.size());
      name = decoded.data();
    }
    // Measured, cut and drawn as shown: decoded once, bad bytes as "\xhh".
    const double room = layout->leftMargin - plot->MapY(25);
    std::string shown = plot->ConvertText(name.c_str());
    if (plot->GetStringWidth(shown.c_str(), 1) > room)
      shown = plot->FitStringToWidth(shown.c_str(), room, 1, truncateMode);
    plot->DrawRightString(1, layout->leftMargin - 4, y + 2, shown.c_str(), label, 0);
  }

  if (layout->valueLabels && value >= 0) {
    char text[64];
    if (layout->valueKind == kValuePlayTimePerHit)
      FormatClock(static_cast<int32_t>(value), text, sizeof text);
    else
      FormatValueWithUnits(layout->valueKind, text, sizeof text, value);
    const int e = layout->leftMargin + length;
    if (pct >= 91)
      plot->DrawRightText(1, e - 3, y + 2, text, label);
    else
      plot->DrawText(1, e + 5, y + 2, text,
                     gSettings.corporate_look ? StandardColours[kColourBlack]
                                              : StandardColours[kColourWhite]);
  }
}

// One point of the series: the segments from the point before it.
static void LinePoint(StandardPlot* plot, GraphLayout* layout, double x, const double* h,
                      bool firstPoint) {
  const int id = layout->reportId;
  const int bottom = layout->height - layout->topMargin;
  if (!firstPoint) {
    const int blue = StandardColours[kColourBlue];
    if (gSettings.AnalysisMode != kAnalysisModeStreaming && h[0] != 0) {
      const PlotPoint poly[5] = {{gLine.prevX, static_cast<double>(bottom)},
                                 {gLine.prevX, bottom - gLine.prevH[0]},
                                 {x, bottom - h[0]},
                                 {x, static_cast<double>(bottom)},
                                 {gLine.prevX, static_cast<double>(bottom)}};
      plot->FillPolygon(poly, 5, blue);
    }
    if (id != kReportHourly)
      plot->DrawSeriesLine(gLine.prevX, bottom - gLine.prevH[1],
                     gSettings.corporate_look ? blue : GraphColours[kGraphBarShadow], x,
                     bottom - h[1]);
    if (h[2] != 0 || gLine.prevH[2] != 0)
      plot->DrawSeriesLine(gLine.prevX, bottom - gLine.prevH[2], GraphColours[kGraphBarMid], x,
                     bottom - h[2]);
    plot->DrawSeriesLine(gLine.prevX, bottom - gLine.prevH[3], GraphColours[kGraphBarLight], x,
                   bottom - h[3]);
  }
  gLine.prevX = x;
  for (int k = 0; k < 4; ++k) gLine.prevH[k] = h[k];
  ++gLine.points;
}

// Draws the bucket gathered so far as one point at its middle.
static void FlushLineBucket(StandardPlot* plot, GraphLayout* layout) {
  if (gLine.bucket < 0) return;
  const int64_t first = gLine.bucket * gLine.bucketDays;
  const int64_t end = std::min<int64_t>(first + gLine.bucketDays, layout->xDivisions + 1);
  const double days = static_cast<double>(std::max<int64_t>(end - first, 1));
  const double h[4] = {gLine.bucketSum[0] / days, gLine.bucketLast, gLine.bucketSum[2] / days,
                       gLine.bucketSum[3] / days};
  LinePoint(plot, layout, (gLine.bucketX0 + gLine.bucketX1) / 2, h, gLine.points == 0);
  gLine.bucket = -1;
  for (double& v : gLine.bucketSum) v = 0;
}

int LineMeanDays(const GraphLayout* layout) {
  if (!layout || !IsDateLineGraph(layout) || layout->xDivisions <= 0) return 1;
  const double xStep = static_cast<double>(GraphPlotWidth(layout)) / layout->xDivisions;
  if (xStep >= 3) return 1;
  // Days closer than three pixels would draw a solid band: a week, a month
  // (or more) of days make one point then.
  for (int b : {7, 30, 91})
    if (b * xStep >= 4) return b;
  return 365;
}

void DrawLineItem(double xStep, StandardPlot* plot, DomainStats*, GraphLayout* layout,
                  int position, int index, int64_t pct, int64_t pctIn, int64_t pctErr,
                  int64_t) {
  if (!plot || !layout) return;
  const int id = layout->reportId;
  const int L = layout->leftMargin;
  const int bottom = layout->height - layout->topMargin;
  const int plotHeight = GraphPlotHeight(layout);
  const bool dates = IsDateLineGraph(layout);
  if (index == 0) gLine = LineState();
  double x;
  int64_t day = 0;
  if (dates) {
    const int32_t t = GetStatLastDay(layout->statList, index);
    if (t <= 315360000) return;  // no date: nothing to place
    day = t / 86400 - layout->baseTime / 86400;
    // A day outside the window has no place on the axis: the lines begin
    // at the window's first day, never left of the scale.
    if (day < 0 || (layout->xDivisions > 0 && day > layout->xDivisions)) return;
    x = DateLineX(layout, static_cast<int>(day));
  } else {
    x = L + static_cast<int>(position * xStep);
  }
  const bool firstPoint = !gLine.started;
  if (firstPoint) {
    gLine = LineState();
    gLine.started = true;
    gLine.prevX = L;
    if (dates) gLine.bucketDays = LineMeanDays(layout);
  }
  // The running mean of the points placed so far.
  gLine.pctSum += pct;
  ++gLine.placed;
  const double h[4] = {static_cast<double>(pctIn * plotHeight / 100),
                       static_cast<double>(gLine.pctSum / gLine.placed * plotHeight / 100),
                       static_cast<double>(pctErr * plotHeight / 100),
                       static_cast<double>(pct * plotHeight / 100)};
  if (gLine.bucketDays > 1) {
    const int64_t bucket = std::max<int64_t>(day, 0) / gLine.bucketDays;
    if (bucket != gLine.bucket) {
      FlushLineBucket(plot, layout);
      gLine.bucket = bucket;
      gLine.bucketX0 = DateLineX(layout, static_cast<int>(bucket * gLine.bucketDays));
      gLine.bucketX1 = DateLineX(
          layout, static_cast<int>(std::min<int64_t>((bucket + 1) * gLine.bucketDays - 1, layout->xDivisions)));
    }
    for (int k : {0, 2, 3}) gLine.bucketSum[k] += h[k];
    gLine.bucketLast = h[1];
  } else {
    LinePoint(plot, layout, x, h, firstPoint);
  }
  if (layout->xLabels && x >= L && !dates) {
    std::string name = EntryName(layout->statList, index);
    if (id == kReportTimeSlot && name.size() > 5) name.resize(5);
    if (gLine.labelEnd < x - 10) {
      plot->DrawText(1, x - 10, bottom + 4, name.c_str(), GraphColours[kGraphLabel]);
      gLine.labelEnd = static_cast<int>(x - 8 + plot->GetTextWidth(name.c_str(), 1));
    }
  }
}

void FinishLineGraph(StandardPlot* plot, GraphLayout* layout) {
  if (!plot || !layout) return;
  FlushLineBucket(plot, layout);
  // A lone point has no segment to show it: it gets a marker per series.
  if (gLine.points == 1) {
    const int bottom = layout->height - layout->topMargin;
    const int label = GraphColours[kGraphLabel];
    const double x = gLine.prevX;
    if (gLine.prevH[2] != 0)
      plot->FillRectFramed(x - 2, bottom - gLine.prevH[2] - 2, GraphColours[kGraphBarMid], label, x + 2,
                           bottom - gLine.prevH[2] + 2);
    plot->FillRectFramed(x - 2, bottom - gLine.prevH[3] - 2, GraphColours[kGraphBarLight], label, x + 2,
                         bottom - gLine.prevH[3] + 2);
  }
  gLine = LineState();
}

void StandardPlot::DrawPieChart(double percent, GraphLayout* layout, int index, int count,
                                const int* fillColours, const int* sideColours) {
  if (!layout || !fillColours || !sideColours) return;
  if (index == 0) gPie = PieState();
  if (!(percent >= 0)) percent = 0;
  double start = gPie.sum * 3.6;
  double end = (gPie.sum + percent) * 3.6;
  if (static_cast<int>(start) == 0 && static_cast<int>(end + 0.1) == 360) end = 359.999;
  gPie.sum += percent;
  const double cx = layout->width / 2, cy = layout->height - 235;
  const int label = GraphColours[kGraphLabel];
  if (start != end) {
    const int c = gPie.counter % 10;
    const int k = gPie.counter;
    DrawFilledArc(cx, cy, 180, start + 180, end + 180, fillColours[c], sideColours[c]);
    FillRect(24, 15 * k + 59, label, 34, 15 * k + 69);
    FillRect(25, 15 * k + 60, fillColours[c], 33, 15 * k + 68);
    DrawUrlText(1, 38, 15 * k + 58, GetStatNameByIndex(layout->statList, index), label);
    ++gPie.counter;
    if (percent > 1) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f%%", percent);
      const int m = static_cast<int>(start + 180 + (end - start) / 2);
      DrawText(1, cx + ArcCosOffset(m % 360, 396) - 15, cy + ArcSinOffset(m % 360, 243) + 6, text,
               label);
    }
  }
  if (index + 1 == count && end < 359.999) {
    const int k = gPie.counter;
    DrawFilledArc(cx, cy, 180, end + 180, 540, StandardColours[kColourDarkGrey],
                  StandardColours[kColourBlack]);
    FillRect(24, 15 * k + 59, label, 34, 15 * k + 69);
    FillRect(25, 15 * k + 60, StandardColours[kColourDarkGrey], 33, 15 * k + 68);
    DrawUrlText(1, 38, 15 * k + 58, GetGraphText(219).c_str(), label);
  }
}
