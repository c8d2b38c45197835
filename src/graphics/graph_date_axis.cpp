// Day, month and year labels of a date axis, for any span from one day to
// many years. Each kind has a row of its own (days, months 8 pixels lower,
// years 17 lower); every label and tick drawn keeps its box, and a label
// that would meet one already drawn is left out. Labels are placed in the
// order of what a reader needs most: the first and the last day, the month
// names (each at its first day shown; a month starting just after the first
// day goes before the first day's month name, which then ends at its day),
// the years, then the day numbers. When the days stand too close for every
// (second, third) one to be numbered, the axis numbers the first day of each
// week only, and past that the months or years alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/settings_access.h"
#include "graphics/graph_renderer.h"
#include "graphics/standard_plot.h"

namespace {

constexpr int kAxisLabelHeight = 8;  // the tiny font's glyph height
constexpr int kMonthRow = 8;
constexpr int kYearRow = 17;
constexpr int kTickLength = 2;

struct LabelBox {
  double left, top, right, bottom;
  bool Meets(const LabelBox& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

class DateAxis {
 public:
  DateAxis(StandardPlot* plot, int colour) : plot_(plot), colour_(colour) {}

  // Draws `text` centred at x with its top at y unless it would meet a
  // label or tick already drawn (side by side they stay two pixels apart).
  bool Place(bool asString, double x, double y, const char* text) {
    const double w = Width(asString, text);
    const LabelBox box{x - w / 2 - 1, y, x + w / 2 + 1, y + kAxisLabelHeight};
    for (const LabelBox& o : boxes_)
      if (box.Meets(o)) return false;
    boxes_.push_back(box);
    if (asString)
      plot_->DrawCentredString(3, x, y, text, colour_);
    else
      plot_->DrawCentredText(3, x, y, text, colour_);
    return true;
  }
  double Width(bool asString, const char* text) const {
    return asString ? plot_->GetStringWidth(text, 3) : plot_->GetTextWidth(text, 3);
  }
  // A tick from (x, y) down, unless it would cross a label.
  void Tick(double x, double y) {
    const LabelBox box{x, y, x + 1, y + kTickLength};
    for (const LabelBox& o : boxes_)
      if (box.Meets(o)) return;
    boxes_.push_back(box);
    plot_->StrokeLine(x, y, colour_, x, y + kTickLength);
  }

 private:
  StandardPlot* plot_;
  int colour_;
  std::vector<LabelBox> boxes_;
};

struct Day {
  const AxisDay* at;
  std::tm tm;
};

}  // namespace

std::vector<double> DrawDateAxis(StandardPlot* plot, const std::vector<AxisDay>& days,
                                 double pitch, bool ticks, int colour, bool endYears) {
  std::vector<double> marked;  // x of every day a label or tick names
  if (!plot || days.empty()) return marked;
  std::vector<Day> d;
  d.reserve(days.size());
  for (const AxisDay& a : days) {
    Day day{&a, {}};
    SecondsToTm(a.t, &day.tm, 0);  // full year
    d.push_back(day);
  }
  const size_t n = d.size(), last = n - 1;
  const double room = pitch > 0 ? pitch : 1;
  const double dayWidth = plot->GetTextWidth("28", 3) + 3;
  double monthWidth = 0;
  for (int m = 0; m < 12; ++m) monthWidth = std::max(monthWidth, plot->GetStringWidth(GetMonthName(m), 3));
  // Every s-th day, or (s > 3) the first day of each week, or none.
  const int stride = static_cast<int>(std::min(std::ceil(dayWidth / room), 1e6));
  const bool weeks = stride > 3 && 7 * room >= dayWidth;
  const bool months = 28 * room >= monthWidth + 3;
  const int weekStart = SettingWeekStartDay();

  DateAxis axis(plot, colour);
  char text[32];
  std::vector<bool> numbered(n, false);
  auto number = [&](size_t i) {
    std::snprintf(text, sizeof text, "%d", d[i].tm.tm_mday);
    if (axis.Place(false, d[i].at->x, d[i].at->y, text)) numbered[i] = true;
  };
  auto monthName = [&](size_t i) {
    std::snprintf(text, sizeof text, "%.16s", GetMonthName(d[i].tm.tm_mon));
    return axis.Place(true, d[i].at->x, d[i].at->y + kMonthRow, text);
  };
  auto year = [&](size_t i) {
    std::snprintf(text, sizeof text, "%d", d[i].tm.tm_year);
    return axis.Place(false, d[i].at->x, d[i].at->y + kYearRow, text);
  };
  auto newMonth = [&](size_t i) {
    return i == 0 || d[i].tm.tm_mon != d[i - 1].tm.tm_mon || d[i].tm.tm_year != d[i - 1].tm.tm_year;
  };

  number(0);
  if (n > 1) number(last);
  auto sameMonth = [&](size_t i, size_t j) {
    return d[i].tm.tm_mon == d[j].tm.tm_mon && d[i].tm.tm_year == d[j].tm.tm_year;
  };
  bool lastMonthNamed = false;
  if (months)
    for (size_t i = 1; i < n; ++i)
      if (newMonth(i) && monthName(i) && sameMonth(i, last)) lastMonthNamed = true;
  // The first day's month: centred on its day, or ending at it when the
  // next month's name stands close.
  if (monthName(0)) {
    lastMonthNamed = lastMonthNamed || sameMonth(0, last);
  } else {  // `text` still holds the name
    const double w = axis.Width(true, text);
    const double x = d[0].at->x - w / 2;
    if (x - w / 2 - 1 >= 0 && axis.Place(true, x, d[0].at->y + kMonthRow, text))
      lastMonthNamed = lastMonthNamed || sameMonth(0, last);
  }
  // The last month keeps its name under the last day when its first day
  // shown has no room for it (or the months are too narrow to name).
  if (!lastMonthNamed) monthName(last);
  // The ends first where they must carry their years: the other years give
  // way to them.
  int firstYearShown = -1, lastYearShown = -1;
  if (endYears) {
    if (year(0)) firstYearShown = d[0].tm.tm_year;
    if (n > 1 && year(last)) lastYearShown = d[last].tm.tm_year;
  }
  // Each year under its first day shown, or under the first month start of
  // that year with room for it (on a slanted floor the first day's year can
  // meet the next month's name), or under the last day.
  for (size_t i = 0; i < n;) {
    size_t next = i + 1;
    while (next < n && d[next].tm.tm_year == d[i].tm.tm_year) ++next;
    const bool shown = d[i].tm.tm_year == firstYearShown || d[i].tm.tm_year == lastYearShown;
    for (size_t k = i; k < next && !shown; ++k)
      if ((k == i || newMonth(k) || k == last) && year(k)) break;
    i = next;
  }
  for (size_t i = 1; i < last; ++i) {
    if (weeks ? d[i].tm.tm_wday == weekStart : stride <= 3 && i % static_cast<size_t>(stride) == 0)
      number(i);
  }

  for (size_t i = 0; i < n; ++i) {
    if (pitch >= 4 || numbered[i] || (months && newMonth(i))) {
      if (ticks) axis.Tick(d[i].at->x, d[i].at->y - kTickLength);
      marked.push_back(d[i].at->x);
    }
  }
  return marked;
}
