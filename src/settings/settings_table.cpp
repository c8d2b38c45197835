/*
 * Holds the program's settings as one constant table and uses it in both directions: an option or
 * a settings line goes into a SettingsRecord, and a record goes back out as settings lines. On the
 * way in, FindSettingRow picks the row for a name and ApplySettingRow passes it to the row's own
 * handler, or to ApplySettingType, which stores the value through the row's FieldRef. On the way
 * out, WriteSettingRow turns one row into its text, so the order of the rows decides the order of
 * the file. SettingXmlRows lists the same rows by their XML position. The table keeps no state of
 * its own: values live in the record, and the progress of reading lives in the OptionContext,
 * whose record must be set before a row is applied.
 */
#include "settings/settings_table.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cipher.h"
#include "common/dateranges.h"
#include "common/dates.h"
#include "settings/extension_lists.h"
#include "settings/home_folder_access.h"
#include "settings/option_handlers.h"
#include "settings/pdf_settings.h"
#include "settings/settings_files.h"

namespace {

using T = SettingType;
using S = SettingSave;
using X = SettingXml;
using P = SettingPage;
using N = PdfNames;

#define F(x) SETTING_FIELD(x)

// A row without a name, so RowAnswers turns it down and no option can reach it. WriteSettingRow
// prints the text exactly as given and adds no line end, which is why the texts in the table carry
// their own "\n", before and after.
constexpr SettingRow Line(const char* text) { return SettingRow{}.Comment(text); }
// A row that has nothing but a writer. WriteSettingRow looks at the writer before the missing
// name, so the function is called at this place in the file and may write as many lines as it
// likes, or none.
constexpr SettingRow Lines(SettingWriter writer) { return SettingRow{}.Writes(writer); }
// The base of the named rows. What is not set here stays as SettingRow{} has it, and the chained
// calls in the table (By, Uses, Limits, Save, Xml and so on) fill in the rest. These builders must
// stay constexpr, because the table is constinit and would no longer compile if a row needed code
// at start-up.
constexpr SettingRow Row(const char* name, SettingType type, FieldRef field) {
  SettingRow row{};
  row.name = name;
  row.type = type;
  row.field = field;
  return row;
}
// An option that only acts: its handler does everything.
constexpr SettingRow Act(const char* name, SettingHandler handler) { return Row(name, T::kNone, {}).By(handler); }
// A switch takes its value from the row and not from the text: naming the option stores the value
// given here. Most rows store 1, but "multidomains" stores 10, and the rows that share
// multi_period or multireport_mode each store their own constant, so the one named last wins.
constexpr SettingRow On(const char* name, FieldRef field, int32_t value = 1) {
  return Row(name, T::kSwitch, field).Value(value);
}
// The opposite of an On row for the same field, storing 0. Such a row has no Save of its own;
// where the pair is saved in both states, the On row carries this name as its kOnOrOff text. The
// two spellings must therefore agree, or the line written for the off state would find no row when
// read back.
constexpr SettingRow Off(const char* name, FieldRef field) { return On(name, field, 0); }

constexpr uint8_t kNotWeb = kSettingWebRefused;

// A "PDF..." key: where it lies in PDFSettings, its default and range, and
// the names it takes. The key is named as its field.
constexpr const char* FieldName(const char* path) {
  // Steps past the last dot, so "graph.PDFTinyFontSize" gives "PDFTinyFontSize", while a path
  // without a dot such as "PDFTitleSize" comes back whole. The result points into the string
  // passed in, so that string must live as long as the row; the literals made by PDF_KEY do.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '.') name = p + 1;
  return name;
}
// Builds a row that has neither a FieldRef nor a handler. Its place is the offset in row.pdf,
// counted from the start of PDFSettings and not of SettingsRecord, so FieldRef and
// ApplySettingType can't be used on it. The default goes into the row's value and the range into
// its limits. Without a handler the row answers no name in FindSettingRow.
constexpr SettingRow Pdf(const char* path, uint16_t at, int32_t def, int32_t low, int32_t high,
                         PdfNames names = PdfNames::kNone) {
  // The field reference is left empty on purpose. Saving goes through S::kPdf, which hands the row
  // and the record's pdf part to WritePDFSettingLine.
  SettingRow row = Row(FieldName(path), T::kPdf, {}).Value(def).Limits(low, high).Save(S::kPdf);
  row.pdf = {at, names};
  return row;
}
// Takes the key's name and its offset from the same member, so renaming a field renames the key in
// the settings file as well. The remaining arguments are the default, the low and high limit and,
// if needed, the kind of names. The offset is kept in 16 bits, so the listed members must lie
// within the first 65536 bytes of PDFSettings.
#define PDF_KEY(member, ...) Pdf(#member, static_cast<uint16_t>(offsetof(PDFSettings, member)), __VA_ARGS__)

}  // namespace

// The rows in the order of the settings file; options without a line of
// their own stand next to the setting they change.
constinit const SettingRow kSettingRows[] = {
    // Options that only act: no line of the file.
    Act("h", OptUsage),
    Act("-help", OptUsage),
    Act("help", OptUsage),
    Act("?", OptUsage),
    Act("debugarg", OptDebugArg).Flags(kNotWeb),
    Act("checkschedule", OptCheckSchedule).Flags(kSettingLocalOnly),
    Act("runschedule", OptRunSchedule).Flags(kSettingLocalOnly),
    Act("SettingsVersion:", OptSettingsVersion),
    Act("saveprefs", OptSavePrefs).Flags(kSettingLocalOnly),
    Act("prefsfile", OptPrefsFile).Flags(kSettingLocalOnly),
    Act("p", OptPrefsFile).Flags(kSettingLocalOnly),
    Act("settingsfile", OptSettingsFile).Flags(kSettingLocalOnly),
    Act("r", OptSettingsFile).Flags(kSettingLocalOnly),
    Act("includesettings", OptIncludeSettings).Flags(kSettingLocalOnly),
    Act("convert_to_w3c", OptConvertToW3C),
    Act("log", OptLog),
    Act("l", OptLog),
    Act("input", OptLog),
    Act("PDF", OptPDF).Flags(kSettingPrefix),  // every "PDF..." key, by its own table below
    // Switches the front end has applied and marked with '#'.
    Act("#dns_server", OptFrontEndValue),
    Act("#dns_timeout", OptFrontEndValue),
    Act("#dns_retries", OptFrontEndValue),
    Act("#http", OptFrontEndPort),
    Act("#crontab_program", OptFrontEndValue),
    Act("#proxy_server", OptFrontEndValue),
    Act("#proxy_username", OptFrontEndValue),
    Act("#proxy_password", OptFrontEndValue),
    Act("convert_to_streaming", OptConvertToStreaming).Flags(kSettingLocalOnly),
    Act("PATH", OptPath),
    Act("ver", OptVersion).Flags(kSettingLocalOnly),
    Act("-version", OptVersion).Flags(kSettingLocalOnly),
    Act("V", OptVersion).Flags(kSettingLocalOnly),
    Act("q", OptOutputOff),
    Act("quiet", OptOutputOff),
    Act("q1", OptOutputBrief),
    Act("q2", OptOutputFull),
    Act("debug", OptDebug).Flags(kNotWeb),
    Act("debugprint", OptDebugPrint).Flags(kNotWeb),
    Act("nogui", OptNoGui),

    Line("#Veltrax Riruzero 5.0.1 settings file, written by xvltx\n\nSettingsVersion: 4.5\n"),
    Row("stat_style", T::kNumber, F(AnalysisMode)).By(OptStatStyle).Save(S::kAlways).Xml(X::kInt, 1),

    Line("\n# Pre Processing: Download\n"),
    On("preproc_on", F(preproc_on)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 2)
        .Key("preproc_on   #PreProcess options, or you could just use a ftp:// url any where"),
    Row("preproc_location", T::kLocation, F(preproc_location)).Uses(2).Flags(kNotWeb | kSettingWholeLine).Save(S::kWhenSet)
        .Xml(X::kString, 3),
    Row("preproc_tmp", T::kText, F(preproc_tmp)).Uses(2).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kString, 4),
    Row("preproc_luser", T::kText, F(preproc_luser)).Uses(2).Flags(kNotWeb).Save(S::kWhenSet),
    Row("preproc_lpass", T::kPassword, F(preproc_lpass)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("preproc_lsite", T::kToken, F(preproc_lsite)).Flags(kNotWeb).Save(S::kWhenSet),

    Line("\n# Pre Processing: Options\n"),
    Row("preproc_downloc", T::kText, F(preproc_downloc)).Uses(2).Flags(kNotWeb).Save(S::kWhenSet)
        .Xml(X::kString, 5),
    On("preproc_delete", F(preproc_delete)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 6)
        .Key("preproc_delete   #delete remote file after download"),
    Row("searchfor", T::kToken, F(searchfor)).Uses(2).Writes(WriteSearchFor).Xml(X::kString, 7),
    Row("replacewith", T::kToken, F(replacewith)).Uses(2).Xml(X::kString, 8),

    Line("\n# Report: Output\n"),
    Row("out", T::kText, F(out)).Uses(2).By(OptOut).Save(S::kAlways).Xml(X::kString, 9).Page(P::kText, "[OUT]"),
    Row("d", T::kText, F(out)).Uses(2).By(OptOut),
    Row("o", T::kText, F(out)).Uses(2).By(OptOut),
    Row("summary_template", T::kText, F(summary_template)).Uses(2).By(OptSummaryTemplate).Save(S::kHomePath)
        .Xml(X::kString, 10),
    Row("language", T::kToken, F(language)).Uses(2).By(OptLanguage).Save(S::kAlways).Xml(X::kString, 11),
    Row("html_fontsize", T::kNumber, F(html_fontsize)).Save(S::kWhenSet).Xml(X::kInt, 12),
    Row("html_font", T::kText, F(html_font)).Uses(2).By(OptHtmlFont).Save(S::kDefaultWord, "tahoma,verdana,helvetica")
        .Xml(X::kDefaultWord, 13, "DEFAULT_FONT"),
    Row("reportformat", T::kNumber, F(reportformat)).By(OptReportFormat).Save(S::kWhenSet).Xml(X::kInt, 14)
        .Page(P::kRadio, "[reportformat]"),
    On("html_frames", F(html_frames)).Save(S::kWhenSet).Xml(X::kBool, 17),
    On("html_css", F(html_css)).Save(S::kWhenSet).Xml(X::kBool, 16),
    Row("imageformat", T::kNumber, F(imageformat)).By(OptImageFormat).Save(S::kWhenSet).Xml(X::kInt, 15),
    Row("table_style", T::kNumber, F(table_style)).By(OptTableStyle).Save(S::kWhenSet),
    Row("graphsort", T::kNumber, F(graphsort)).By(OptGraphSort).Writes(WriteGraphSort),
    Row("graphaxis", T::kNumber, F(graphsort)).By(OptGraphSort),
    Row("sort", T::kNumber, F(sort)).By(OptSort).Page(P::kRadio, "[sort]"),
    Act("statdepth", OptStatDepth),
    Act("allimagesoff", OptAllImagesOff),

    Line("\n# Report: Page\n"),
    On("bandwidth", F(bandwidth)).Save(S::kOnOrOff, "nobandwidth").Xml(X::kBool, 18),
    Off("nobandwidth", F(bandwidth)),
    On("headtitle", F(headtitle)).Save(S::kOnOrOff, "noheadtitle").Xml(X::kBool, 19),
    Off("noheadtitle", F(headtitle)),
    On("timestat", F(timestat)).Save(S::kOnOrOff, "notimestat").Xml(X::kBool, 20),
    Off("notimestat", F(timestat)),
    On("headingonleft", F(headingonleft)).Save(S::kOnOrOff, "headingonright").Xml(X::kBool, 21),
    Off("headingonright", F(headingonleft)),
    On("html_quickindex", F(html_quickindex)).Save(S::kOnOrOff, "nohtml_quickindex").Xml(X::kBool, 22),
    Off("nohtml_quickindex", F(html_quickindex)),
    On("footer_label", F(footer_label)).Save(S::kOnOrOff, "nofooter_label").Xml(X::kBool, 23),
    Off("nofooter_label", F(footer_label)),
    On("footer_label_trailing", F(footer_label_trailing)).Save(S::kOnOrOff, "nofooter_label_trailing")
        .Xml(X::kBool, 24),
    Off("nofooter_label_trailing", F(footer_label_trailing)),
    Row("report_title", T::kText, F(report_title)).Uses(2).Save(S::kAlways).Xml(X::kString, 26),
    On("shadow", F(shadow)).Save(S::kOptionOff).Xml(X::kBool, 25),
    Off("noshadow", F(shadow)),
    Row("theme", T::kNumber, F(theme)).By(OptTheme).Save(S::kAlways).Xml(X::kInt, 27),

    Line("\n# Report: Style\n"),
    Row("row_oddlevel", T::kNumber, F(row_oddlevel)).Save(S::kWhenSet).Xml(X::kInt, 28),
    Row("rgb", T::kNone, F(rgb)).By(OptRgb).Limits(1, 6).Save(S::kColours, "# Table cell colors\n")
        .Xml(X::kColours, 29),
    Row("rgb", T::kNone, F(rgb)).Limits(7, 11).Save(S::kColours, "# HTML page colors\n").Xml(X::kColours, 29),
    Row("graphrgb", T::kNone, F(graphrgb)).By(OptGraphRgb).Limits(0, 9)
        .Save(S::kColours, "# These are the 3D multi colors and pie colors\n"),
    Row("graphrgb", T::kNone, F(graphrgb)).Limits(1, 9).Xml(X::kColours, 29),  // the XML leaves out colour 0
    Act("graphcolor", OptGraphColor).Writes(WriteGraphColours),
    Act("graphtypecolor", OptGraphTypeColor),

    Line("\n# Analysis: Options\n"),
    Row("weekstartday", T::kNumber, F(weekstartday)).By(OptWeekStartDay).Limits(0, 6).Save(S::kWhenSet)
        .Xml(X::kInt, 30),
    Row("date", T::kNumber, F(date)).Uses(2).By(OptDate).Save(S::kDateName).Xml(X::kDateName, 31),
    Row("daterange", T::kNumber, F(date)).Uses(2).By(OptDate),
    On("alldates", F(date)),
    On("ad", F(date)),
    Act("sdate", OptSDate).Uses(2),
    Act("edate", OptEDate).Uses(2),
    Row("start_date", T::kNone, F(start_date)).Uses(2).By(OptStartDate).Save(S::kStoredDate, "      # YYYY/MM/DD")
        .Xml(X::kStoredDate, 31),
    Row("end_date", T::kNone, F(end_date)).Uses(2).By(OptEndDate).Save(S::kStoredDate, "        # YYYY/MM/DD")
        .Xml(X::kStoredDate, 31),
    On("multimonths", F(multi_period), kMultiPeriodMonth).Save(S::kIfValue).Xml(X::kBoolIfValue, 32),
    On("multiweeks", F(multi_period), kMultiPeriodWeek).Save(S::kIfValue).Xml(X::kBoolIfValue, 33),
    On("ignorezerobyte", F(ignorezerobyte)).Save(S::kOnOrOff, "acceptzerobyte").Xml(X::kBool, 34)
        .Page(P::kCheckbox, "[filterzero]"),
    Off("acceptzerobyte", F(ignorezerobyte)),
    Off("includezero", F(ignorezerobyte)),
    Act("f0", OptZeroByteSwitch),
    On("ignorerobots", F(ignorerobots)).Save(S::kWhenSet).Xml(X::kBool, 35),
    On("ignoreself", F(ignoreself)).Save(S::kWhenSet).Xml(X::kBool, 36).Page(P::kCheckbox, "[ignoreself]"),
    On("ignorecase", F(ignorecase)).Save(S::kWhenSet).Xml(X::kBool, 37).Page(P::kCheckbox, "[ignorecase]"),
    On("ignoreusernames", F(ignoreusernames)).Save(S::kWhenSet).Xml(X::kBool, 38),
    On("ignorebookmark", F(ignorebookmark)).Save(S::kWhenSet).Xml(X::kBool, 39)
        .Page(P::kCheckbox, "[ignorebookmark]"),
    Row("siteurl", T::kToken, F(siteurl)).Uses(2).Save(S::kWhenSet).Xml(X::kString, 41)
        .Page(P::kText, "[SITEURL]"),
    Row("indexfile", T::kToken, F(indexfile)).Uses(2).Save(S::kWhenSet)
        .Comment("\n# the default file(s) served, can be comma delimited\n").Xml(X::kString, 42)
        .Page(P::kText, "[DEFAULT]"),
    On("ignoreipvhosts", F(ignoreipvhosts)).Save(S::kWhenSet).Xml(X::kBool, 40),

    Line("\n# Analysis: Network\n"),
    Row("dnsoff", T::kSwitch, F(dnr)).By(OptDnsOff).Value(0, 3).Save(S::kIfValue),
    Row("dnson", T::kSwitch, F(dnr)).By(OptDnsOn).Value(1, 3).Save(S::kIfValue),
    Row("dnscache", T::kSwitch, F(dnr)).By(OptDnsCache).Value(2, 3).Save(S::kIfValue),
    Row("dnsbackground", T::kSwitch, F(dnr)).By(OptDnsBackground).Value(4, 4).Save(S::kIfValue),
    Row("dnsdynamic", T::kSwitch, F(dnr)).By(OptDnsDynamic).Value(8, 8).Save(S::kIfValue),
    Act("dns", OptDns),
    Row("dnr", T::kNumber, F(dnr)).Uses(2).Xml(X::kNumberText, 43).Page(P::kRadio, "[DNR]"),
    Row("dnsAmount", T::kNumber, F(dnsAmount)).Limits(0, 10000).Uses(2).By(OptDnsAmount).Save(S::kAlways).Xml(X::kInt, 45)
        .Page(P::kNumber, "[DNSNUM]"),
    Row("dnr_ttl", T::kNumber, F(dnr_ttl)).Uses(2).Save(S::kAlways),
    Row("dnr_expire", T::kNumber, F(dnr_expire)).Uses(2).Save(S::kAlways),
    Row("dnrfile", T::kText, F(dnrfile)).Uses(2).By(OptDnrFile).Save(S::kAlways).Xml(X::kString, 44),
    On("ftp_passive", F(ftp_passive)).Save(S::kWhenSet).Xml(X::kBool, 46),
    On("remotetitle", F(remotetitle)).Save(S::kOnOrOff, "noremotetitle"),
    Off("noremotetitle", F(remotetitle)),

    Line("\n# Analysis: Extensions\n"),
    Row("page.ext", T::kSpecial, F(page_ext)).By(OptExtensions).Save(S::kAlways),
    Row("download.ext", T::kSpecial, F(download_ext)).By(OptExtensions).Save(S::kAlways),
    Row("audio.ext", T::kSpecial, F(audio_ext)).By(OptExtensions).Save(S::kAlways),
    Row("video.ext", T::kSpecial, F(video_ext)).By(OptExtensions).Save(S::kAlways),

    Line("\n# Analysis: Dynamic\n"),
    On("usecgi", F(usecgi)).Save(S::kWhenSet).Xml(X::kBool, 47).Page(P::kCheckbox, "[usecgi]"),
    On("retain_variable", F(retain_variable)).Save(S::kWhenSet).Xml(X::kBool, 48),
    Row("retain_varlist", T::kText, F(retain_varlist)).Uses(2).Save(S::kWhenSet).Xml(X::kString, 49),
    Row("flushclients", T::kNone, F(flushclients)).Xml(X::kBool, 50),
    Row("server_bandwidth", T::kNumber, F(server_bandwidth)).Save(S::kWhenSet).Xml(X::kInt, 51),
    Row("timeslot", T::kNumber, F(timeslot)).Save(S::kWhenSet).Xml(X::kInt, 52),
    On("useplayerGUID", F(useplayerGUID)).Writes(WritePlayerGuid).Xml(X::kBool, 53),
    // The XML shows the player switch twice more, after the graph look.
    Row("useplayerGUID", T::kNone, F(useplayerGUID)).Xml(X::kBool, 59),
    Row("useplayerGUID", T::kNone, F(useplayerGUID)).Xml(X::kBool, 60),

    Line("\n# Filters: Input Data\n"),
    Row("filterIn", T::kPatterns, F(filterIn)).Uses(2).By(OptFilterIn).Save(S::kWhenSet)
        .Comment("\n# FilterIn Format, 1 Digit Followed by the string, without space\n"
                 "# 0=File/URL, 1=Visitor, 2=Agent, 3=Referral, 4=Errors, 5=VirtualHost, 6=Cookie, 7=Username, "
                 "8=Method, 9=1stReferralInSessionReferral\n"
                 "# e.g. filterIn 0/index.html, filterIn 2!*bot*, filterIn agent Mozilla, filterexIn url *.gif\n")
        .Xml(X::kList, 54),
    Act("filterexIn", OptFilterExIn).Uses(2),
    Act("filterurl", OptFilterUrl).Uses(2),
    Act("filtersite", OptFilterSite).Uses(2),
    Act("filterclient", OptFilterSite).Uses(2),
    Act("filterhost", OptFilterSite).Uses(2),
    Act("filtersource", OptFilterAgent).Uses(2),
    Act("filterbrowser", OptFilterAgent).Uses(2),
    Act("filterreferal", OptFilterReferral).Uses(2),
    Act("filterreferral", OptFilterReferral).Uses(2),

    Line("\n# Statistics: Statistics\n"),
    Act("stat", OptStat).Writes(WriteReportFlags),
    Act("allhistoriesoff", OptAllHistoriesOff),
    Act("nohistories", OptAllHistoriesOff),
    On("sessionhistory", F(sessionhistory)),
    Act("nosessionhistory", OptNoSessionHistory),
    Act("sessionhistoryoff", OptNoSessionHistory),

    Line("\n# Statistics: Global\n"),
    Row("style", T::kNumber, F(style)).By(OptStyle).Save(S::kAlways).Xml(X::kInt, 55),
    Row("graphstyle", T::kNumber, F(style)).By(OptStyle),
    On("wider", F(wider)).Save(S::kOptionOff).Xml(X::kBool, 56),
    On("webpalette", F(webpalette)).Save(S::kOptionOff).Xml(X::kBool, 57),
    On("corporate_look", F(corporate_look)).Save(S::kOptionOff).Xml(X::kBool, 58),
    Row("dollar", T::kNumber, F(dollar)).By(OptDollar).Writes(WriteDollar).Xml(X::kThousandths, 61),
    Line("# number of minutes between hits that defines a new session\n"),
    Row("sessiontime", T::kNumber, F(sessiontime)).By(OptSessionTime).Limits(1, 127).Save(S::kAlways)
        .Xml(X::kInt, 62),
    Row("cookievar", T::kText, F(cookievar)).Uses(2).Save(S::kWhenSet).Xml(X::kString, 63),
    Row("urlsessionvar", T::kText, F(urlsessionvar)).Uses(2).Save(S::kWhenSet).Xml(X::kString, 64),
    Line("# This is the limit of pages in the ClickStream/Session report\n"),
    Row("sessionLimit", T::kNumber, F(sessionLimit)).Save(S::kAlways).Xml(X::kInt, 65),
    Line("# Amount of seconds to offset all times from the log file\n"),
    Row("time_adjust", T::kNumber, F(time_adjust)).By(OptTimeAdjust).Save(S::kAlways).Xml(X::kInt, 66),

    Line("\n# Statistics: Domain Groups\n# Organization mapping 'orgmap pattern=name'\n"),
    Row("orgmap", T::kPatterns, F(orgmap)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 67),
    Line("\n# Statistics: Content Groups\n# Content Group mapping 'groups pattern=name'\n"),
    Row("groups", T::kPatterns, F(groups)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 68),
    Row("groupdir", T::kPatterns, F(groups)).Uses(2),
    Row("groupmap", T::kPatterns, F(groups)).Uses(2),
    Line("\n# Statistics: Key Visitors\n# key Visitors mapping 'kvismap pattern=name'\n"),
    Row("kvismap", T::kPatterns, F(kvismap)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 69),
    Row("kvisitormap", T::kPatterns, F(kvismap)).Uses(2),
    Line("\n# Statistics: Key Pages\n# key Pages mapping 'kpagmap pattern=name'\n"),
    Row("kpagmap", T::kKeyPages, F(kpagmap)).Uses(2).Save(S::kWhenSet),
    Row("kpagetomap", T::kKeyPages, F(kpagmap)).Uses(2),
    Row("kpag_depth", T::kNumber, F(kpag_depth)).Uses(2).By(OptKeyPageNumber).Save(S::kAlways).Xml(X::kInt, 70),
    Row("kpageto_depth", T::kNumber, F(kpag_depth)).Uses(2).By(OptKeyPageNumber),
    Row("kpag_maxrows", T::kNumber, F(kpag_maxrows)).Uses(2).By(OptKeyPageNumber).Save(S::kAlways)
        .Xml(X::kInt, 71),
    Row("kpageto_maxrows", T::kNumber, F(kpag_maxrows)).Uses(2).By(OptKeyPageNumber),
    Line("\n# Statistics: Key Pages From\n# key Pages mapping 'kpafmap pattern=name'\n"),
    Row("kpafmap", T::kKeyPages, F(kpafmap)).Uses(2).Save(S::kWhenSet).Xml(X::kKeyPages, 72),
    Row("kpagefrommap", T::kKeyPages, F(kpafmap)).Uses(2),
    Row("kpaf_depth", T::kNumber, F(kpaf_depth)).Uses(2).By(OptKeyPageNumber).Save(S::kAlways).Xml(X::kInt, 73),
    Row("kpagefrom_depth", T::kNumber, F(kpaf_depth)).Uses(2).By(OptKeyPageNumber),
    Row("kpaf_maxrows", T::kNumber, F(kpaf_maxrows)).Uses(2).By(OptKeyPageNumber).Save(S::kAlways)
        .Xml(X::kInt, 74),
    Row("kpagefrom_maxrows", T::kNumber, F(kpaf_maxrows)).Uses(2).By(OptKeyPageNumber),
    Line("\n# Advertising: Impressions\n"),
    Row("advert", T::kPatterns, F(advert)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 75),
    Line("\n# Advertising: Campaigns\n"),
    Row("advertcampaign", T::kPatterns, F(advertcampaign)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 76),
    Row("internalnetwork", T::kPatterns, F(internalnetwork)).Uses(2).Save(S::kWhenSet)
        .Comment("# Router/Network mapping 'internalnetwork pattern=name'\n").Xml(X::kEntries, 77),
    Line("# Referral mapping 'referralmap pattern=name'\n"),
    Row("referralmap", T::kPatterns, F(referralmap)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 78),
    Row("notifyrules", T::kPatterns, F(notifyrules)).Uses(2).Save(S::kWhenSet),
    Row("forcedateformat", T::kNumber, F(forcedateformat)).Uses(2).By(OptForceDateFormat)
        .Writes(WriteForceDateFormat).Xml(X::kInt, 80),
    On("forceddmm", F(forcedateformat)),
    On("database_active", F(database_active)).Save(S::kWhenSet).Xml(X::kBool, 81),
    On("database_extended", F(database_extended)).Save(S::kWhenSet).Xml(X::kBool, 82),
    Row("database_file", T::kText, F(database_file)).Uses(2).Save(S::kWhenSet).Xml(X::kString, 79),
    On("database_no_report", F(database_no_report)).Save(S::kWhenSet).Xml(X::kBool, 83),
    On("database_excluded", F(database_excluded)).Save(S::kWhenSet).Xml(X::kBool, 84),

    Line("\n# Virtual: Domains\n"),
    On("multidomains", F(multidomains), 10).Save(S::kWhenSet).Xml(X::kBool, 89),
    Row("virtualhostbymode", T::kNone, F(multidomains)).Xml(X::kInt, 86),
    On("multivhosts", F(multireport_mode), kMultiReportVirtualHost).Save(S::kIfValue),
    On("multitopdirs", F(multireport_mode), kMultiReportTopFolder).Save(S::kIfValue),
    On("multitop2dirs", F(multireport_mode), kMultiReportSecondFolder).Save(S::kIfValue),
    On("multicustomdirs", F(multireport_mode), kMultiReportCustomFolder).Save(S::kIfValue),
    On("multiclients", F(multireport_mode), kMultiReportClient).Save(S::kIfValue),
    Row("multireport_path", T::kToken, F(multireport_path)).Save(S::kWhenSet).Xml(X::kString, 85),
    On("sequencedir", F(sequencedir)).Save(S::kWhenSet).Xml(X::kBool, 88),
    Row("vdsortby", T::kNumber, F(vdsortby)).By(OptVdSortBy).Writes(WriteVdSortBy).Xml(X::kInt, 87),

    Line("\n# Virtual: Aggregation\n# Virtual Host mapping 'vhostmap pattern=name'\n"),
    Row("vhostmap", T::kPatterns, F(vhostmap)).Uses(2).Save(S::kWhenSet).Xml(X::kEntries, 90),
    Line("\n# Virtual: Mapping\n"),

    Line("\n# Virtual: Clustering\n"),
    Row("clustering_enabled", T::kNumber, F(clustering_enabled)).By(OptClusteringEnabled).Save(S::kAlways)
        .Xml(X::kBool, 91),
    Off("noclustering", F(clustering_enabled)),
    Row("clusters", T::kNumber, F(clusters)).By(OptClusters).Save(S::kWhenSet).Xml(X::kInt, 92),
    Line("\n# Statistics: Definitions/Mapping of Clusters\n# Cluster mapping 'defineCluster ip,path,name'\n"),
    Row("defineCluster", T::kPatterns, F(defineCluster)).Uses(2).By(OptDefineCluster).Writes(WriteClusters)
        .Xml(X::kEntries, 93),

    Line("\n# Post Processing: Compression\n"),
    On("postproc_larchive", F(postproc_larchive)).Flags(kNotWeb).Save(S::kWhenSet),
    On("post_compresslog", F(postproc_larchive)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 94),
    Row("postproc_lcompressor", T::kNumber, F(postproc_lcompressor)).Flags(kNotWeb).By(OptCompressor)
        .Save(S::kAlways),
    On("postproc_lsea", F(postproc_lsea)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_lbin", F(postproc_lbin)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_ldel", F(postproc_ldel)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_rarchive", F(postproc_rarchive)).Flags(kNotWeb).Save(S::kWhenSet),
    On("post_zipreport", F(postproc_rarchive)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 95),
    Row("postproc_rcompressor", T::kNumber, F(postproc_rcompressor)).Flags(kNotWeb).By(OptCompressor)
        .Save(S::kAlways),
    On("postproc_rsea", F(postproc_rsea)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_rbin", F(postproc_rbin)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_rdel", F(postproc_rdel)).Flags(kNotWeb).Save(S::kWhenSet),

    Line("\n# Post Processing: Upload\n"),
    On("post_uploadreportdir", F(post_upreport), 2).Flags(kNotWeb).Save(S::kIfValue),
    On("post_upreport", F(post_upreport)).Flags(kNotWeb).Writes(WriteUpReport).Xml(X::kBool, 96),
    On("post_delreport", F(post_delreport)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 97),
    Row("post_reportloc", T::kLocation, F(post_reportloc)).Uses(2).Flags(kNotWeb).Save(S::kWhenSet)
        .Xml(X::kString, 99),
    On("post_uplog", F(post_uplog)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 98),
    Row("post_logloc", T::kLocation, F(post_logloc)).Uses(2).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_luser", T::kToken, F(postproc_luser)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_lpass", T::kPassword, F(postproc_lpass)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_lsite", T::kToken, F(postproc_lsite)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_deletelog", F(postproc_deletelog)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_ruser", T::kToken, F(postproc_ruser)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_rpass", T::kPassword, F(postproc_rpass)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_rsite", T::kToken, F(postproc_rsite)).Flags(kNotWeb).Save(S::kWhenSet),
    On("postproc_deletereport", F(post_delreport)).Flags(kNotWeb).Save(S::kWhenSet),

    Line("\n# Post Processing: Email\n"),
    On("post_emailon", F(post_emailon)).Flags(kNotWeb).Save(S::kWhenSet).Xml(X::kBool, 100),
    Row("post_email", T::kText, F(post_email)).Flags(kNotWeb).Save(S::kLongText).Xml(X::kString, 102),
    Row("post_emailfrom", T::kText, F(post_emailfrom)).Flags(kNotWeb).Save(S::kLongText).Xml(X::kString, 103),
    Row("post_emailsub", T::kText, F(post_emailsub)).Flags(kNotWeb).Save(S::kLongText).Xml(X::kString, 104),
    Row("post_emailsmtp", T::kText, F(post_emailsmtp)).Flags(kNotWeb).Save(S::kLongText).Xml(X::kString, 105),
    On("post_emailattachreport", F(post_emailattachreport)).Flags(kNotWeb).Save(S::kWhenSet),
    Row("postproc_emailattachreport", T::kNone, F(post_emailattachreport)).Xml(X::kBool, 101),  // the XML's older name
    Row("post_emailmsg", T::kText, F(post_emailmsg)).Uses(2).Flags(kNotWeb).By(OptEmailMsg)
        .Writes(WriteMailMessage).Xml(X::kString, 106),

    Line("\n# Custom log file: Format\n"),
    On("usecustomformat", F(usecustomformat)).Save(S::kWhenSet),
    Row("custom_seperator", T::kNumber, F(custom_seperator)).By(OptCustomSeparator).Writes(WriteCustomSeparator),
    Row("custom_dateformat", T::kNumber, F(custom_dateformat)).By(OptDigits).Save(S::kWhenSet),
    Row("custom_timeformat", T::kNumber, F(custom_timeformat)).By(OptDigits).Save(S::kWhenSet),
    Act("custom_dataIndex", OptCustomDataIndex).Writes(WriteCustomDataIndex),
    Line("\n"),

    Row("realtimeinterval", T::kNumber, F(realtimeinterval)).By(OptRealtimeInterval).Save(S::kWhenSet),
    Row("daemontime", T::kNumber, F(realtimeinterval)).By(OptRealtimeInterval),
    Row("notify_type", T::kNumber, F(notify_type)).By(OptNotifyType).Writes(WriteNotify),
    Row("notify_dest", T::kToken, F(notify_dest)),
    On("remoteloginon", F(remoteloginon)).Save(S::kWhenSet),
    On("server", F(remoteloginon)),
    On("daemon", F(remoteloginon)),
    Row("remotelogin_port", T::kNumber, F(remotelogin_port)).By(OptRemoteLoginPort).Limits(0, 65535)
        .Save(S::kWhenSet),
    Row("remotelogin_passwd", T::kPassword, F(remotelogin_passwd)).Flags(kSettingFileOnly).By(OptRemoteLoginPasswd)
        .Save(S::kWhenSet),
    Row("remotelogin_pass", T::kToken, F(remotelogin_passwd)).Flags(kSettingFileOnly),
    Row("remotelogin_address", T::kToken, F(remotelogin_address)),
    Row("access_token", T::kToken, F(http_token)).Flags(kSettingLocalOnly | kSettingFileOnly).By(OptHttpToken),

    Line("\n# PDF Graph Settings\n"),
    PDF_KEY(graph.PDFTinyFontSize, 6, 3, 8),
    PDF_KEY(graph.PDFSmallFontSize, 8, 6, 11),
    PDF_KEY(graph.PDFNormalFontSize, 11, 8, 14),
    PDF_KEY(graph.PDFLargeFontSize, 14, 12, 16),
    PDF_KEY(graph.PDFDottedLineStokeSize, 1, 1, 10),
    PDF_KEY(graph.PDFDottedLineNonStokeSize, 2, 1, 10),
    Lines(WritePdfColourNames),
    Line("# PDF Table Settings\n"),
    PDF_KEY(PDFTitleSize, 14, 10, 18),
    PDF_KEY(PDFTitleStyle, 1, 0, 3, N::kStyle),
    PDF_KEY(PDFTitleColor, 0, 0, 0xFFFFFF, N::kColour),
    PDF_KEY(PDFColHeadingSize, 12, 8, 16),
    PDF_KEY(PDFColHeadingStyle, 1, 0, 3, N::kStyle),
    PDF_KEY(PDFColHeadingColor, 0, 0, 0xFFFFFF, N::kColour),
    PDF_KEY(PDFDataSize, 9, 4, 13),
    PDF_KEY(PDFDataStyle, 0, 0, 3, N::kStyle),
    PDF_KEY(PDFDataColor, 0, 0, 0xFFFFFF, N::kColour),
    PDF_KEY(PDFReduceFontSizeOfTooLargeData, 1, 0, 1, N::kSwitch),
    PDF_KEY(PDFReduceFontSizeOfTooLargeDataByPercent, 60, 40, 100),
    PDF_KEY(PDFMinimumTableColumnHeadingChars, 3, 3, 10),
    PDF_KEY(PDFReduceBiggestDataColWidthByPercent, 75, 40, 100),
    PDF_KEY(PDFTextWrap, 0, 0, 1, N::kSwitch),
    Line("\n# PDF Page Settings\n"),
    PDF_KEY(page.PDFPageWidth, 612, 500, 1000, N::kWidth),
    PDF_KEY(page.PDFPageHeight, 792, 500, 2000, N::kHeight),
    PDF_KEY(page.PDFLeftMargin, 60, 0, 100),
    PDF_KEY(page.PDFRightMargin, 40, 0, 80),
    PDF_KEY(page.PDFTopMargin, 40, 20, 40),
    PDF_KEY(page.PDFBottomMargin, 20, 20, 40),
    PDF_KEY(page.PDFBannerTrailSpace, 20, 0, 40),
    PDF_KEY(page.PDFGraphTrailSpace, 20, 0, 40),
    PDF_KEY(page.PDFTableTrailSpace, 20, 0, 40),
    PDF_KEY(page.PDFShowBanner, 1, 0, 1, N::kSwitch),
    PDF_KEY(page.PDFBannerFile, 0, 0, 0, N::kPath),
    PDF_KEY(page.PDFMinimumTableSizeAtPageEnd, 5, 3, 10),
    PDF_KEY(page.PDFCommentsOn, 0, 0, 1, N::kSwitch),
    PDF_KEY(page.PDFTruncateTextLeftOrRight, 2, 0, 3, N::kTruncate),
    PDF_KEY(page.PDFPageNumberingPosition, 1, 0, 2, N::kPosition),
    PDF_KEY(page.PDFLinks, 0, 0, 1, N::kSwitch),
    PDF_KEY(page.PDFFont, 0, 0, 1, N::kFont),
    PDF_KEY(page.PDFCurvedTables, 0, 0, 1, N::kSwitch),
    PDF_KEY(page.PDFCompression, 1, 0, 1, N::kSwitch),
    Line("\n"),

    Row("billingsetup_billingperiod", T::kNumber, F(billingsetup_billingperiod)).Uses(2).Save(S::kAlways),
    Row("billingsetup_outputformat", T::kNumber, F(billingsetup_outputformat)).Uses(2).Save(S::kAlways),
    Row("billingsetup_outputfile", T::kToken, F(billingsetup_outputfile)).Uses(2).Save(S::kQuoted),
    Row("billingsetup_startdate", T::kToken, F(billingsetup_startdate)).Uses(2).Save(S::kQuoted),
    Row("billingsetup_enddate", T::kToken, F(billingsetup_enddate)).Uses(2).Save(S::kQuoted),
    Row("billingsetup_title", T::kToken, F(billingsetup_title)).Uses(2).Save(S::kQuoted),
    Row("billingsetup_currency", T::kToken, F(billingsetup_currency)).Uses(2).Save(S::kQuoted),
    Row("billingsetup_header_name", T::kOneOrZero, F(billingsetup_header_name)).Uses(2).Save(S::kAlways),
    Row("billingsetup_header_id", T::kOneOrZero, F(billingsetup_header_id)).Uses(2).Save(S::kAlways),
    Row("billingsetup_header_mbtrans", T::kOneOrZero, F(billingsetup_header_mbtrans)).Uses(2).Save(S::kAlways),
    Row("billingsetup_header_mballow", T::kOneOrZero, F(billingsetup_header_mballow)).Uses(2).Save(S::kAlways),
    Row("billingsetup_header_maxconn", T::kOneOrZero, F(billingsetup_header_maxconn)).Uses(2).Save(S::kAlways),
    Row("billingsetup_header_xscharge", T::kOneOrZero, F(billingsetup_header_xscharge)).Uses(2)
        .Save(S::kAlways),
    Row("billingsetup_header_totalcharge", T::kOneOrZero, F(billingsetup_header_totalcharge)).Uses(2)
        .Save(S::kAlways),
    Act("billingcharges", OptBillingCharges).Writes(WriteBillingCharges),

    On("multiwebcasts", F(multiwebcasts)).Save(S::kWhenSet),
    Row("webcast_summary_template", T::kText, F(webcast_summary_template)).Uses(2).By(OptWebcastTemplate)
        .Save(S::kHomePath),
    Act("webcast", OptWebcast).Writes(WriteWebcasts),
    Act("vhostpath", OptEditPath).Writes(WriteVhostPaths),
    Act("editpath", OptEditPath),
    Act("htmlhead", OptHtmlHead).Writes(WriteHtmlHead),
    Act("htmlfoot", OptHtmlFoot).Writes(WriteHtmlFoot),
    Act("head", OptHead).Flags(kSettingLocalOnly),
    Act("foot", OptFoot).Flags(kSettingLocalOnly),
    Lines(WriteInputLogs),
    Line("#END\n"),
    SettingRow{},
};

// ---- Fields ----

long FieldRef::Number(const SettingsRecord* r) const {
  // The const_cast is there because at() takes a pointer to a changeable record; the value is read
  // and nothing is written through it.
  const void* p = at(const_cast<SettingsRecord*>(r));
  switch (kind) {
    case FieldKind::kInt8: return *static_cast<const int8_t*>(p);
    case FieldKind::kUInt8: return *static_cast<const uint8_t*>(p);
    case FieldKind::kInt16: return *static_cast<const int16_t*>(p);
    case FieldKind::kUInt16: return *static_cast<const uint16_t*>(p);
    case FieldKind::kInt32: return *static_cast<const int32_t*>(p);
    // For the list kinds the number is the count of entries. RowIsSet relies on this to treat a
    // list as set once it holds something. The cast must match the kind, since the lists are
    // different types with different slot counts.
    case FieldKind::kPatterns: return static_cast<const PatternList500*>(p)->count;
    case FieldKind::kRules: return static_cast<const PatternList<kNotifyRuleSlots>*>(p)->count;
    case FieldKind::kKeyPages: return static_cast<const KeyPageList*>(p)->count;
    // Text, colours and extension lists have no single number and give 0. Code that wants to know
    // whether a text is set must therefore ask for the kind first, as RowIsSet does.
    default: return 0;
  }
}

// Narrows without a check: 300 put into a kUInt8 field is stored as 44. Callers have to bring the
// value into range first, as ReadNumber does with NumberLimits. For any kind not listed, lists
// included, the call does nothing, so a list's count can't be changed through it.
void FieldRef::SetNumber(SettingsRecord* r, long value) const {
  void* p = at(r);
  switch (kind) {
    case FieldKind::kInt8: *static_cast<int8_t*>(p) = static_cast<int8_t>(value); break;
    case FieldKind::kUInt8: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(value); break;
    case FieldKind::kInt16: *static_cast<int16_t*>(p) = static_cast<int16_t>(value); break;
    case FieldKind::kUInt16: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(value); break;
    case FieldKind::kInt32: *static_cast<int32_t*>(p) = static_cast<int32_t>(value); break;
    default: break;
  }
}

// Gives an empty string and not null for a field that isn't text, so the writing code can pass the
// result straight to fprintf, strlen or strcasecmp.
const char* FieldRef::Text(const SettingsRecord* r) const {
  return kind == FieldKind::kText ? static_cast<const char*>(at(const_cast<SettingsRecord*>(r))) : "";
}

// Unlike the const form this gives null for a field that isn't text, because there is nothing to
// write into. SetRowText tests for it. Which form is chosen depends on whether the record is
// const, so take care when changing the constness of a caller's record.
char* FieldRef::Text(SettingsRecord* r) const {
  return kind == FieldKind::kText ? static_cast<char*>(at(r)) : nullptr;
}

// Keeps pointers to the rows after the callback has returned, so ForEachSettingRow has to hand out
// references to rows that stay in place, not to temporary copies.
std::vector<const SettingRow*> SettingXmlRows() {
  std::vector<const SettingRow*> rows;
  ForEachSettingRow([&](const SettingRow& row) {
    if (row.xml != SettingXml::kNot) rows.push_back(&row);
  });
  // The sort must be stable because positions are shared. The two "rgb" rows and the second
  // "graphrgb" row all have position 29, and "date", "start_date" and "end_date" all have 31; they
  // have to come out in the order of the table. Other rows may stand in the table far from their
  // XML place, such as "database_file" with 79 after "database_extended" with 82.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SettingRow* a, const SettingRow* b) { return a->xml_at < b->xml_at; });
  return rows;
}

namespace {

// Whether a row answers the name. Rows of the file or the XML alone, and
// the "PDF..." keys (read by the PDF row's handler), answer none.
bool RowAnswers(const SettingRow& row, const char* name) {
  // The first test drops the comment and writer rows, and it must come first since the tests below
  // use the name. The second lets a name appear in several rows: the later "useplayerGUID" rows
  // and the second "rgb" row have type kNone and no handler, so they serve the file or the XML and
  // don't compete for the option. A kNone row with a handler, such as one made by Act, still
  // answers.
  if (!row.name || ((row.type == SettingType::kNone || row.type == SettingType::kPdf) && !row.handler)) return false;
  // Compares just the length of the row's name, in exact case. For the "PDF" row that is three
  // characters, so "PDFTitleSize" matches and "pdfTitleSize" does not. A prefix row takes every
  // name that starts this way and that no earlier row has answered, so its place in the table
  // matters.
  if (row.flags & kSettingPrefix) return std::strncmp(name, row.name, std::strlen(row.name)) == 0;
  return OptionNameIs(name, row.name);
}

}  // namespace

// Searches from the top and returns the first row that answers, or null for a null or unknown
// name. If two rows can answer the same name, the upper one hides the lower. The result points
// into the constant table and stays valid for the whole run.
const SettingRow* FindSettingRow(const char* name) {
  if (!name) return nullptr;
  // The end of the table is the empty row SettingRow{}, known by having no name, no text and no
  // writer. Testing the name alone would stop at the first Line row, and a row with all three
  // missing in the middle would hide everything below it.
  for (const SettingRow* row = kSettingRows; row->name || row->text || row->writer; ++row)
    if (RowAnswers(*row, name)) return row;
  return nullptr;
}

// ---- Reading ----

namespace {

// Text longer than the field is cut to size - 1 characters and is still closed with a zero byte.
// Null is stored as empty text. A row whose field isn't text is left alone. The text must not lie
// inside the field itself, as snprintf doesn't allow its source and target to overlap.
void SetRowText(const SettingRow& row, SettingsRecord* r, const char* text) {
  if (char* field = row.field.Text(r)) std::snprintf(field, row.field.size, "%s", text ? text : "");
}

// The values a row takes: its limits, else what its field can hold.
void NumberLimits(const SettingRow& row, long* low, long* high) {
  // Limits count only when low is below high, so equal values mean that none were given; a range
  // of one single value can't be expressed this way. The row's limits are taken as they stand and
  // not compared with the field, so they must fit what it can hold. "sessiontime", for example,
  // gives 1 to 127.
  if (row.low < row.high) {
    *low = row.low;
    *high = row.high;
    return;
  }
  // Without limits of its own a row gets the full range of its field's type, so that the narrowing
  // in SetNumber can't change an accepted value. The last case covers kInt32 and all kinds that
  // have no number.
  switch (row.field.kind) {
    case FieldKind::kInt8: *low = INT8_MIN; *high = INT8_MAX; return;
    case FieldKind::kUInt8: *low = 0; *high = UINT8_MAX; return;
    case FieldKind::kInt16: *low = INT16_MIN; *high = INT16_MAX; return;
    case FieldKind::kUInt16: *low = 0; *high = UINT16_MAX; return;
    default: *low = INT32_MIN; *high = INT32_MAX; return;
  }
}

// Returns row.uses on every path, whether or not a number was stored, so the caller moves on by
// the same amount after a refused value as after a good one.
int ReadNumber(const SettingRow& row, OptionContext& ctx) {
  const char* value = ctx.Value();
  // An option that came without a value leaves the field as it was, and UseValue isn't called.
  if (!value) return row.uses;
  // Marked as used before the value is checked. A refused value still belongs to this option and
  // must not be left over as if it were something of its own.
  ctx.UseValue();
  if (!ctx.raw_line && ctx.caller == kCallerLocal) {
    // A command-line value that is no whole number is a mistake, not 0.
    char* end = nullptr;
    // Run for the end pointer alone; the result is thrown away, and the number that gets stored
    // comes from OptionNumberInRange below.
    std::strtol(value, &end, 10);
    // An end equal to the start means that no digits were found, as with "abc" or an empty text. A
    // character left at the end catches "12x", where the conversion stops at the x. In both cases
    // the field keeps its old value. Lines from a file and options from other callers skip this
    // test and go straight to the range check.
    if (end == value || *end) {
      RefuseValue(ctx, value, "a whole number");
      return row.uses;
    }
  }
  long low = 0, high = 0, n = 0;
  NumberLimits(row, &low, &high);
  // The field changes only if the range check accepts the value; n holds no usable result
  // otherwise.
  if (OptionNumberInRange(ctx, value, low, high, &n)) row.field.SetNumber(ctx.record, n);
  return row.uses;
}

// The text is passed in rather than taken from the context, so that password and location rows can
// hand over the decoded form. The context serves just to mark the value as used. Null keeps the
// old text, while an empty text overwrites it.
int ReadText(const SettingRow& row, OptionContext& ctx, const char* text) {
  if (text) {
    SetRowText(row, ctx.record, text);
    ctx.UseValue();
  }
  return row.uses;
}

// A template because the notify rules and the ordinary pattern lists differ in their number of
// slots, which is part of the type. The whole rest of the line is one entry, so "orgmap
// 10.0.*=Head office" keeps its blank. The return value is a fixed 2 and doesn't follow row.uses,
// so a row of this type should say Uses(2) to agree with it.
template <int Slots>
int AddEntry(OptionContext& ctx, PatternList<Slots>* list) {
  if (const char* text = ctx.RestOfLine()) {
    AddPattern(list, text);
    ctx.UseValue();
  }
  return 2;
}

// Adds the rest of the line as one entry. When the list is full the entry is dropped without a
// message, but its text has already been marked as used, so reading goes on normally with the next
// option.
int AddKeyPage(OptionContext& ctx, KeyPageList* list) {
  const char* text = ctx.RestOfLine();
  if (!text) return 2;
  ctx.UseValue();
  // Tests both ends of the range, since the count comes from the record and is about to be used as
  // an index. This has to stand before the count is raised below.
  if (list->count < 0 || list->count >= kKeyPageSlots) return 2;
  // The count goes up in the same step that fills the slot, so the entries stay without gaps. An
  // entry that is too long is cut to the slot's size and closed with a zero byte.
  std::snprintf(list->slot[list->count++], kKeyPageSlotSize, "%s", text);
  return 2;
}

}  // namespace

// Sets ctx.row before the call because a handler receives nothing but the context, and several
// serve more than one row: OptKeyPageNumber is used for four fields and OptExtensions for four
// lists. A handler replaces the reading by type altogether, so ApplySettingType isn't run here
// after it.
int ApplySettingRow(const SettingRow& row, OptionContext& ctx) {
  ctx.row = &row;
  return row.handler ? row.handler(ctx) : ApplySettingType(row, ctx);
}

int ApplySettingType(const SettingRow& row, OptionContext& ctx) {
  SettingsRecord* r = ctx.record;
  // Stays null for rows without a field. The list cases below use it directly, so a kPatterns or
  // kKeyPages row must name a field of the matching kind.
  void* field = row.field.set() ? row.field.at(r) : nullptr;
  switch (row.type) {
    case SettingType::kSwitch:
      // Stores the row's whole value and ignores its mask, replacing everything in the field. That
      // suits a field with a single meaning. The "dnson", "dnscache" and similar rows pack several
      // choices into dnr and therefore go through handlers of their own.
      row.field.SetNumber(r, row.value);
      return row.uses;
    case SettingType::kNumber:
      return ReadNumber(row, ctx);
    case SettingType::kText:
      return ReadText(row, ctx, ctx.RestOfLine());
    case SettingType::kToken:
      return ReadText(row, ctx, ctx.Value());
    case SettingType::kPassword:
      // The decoded string is a temporary that lives until the end of this statement, long enough
      // for ReadText to copy it into the field. Don't split the call so that the c_str() pointer
      // outlives it. The record holds the decoded password; WriteValue codes it again on the way
      // out.
      if (const char* text = ctx.Value()) ReadText(row, ctx, DecodeStoredPassword(text).c_str());
      return 1;
    case SettingType::kLocation: {
      // A location of a line takes the rest of it; the upload locations
      // are one token.
      const char* text = row.flags & kSettingWholeLine ? ctx.RestOfLine() : ctx.Value();
      // Only the password inside the location is stored in coded form in the file, so it is
      // decoded here before the copy. As above, the temporary string must last through the call.
      if (text) ReadText(row, ctx, DecodeFtpUrlPassword(text).c_str());
      return 2;
    }
    case SettingType::kPatterns:
      // The kind of the field decides the cast. Both lists share the type kPatterns, but their
      // slot counts differ, and the wrong cast would apply the wrong bound when an entry is added.
      if (row.field.kind == FieldKind::kRules)
        return AddEntry(ctx, static_cast<PatternList<kNotifyRuleSlots>*>(field));
      return AddEntry(ctx, static_cast<PatternList500*>(field));
    case SettingType::kKeyPages:
      return AddKeyPage(ctx, static_cast<KeyPageList*>(field));
    case SettingType::kOneOrZero:
      if (const char* v = ctx.Value()) {
        // Just the number 1 turns the field on; 0, 2 or any other number stores 0. Without a value
        // the field keeps what it had.
        row.field.SetNumber(r, OptionNumber(v) == 1);
        ctx.UseValue();
      }
      return row.uses;
    // Types with nothing to read by themselves, such as kNone and kSpecial, end here. The record
    // stays unchanged and the row's uses are still reported.
    default:
      return row.uses;
  }
}

// ---- Writing ----

namespace {

bool IsSet(const char* text) { return text && text[0]; }

// For a list this means that it has at least one entry. A number 0 counts as not set, so a row
// saved with kWhenSet leaves no line for it; where a 0 has to be in the file, the row needs
// kAlways or kOnOrOff.
bool RowIsSet(const SettingRow& row, const SettingsRecord& r) {
  if (row.field.kind == FieldKind::kText) return IsSet(row.field.Text(&r));
  return row.field.Number(&r) != 0;
}

// Values read as one token are quoted when they hold a blank.
void WriteToken(FILE* f, const char* key, const char* value) {
  // A token ends at a blank or tab when it is read, so "my site" has to be written as "my site" in
  // quotes to come back whole, while "index.html" goes out bare.
  if (std::strpbrk(value, " \t"))
    std::fprintf(f, "%s \"%s\"\n", key, value);
  else
    std::fprintf(f, "%s %s\n", key, value);
}

// One "key value" line in the form the row's type reads back.
void WriteValue(FILE* f, const SettingRow& row, const char* key, SettingsRecord& r) {
  // This switch is the counterpart of the one in ApplySettingType. A change to the form written
  // for a type has to be matched there, or saved files will no longer read back to the same
  // values.
  switch (row.type) {
    case SettingType::kSwitch:
      // The name alone is the whole line: the value is in the row, and callers have already
      // decided that the switch is to be written.
      std::fprintf(f, "%s\n", key);
      return;
    case SettingType::kToken:
      WriteToken(f, key, row.field.Text(&r));
      return;
    case SettingType::kPassword:
      std::fprintf(f, "%s %s\n", key, EncodeStoredPassword(row.field.Text(&r)).c_str());
      return;
    case SettingType::kLocation: {
      std::string coded = EncodeFtpUrlPassword(row.field.Text(&r));
      // Follows the same flag as the reading side. A whole-line location is read up to the end of
      // its line, so blanks need no quotes; the others are read as one token and go through
      // WriteToken, which adds quotes when they are needed.
      if (row.flags & kSettingWholeLine)
        std::fprintf(f, "%s %s\n", key, coded.c_str());
      else
        WriteToken(f, key, coded.c_str());
      return;
    }
    case SettingType::kPatterns:
      if (row.field.kind == FieldKind::kRules) {
        const auto& list = *static_cast<const PatternList<kNotifyRuleSlots>*>(row.field.at(&r));
        // Writes one line per entry, repeating the key, as reading adds one entry per line. The
        // loop is bounded by the slots as well as by the count, so a count that is too high in the
        // record can't lead past the array. The precision in "%.*s" likewise stops at the slot's
        // size, even if an entry has no closing zero byte.
        for (int i = 0; i < list.count && i < kNotifyRuleSlots; ++i)
          std::fprintf(f, "%s %.*s\n", key, kPatternSlotSize, list.slot[i]);
      } else {
        const auto& list = *static_cast<const PatternList500*>(row.field.at(&r));
        for (int i = 0; i < list.count && i < kPatternListSlots; ++i)
          std::fprintf(f, "%s %.*s\n", key, kPatternSlotSize, list.slot[i]);
      }
      return;
    case SettingType::kKeyPages: {
      const auto& list = *static_cast<const KeyPageList*>(row.field.at(&r));
      for (int i = 0; i < list.count && i < kKeyPageSlots; ++i)
        std::fprintf(f, "%s %.*s\n", key, kKeyPageSlotSize, list.slot[i]);
      return;
    }
    case SettingType::kOneOrZero:
      // Any value other than 0 is written as 1, because the reading side accepts nothing but 1 as
      // on. A field holding 5 thus comes back as 1 and not as 0.
      std::fprintf(f, "%s %d\n", key, row.field.Number(&r) ? 1 : 0);
      return;
    default:
      if (row.field.kind == FieldKind::kExtensions)
        WriteExtensionList(f, static_cast<const ExtensionList*>(row.field.at(&r)), key);
      else if (row.field.kind == FieldKind::kText)
        std::fprintf(f, "%s %s\n", key, row.field.Text(&r));
      else
        std::fprintf(f, "%s %ld\n", key, row.field.Number(&r));
      return;
  }
}

}  // namespace

// Writes what one row adds to the settings file, which can be nothing at all. The caller goes
// through the rows in table order to get the complete file.
void WriteSettingRow(FILE* f, SettingsRecord& r, const SettingRow& row) {
  // The writer comes before everything else, so a row that has one ignores its save kind, key and
  // text. "searchfor" and "graphsort" are named rows of this sort: they are read like any other
  // but written by their own function.
  if (row.writer) {
    row.writer(f, r);
    return;
  }
  if (!row.name) {
    if (row.text) std::fputs(row.text, f);
    return;
  }
  // The key replaces the name in the output only. "preproc_on" uses it to add a remark behind the
  // option on the same line, while reading still looks for the plain name.
  const char* key = row.key ? row.key : row.name;
  // What row.text means depends on the save kind: a heading for kWhenSet and kColours, the
  // opposite option for kOnOrOff, the standard value for kDefaultWord and a remark after the value
  // for kStoredDate. Changing a row's save kind therefore means checking its text too.
  switch (row.save) {
    case SettingSave::kNot:
      return;
    case SettingSave::kWhenSet:
      // The test comes before the text, so a heading such as the explanation above "filterIn"
      // appears only together with at least one line of values.
      if (!RowIsSet(row, r)) return;
      if (row.text) std::fputs(row.text, f);
      WriteValue(f, row, key, r);
      return;
    case SettingSave::kAlways:
      // Tokens and one-or-zero values go through WriteValue for their quotes and their 0 or 1.
      // Everything else is printed directly, even when it is empty or 0. Password, location and
      // list rows must not use kAlways: the first two would be printed uncoded and a list would
      // come out as its count.
      if (row.type == SettingType::kToken || row.type == SettingType::kOneOrZero)
        WriteValue(f, row, key, r);
      else if (row.field.kind == FieldKind::kText)
        std::fprintf(f, "%s %s\n", key, row.field.Text(&r));
      else if (row.field.kind == FieldKind::kExtensions)
        WriteExtensionList(f, static_cast<const ExtensionList*>(row.field.at(&r)), key);
      else
        std::fprintf(f, "%s %ld\n", key, row.field.Number(&r));
      return;
    case SettingSave::kOnOrOff:
      // One of the two names is written in either state, "bandwidth" or "nobandwidth" for
      // instance, so reading the file sets the field whatever it held before. The row must have a
      // text, as it is printed without a test for null.
      std::fprintf(f, "%s\n", RowIsSet(row, r) ? key : row.text);
      return;
    case SettingSave::kOptionOff:
      // The off state is written as a "#" line, which shows the reader of the file that the option
      // exists but sets nothing. For "wider" and "webpalette" there is no opposite option that
      // could be written instead.
      if (RowIsSet(row, r))
        std::fprintf(f, "%s\n", key);
      else
        std::fprintf(f, "# Option Off: %s\n", key);
      return;
    case SettingSave::kIfValue:
      // Compares only the bits under the mask, so one field can give several lines. With dnr at 6,
      // "dnscache" is written because 6 & 3 is 2, and "dnsbackground" because 6 & 4 is 4, but
      // "dnsdynamic" is not, as 6 & 8 is 0 and not 8. "dnsoff" has the value 0 under the mask 3
      // and is written when both low bits are clear.
      if ((row.field.Number(&r) & row.mask) == row.value) std::fprintf(f, "%s\n", key);
      return;
    case SettingSave::kQuoted:
      // The quotes are written even around an empty text, so the line still shows a value after
      // the key.
      std::fprintf(f, "%s \"%s\"\n", key, row.field.Text(&r));
      return;
    case SettingSave::kLongText:
      // Texts of no or one character are left out, so a single stray character in a mail field
      // doesn't produce a line.
      if (std::strlen(row.field.Text(&r)) >= 2) std::fprintf(f, "%s %s\n", key, row.field.Text(&r));
      return;
    case SettingSave::kHomePath: {
      // The test below looks at the converted path and not at the field, so the line is also left
      // out when the conversion gives an empty result.
      std::string path = HomeRelativePath(row.field.Text(&r));
      if (IsSet(path.c_str())) std::fprintf(f, "%s %s\n", key, path.c_str());
      return;
    }
    case SettingSave::kDefaultWord:
      // A font list equal to the row's text, in upper or lower case, is written as the word
      // "default" rather than spelled out. Any other list is written in full, and an empty one
      // gives no line.
      if (strcasecmp(row.field.Text(&r), row.text) == 0)
        std::fprintf(f, "%s default\n", key);
      else if (RowIsSet(row, r))
        std::fprintf(f, "%s %s\n", key, row.field.Text(&r));
      return;
    case SettingSave::kColours:
      if (row.text) std::fputs(row.text, f);
      // Both limits are included, so 1 to 6 gives six lines. The number after the key is the index
      // into the whole array, which lets "rgb" be split over two rows, 1 to 6 and 7 to 11. A
      // colour of 255 at index 1 is written as "rgb 1 0000ff".
      for (int i = row.low; i <= row.high; ++i) std::fprintf(f, "%s %d %06x\n", key, i, SettingColour(row, r, i));
      return;
    case SettingSave::kDateName:
      if (const char* name = SettingDateName(row, r)) std::fprintf(f, "%s %s\n", key, name);
      return;
    case SettingSave::kStoredDate:
      // Start and end date are written only while no named range is chosen. SettingDateName gives
      // null for exactly that value 0, so a file doesn't hold a "date" line together with the two
      // stored dates.
      if (r.date == 0) std::fprintf(f, "%s %s%s\n", key, SettingStoredDate(row, r).c_str(), row.text ? row.text : "");
      return;
    case SettingSave::kPdf:
      // Passes the pdf part of the record, because the offset in the row counts from there.
      WritePDFSettingLine(f, row, r.pdf);
      return;
  }
}

// The field's size is in bytes, so it is divided by four to get the number of colours: 48 bytes
// would hold indexes 0 to 11. An index outside the array, or a field that isn't a colour array,
// gives 0. The mask keeps the low 24 bits, so the six hex digits in the file are always enough,
// even for a negative value: -1 becomes ffffff.
unsigned SettingColour(const SettingRow& row, const SettingsRecord& r, int index) {
  const int count = row.field.kind == FieldKind::kColours ? row.field.size / static_cast<int>(sizeof(int32_t)) : 0;
  if (index < 0 || index >= count) return 0;
  return static_cast<unsigned>(static_cast<const int32_t*>(row.field.at(const_cast<SettingsRecord*>(&r)))[index]) &
         0xFFFFFFu;
}

// Null means that no named range is chosen and nothing is to be written. The value 1, which the
// "alldates" and "ad" options store, is answered here as "all"; any other value is looked up by
// GetDateRangeName, and callers must be ready for null from there too.
const char* SettingDateName(const SettingRow& row, const SettingsRecord& r) {
  const long range = row.field.Number(&r);
  if (range == 0) return nullptr;
  return range == 1 ? "all" : GetDateRangeName(static_cast<int>(range), nullptr, nullptr);
}

std::string SettingStoredDate(const SettingRow& row, const SettingsRecord& r) {
  // Without its time unless it has one.
  const TimeValue t = static_cast<TimeValue>(row.field.Number(&r));
  char text[64];
  // A day has 86400 seconds, so the remainder is the time of day. 172800 is two whole days and
  // gives a date alone; 172860 leaves 60 and is written with its time. A time of exactly midnight
  // can't be told from no time and is left out.
  FormatStoredDateTime(t, text, sizeof text, t % 86400 != 0);
  // The buffer is copied into the returned string here, so no pointer to the local array leaves
  // the function.
  return text;
}
