#include "settings/report_info.h"

#include <gtest/gtest.h>

#include <set>

#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"

namespace {

bool IsHeadingRow(int row) { return ReportTable[row].keyword == nullptr && row != 0; }

// The row a report id is known by: its first report row, or for a group's
// id its heading.
int FirstCatalogueRow(int id) {
  for (int r = 0; r < kReportTableRows; ++r)
    if (ReportTable[r].report_id == id && (id == kReportVirtualHosts || !IsHeadingRow(r))) return r;
  for (int r = 0; r < kReportTableRows; ++r)
    if (ReportTable[r].report_id == id) return r;
  return -1;
}

const ReportDefinition* FirstDefinition(int id) {
  for (const ReportDefinition* d = ReportDefinitionTable; d->title != 0; ++d)
    if (d->report_id == id) return d;
  return nullptr;
}

TEST(ReportInfo, OneRowPerId) {
  std::set<int> ids;
  for (int i = 0; i < kReportInfoCount; ++i) {
    const ReportInfo& r = ReportInfoTable[i];
    EXPECT_TRUE(ids.insert(r.id).second) << "id " << r.id << " twice";
    EXPECT_EQ(FindReportInfo(r.id), &r);
  }
  EXPECT_EQ(FindReportInfo(36), nullptr);
  EXPECT_EQ(FindReportInfo(-1), nullptr);
}

TEST(ReportInfo, RowsAgreeWithTheCatalogue) {
  for (int r = 0; r < kReportTableRows; ++r)
    EXPECT_NE(FindReportInfo(ReportTable[r].report_id), nullptr) << "catalogue row " << r;
  for (int i = 0; i < kReportInfoCount; ++i) {
    const ReportInfo& info = ReportInfoTable[i];
    const int row = FirstCatalogueRow(info.id);
    EXPECT_EQ(info.catalogue_row, row) << "id " << info.id;
    if (row >= 0) {
      EXPECT_EQ(info.flag_word, ReportTable[row].flag_word) << "id " << info.id;
    }
  }
  // Reports without a catalogue row that still have a word of their own.
  EXPECT_EQ(FindReportInfo(kReportCirculation)->flag_word, 84);
  EXPECT_EQ(FindReportInfo(kReportLoadBalancing)->flag_word, 144);
  EXPECT_EQ(FindReportInfo(kReportLoadBalancingHistory)->flag_word, 145);
  EXPECT_EQ(FindReportInfo(kReportUploads)->flag_word, -1);
}

TEST(ReportInfo, LayoutIsTheFirstDefinitions) {
  for (const ReportDefinition* d = ReportDefinitionTable; d->title != 0; ++d)
    EXPECT_NE(FindReportInfo(d->report_id), nullptr) << "definition of id " << d->report_id;
  for (int i = 0; i < kReportInfoCount; ++i) {
    const ReportInfo& info = ReportInfoTable[i];
    const ReportDefinition* def = FirstDefinition(info.id);
    EXPECT_EQ(info.layout, def ? FourCharCode(def->layout_tag) : 0u) << "id " << info.id;
  }
  // A layout tag names a column layout, or is one of the two without one.
  for (int i = 0; i < kReportInfoCount; ++i) {
    const uint32_t tag = ReportInfoTable[i].layout;
    if (tag == 0 || tag == kLayoutVirtualHosts || tag == kLayoutProtocols) continue;
    EXPECT_EQ(FourCharCode(FindColumnLayout(tag)), tag) << "id " << ReportInfoTable[i].id;
  }
}

// A group heading carries its walker group, and so does every report the
// catalogue lists under it, where the walker writes it.
TEST(ReportInfo, WalkerGroupsFollowTheCatalogueHeadings) {
  const struct {
    ReportId heading;
    ReportGroup group;
  } kHeadings[] = {{kReportTrafficGroup, kGroupTraffic},       {kReportDiagnosticGroup, kGroupDiagnostic},
                   {kReportServerGroup, kGroupServer},         {kReportDemographicGroup, kGroupDemographic},
                   {kReportReferralsGroup, kGroupReferrals},   {kReportMultimediaGroup, kGroupMultimedia},
                   {kReportSystemsGroup, kGroupSystems},       {kReportMarketingGroup, kGroupMarketing},
                   {kReportBillingGroup, kGroupBilling}};
  for (const auto& h : kHeadings) {
    EXPECT_EQ(FindReportInfo(h.heading)->group, h.group) << "heading " << h.heading;
    // The web rows of the group (the streaming rows repeat them).
    const int heading = FindReportInfo(h.heading)->catalogue_row;
    for (int r = heading + 1; r < kReportTableRows && ReportTable[r].keyword; ++r) {
      const ReportInfo* info = FindReportInfo(ReportTable[r].report_id);
      if (info->group != kGroupNone) {
        EXPECT_EQ(info->group, h.group) << "catalogue row " << r;
      }
    }
  }
}

}  // namespace
