/*
 * Checks the helpers that report writers lean on: links, labels, column layouts, domain order,
 * text output and output folders. Most cases call one helper with a caller-supplied buffer and
 * compare both the text and the return value. The cases that touch gSettings directly run on a
 * fixture that resets it, while the plain ones work from their own data. Settings have to be in
 * place before the helper or writer that reads them is used, which fixes the order of the lines
 * inside a case.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "report_test_support.h"
#include "reports/basefile.h"
#include "reports/country_pages.h"
#include "support/test_support.h"
#include "reports/report_utils.h"
#include "engine/lists/report_domain.h"
#include "settings/vhost_map.h"
#include "reports/session_writer.h"
#include "settings/report_definitions.h"

using namespace testsupport;

namespace {

// The test framework builds a new fixture for each case, so a setting changed in one does not
// reach the next.
class UtilsTest : public ::testing::Test {
 protected:
  ReportSettingsScope settings;
};

TEST_F(UtilsTest, HostLinkUsesTheVirtualHostOnlyInVirtualHostRuns) {
  FixtureDomain d("www.site.com");
  char out[256];
  gSettings.multireport_mode = 0;
  gSettings.siteurl[0] = '\0';
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "");
  snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "http://main.example");
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "http://main.example");
  gSettings.multireport_mode = 1;
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "http://www.site.com");
  snprintf(d->name, sizeof d->name, "https://secure.site.com");
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "https://secure.site.com");
  snprintf(d->name, sizeof d->name, "-other");
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "http://main.example");
  // Log format 4 takes the name only when the site URL is empty or relative.
  snprintf(d->name, sizeof d->name, "v.com");
  d->formatCode = 4;
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "http://main.example");
  snprintf(gSettings.siteurl, sizeof gSettings.siteurl, "/local");
  EXPECT_STREQ(MakeHostLink(d.get(), out, sizeof out), "http://v.com");
}

TEST(ReportUtilsTest, CountryLinksComeFromTheListAndMissingNamesLeaveOutAlone) {
  char out[256] = "untouched";
  std::string site = CountryFactSheetSite;
  // Success returns the caller's own buffer and failure returns null, so the result can be tested
  // directly.
  EXPECT_EQ(GetCountryFactSheetLink("Afghanistan", out, sizeof out), out);
  EXPECT_EQ(std::string(out), site + "geos/af.html");
  GetCountryFactSheetLink("Germany", out, sizeof out);
  EXPECT_EQ(std::string(out), site + "geos/gm.html");
  // A name inside a longer name found first takes that entry's page.
  GetCountryFactSheetLink("Guinea", out, sizeof out);
  EXPECT_EQ(std::string(out), site + "geos/ek.html");
  // Refilled because the lookups above have overwritten it; the failed lookup must leave this text
  // alone.
  snprintf(out, sizeof out, "untouched");
  EXPECT_EQ(GetCountryFactSheetLink("Atlantis", out, sizeof out), nullptr);
  EXPECT_STREQ(out, "untouched");
  // Entries hold a relative address, and the link is the site followed by that part: site +
  // "geos/af.html" for this one.
  EXPECT_STREQ(CountryPageLines[0], "<li><a href=\"geos/af.html\">Afghanistan</a>\n");
}

TEST(ReportUtilsTest, ExtensionListMatchesCaseInsensitivePrefixes) {
  // Four slots of eight bytes, of which two are filled; the remaining zeroed slots must not count
  // as a prefix of everything. Zero means a match and 1 means none, so "JPG2" gives 0 through the
  // "jpg" slot.
  char list[4 * 8] = {};
  memcpy(list, "jpg", 3);
  memcpy(list + 8, "GIF", 3);
  EXPECT_EQ(CheckExtensionList("gif", list), 0);
  EXPECT_EQ(CheckExtensionList("JPG2", list), 0);
  EXPECT_EQ(CheckExtensionList("png", list), 1);
}

TEST_F(UtilsTest, BucketLabelsAndTimeOnlineNames) {
  EXPECT_STREQ(GetTimeOnlineBucketLabel(3), "10-29 ");
  EXPECT_STREQ(GetVisitCountBucketLabel(6), "100+ ");
  EXPECT_STREQ(GetVisitCountBucketLabel(7), "");
  // The name is the range, a space and a language string, so the expected text is built from the
  // loaded language and not written out.
  EXPECT_EQ(std::string(GetTimeOnlineName(0)), std::string("1 ") + GetLangString(405));
  EXPECT_EQ(std::string(GetTimeOnlineName(6)), std::string("60+ ") + GetLangString(427));
  EXPECT_LE(strlen(GetTimeOnlineName(5)), 15u);
}

TEST_F(UtilsTest, ColumnKindsAndTheirTitles) {
  // Kind 0 is accepted even for an id that has no layout, while kind 2 is refused for the same id.
  EXPECT_EQ(IsColumnKindInLayout(0, -12345), 1);
  EXPECT_EQ(IsColumnKindInLayout(2, -12345), 0);
  // Hourly's layout has hits and bytes but no duration column.
  EXPECT_EQ(IsColumnKindInLayout(2, 3), 1);
  EXPECT_EQ(IsColumnKindInLayout(1, 3), 1);
  EXPECT_EQ(IsColumnKindInLayout(15, 3), 0);
  EXPECT_STREQ(GetColumnTypeTitle(18), GetLangString(230));
  EXPECT_STREQ(GetColumnTypeTitle(13), GetLangString(228));
  // A kind without a title gives null, so a caller has to check before printing.
  EXPECT_EQ(GetColumnTypeTitle(7), nullptr);
}

TEST(ReportUtilsTest, DomainsSortByTheVirtualDomainSetting) {
  FixtureDomain a("beta", 0), b("alpha", 1), c("gamma", 2);
  a->hits = 5;
  b->hits = 50;
  c->hits = 10;
  // Both large sizes exceed 2147483647 and differ by one. Narrowed to signed 32 bits they would
  // turn negative and sort below the 10 of alpha.
  a->bytes = 3000000000LL;
  b->bytes = 10;
  c->bytes = 3000000001LL;
  a->firstDay = 300;
  b->firstDay = 200;
  c->firstDay = 100;
  auto order = [&](int setting) {
    // Built afresh on each call, so no order depends on the result of the sort before it.
    DomainStats* list[3] = {a.get(), b.get(), c.get()};
    SortDomains(list, 3, setting);
    std::string names;
    for (DomainStats* d : list) names += std::string(d->name) + " ";
    return names;
  };
  EXPECT_EQ(order(0), "alpha beta gamma ");
  EXPECT_EQ(order(2), "alpha gamma beta ");
  EXPECT_EQ(order(1), "gamma beta alpha ");  // 64-bit sizes, largest first
  // Earliest first day first: 100, 200, 300.
  EXPECT_EQ(order(11), "gamma alpha beta ");
  EXPECT_EQ(order(6), "alpha beta gamma ");  // unknown value: by name
  int result = 7;
  CompareDomainsByHits(nullptr, nullptr, &result);
  // Null arguments leave the result as the caller set it.
  EXPECT_EQ(result, 7);
}

class PlainWriter : public RecordingWriter {};

TEST_F(UtilsTest, BaseWriterLayoutsMetaLinesAndPrintf) {
  // The colours are set before the writer is built, because its fields are compared with no
  // further call. They come out as six lowercase digits with leading zeros: 0x0000FF gives
  // "0000ff".
  gSettings.rgb[7] = 0xFFFFFF;
  gSettings.rgb[9] = 0x0000FF;
  gSettings.rgb[10] = 0xFF0000;
  gSettings.rgb[11] = 0x800080;
  PlainWriter w;
  EXPECT_STREQ(w.backgroundColour, "ffffff");
  EXPECT_STREQ(w.linkColour, "0000ff");
  EXPECT_STREQ(w.activeColour, "ff0000");
  EXPECT_STREQ(w.visitedColour, "800080");
  EXPECT_NE(strstr(w.generatorLine, "[UNIX]"), nullptr);
  EXPECT_NE(strstr(w.contentTypeLine, "charset="), nullptr);
  EXPECT_EQ(w.sessionWriter, nullptr);

  // An unknown code falls back to the "none" layout instead of null. A layout string starts with
  // its own four-character code, which the next check reads.
  EXPECT_STREQ(w.GetColumnLayout(FourCharCode("zzzz")), FindColumnLayout(FourCharCode("none")));
  EXPECT_EQ(strncmp(w.GetColumnLayout(FourCharCode("hour")), "hour", 4), 0);

  TempDir dir;
  FILE* f = fopen(dir.file("out").c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The entity is written as the two UTF-8 bytes C3 A9, so this text takes 6 bytes in the file.
  EXPECT_EQ(w.Printf(f, "%s &eacute; %d", "a", 1), 1);
  EXPECT_EQ(w.WriteText(nullptr, "x"), 0);
  // A text longer than the formatting space is cut, never overrun.
  std::string big(30000, 'y');
  w.BufferPrintf(f, "%s", big.c_str());
  // Closed before reading back, so buffered text has reached the file.
  fclose(f);
  std::string text = ReadFile(dir.file("out"));
  EXPECT_EQ(text.substr(0, 6), "a \xC3\xA9 1");
  // The 6 bytes from above plus a full buffer less its terminator.
  EXPECT_EQ(text.size(), 6 + kReportTextBufferSize - 1);
}

TEST(ReportUtilsTest, WriterOwnsAndDeletesItsSessionWriter) {
  // Static because a member function of a local struct cannot use the enclosing function's
  // automatic variables.
  static int destroyed = 0;
  struct CountingSessionWriter : CKSessionWriter {
    ~CountingSessionWriter() override { ++destroyed; }
  };
  {
    // The inner block ends the writer's life before the count is read. Ownership passes with the
    // assignment, so the session writer must come from new and must not be deleted by the caller.
    RecordingWriter w;
    w.sessionWriter = new CountingSessionWriter;
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {

// A domain's folder joins the configured output folder (tokens expanded
// there) and the domain's name: a name from a log is never read as a path
// token.
TEST_F(UtilsTest, DomainFolderExpandsTokensOnlyInTheConfiguredFolder) {
  FixtureDomain d("{YYYY}.example");
  char out[512];
  // Returns 0 when the folder is joined from the setting and the name, and 1 when a virtual-host
  // entry supplies it.
  EXPECT_EQ(MakeReportDomainPath(d.get(), "/srv/{YYYY}/index.html", out, sizeof out), 0);
  std::string got = out;
  EXPECT_EQ(got.find("/srv/{YYYY}"), std::string::npos) << got;
  // The name's braces go, so opening a file there expands nothing more.
  EXPECT_NE(got.find("/_YYYY_.example/"), std::string::npos) << got;
  EXPECT_EQ(got.find('{'), std::string::npos) << got;
  EXPECT_EQ(got.rfind("/srv/", 0), 0u) << got;
  // A name that would climb out of the folder stays one component inside it.
  snprintf(d->name, sizeof d->name, "../../etc");
  MakeReportDomainPath(d.get(), "/srv/out/index.html", out, sizeof out);
  got = out;
  EXPECT_EQ(got.rfind("/srv/out/", 0), 0u) << got;
  EXPECT_EQ(got.find("/../"), std::string::npos) << got;
  // The first slash after the folder is also the last character: the whole name is one component
  // and the joined path ends in a slash.
  EXPECT_EQ(got.find('/', strlen("/srv/out/")), got.size() - 1) << got;
}

// A virtual-host path entry names the domain's folder itself, its tokens
// expanded; the report files, images and front page all go there.
TEST_F(UtilsTest, VirtualHostPathEntryGivesTheFolderWithTokensExpanded) {
  FixtureDomain d("www.alpha.com");
  char pattern[] = "www.alpha.com";
  char path[] = "/srv/{YYYY}/alpha/index.html";
  AddVhostPath(&gSettings.vhostpath, pattern, path);
  char out[512];
  EXPECT_EQ(MakeReportDomainPath(d.get(), "/srv/out/index.html", out, sizeof out), 1);
  std::string got = out;
  EXPECT_EQ(got.find('{'), std::string::npos) << got;
  EXPECT_EQ(got.rfind("/srv/", 0), 0u) << got;
  // The file name is dropped and, unlike the joined form, no slash is left at the end, which is
  // why the expected file path below adds one.
  EXPECT_EQ(got.substr(got.size() - 6), "/alpha") << got;
  // MakeDomainFilePath has no folder argument, so the setting supplies it.
  snprintf(gSettings.out, sizeof gSettings.out, "%s", "/srv/out/index.html");
  ASSERT_EQ(MakeDomainFilePath(d.get(), "Hourly.html", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), got + "/Hourly.html");
  FreeVhostPathList(&gSettings.vhostpath);
}

}  // namespace
