// Date graphs of recent years: every day is placed, years read true and no
// axis label is drawn over another.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <utility>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "common/settings_access.h"
#include "common/utf8.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "graphics/raster/raster_image.h"
#include "graphics/standard_plot.h"
#include "engine/lists/report_domain.h"
#include "net/net_peers.h"
#include "netclient/http_client.h"
#include "reports/report_utils.h"
#include "settings/colours.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"
#include "support/test_support.h"
#include "recording_plot.h"

namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kFirst = 1449273600;  // 2015-12-05, the run crosses into 2016

// The run's days, as the engine would report them: the virtual-host history
// spans the whole run.
int32_t gRunFirst = 0, gRunLast = 0;
int32_t RunFirst() { return gRunFirst; }
int32_t RunLast() { return gRunLast; }

class GraphDatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings(&gSettings, 0);
    ResetGraphColourTable();
    std::snprintf(gSettings.out, sizeof gSettings.out, "%s/index.html", dir.path().c_str());
    domain = new DomainStats{};
    std::snprintf(domain->name, sizeof domain->name, "%s", "example.com");
    CommonLayerHooks hooks = hooks_.saved();
    hooks.settings.runFirstDay = RunFirst;
    hooks.settings.runLastDay = RunLast;
    hooks_.Register(hooks);
  }
  void TearDown() override {
    for (StatList* l : lists) {
      DestroyStatList(l);
      delete l;
    }
    for (DomainStats* h : hosts) delete h;
    SetDomainCount(domain, 0);
    delete domain;
    SetDefaultSettings(&gSettings, 0);
    ResetGraphColourTable();
  }
  // One entry per day from `first`, named as the date list names them.
  StatList* AddDays(ReportList role, int32_t first, int days, DomainStats* owner = nullptr) {
    DomainStats* domain = owner ? owner : this->domain;
    StatList* list = new StatList{};
    InitStatList(list, domain, days);
    for (int i = 0; i < days; ++i) {
      StatEntry* e = FindOrAddStat(list, std::to_string(i + 10).c_str());
      e->hits = static_cast<uint32_t>(50 + (i * 37) % 90);
      e->bytes = 4000 + 100 * i;
      e->pages = 10 + i % 7;
      e->lastHit = first + i * kDay + 3600;
      list->hits += e->hits;
      list->bytes += e->bytes;
      list->pages += e->pages;
    }
    *GetDomainListSlot(domain, role) = list;
    lists.push_back(list);
    domain->firstDay = first;
    domain->lastDay = first + (days - 1) * kDay + 7200;
    domain->days = days;
    gRunFirst = first + 3600;  // the first hit
    gRunLast = domain->lastDay;
    return list;
  }

  // Items with a day history over `days` days from `first`.
  StatList* AddHistory(const std::vector<std::string>& names, int days, int32_t first = kFirst) {
    AddDays(kListDate, first, days);  // the span
    StatList* list = new StatList{};
    InitStatList(list, domain, static_cast<int>(names.size()));
    list->historyFlags = kHistoryFirst;
    lists.push_back(list);
    for (size_t i = 0; i < names.size(); ++i) {
      StatEntry* e = FindOrAddStat(list, names[i].c_str());
      e->history = NewTimeRec();
      for (int d = 0; d < days; ++d)
        for (size_t k = 0; k <= (i + static_cast<size_t>(d)) % 5; ++k) {
          TimeRecAdd(e->history, first / kDay + d, 100);
          ++e->hits;
        }
      list->hits += e->hits;
    }
    return list;
  }
  // Virtual hosts chained after the domain, each with its days. The run's
  // own domain spans the run but, as when every hit names its host, has no
  // day of its own unless `leadHasDays`.
  void AddHosts(const std::vector<std::string>& names, int days, bool leadHasDays = false, int32_t first = kFirst) {
    AddDays(kListDate, first, days);
    if (!leadHasDays) *GetDomainListSlot(domain, kListDate) = nullptr;
    DomainStats* last = domain;
    for (const std::string& name : names) {
      DomainStats* h = new DomainStats{};
      std::snprintf(h->name, sizeof h->name, "%s", name.c_str());
      AddDays(kListDate, first, days, h);
      hosts.push_back(h);
      last->next = h;
      last = h;
    }
    SetDomainCount(domain, static_cast<int>(names.size()));
  }

  testsupport::TempDir dir;
  DomainStats* domain = nullptr;
  std::vector<StatList*> lists;
  std::vector<DomainStats*> hosts;
  testsupport::LayerHooksScope<RegisterCommonLayerHooks, RegisteredCommonLayerHooks> hooks_;
};

// True when the box and the convex polygon share an area (no axis of either
// separates them).
bool Overlaps(const Box& b, const std::vector<PlotPoint>& poly) {
  const PlotPoint corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  std::vector<PlotPoint> axes = {{1, 0}, {0, 1}};
  for (size_t i = 0; i < poly.size(); ++i) {
    const PlotPoint& p = poly[i];
    const PlotPoint& q = poly[(i + 1) % poly.size()];
    axes.push_back({q.y - p.y, p.x - q.x});
  }
  for (const PlotPoint& a : axes) {
    double b0 = 1e18, b1 = -1e18, p0 = 1e18, p1 = -1e18;
    for (const PlotPoint& c : corners) {
      b0 = std::min(b0, c.x * a.x + c.y * a.y);
      b1 = std::max(b1, c.x * a.x + c.y * a.y);
    }
    for (const PlotPoint& c : poly) {
      p0 = std::min(p0, c.x * a.x + c.y * a.y);
      p1 = std::max(p1, c.x * a.x + c.y * a.y);
    }
    if (b1 <= p0 || p1 <= b0) return false;
  }
  return true;
}

// Labels of one row (same y) must not touch.
void ExpectApart(std::vector<Label> labels, const char* what) {
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Label& a = labels[i];
      const Label& b = labels[j];
      if (a.y != b.y) continue;
      const double gap = a.x < b.x ? (b.x - b.width / 2) - (a.x + a.width / 2)
                                   : (a.x - a.width / 2) - (b.x + b.width / 2);
      EXPECT_GT(gap, 0) << what << ": '" << a.text << "' at " << a.x << " and '" << b.text
                        << "' at " << b.x;
    }
}

bool Has(const std::vector<Label>& labels, const std::string& text) {
  for (const Label& l : labels)
    if (l.text == text) return true;
  return false;
}

TEST_F(GraphDatesTest, DailyGraphPlacesDaysAfter2009AndPrintsTrueYears) {
  // A short and a long run: day numbers thin out on the long one.
  for (int days : {40, 400}) {
    StatList* list = AddDays(kListDate, kFirst, days);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 5, 0, "Daily", "Daily", "Day", 2, 0, 0), 1);
    EXPECT_GT(plot.lines, days / 7) << days;  // the value curves, day by day or week by week
    EXPECT_TRUE(Has(plot.centred, "2015")) << days;
    EXPECT_TRUE(Has(plot.centred, "2016")) << days;
    for (const Label& l : plot.centred) EXPECT_NE(l.text.substr(0, 2), "39") << l.text;
    ExpectApart(plot.centred, "daily axis");
  }
}

std::string DayOfMonth(int32_t t) {
  const time_t tt = t;
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return std::to_string(tm.tm_mday);
}

Box LabelBoxOf(const Label& l) { return {l.x - l.width / 2, l.y, l.x + l.width / 2, l.y + 8}; }

// Every date axis, from one day to ten years: no two labels' boxes meet, nor
// a label and a tick or axis line; the first and the last day are named; the
// years are named; up to 400 days every month shown has its name, at its
// first day and in the order of the months; the axis title stands clear
// below the labels; and nothing leaves the image. The day-name row of the
// Weekly bars never overprints either. Runs start early in a month (whose
// first day stands near the next month's start on a long axis) and mid-month.
TEST_F(GraphDatesTest, DateAxisLabelsNeverOverprint) {
  LoadLanguage("English", 1);
  struct Graph {
    int id;
    const char* name;
  } graphs[] = {{5, "Daily"}, {6, "RecentDays"}, {7, "Weekly"}, {4, "HourlyHist"}, {0, "VHostHist"}};
  constexpr int32_t kOctober17 = 1445040000;  // 2015-10-17
  for (const Graph& g : graphs) {
    for (int32_t start : {kFirst, kOctober17}) {
      for (int days : {1, 2, 9, 40, 400, 3650}) {
        SCOPED_TRACE(std::string(g.name) + " " + std::to_string(days) + " from " + std::to_string(start));
        StatList* list = nullptr;
        if (g.id == 4) {
          list = AddHistory({"/a.html", "/b.html", "/c.html"}, days, start);
        } else if (g.id == 0) {
          AddHosts({"a.example", "b.example"}, days, false, start);
        } else {
          list = AddDays(kListDate, start, g.id == 7 ? 7 : days);
          if (g.id == 7) AddDays(kListDate, start, days);  // the span, for the domain
        }
        RecordingPlot plot;
        ASSERT_EQ(DrawReportGraph(&plot, domain, list, g.id, 0, g.name, g.name, "Day", 2, 0, 0), 1);
        if (g.id == 7) {
          std::vector<Label> names;
          for (const Label& l : plot.strings)
            if (l.y > plot.imageHeight / 2 && l.text != "Day")
              names.push_back({l.text, l.x + l.width / 2, l.y, l.width});
          EXPECT_EQ(names.size(), 7u);
          ExpectApart(names, "weekday names");
          domain->next = nullptr;
          continue;
        }
        std::vector<Label> axis;
        for (const Label& l : plot.centred)
          if (l.size == 3) axis.push_back(l);
        ASSERT_FALSE(axis.empty());
        size_t faults = 0;
        for (size_t i = 0; i < axis.size(); ++i) {
          const Box a = LabelBoxOf(axis[i]);
          EXPECT_TRUE(a.left >= 0 && a.right <= plot.imageWidth && a.bottom <= plot.imageHeight)
              << "'" << axis[i].text << "' at " << axis[i].x << "," << axis[i].y;
          for (size_t j = i + 1; j < axis.size(); ++j)
            if (a.Meets(LabelBoxOf(axis[j])) && ++faults < 4)
              ADD_FAILURE() << "'" << axis[i].text << "' at " << axis[i].x << "," << axis[i].y
                            << " meets '" << axis[j].text << "' at " << axis[j].x << "," << axis[j].y;
          for (const Box& tick : plot.strokes)
            if (a.Meets(tick) && ++faults < 4)
              ADD_FAILURE() << "'" << axis[i].text << "' at " << axis[i].x << "," << axis[i].y
                            << " meets a tick at " << tick.left << "," << tick.top;
        }
        EXPECT_EQ(faults, 0u);

        // The first and the last day: their numbers stand leftmost and
        // rightmost (a month name may end at the first day).
        const int32_t lastDay = start + (days - 1) * kDay;
        const int32_t firstDay = g.id == 6 ? lastDay - 30 * kDay : start;
        double left = 1e9, right = -1e9;
        for (const Label& l : axis) {
          if (std::isalpha(static_cast<unsigned char>(l.text[0]))) continue;
          left = std::min(left, l.x);
          right = std::max(right, l.x);
        }
        auto named = [&](const std::string& text, double x) {
          for (const Label& l : axis)
            if (l.text == text && l.x == x) return true;
          return false;
        };
        EXPECT_TRUE(named(DayOfMonth(firstDay), left)) << DayOfMonth(firstDay);
        EXPECT_TRUE(named(DayOfMonth(lastDay), right)) << DayOfMonth(lastDay);

        // Years are named: more than one over a span of years.
        const auto years = std::count_if(axis.begin(), axis.end(), [](const Label& l) {
          return l.text.size() == 4 && l.text.compare(0, 2, "20") == 0;
        });
        EXPECT_GE(years, g.id != 6 && days >= 400 ? 2 : 1);
        // Up to 400 days, the month names from left to right are the months
        // shown, each once: the first day's month, then every month start.
        std::vector<std::pair<double, std::string>> drawn;
        for (const Label& l : axis)
          if (l.text.size() == 3 && std::isalpha(static_cast<unsigned char>(l.text[0]))) drawn.push_back({l.x, l.text});
        std::sort(drawn.begin(), drawn.end());
        std::string shown, wanted;
        for (const auto& m : drawn) shown += m.second + " ";
        for (int32_t t = firstDay; t <= lastDay && days <= 400; t += kDay) {
          const time_t tt = t;
          std::tm tm{};
          gmtime_r(&tt, &tm);
          if (t == firstDay || tm.tm_mday == 1) wanted += std::string(GetMonthName(tm.tm_mon)) + " ";
        }
        if (days <= 400) {
          EXPECT_EQ(shown, wanted);
        }

        // The axis title ("Day", or the history's "Days") meets no label.
        const Label* title = nullptr;
        for (const Label& l : plot.centred)
          if (l.size == 1 && l.text == "Day") title = &l;
        for (const Label& l : plot.strings)
          if (l.text == "Days") title = &l;
        ASSERT_NE(title, nullptr);
        for (const DrawnText& t : plot.texts) {
          if (t.text != title->text) continue;
          for (const Label& l : axis) EXPECT_FALSE(t.box.Meets(LabelBoxOf(l))) << l.text;
        }
        domain->next = nullptr;
      }
    }
  }
}

// A graph of one day draws its day: a marker on the Daily line, and in the
// 3D history a block per item on that day only, none reaching to a next
// day, with the one day named once.
TEST_F(GraphDatesTest, OneDayGraphsDrawTheirPoint) {
  {
    StatList* list = AddDays(kListDate, kFirst, 1);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 5, 0, "Daily", "Daily", "Day", 2, 0, 0), 1);
    ASSERT_FALSE(plot.framed.empty());
    const Box& marker = plot.framed.back();
    EXPECT_GT(marker.left, 66);  // inside the plot, off the axis
    EXPECT_LT(marker.right, plot.imageWidth - 10);
    EXPECT_LT(marker.top, plot.imageHeight - 50);  // above the floor: the day has hits
  }
  {
    StatList* list = AddHistory({"/a.html", "/b.html"}, 1);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 4, 0, "History", "History", "Day", 2, 0, 0), 1);
    // The floor and two walls, then each item's faces.
    ASSERT_GT(plot.filled.size(), 3u);
    const Box floor = BoxOf(plot.filled[0].data(), static_cast<int>(plot.filled[0].size()));
    for (size_t k = 3; k < plot.filled.size(); ++k) {
      const Box b = BoxOf(plot.filled[k].data(), static_cast<int>(plot.filled[k].size()));
      // Well inside the floor's span: no slope down to the front edge.
      EXPECT_LT(b.right, floor.right - 100) << k;
      EXPECT_GT(b.right - b.left, 0) << k;
    }
    size_t dayLabels = 0;
    for (const Label& l : plot.centred) dayLabels += l.text == DayOfMonth(kFirst);
    EXPECT_EQ(dayLabels, 1u);
    for (const Label& l : plot.centred) EXPECT_NE(l.text, DayOfMonth(kFirst + kDay));
  }
}

// Long daily lines stay readable: past a few hundred days the points stand
// at least three pixels apart (weekly or monthly means), and short ones keep
// a point per day.
TEST_F(GraphDatesTest, LongDailyLinesKeepTheirPointsApart) {
  for (int days : {40, 400, 3650}) {
    SCOPED_TRACE(days);
    StatList* list = AddDays(kListDate, kFirst, days);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 5, 0, "Daily", "Daily", "Day", 2, 0, 0), 1);
    ASSERT_FALSE(plot.series.empty());
    double narrowest = 1e9;
    for (const auto& s : plot.series) narrowest = std::min(narrowest, s.second.x - s.first.x);
    EXPECT_GE(narrowest, 3);
    if (days == 40) {
      EXPECT_EQ(plot.series.size(), 2u * (days - 1));  // traffic and average
    }
  }
}

// A Daily line of weekly (or longer) means says so in its value caption and
// is scaled to the means it draws: a week holding one busy day stands near
// the top, not at the height of its mean on the busy day's scale.
TEST_F(GraphDatesTest, DailyMeansAreNamedAndScaledToWhatIsDrawn) {
  LoadLanguage("English", 1);
  for (int days : {40, 400, 3650}) {
    SCOPED_TRACE(days);
    StatList* list = AddDays(kListDate, kFirst, days);
    StatEntry* busy = GetStatEntry(list, days / 2);
    list->hits += 3500 - busy->hits;
    busy->hits = 3500;
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 5, 0, "Daily", "Daily", "Day", 2, 0, 0), 1);
    const std::string suffix = days == 40 ? "" : days == 400 ? " (7 Days Average)" : " (30 Days Average)";
    EXPECT_NE(std::find(plot.upright.begin(), plot.upright.end(), "Hits" + suffix), plot.upright.end())
        << (plot.upright.empty() ? "" : plot.upright.front());
    // The highest point of the traffic line, against the plot's height.
    double highest = 1e9;
    for (const auto& s : plot.series) highest = std::min({highest, s.first.y, s.second.y});
    const double top = 40, bottom = plot.imageHeight - 40;  // the default margins
    EXPECT_LT(highest, top + (bottom - top) * 0.25) << highest;
    EXPECT_GE(highest, top - 1);
  }
}

// A 3D history floor keeps a readable grid at every span: a line per day
// while days stand apart, else lines at the steps the axis names (weeks,
// months, years), never one per day 1 px apart. The first and last days
// carry their years.
TEST_F(GraphDatesTest, HistoryFloorsKeepAReadableGridAndYearsAtTheEnds) {
  LoadLanguage("English", 1);
  for (int days : {9, 40, 400, 3650}) {
    SCOPED_TRACE(days);
    StatList* list = AddHistory({"/a.html", "/b.html"}, days);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 4, 0, "History", "History", "Day", 2, 0, 0), 1);
    // Grid lines on the floor and up the wall, two per day marked, and the
    // value grid on the walls: some dozens for a year or ten, not thousands.
    if (days <= 40) {
      EXPECT_GE(plot.lines, 2 * (days - 1));
    } else {
      EXPECT_LT(plot.lines, 80);
      EXPECT_GT(plot.lines, 30);
    }
    // The years under the first and the last day.
    std::vector<Label> axis;
    for (const Label& l : plot.centred)
      if (l.size == 3) axis.push_back(l);
    ASSERT_FALSE(axis.empty());
    double first = 1e9, last = -1e9;
    for (const Label& l : axis) {
      if (!std::isdigit(static_cast<unsigned char>(l.text[0])) || l.text.size() > 2) continue;
      first = std::min(first, l.x);
      last = std::max(last, l.x);
    }
    auto yearAt = [&](double x) {
      for (const Label& l : axis)
        if (l.text.size() == 4 && l.text.compare(0, 2, "20") == 0 && l.x == x) return true;
      return false;
    };
    EXPECT_TRUE(yearAt(first));
    EXPECT_TRUE(yearAt(last));
  }
}

// Recent Days (a log of more than 30 days): the lines begin at the window's
// first day, on the axis; no segment starts left of it (a day before the
// window, or the image's edge) or climbs through the scale.
TEST_F(GraphDatesTest, RecentDaysLinesBeginAtTheWindowsFirstDay) {
  LoadLanguage("English", 1);
  for (int days : {31, 32, 40, 400}) {
    SCOPED_TRACE(days);
    StatList* list = AddDays(kListDate, kFirst, days);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 6, 0, "Recent", "Recent", "Day", 2, 0, 0), 1);
    // The axis's first day: the leftmost day number.
    double axisLeft = 1e9;
    for (const Label& l : plot.centred)
      if (l.size == 3 && std::isdigit(static_cast<unsigned char>(l.text[0])) && l.text.size() <= 2)
        axisLeft = std::min(axisLeft, l.x);
    ASSERT_LT(axisLeft, 1e9);
    ASSERT_FALSE(plot.series.empty());
    double first = 1e9;
    for (const auto& s : plot.series) {
      EXPECT_GE(s.first.x, axisLeft) << s.first.x << " to " << s.second.x;
      first = std::min(first, s.first.x);
    }
    // Traffic and average from the first day of the window on.
    EXPECT_EQ(first, axisLeft);
    EXPECT_EQ(plot.series.size(), 2u * 30);
    for (const auto& poly : plot.filled)
      for (const PlotPoint& p : poly) {
        if (p.y > 40 && p.y < plot.imageHeight - 60) {
          EXPECT_GE(p.x, axisLeft - 1);
        }
      }
  }
}

// No ribbon of a 3D history covers a text drawn before it: the wall scales
// and the ribbon numbers stay readable, for few and many ribbons.
TEST_F(GraphDatesTest, HistoryRibbonsCoverNoLabel) {
  for (int items : {3, 24}) {
    for (int days : {1, 9}) {
      SCOPED_TRACE(std::to_string(items) + " items, " + std::to_string(days) + " days");
      std::vector<std::string> names;
      for (int i = 0; i < items; ++i) names.push_back("/p" + std::to_string(i));
      StatList* list = AddHistory(names, days);
      RecordingPlot plot;
      ASSERT_EQ(DrawReportGraph(&plot, domain, list, 4, 0, "History", "History", "Day", 2, 0, 0), 1);
      size_t covered = 0;
      for (const DrawnText& t : plot.texts)
        for (size_t k = 3; k < plot.filled.size(); ++k)
          if (plot.filledOrder[k] > t.order && Overlaps(t.box, plot.filled[k]) && ++covered < 4)
            ADD_FAILURE() << "'" << t.text << "' at " << t.box.left << "," << t.box.top << " covered";
      EXPECT_EQ(covered, 0u);
    }
  }
}

// The 3D histories name every ribbon in a key beside the box (a long name
// cut between characters, with an ellipsis) and draw nothing off the image:
// few and many items, short and long spans, and the virtual hosts' history.
TEST_F(GraphDatesTest, HistoryKeyNamesEveryRibbonAndNothingLeavesTheImage) {
  const std::string longName =
      "/\xd0\xba\xd0\xb0\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbe\xd0\xb3/"  // /каталог/
      "a-page-name-far-too-long-for-any-key-of-a-history-graph-"
      "\xd1\x81\xd1\x82\xd1\x80\xd0\xb0\xd0\xbd\xd0\xb8\xd1\x86\xd0\xb0.html";  // страница
  struct Case {
    int id;  // 4: the Hourly History's style; 0: the virtual hosts
    int items, days;
  } cases[] = {{4, 3, 31}, {4, 12, 2}, {4, 50, 509}, {0, 4, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE("report " + std::to_string(c.id) + ", " + std::to_string(c.items) + " items, " +
                 std::to_string(c.days) + " days");
    std::vector<std::string> names;
    for (int i = 0; i < c.items; ++i)
      names.push_back(i == 1 ? longName
                             : (c.id == 0 ? "host" + std::to_string(i) + ".example.com"
                                          : "/p" + std::to_string(i) + "/caf\xc3\xa9.html"));
    StatList* list = nullptr;
    if (c.id == 0)
      AddHosts(names, c.days);
    else
      list = AddHistory(names, c.days);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, c.id, 0, "History", "History", "Day", 2, 0, 0), 1);
    ASSERT_GE(plot.filled.size(), 3u);  // the floor and two walls, then the ribbons
    const double width = plot.imageWidth, height = plot.imageHeight;
    EXPECT_GT(plot.filled.size(), 3u + static_cast<size_t>(c.items));

    size_t outside = 0;
    for (const Box& b : plot.shapes)
      if ((b.left < 0 || b.top < 0 || b.right > width || b.bottom > height) && ++outside < 4)
        ADD_FAILURE() << "drawn at " << b.left << "," << b.top << " to " << b.right << ","
                      << b.bottom << " in " << width << " x " << height;
    EXPECT_EQ(outside, 0u);

    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      SCOPED_TRACE(name);
      // The key's row: the ribbon's number, then its name, whole or cut.
      const DrawnText* key = nullptr;
      for (const DrawnText& t : plot.texts) {
        const bool cut = t.text.size() > 3 && t.text.compare(0, 3, "...") == 0 &&
                         t.text.size() < name.size() &&
                         name.compare(name.size() - (t.text.size() - 3), std::string::npos,
                                      t.text, 3) == 0;
        if (t.text != name && !cut) continue;
        for (const DrawnText& number : plot.texts)
          if (number.text == std::to_string(i + 1) && number.box.top == t.box.top &&
              number.box.right <= t.box.left && t.box.left - number.box.right < 8)
            key = &t;
      }
      ASSERT_NE(key, nullptr) << "not in the key as ribbon " << i + 1;
      // Short names are cut only when many rows share the room.
      if (name == longName || c.items <= 12) {
        EXPECT_EQ(key->text == name, name != longName) << key->text;
      }
      EXPECT_TRUE(testsupport::IsValidUtf8(key->text.data(), key->text.size())) << key->text;
      for (const DrawnText& t : plot.texts) {
        if (&t == key) continue;
        EXPECT_FALSE(key->box.Meets(t.box)) << "'" << key->text << "' meets '" << t.text << "'";
      }
      for (size_t k = 0; k < 3; ++k) EXPECT_FALSE(Overlaps(key->box, plot.filled[k])) << "on the box";
    }
  }
}

// Every domain with days has its ribbon and its key row: two and three
// hosts, the first of the chain among them (one domain per log) or a run
// domain without hits ahead of them.
TEST_F(GraphDatesTest, VirtualHostHistoryDrawsARibbonPerHost) {
  constexpr int kDays = 31;
  for (int count : {2, 3}) {
    for (bool leadIsHost : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (leadIsHost ? " hosts, the first leading" : " hosts"));
      std::snprintf(domain->name, sizeof domain->name, "%s", leadIsHost ? "a.example" : "run.log");
      std::vector<std::string> names;
      for (int i = leadIsHost ? 1 : 0; i < count; ++i)
        names.push_back(std::string(1, static_cast<char>('b' + i)) + ".example");
      AddHosts(names, kDays, leadIsHost);
      if (leadIsHost) names.insert(names.begin(), domain->name);
      RecordingPlot plot;
      ASSERT_EQ(DrawReportGraph(&plot, domain, nullptr, 0, 0, "Hosts", "Hosts", "Day", 2, 0, 0), 1);
      // The floor and two walls, then three faces a day for each ribbon.
      EXPECT_EQ(plot.filled.size(), 3u + 3u * kDays * count);
      for (const std::string& name : names) {
        size_t rows = 0;
        for (const DrawnText& t : plot.texts) rows += t.text == name;
        EXPECT_EQ(rows, 1u) << name;
      }
      for (const DrawnText& t : plot.texts) EXPECT_NE(t.text, "run.log");
      domain->next = nullptr;
    }
  }
}

// Eighteen months from August 2009: the year stands under the first month
// and under January; hits with errors make two series, and a key names them.
TEST_F(GraphDatesTest, MonthlyBarsNameTheYearAndKeyTheirSeries) {
  StatList* list = new StatList{};
  InitStatList(list, domain, 18);
  const int32_t aug2009 = 1249084800;  // 2009-08-01
  for (int i = 0; i < 18; ++i) {
    StatEntry* e = FindOrAddStat(list, ("m" + std::to_string(i)).c_str());
    e->hits = static_cast<uint32_t>(100 + 10 * i);
    e->errors = 5 + i;
    e->lastHit = aug2009 + static_cast<int32_t>(i * 30.5 * kDay) + kDay;
    list->hits += e->hits;
  }
  *GetDomainListSlot(domain, kListMonth) = list;
  lists.push_back(list);
  domain->firstDay = aug2009;
  domain->lastDay = aug2009 + 540 * kDay;
  domain->days = 540;
  LoadLanguage("English", 1);
  RecordingPlot plot;
  ASSERT_EQ(DrawReportGraph(&plot, domain, list, 16, 0, "Monthly", "Monthly", "Month", 2, 0, 0), 1);
  std::vector<std::string> years;
  for (const Label& l : plot.centred)
    if (l.size == 3) years.push_back(l.text);
  EXPECT_EQ(years, (std::vector<std::string>{"2009", "2010", "2011"}));
  EXPECT_TRUE(Has(plot.strings, "Traffic"));
  EXPECT_TRUE(Has(plot.strings, "Errors"));
}

TEST_F(GraphDatesTest, CrowdedBarLabelsAreThinnedNotCut) {
  // Sixty bars: two-digit labels do not fit under every bar.
  StatList* list = AddDays(kListUrl, kFirst, 60);
  FindGraphColour(148)->style = kGraphVertBars;
  RecordingPlot plot;
  ASSERT_EQ(DrawReportGraph(&plot, domain, list, 148, 0, "Bars", "Bars", "Key", 2, 0, 0), 1);
  // The bar labels are the entry names "10" to "69", cut to nothing shorter.
  std::vector<Label> bottom;
  for (const Label& l : plot.strings)
    if (l.text.size() <= 2 && !l.text.empty() && isdigit(static_cast<unsigned char>(l.text[0])))
      bottom.push_back({l.text, l.x + l.width / 2, l.y, l.width});
  ASSERT_GT(bottom.size(), 5u);
  EXPECT_LT(bottom.size(), 60u);
  for (const Label& l : bottom) EXPECT_EQ(l.text.size(), 2u) << l.text;
  ExpectApart(bottom, "bar labels");
}

TEST_F(GraphDatesTest, PageGraphLabelsShowFetchedTitles) {
  REQUIRE_PYTHON_MODULE("socketserver", "python3");
  // A site on loopback where only page "11" has a title.
  testsupport::TempDir site;
  testsupport::WriteFile(site.file("11"), "<html><title>Eleven\tTitle</title></html>");
  testpeers::Peer peer("http_peer.py", {site.path(), site.file("heads")});
  ASSERT_GT(peer.port(), 0);
  ClearPageTitleCache();
  StatList* list = AddDays(kListPage, kFirst, 4);  // pages named "10" to "13"
  std::snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "http://127.0.0.1:%d/", peer.port());
  for (int remote : {0, 1}) {
    gSettings.remotetitle = static_cast<uint8_t>(remote);
    RecordingPlot plot;
    ASSERT_EQ(DrawReportGraph(&plot, domain, list, 70, 0, "Pages", "Pages", "Page", 2, 0, 0), 1);
    const bool titled = std::find(plot.right.begin(), plot.right.end(), "Eleven Title") !=
                        plot.right.end();
    EXPECT_EQ(titled, remote == 1);
    // Pages without a title keep their names.
    EXPECT_NE(std::find(plot.right.begin(), plot.right.end(), "12"), plot.right.end());
  }
  ClearPageTitleCache();
}

}  // namespace
