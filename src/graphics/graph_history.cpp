// The 3D day history (a ribbon per item over the days, in an isometric box)
// and the session scatter graph.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>

#include "common/dates.h"
#include "common/settings_access.h"
#include "settings/lang_strings.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_renderer.h"
#include "graphics/standard_plot.h"
#include "engine/lists/report_domain.h"
#include "settings/settings_record.h"

namespace {

// Previous day of the ribbon being drawn.
struct HistoryState {
  // Distance along the day axis, in pixels, where the previous day was drawn. These three fields
  // are shared by all calls of DrawHistoryItem, so one ribbon must be finished, its days in rising
  // order from 0, before the next begins.
  double prevOffset = 0;
  double prevHeight = 0;
  // Kept beside the height so that a day of zero after a day with hits still draws its falling
  // slope.
  int64_t prevPct = 0;
} gHistory;

// Session scatter: page count of the session being read.
void FillQuad(StandardPlot* plot, double ax, double ay, double bx, double by, double cx,
              double cy, double dx, double dy, int colour) {
  const PlotPoint p[4] = {{ax, ay}, {bx, by}, {cx, cy}, {dx, dy}};
  plot->FillPolygon(p, 4, colour);
}

}  // namespace

namespace {

// Which days of a floor get a grid line: each day while days stand four
// pixels apart, else the steps the date axis names (week starts, month
// starts or years), so a long floor keeps a readable grid.
enum class GridDays { kEach, kWeeks, kMonths, kYears };

GridDays FloorGridDays(StandardPlot* plot, double pitch) {
  if (pitch >= 4) return GridDays::kEach;
  const double dayWidth = plot->GetTextWidth("28", 3) + 3;
  double monthWidth = 0;
  for (int m = 0; m < 12; ++m) monthWidth = std::max(monthWidth, plot->GetStringWidth(GetMonthName(m), 3));
  // A pitch of zero or less would break the division below, so it counts as one pixel.
  const double room = pitch > 0 ? pitch : 1;
  if (std::ceil(dayWidth / room) > 3 && 7 * room >= dayWidth) return GridDays::kWeeks;
  if (28 * room >= monthWidth + 3) return GridDays::kMonths;
  return GridDays::kYears;
}

// Index 0 always has a line, whatever its weekday or date, so the grid begins at the edge of the
// floor.
bool OnFloorGrid(GridDays every, int64_t t, int index) {
  if (every == GridDays::kEach || index == 0) return true;
  std::tm tm{};
  SecondsToTm(static_cast<int32_t>(t), &tm, 0);
  switch (every) {
    case GridDays::kWeeks: return tm.tm_wday == SettingWeekStartDay();
    case GridDays::kMonths: return tm.tm_mday == 1;
    default: return tm.tm_mday == 1 && tm.tm_mon == 0;
  }
}

}  // namespace

// Draws the floor as a diamond W wide and W / 2 high, with two walls 100 pixels tall behind it.
// With a left margin of 50 and a width of 660, W is 600 and the corners lie at (350, T), (650, T +
// 150), (350, T + 300) and (50, T + 150). DrawHistoryItem derives L, T and W by the same formulas,
// and both must change together or the ribbons leave the box.
void DrawHistoryFloor(StandardPlot* plot, GraphLayout* layout, int, int, int, int floorColour,
                      int gridColour) {
  if (!plot || !layout) return;
  const double L = layout->leftMargin, T = layout->topMargin;
  const double W = layout->width - L - 10;
  const int border = GraphColours[kGraphBorder];
  const PlotPoint floor[4] = {{L + W / 2, T}, {L + W, T + W / 4}, {L + W / 2, T + W / 2}, {L, T + W / 4}};
  plot->FillPolygon(floor, 4, floorColour);
  plot->DrawPolygon(floor, 4, border);
  const PlotPoint left[4] = {{L, T + W / 4}, {L, T + W / 4 - 100}, {L + W / 2, T - 100}, {L + W / 2, T}};
  plot->FillPolygon(left, 4, GraphColours[kGraphBarLight]);
  plot->DrawPolygon(left, 4, border);
  const PlotPoint right[4] = {{L + W, T + W / 4}, {L + W, T + W / 4 - 100}, {L + W / 2, T - 100}, {L + W / 2, T}};
  plot->FillPolygon(right, 4, GraphColours[kGraphBarMid]);
  plot->DrawPolygon(right, 4, border);

  if (layout->xTicks && layout->xDivisions > 0) {
    const double step = W / layout->xDivisions;
    // The day axis covers only half of W horizontally, so neighbouring days are step / 2 apart in
    // x.
    const GridDays every = FloorGridDays(plot, step / 2);
    if (step > 1 || every != GridDays::kEach) {
      for (int i = 0; i < layout->xDivisions; ++i) {
        if (!OnFloorGrid(every, layout->baseTime + static_cast<int64_t>(i) * 86400, i)) continue;
        // A day moves `a` to the right and a / 2 down along the front left edge. Its line crosses
        // the floor to the back right edge and then climbs the right wall.
        const double a = i * step / 2;
        const double x1 = L + a, y1 = T + W / 4 + a / 2, x2 = L + a + W / 2, y2 = T + a / 2;
        // Dashes are kept for widely spaced days; closer lines are drawn solid.
        if (step > 14) {
          plot->DrawDashedLine(x1, y1, gridColour, x2, y2);
          plot->DrawDashedLine(x2, y2, gridColour, x2, y2 - 100);
        } else {
          plot->DrawLine(x1, y1, gridColour, x2, y2);
          plot->DrawLine(x2, y2, gridColour, x2, y2 - 100);
        }
      }
    }
  }
  if (layout->yTicks && layout->yDivisions > 0) {
    for (int i = 0; i < layout->yDivisions; ++i) {
      // Five divisions give heights 0, 20, 40, 60 and 80. The line at 100 is already there as the
      // wall's outline.
      const double h = i * 100.0 / layout->yDivisions;
      plot->DrawLine(L, T + W / 4 - h, gridColour, L + W / 2, T - h);
      plot->DrawLine(L + W, T + W / 4 - h, gridColour, L + W / 2, T - h);
    }
  }
}

// Draws one day's piece of one ribbon, from the previous day held in gHistory to this one. Higher
// items stand nearer the viewer and paint over lower ones, so items should come in rising order.
void DrawHistoryItem(double xStep, StandardPlot* plot, DomainStats*, GraphLayout* layout,
                     int item, int day, int count, int64_t pct) {
  if (!plot || !layout || count <= 0) return;
  const double L = layout->leftMargin, T = layout->topMargin;
  const double W = layout->width - L - 10;
  // Colours repeat after ten items, and adding ten keeps the index in 0 to 9 even for a negative
  // item: -3 gives 7.
  const int c = ((item % 10) + 10) % 10;
  const int light = plot->lightColours[c];
  const int front = plot->seriesColours[std::min(8 + c, 17)];
  // The last day stands on the front edge of the floor; a day past it would
  // run the ribbon out of the box and off the image.
  if (day > layout->xDivisions) return;
  const double dayOffset = HistoryDayOffset(layout, day);
  // One unit of `pct` is one pixel, so 100 reaches the top of the walls.
  const double h = static_cast<double>(std::min<int64_t>(pct, 1000));
  // Each item moves left by its share of W / 2 and down by half as much, along the floor's other
  // axis. With W = 600 and 6 items, item 2 is shifted 100 left and 50 down.
  const double itemShift = item * (W / 2) / count;
  const double y0 = T + itemShift / 2;
  const double x0 = L - itemShift;
  // Ribbon thickness: 6 items give 25 pixels, 14 give about 10.7, and from 15 on it stays at 4.
  const double t = count < 15 ? 150.0 / count : 4;
  if (day <= 0) {
    // The number stands at the ribbon's right end. From 26 items on only every other one is
    // written (1, 3, 5), to keep them apart.
    if (count < 26 || item % 2 == 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", item + 1);
      plot->DrawText(3, x0 + W + 1, y0 + W / 4, text, GraphColours[kGraphLabel]);
    }
    // The first day becomes its own predecessor, so nothing left from the ribbon before can draw a
    // slope into this one.
    gHistory.prevOffset = dayOffset;
    gHistory.prevHeight = h;
    gHistory.prevPct = pct;
    // A history of one day: each ribbon is a block standing on that day
    // (as deep as a ribbon is wide), never a slope to a day not logged.
    if (layout->days == 1) gHistory.prevOffset = dayOffset - t / 2;
  }
  const double x1 = x0 - t;
  const double p = gHistory.prevOffset, hp = gHistory.prevHeight;
  // Suffix b is the base and t the top; y grows downwards, so the height is subtracted. The rear
  // edge of the ribbon lies t to the right and t / 2 higher.
  const double px = x1 + p + W / 2, pb = y0 + t / 2 + p / 2, pt = pb - hp;
  const double off = layout->days == 1 ? dayOffset + t / 2 : dayOffset;
  const double cx = x1 + off + W / 2, cb = y0 + t / 2 + off / 2, ct = cb - h;
  // Between two empty days nothing is drawn, which leaves the floor visible.
  if (pct != 0 || gHistory.prevPct != 0) {
    const int edge = StandardColours[kColourDarkGrey];
    // Top face first, then the end face at this day, then the front, which must come last to cover
    // the others where they overlap.
    FillQuad(plot, px, pt, px + t, pt - t / 2, cx + t, ct - t / 2, cx, ct, light);
    if (xStep > 3) plot->DrawLine(px, pt, edge, px + t, pt - t / 2);
    FillQuad(plot, cx, ct, cx + t, ct - t / 2, cx + t, cb - t / 2, cx, cb, light);
    if (xStep > 3) plot->DrawLine(cx, ct, edge, cx + t, ct - t / 2);
    FillQuad(plot, px, pb, px, pt, cx, ct, cx, cb, front);
    if (xStep > 3) plot->DrawLine(px, pb, edge, px, pt);
    plot->SetPixel(px, pt, edge);
  }
  // Updated for empty days too, so that the next rise starts from this day and not from the last
  // one with hits.
  gHistory.prevOffset = dayOffset;
  gHistory.prevHeight = h;
  gHistory.prevPct = pct;
}

// The run's own domain takes no hit when every hit names its host; a
// domain without days has no ribbon and no row in the key.
std::vector<DomainStats*> VHostRibbonDomains(DomainStats* first, int limit) {
  std::vector<DomainStats*> ribbons;
  // Domains left out do not count towards the limit, and the order of the list is kept. The
  // pointers are borrowed from that list.
  for (DomainStats* d = first; d && static_cast<int>(ribbons.size()) < limit; d = d->next)
    if (GetStatCount(GetDomainList(d, kListDate)) > 0) ribbons.push_back(d);
  return ribbons;
}

// Handles one visitor per call, with a dot for each session at its duration and page count. The
// mean lines and the trend come with the last index, so that call has to be made, and made last,
// for them to lie over the dots.
void DrawSessionItem(StandardPlot* plot, DomainStats* domain, GraphLayout* layout, int index,
                     int64_t sessionMax, int64_t axisMax, int trendColour) {
  if (!plot || !layout) return;
  StatList* visitors = layout->statList;
  StatList* urls = GetDomainList(domain, kListUrl);
  const double L = layout->leftMargin;
  const double W = layout->width - L - 10;
  const double plotHeight = GraphPlotHeight(layout);
  const double bottom = layout->height - layout->topMargin;
  const int64_t sessions = GetTotalSessions(visitors);
  // Without sessions the mean is -1, which makes xMax -15 below; the tests for xMax > 0 then
  // suppress all drawing.
  const double meanDuration =
      sessions > 0 ? static_cast<double>(GetTotalDuration(visitors)) / sessions : -1;
  const double meanPages = sessions > 0 ? static_cast<double>(GetTotalPages(visitors)) / sessions : 0;
  double xMax = static_cast<double>(sessionMax);
  // Keeps a few very long sessions from squeezing the rest: with a mean of 60 and a longest of
  // 7200, 60 is under 480, so the axis ends at 900. The page axis is cut likewise, to a rounded 20
  // times the mean.
  if (sessionMax == 0 || meanDuration < sessionMax / 15.0) xMax = 15 * meanDuration;
  double yMax = static_cast<double>(axisMax);
  if (meanPages < axisMax / 10.0) yMax = NiceAxisMaximum(20 * meanPages);

  const StatEntry* e = GetStatEntry(visitors, index);
  const SessionRec* rec = e ? e->session : nullptr;
  const int dot = gSettings.corporate_look ? StandardColours[kColourBlack] : StandardColours[kColourWhite];
  int32_t start = 0;
  int pages = 0;
  const int n = SessionRecCount(rec);
  for (int i = 0; i < n; ++i) {
    const int32_t code = SessionRecCode(rec, i);
    const int32_t value = SessionRecValue(rec, i);
    if (code == kEventSessionStart) {
      start = value;
    } else if (code == kEventBytes) {
      const int32_t before = i > 0 ? SessionRecValue(rec, i - 1) : start;
      const double duration = static_cast<double>(before) - start + 30;
      // Sessions at or beyond an axis end are dropped, not drawn on the border.
      if (duration >= 1 && duration < xMax && pages < yMax && xMax > 0 && yMax > 0)
        plot->SetPixel(L + W * duration / xMax, bottom - plotHeight * pages / yMax, dot);
      pages = 1;
    } else if (code > kEventLastCode) {
      // Only hits whose hash is found in the domain's URL list count as pages.
      if (FindStatIndexByHash(urls, static_cast<uint32_t>(value)) >= 0) ++pages;
    }
  }

  const int last = CountStatsFiltered(visitors, nullptr) - 1;
  if (index >= last && xMax > 0 && yMax > 0) {
    const int grey = StandardColours[kColourDarkGrey];
    const double yMean = bottom - plotHeight * meanPages / yMax;
    const double xMean = L + W * meanDuration / xMax;
    plot->DrawLine(L, yMean, grey, L + W, yMean);
    plot->DrawLine(xMean, bottom - plotHeight, grey, xMean, bottom);
    if (meanDuration > 0) {
      // Trend: pages per second of the mean session, clipped to the plot.
      const double slope = (meanPages / yMax * plotHeight) / (meanDuration / xMax * W);
      // The trend normally ends at the top edge: a slope of 0.5 in a plot 200 high and 600 wide
      // gets there after 400 pixels. A slope of 0.25 would need 800, so the line stops at the
      // right edge, 150 above the bottom.
      double x2 = L + (slope > 0 ? plotHeight / slope : W);
      double y2 = bottom - plotHeight;
      if (x2 > L + W) {
        x2 = L + W;
        y2 = bottom - slope * W;
      }
      plot->DrawLine(L, bottom, trendColour, x2, y2);
    }
  }
}
