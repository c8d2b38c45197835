// The lists a new domain gets for each report switched on alone, in the web,
// streaming and all-rows modes, against the record in
// fixtures/domain_lists.txt (one line per mode and report).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lists/domains.h"
#include "hit_fixture.h"
#include "settings/report_catalogue.h"

namespace {

using DomainListsTest = HitTest;

// Ties a printed label to a pointer to member, so a single loop can reach the same list in
// whichever domain it is given.
struct NamedList {
  const char* name;
  StatList* DomainStats::*list;
};

// The order here is the order of the names in a printed line, so moving or renaming an entry
// changes the recorded lines as well. The wdays lists are an array and cannot be named by this
// kind of member pointer; DescribeDomain prints them separately.
constexpr NamedList kLists[] = {
    {"hour", &DomainStats::hour},       {"wkday", &DomainStats::wkday},
    {"month", &DomainStats::month},     {"date", &DomainStats::date},
    {"client", &DomainStats::client},   {"src", &DomainStats::src},
    {"second", &DomainStats::secondDomains}, {"countries", &DomainStats::countries},
    {"orgs", &DomainStats::orgs},       {"regions", &DomainStats::regions},
    {"url", &DomainStats::url},         {"browser", &DomainStats::browser},
    {"oper", &DomainStats::oper},       {"refer", &DomainStats::refer},
    {"rsite", &DomainStats::rsite},     {"dir", &DomainStats::dir},
    {"groups", &DomainStats::groups},   {"topdir", &DomainStats::topdir},
    {"type", &DomainStats::type},       {"errtoprefs", &DomainStats::errtoprefs},
    {"errurl", &DomainStats::errurl},   {"pages", &DomainStats::pages},
    {"upload", &DomainStats::upload},   {"searchstr", &DomainStats::searchstr},
    {"searchsite", &DomainStats::searchsite}, {"down", &DomainStats::down},
    {"advert", &DomainStats::advert},   {"adcamp", &DomainStats::adcamp},
    {"robot", &DomainStats::robot},     {"mplayers", &DomainStats::mplayers},
    {"audio", &DomainStats::audio},     {"video", &DomainStats::video},
    {"mtypes", &DomainStats::mtypes},   {"prot", &DomainStats::prot},
    {"clusters", &DomainStats::clusters}, {"broklnk", &DomainStats::broklnk},
    {"intbroklnk", &DomainStats::intbroklnk}, {"unrecagent", &DomainStats::unrecagent},
    {"vcodec", &DomainStats::vcodec},   {"acodec", &DomainStats::acodec},
    {"cpu", &DomainStats::cpu},         {"lang", &DomainStats::lang},
    {"clipprot", &DomainStats::clipProtocols}, {"billing", &DomainStats::billing},
};

// A null list prints nothing, so a name in the line means the list exists. Modes appear only when
// nonzero: a list "hour" with historyFlags 2 and nameMode 1 gives " hour/h2/n1". The int casts
// keep a byte-sized field from being printed as a character.
void Describe(std::ostringstream& out, const char* name, const StatList* l) {
  if (!l) return;
  out << ' ' << name;
  if (l->historyFlags) out << "/h" << int(l->historyFlags);
  if (l->detailMode) out << "/d" << int(l->detailMode);
  if (l->nameMode) out << "/n" << int(l->nameMode);
}

// One line: mode, report id, then every list the domain has.
std::string DescribeDomain(int mode, int id, const DomainStats* d) {
  std::ostringstream out;
  out << mode << ' ' << id << ':';
  for (const NamedList& n : kLists) Describe(out, n.name, d->*n.list);
  // These share one label, so a line shows how many of them exist but not which ones.
  for (const StatList* w : d->wdays) Describe(out, "wday", w);
  if (d->entryMap) out << " entrymap";
  if (gSettings.sessionhistory) out << " sessions";
  return out.str();
}

DomainStats* MakeDomain() {
  // DescribeDomain reads this global after the domain is made. Without the reset, a value left by
  // the previous domain would print " sessions" in this one's line.
  gSettings.sessionhistory = 0;
  return CreateDomain(0, "x", 1, 0);
}

// Takes only a domain made in slot 0, since the slot it clears is fixed.
void DropDomain(DomainStats* d) {
  DeleteDomain(d);
  DomainTable[0] = nullptr;
}

void DescribeAll(std::vector<std::string>& lines) {
  // Lines are compared by position, so the order of modes and ids must stay that of the fixture.
  for (int mode : {1, 3, 0}) {
    // The default selection of the mode, then each report alone (-1 the
    // defaults).
    SetDefaultSettings(&gSettings, 0);
    gSettings.AnalysisMode = mode;
    SetDefaultReportSelection(gSettings);
    DomainStats* all = MakeDomain();
    ASSERT_NE(all, nullptr);
    lines.push_back(DescribeDomain(mode, -1, all));
    DropDomain(all);
    for (int id = 0; id < 150; ++id) {
      SetDefaultSettings(&gSettings, 0);
      gSettings.AnalysisMode = mode;
      // Clearing every flag word after the defaults are restored leaves the report switched on
      // below as the only one.
      SetAllReportFlagWords(gSettings, 0);
      ReportFlagWord* word = GetReportFlagsPtrOf(gSettings, id);
      // An id without a flag word gives no line, so 150 is just the upper end of the scan.
      if (!word) continue;
      *word |= kReportFlagOn | kReportFlagTable;
      DomainStats* d = MakeDomain();
      ASSERT_NE(d, nullptr);
      lines.push_back(DescribeDomain(mode, id, d));
      DropDomain(d);
    }
  }
}

TEST_F(DomainListsTest, EachReportGetsTheListsItNeeds) {
  std::ifstream in(std::string(XVLTX_FIXTURES_DIR) + "/domain_lists.txt");
  ASSERT_TRUE(in) << "fixtures/domain_lists.txt";
  std::vector<std::string> want;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') want.push_back(line);
  std::vector<std::string> got;
  DescribeAll(got);
  // A failed ASSERT in DescribeAll leaves only that function, so the test has to stop here itself.
  ASSERT_FALSE(HasFatalFailure());
  // Equal sizes keep want[i] in range below.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

}  // namespace
