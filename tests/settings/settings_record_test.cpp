#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/settings_access.h"
#include "settings/colours.h"
#include "settings/report_catalogue.h"
#include "settings/settings_record.h"
#include "settings_fixture.h"

TEST(SettingsDefaults, NumericAndTextDefaults) {
  RecordHolder r;
  EXPECT_EQ(std::string(r->record_tag, 4), "VLTX");
  EXPECT_EQ(r->settings_version, 5);
  EXPECT_EQ(r->dnsAmount, 50);
  EXPECT_EQ(r->dnr_ttl, 45);
  EXPECT_EQ(r->dnr_expire, 90);
  EXPECT_EQ(r->sessiontime, 10);
  EXPECT_EQ(r->headingonleft, 1);
  EXPECT_EQ(r->timeslot, 5);
  EXPECT_EQ(r->sessionLimit, 5000);
  EXPECT_EQ(r->date, 1);
  EXPECT_EQ(r->style, 1);
  EXPECT_EQ(r->sort, 2);
  EXPECT_EQ(r->graphsort, 2);
  EXPECT_EQ(r->row_oddlevel, 5);
  EXPECT_EQ(r->AnalysisMode, 1);
  EXPECT_EQ(r->sessionhistory, 1);
  EXPECT_EQ(r->textgraphs, 1);
  EXPECT_EQ(r->html_fontsize, 2);
  EXPECT_STREQ(r->html_font, "tahoma,verdana,helvetica");
  EXPECT_STREQ(r->out, "report/index.html");
  EXPECT_STREQ(r->language, "English");
  EXPECT_STREQ(r->billingsetup_title, "Customer Billing");
  EXPECT_STREQ(r->billingsetup_currency, "$");
  EXPECT_EQ(r->billingsetup_billingperiod, 2);
  EXPECT_EQ(r->billingsetup_header_totalcharge, 1);
  EXPECT_EQ(r->kpag_depth, 6);
  EXPECT_EQ(r->kpaf_maxrows, 10);
  EXPECT_EQ(r->ReportFlags[kReportFlagWords - 1], 0xFFFFFFFFu);
  EXPECT_EQ(r->ReportFlags[kSummaryFlagWord], 0xFFFFFFFFu);
  EXPECT_NE(std::strstr(r->dnrfile, "/.vtx45.dnr.cache"), nullptr);
  EXPECT_NE(std::strstr(r->summary_template, "/Templates/Web/default_summary.html"), nullptr);
  EXPECT_NE(std::strstr(r->webcast_summary_template, "/Templates/Streaming/default_webcast_summary.html"), nullptr);
  EXPECT_EQ(std::string(r->htmlhead).rfind(
                "<BODY bgcolor=#ffffff text=#000000 link=#0000ff alink=#ff0088 vlink=#ff0000>\r\n", 0),
            0u);
  EXPECT_NE(std::strstr(r->htmlfoot, "</BODY></HTML>\r\n"), nullptr);
  EXPECT_EQ(r->pdf.PDFTitleSize, 14);
  EXPECT_EQ(r->pdf.page.PDFPageWidth, 612);
}

TEST(SettingsDefaults, ConsoleStaysOffWithItsPasswordSetting) {
  RecordHolder r;
  EXPECT_EQ(r->remoteloginon, 0);
  EXPECT_EQ(r->remotelogin_port, 911);
  EXPECT_STREQ(r->remotelogin_passwd, "vorn");
}

TEST(SettingsDefaults, PortsAndDollarKeepTheirWidths) {
  RecordHolder r;
  r->remotelogin_port = 65535;
  EXPECT_EQ(r->remotelogin_port, 65535);
  r->dollar = 40000;
  EXPECT_EQ(r->dollar, 40000);
}

TEST(SettingsDefaults, ExplicitDatesEqualNowButAreUnused) {
  RecordHolder r;
  EXPECT_EQ(r->start_date, r->end_date);
  EXPECT_NE(r->start_date, 0);
  EXPECT_EQ(r->date, 1);
}

TEST(SettingsDefaults, OrgMapOnlyWithLanguageFlag) {
  RecordHolder without(0);
  EXPECT_EQ(without->orgmap.count, 0);
  RecordHolder with(1);
  ASSERT_EQ(with->orgmap.count, 22);
  EXPECT_STREQ(with->orgmap.slot[0], "*.org=US Organizations");
  EXPECT_STREQ(with->orgmap.slot[10], "*.co.*=Commercial");
  EXPECT_STREQ(with->orgmap.slot[15], "*.biz=Business Organizations ");
  EXPECT_STREQ(with->orgmap.slot[21], "*.info=General Information");
  EXPECT_EQ(GetOrgMapPattern(22), nullptr);
}

TEST(SettingsDefaults, BillingFileFollowsTheReportFolder) {
  RecordHolder r;
  EXPECT_STREQ(r->billingsetup_outputfile, "report/Billing.xls");
}

TEST(SettingsDefaults, ResetReleasesAndEmptiesTheLists) {
  RecordHolder r;
  char p[] = "a*", d[] = "/x/";
  AddVhostPath(&r->vhostpath, p, d);
  BillingCharge c{};
  AddBillingCharge(r.get(), c);
  r->webcast = new std::vector<WebcastEntry>{{"cast", 1, 2, "*", 3}};
  SetDefaultSettings(r.get(), 0);
  EXPECT_EQ(r->vhostpath.first, nullptr);
  EXPECT_EQ(r->billingcharges.first, nullptr);
  EXPECT_EQ(r->billingcharges.count, 0);
  EXPECT_EQ(r->webcast, nullptr);
}

TEST(CopySettings, CopyOwnsItsListsInOrder) {
  RecordHolder source;
  RecordHolder copy;
  char p1[] = "shop*", d1[] = "/sites/shop/", p2[] = "*", d2[] = "";
  AddVhostPath(&source->vhostpath, p1, d1);
  AddVhostPath(&source->vhostpath, p2, d2);
  BillingCharge first{};
  std::snprintf(first.name, sizeof first.name, "first");
  BillingCharge second{};
  std::snprintf(second.name, sizeof second.name, "second");
  AddBillingCharge(source.get(), first);
  AddBillingCharge(source.get(), second);
  source->webcast = new std::vector<WebcastEntry>{{"a", 1, 2, "/a/*", 5}, {"b", 3, 4, "/b/*", 6}};
  std::snprintf(source->siteurl, sizeof source->siteurl, "http://example.test");

  CopySettings(copy.get(), source.get());
  SetDefaultSettings(source.get(), 0);

  EXPECT_STREQ(copy->siteurl, "http://example.test");
  ASSERT_EQ(VhostPathCount(copy->vhostpath.first), 2);
  EXPECT_STREQ(copy->vhostpath.first->pattern, "shop*");
  EXPECT_STREQ(copy->vhostpath.first->next->pattern, "*");
  ASSERT_EQ(copy->billingcharges.count, 2);
  EXPECT_STREQ(copy->billingcharges.first->name, "second");
  EXPECT_STREQ(copy->billingcharges.first->next->name, "first");
  ASSERT_NE(copy->webcast, nullptr);
  ASSERT_EQ(copy->webcast->size(), 2u);
  EXPECT_EQ((*copy->webcast)[1].name, "b");
}

TEST(CopySettings, CopyOverAnotherRecordReleasesItsOldLists) {
  RecordHolder source;
  RecordHolder dest;
  char p[] = "old", d[] = "/old/";
  AddVhostPath(&dest->vhostpath, p, d);
  dest->webcast = new std::vector<WebcastEntry>{{"x", 0, 0, "", 0}};
  CopySettings(dest.get(), source.get());  // leak checker catches a lost list
  EXPECT_EQ(dest->vhostpath.first, nullptr);
  EXPECT_EQ(dest->webcast, nullptr);
}

TEST(PatternLists, AddStopsAtCapacityAndCutsLongTexts) {
  RecordHolder r;
  std::string long_text(300, 'x');
  ASSERT_EQ(AddPattern(&r->groups, long_text.c_str()), 1);
  EXPECT_EQ(std::strlen(r->groups.slot[0]), 159u);
  for (int i = 0; i < kNotifyRuleSlots; ++i) AddPattern(&r->notifyrules, "rule");
  EXPECT_EQ(AddPattern(&r->notifyrules, "one more"), 0);
  EXPECT_EQ(r->notifyrules.count, kNotifyRuleSlots);
}

TEST(SettingsDefaults, WorkingSettingsFeedTheSharedAccessors) {
  SetDefaultSettings(&gSettings, 0);
  EXPECT_NE(IsReportOn(1), 0);  // the summary report
  EXPECT_EQ(&GlobalReportSettings(), static_cast<ReportFlagSettings*>(&gSettings));
  gSettings.ignorecase = 1;
  gSettings.weekstartday = 3;
  std::snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "http://site.test");
  EXPECT_EQ(SettingIgnoreCase(), 1);
  EXPECT_EQ(SettingWeekStartDay(), 3);
  EXPECT_STREQ(SettingSiteUrl(), "http://site.test");
  SetDefaultSettings(&gSettings, 0);
  EXPECT_EQ(SettingIgnoreCase(), 0);
  FreeSettingsLists(&gSettings);
}
