// Options of the first chain that set fields: billing and webcasts, dates,
// DNS, filters and lists, report output, graphs, HTML and sessions.
#include "settings/analysis_options.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dateranges.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/numbers.h"
#include "common/state.h"
#include "settings/home_folder_access.h"
#include "settings/option_table.h"
#include "settings/report_catalogue.h"

long OptionNumber(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

namespace {

const char kDefaultFont[] = "tahoma,verdana,helvetica";

bool Is(const char* text, const char* word) { return text && strcasecmp(text, word) == 0; }

// Number rows: the value converted and stored when there is one.
template <typename T>
int SetNumber(OptionContext& ctx, T* field, int uses) {
  const char* value = ctx.Value();
  if (!value) return uses;
  ctx.UseValue();
  if (!ctx.raw_line && ctx.caller == kCallerLocal) {
    // A command-line value that is no whole number is a mistake, not 0.
    char* end = nullptr;
    std::strtol(value, &end, 10);
    if (end == value || *end) {
      RefuseOptionValue(ctx.option, value, "a whole number");
      return uses;
    }
  }
  *field = static_cast<T>(OptionNumber(value));
  return uses;
}

// Rest-of-line text rows.
template <size_t N>
int SetRestText(OptionContext& ctx, char (&field)[N]) {
  if (const char* text = ctx.RestOfLine()) {
    SetOptionText(field, text);
    ctx.UseValue();
  }
  return 2;
}

// One-token text rows.
template <size_t N>
int SetTokenText(OptionContext& ctx, char (&field)[N], int uses) {
  if (const char* text = ctx.Value()) {
    SetOptionText(field, text);
    ctx.UseValue();
  }
  return uses;
}

template <int Slots>
int AppendRest(OptionContext& ctx, PatternList<Slots>* list) {
  if (const char* text = ctx.RestOfLine()) {
    AddPattern(list, text);
    ctx.UseValue();
  }
  return 2;
}

int AppendKeyPage(OptionContext& ctx, KeyPageList* list) {
  const char* text = ctx.RestOfLine();
  if (!text) return 2;
  ctx.UseValue();
  if (list->count < 0 || list->count >= kKeyPageSlots) return 2;
  std::snprintf(list->slot[list->count++], kKeyPageSlotSize, "%s", text);
  return 2;
}

// ---- Billing and webcasts --------------------------------------------------

#define BILLING_NUMBER(fn, field)                                      \
  int fn(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->field, 2); }
#define BILLING_TEXT(fn, field)                                        \
  int fn(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->field, 2); }
#define BILLING_SWITCH(fn, field)                                      \
  int fn(OptionContext& ctx) {                                         \
    if (const char* v = ctx.Value()) {                                 \
      ctx.record->field = OptionNumber(v) == 1;                        \
      ctx.UseValue();                                                  \
    }                                                                  \
    return 2;                                                          \
  }

BILLING_NUMBER(OptBillingPeriod, billingsetup_billingperiod)
BILLING_NUMBER(OptBillingFormat, billingsetup_outputformat)
BILLING_TEXT(OptBillingFile, billingsetup_outputfile)
BILLING_TEXT(OptBillingStart, billingsetup_startdate)
BILLING_TEXT(OptBillingEnd, billingsetup_enddate)
BILLING_TEXT(OptBillingTitle, billingsetup_title)
BILLING_TEXT(OptBillingCurrency, billingsetup_currency)
BILLING_SWITCH(OptBillingName, billingsetup_header_name)
BILLING_SWITCH(OptBillingId, billingsetup_header_id)
BILLING_SWITCH(OptBillingMbTrans, billingsetup_header_mbtrans)
BILLING_SWITCH(OptBillingMbAllow, billingsetup_header_mballow)
BILLING_SWITCH(OptBillingMaxConn, billingsetup_header_maxconn)
BILLING_SWITCH(OptBillingXsCharge, billingsetup_header_xscharge)
BILLING_SWITCH(OptBillingTotal, billingsetup_header_totalcharge)

int OptBillingCharges(OptionContext& ctx) {
  for (int k = 1; k <= 12; ++k)
    if (!ctx.Value(k)) return 13;
  BillingCharge c{};
  SetOptionText(c.name, ctx.Value(1));
  SetOptionText(c.id, ctx.Value(2));
  SetOptionText(c.url, ctx.Value(3));
  c.charge_per_period = std::strtod(ctx.Value(4), nullptr);
  c.period_multiple = static_cast<int32_t>(OptionNumber(ctx.Value(5)));
  c.period_unit = static_cast<int8_t>(OptionNumber(ctx.Value(6)));
  c.allowance = static_cast<int32_t>(OptionNumber(ctx.Value(7)));
  c.allowance_unit = static_cast<int8_t>(OptionNumber(ctx.Value(8)));
  c.excess_on = OptionNumber(ctx.Value(9)) == 1;
  c.excess_price = std::strtod(ctx.Value(10), nullptr);
  c.excess_factor = static_cast<int32_t>(OptionNumber(ctx.Value(11)));
  c.excess_unit = static_cast<int8_t>(OptionNumber(ctx.Value(12)));
  AddBillingCharge(ctx.record, c);
  ctx.UseValue(12);
  return 13;
}

int OptMultiWebcasts(OptionContext& ctx) {
  ctx.record->multiwebcasts = 1;
  return 1;
}

// Templates saved below the home folder are saved relative to it.
int SetTemplatePath(OptionContext& ctx, char* field, size_t size) {
  if (const char* text = ctx.RestOfLine()) {
    std::snprintf(field, size, "%s", text);
    ResolveInHomeFolder(field, size);
    ctx.UseValue();
  }
  return 2;
}

int OptWebcastTemplate(OptionContext& ctx) {
  return SetTemplatePath(ctx, ctx.record->webcast_summary_template, sizeof ctx.record->webcast_summary_template);
}

int OptWebcast(OptionContext& ctx) {
  for (int k = 1; k <= 5; ++k)
    if (!ctx.Value(k)) return 1;
  WebcastEntry entry;
  entry.name = ctx.Value(1);
  entry.start = entry.end = 0;
  ParseStoredDateTime(ctx.Value(2), &entry.start);
  ParseStoredDateTime(ctx.Value(3), &entry.end);
  entry.url_pattern = ctx.Value(4);
  entry.expected = static_cast<uint32_t>(std::strtoul(ctx.Value(5), nullptr, 10));
  if (!ctx.record->webcast) ctx.record->webcast = new std::vector<WebcastEntry>;
  ctx.record->webcast->push_back(std::move(entry));
  ctx.UseValue(5);
  return 1;
}

// ---- Dates -------------------------------------------------------------------

int OptWeekStartDay(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!StartsWithDigit(value)) return 1;
  ctx.UseValue();
  uint8_t day = static_cast<uint8_t>(OptionNumber(value));
  ctx.record->weekstartday = day > 6 ? 0 : day;
  return 1;
}

// A date the user typed: read in its own day/month order, neither using
// nor changing the order the last log's dates left behind.
int SetLooseDate(OptionContext& ctx, TimeValue* field) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  int saved = DateTables.dayFirstFlag;
  DateTables.dayFirstFlag = 0;
  TimeValue t = 0;
  int ok = ParseLooseDate(value, &t);
  DateTables.dayFirstFlag = saved;
  if (!ok) {
    RefuseOptionValue(ctx.option, value, "a date such as 12/31/2026 (month, day, year)");
    return 2;
  }
  *field = t;
  ctx.record->date = 0;
  return 2;
}

int OptSDate(OptionContext& ctx) { return SetLooseDate(ctx, &ctx.record->start_date); }
int OptEDate(OptionContext& ctx) { return SetLooseDate(ctx, &ctx.record->end_date); }

int SetStoredDate(OptionContext& ctx, TimeValue* field) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  if (ParseStoredDateTime(value, field))
    ctx.record->date = 0;
  else
    RefuseOptionValue(ctx.option, value, "a date as YYYY/MM/DD");
  return 2;
}

int OptStartDate(OptionContext& ctx) { return SetStoredDate(ctx, &ctx.record->start_date); }
int OptEndDate(OptionContext& ctx) { return SetStoredDate(ctx, &ctx.record->end_date); }

int OptAllDates(OptionContext& ctx) {
  ctx.record->date = 1;
  return 1;
}

int OptDate(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  SettingsRecord* r = ctx.record;
  if (Is(value, "all")) {
    r->date = 1;
  } else if (StartsWithDigit(value)) {
    long n = OptionNumber(value);
    if (n >= 0 && n < kDateRangeCount) r->date = static_cast<int8_t>(n);
  } else {
    int index = FindDateRangeIndex(value);
    if (index >= 0) {
      r->date = static_cast<int8_t>(index);
      r->start_date = r->end_date = 0;
    }
  }
  return 2;
}

// ---- DNS -----------------------------------------------------------------------

// Every option of the "dns" group keeps the lookup count in its range.
int CapDnsAmount(OptionContext& ctx, int uses) {
  if (ctx.record->dnsAmount > 10000) ctx.record->dnsAmount = 50;
  return uses;
}

int OptDnsBackground(OptionContext& ctx) {
  ctx.record->dnr = static_cast<int8_t>(ctx.record->dnr | 4);
  return CapDnsAmount(ctx, 1);
}
int OptDnsDynamic(OptionContext& ctx) {
  ctx.record->dnr = static_cast<int8_t>(ctx.record->dnr | 8);
  return CapDnsAmount(ctx, 1);
}
int OptDnsCache(OptionContext& ctx) {
  ctx.record->dnr = 2;
  return CapDnsAmount(ctx, 1);
}
int OptDnsOn(OptionContext& ctx) {
  ctx.record->dnr = 1;
  return CapDnsAmount(ctx, 1);
}
int OptDnsOff(OptionContext& ctx) {
  ctx.record->dnr = 0;
  return CapDnsAmount(ctx, 1);
}
int OptDns(OptionContext& ctx) {
  ctx.record->dnr = ctx.prefix == '+' ? 1 : 0;
  return CapDnsAmount(ctx, 1);
}
int OptDnsAmount(OptionContext& ctx) { return CapDnsAmount(ctx, SetNumber(ctx, &ctx.record->dnsAmount, 2)); }

int OptDnr(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->dnr, 2); }
int OptDnrTtl(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->dnr_ttl, 2); }
int OptDnrExpire(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->dnr_expire, 2); }

int OptDnrFile(OptionContext& ctx) {
  const char* path = ctx.RestOfLine();
  if (!path) return 2;
  ctx.UseValue();
  SettingsRecord* r = ctx.record;
  if (std::strchr(path, '/')) {
    SetOptionText(r->dnrfile, path);
  } else {
    // A bare name goes in the home folder.
    const char* home = GetHomeFolder();
    size_t n = std::strlen(home);
    bool slash = n > 0 && home[n - 1] == '/';
    std::snprintf(r->dnrfile, sizeof r->dnrfile, "%s%s%s", home, slash ? "" : "/", path);
  }
  DebugPrintf("Using new DNRCache File %s", r->dnrfile);
  return 2;
}

// ---- Analysis switches ---------------------------------------------------------

#define SWITCH_ON(fn, field)                \
  int fn(OptionContext& ctx) {              \
    ctx.record->field = 1;                  \
    return 1;                               \
  }
#define SWITCH_OFF(fn, field)               \
  int fn(OptionContext& ctx) {              \
    ctx.record->field = 0;                  \
    return 1;                               \
  }

SWITCH_ON(OptIgnoreRobots, ignorerobots)
SWITCH_ON(OptIgnoreSelf, ignoreself)
SWITCH_ON(OptIgnoreBookmark, ignorebookmark)
SWITCH_ON(OptIgnoreCase, ignorecase)
SWITCH_ON(OptIgnoreIpVhosts, ignoreipvhosts)
SWITCH_ON(OptIgnoreUserNames, ignoreusernames)
SWITCH_ON(OptUseCgi, usecgi)
SWITCH_ON(OptRetainVariable, retain_variable)
SWITCH_ON(OptIgnoreZeroByte, ignorezerobyte)
SWITCH_OFF(OptIncludeZero, ignorezerobyte)
SWITCH_ON(OptWebPalette, webpalette)
SWITCH_ON(OptWider, wider)
SWITCH_ON(OptFtpPassive, ftp_passive)
SWITCH_ON(OptDatabaseActive, database_active)
SWITCH_ON(OptDatabaseExtended, database_extended)
SWITCH_ON(OptDatabaseNoReport, database_no_report)
SWITCH_ON(OptDatabaseExcluded, database_excluded)
SWITCH_ON(OptUsePlayerGuid, useplayerGUID)
SWITCH_ON(OptHtmlFrames, html_frames)
SWITCH_ON(OptHtmlCss, html_css)
SWITCH_ON(OptTimeStat, timestat)
SWITCH_ON(OptBandwidth, bandwidth)
SWITCH_ON(OptFooterLabel, footer_label)
SWITCH_ON(OptFooterLabelTrailing, footer_label_trailing)
SWITCH_ON(OptRemoteTitle, remotetitle)
SWITCH_ON(OptHeadTitle, headtitle)
SWITCH_ON(OptQuickIndex, html_quickindex)
SWITCH_ON(OptHeadingOnLeft, headingonleft)
SWITCH_ON(OptCorporateLook, corporate_look)
SWITCH_ON(OptShadow, shadow)
SWITCH_OFF(OptNoTimeStat, timestat)
SWITCH_OFF(OptNoBandwidth, bandwidth)
SWITCH_OFF(OptNoFooterLabel, footer_label)
SWITCH_OFF(OptNoFooterLabelTrailing, footer_label_trailing)
SWITCH_OFF(OptNoRemoteTitle, remotetitle)
SWITCH_OFF(OptNoHeadTitle, headtitle)
SWITCH_OFF(OptNoQuickIndex, html_quickindex)
SWITCH_OFF(OptHeadingOnRight, headingonleft)
SWITCH_OFF(OptNoShadow, shadow)
SWITCH_OFF(OptNoClustering, clustering_enabled)

int OptF0(OptionContext& ctx) {
  ctx.record->ignorezerobyte = ctx.prefix == '-' ? 0 : 1;
  return 1;
}

int OptForcedDdmm(OptionContext& ctx) {
  ctx.record->forcedateformat = 1;
  return 1;
}

int OptRetainVarList(OptionContext& ctx) { return SetRestText(ctx, ctx.record->retain_varlist); }

int OptSort(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (!value) {
    r->sort = 0;
  } else if (StartsWithDigit(value)) {
    r->sort = static_cast<int16_t>(ParseDecimal(value));
    ctx.UseValue();
  } else {
    static const struct {
      const char* word;
      int code;
    } kWords[] = {{"name", 0}, {"none", 0}, {"byte", 1}, {"reqs", 2}, {"hits", 2}, {"page", 3}, {"clips", 3}};
    bool known = false;
    for (const auto& w : kWords)
      if (Is(value, w.word)) {
        r->sort = static_cast<int16_t>(w.code);
        ctx.UseValue();
        known = true;
        break;
      }
    // A word that is no sort order is a mistake, not the next argument,
    // unless it is an option or names a log.
    if (!known && value[0] != '-' && value[0] != '+' && !std::strchr(value, '.')) {
      RefuseOptionValue(ctx.option, value, "name, byte, hits or page");
      ctx.UseValue();
    }
  }
  SetAllReportSorting(*r, r->sort);
  return 1;
}

// ---- Output, language and site -------------------------------------------------

int OptOut(OptionContext& ctx) {
  const char* path = ctx.RestOfLine();
  if (!path) return 2;
  ctx.UseValue();
  SetOptionText(ctx.record->out, path);
  ColonPathToSlashPath(ctx.record->out);
  return 2;
}

int OptSummaryTemplate(OptionContext& ctx) {
  return SetTemplatePath(ctx, ctx.record->summary_template, sizeof ctx.record->summary_template);
}

int OptLanguage(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  static const char* const kLanguages[] = {"English", "German",  "Italian",   "French", "Spanish",
                                           "Swedish", "Norwegian", "Danish", "Dutch",  "Japanese"};
  if (StartsWithDigit(value)) {
    long n = OptionNumber(value);
    if (n >= 0 && n <= 9) SetOptionText(ctx.record->language, kLanguages[n]);
  } else {
    SetOptionText(ctx.record->language, value);
  }
  return 2;
}

int OptSiteUrl(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->siteurl, 2); }
int OptIndexFile(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->indexfile, 2); }
int OptSearchFor(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->searchfor, 2); }
int OptReplaceWith(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->replacewith, 2); }

// ---- Filters and lists -------------------------------------------------------

void StoreFilter(SettingsRecord* r, char digit, bool exclude, const char* key) {
  char slot[kPatternSlotSize];
  std::snprintf(slot, sizeof slot, "%c%s%s", digit, exclude ? "!" : "", key);
  AddPattern(&r->filterIn, slot);
  DebugPrintf("added filter %c%s", digit, key);
}

int AddFilter(OptionContext& ctx, bool exclude) {
  std::string type, key;
  bool have_key = false;
  std::string whole;  // the value with its key, for ready filters
  if (ctx.raw_line) {
    const char* first = std::strpbrk(ctx.raw_line, " \t");
    if (!first) return 2;
    whole = first + 1;
    while (!whole.empty() && (whole.back() == '\r' || whole.back() == '\n')) whole.pop_back();
    size_t blank = whole.find_first_of(" \t");
    type = whole.substr(0, blank);
    if (blank != std::string::npos) {
      key = whole.substr(blank + 1);
      have_key = true;
    }
  } else {
    if (!ctx.Value()) return 2;
    type = whole = ctx.Value();
    if (ctx.Value(2)) {
      key = ctx.Value(2);
      have_key = true;
    }
  }
  ctx.UseValue();
  if (!type.empty() && (StartsWithDigit(type.c_str()) || type[0] == '-')) {
    AddPattern(&ctx.record->filterIn, whole.c_str());
    return 2;
  }
  if (!have_key) return 2;
  if (!ctx.raw_line) ctx.UseValue(2);
  static const struct {
    const char* word;
    char digit;
  } kTypes[] = {{"url", '0'},      {"visitor", '1'}, {"client", '1'},   {"agent", '2'},
                {"referral", '3'}, {"stat", '4'},    {"vhost", '5'},    {"cookie", '6'},
                {"username", '7'}, {"method", '8'},  {"sessionreferral", '9'}};
  char digit = 0;
  for (const auto& t : kTypes)
    if (Is(type.c_str(), t.word)) digit = t.digit;
  // A key with a lone quote or nothing to match would become a filter
  // that drops every hit: the line is refused instead.
  size_t quotes = 0;
  for (char c : key) quotes += c == '"';
  const bool empty_key = key.find_first_not_of(" \t\"") == std::string::npos;
  if (!digit || empty_key || quotes % 2 != 0) {
    std::string line = std::string(ctx.option) + " " + whole;
    if (!ctx.raw_line) line += " " + key;
    RefuseOptionValue(ctx.option, line.c_str(),
                      !digit ? "a filter type (url, visitor, agent, referral, ...)"
                             : "a filter key, with its quotes paired");
    return 2;
  }
  const char* k = key.c_str();
  if (!exclude && *k == '-') {
    exclude = true;
    ++k;
  }
  StoreFilter(ctx.record, digit, exclude, k);
  return 2;
}

int OptFilterIn(OptionContext& ctx) { return AddFilter(ctx, false); }
int OptFilterExIn(OptionContext& ctx) { return AddFilter(ctx, true); }

// The older filter options: their type digit and the value unchanged.
int AddTypedFilter(OptionContext& ctx, char digit) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  char slot[kPatternSlotSize];
  std::snprintf(slot, sizeof slot, "%c%s", digit, value);
  AddPattern(&ctx.record->filterIn, slot);
  return 2;
}

int OptFilterUrl(OptionContext& ctx) { return AddTypedFilter(ctx, '0'); }
int OptFilterSite(OptionContext& ctx) { return AddTypedFilter(ctx, '1'); }
int OptFilterSource(OptionContext& ctx) { return AddTypedFilter(ctx, '2'); }
int OptFilterBrowser(OptionContext& ctx) { return AddTypedFilter(ctx, '2'); }
int OptFilterReferral(OptionContext& ctx) { return AddTypedFilter(ctx, '3'); }

int OptAdvert(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->advert); }
int OptAdvertCampaign(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->advertcampaign); }
int OptInternalNetwork(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->internalnetwork); }
int OptOrgMap(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->orgmap); }
int OptReferralMap(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->referralmap); }
int OptKvisMap(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->kvismap); }
int OptGroups(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->groups); }
int OptVhostMap(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->vhostmap); }
int OptNotifyRules(OptionContext& ctx) { return AppendRest(ctx, &ctx.record->notifyrules); }
int OptKpagMap(OptionContext& ctx) { return AppendKeyPage(ctx, &ctx.record->kpagmap); }
int OptKpafMap(OptionContext& ctx) { return AppendKeyPage(ctx, &ctx.record->kpafmap); }

// Address, path and name in one slot, each text ended by its own terminator.
int OptDefineCluster(OptionContext& ctx) {
  const char* text = ctx.RestOfLine();
  if (!text) return 2;
  ctx.UseValue();
  PatternList500& list = ctx.record->defineCluster;
  if (list.count < 0 || list.count >= kPatternListSlots) return 2;
  char* slot = list.slot[list.count++];
  std::memset(slot, 0, kPatternSlotSize);
  std::snprintf(slot, kPatternSlotSize, "%s", text);
  for (int i = 0; i < kPatternSlotSize && slot[i]; ++i)
    if (slot[i] == '=' || slot[i] == ',') slot[i] = '\0';
  return 2;
}

int SetKeyPageNumber(OptionContext& ctx, int32_t* field) {
  const char* value = ctx.Value();
  if (ctx.raw_line) {
    if (const char* blank = std::strpbrk(ctx.raw_line, " \t")) value = blank + 1;
  }
  if (!value) return 2;
  ctx.UseValue();
  *field = static_cast<int32_t>(OptionNumber(value));
  return 2;
}

int OptKpagDepth(OptionContext& ctx) { return SetKeyPageNumber(ctx, &ctx.record->kpag_depth); }
int OptKpagMaxRows(OptionContext& ctx) { return SetKeyPageNumber(ctx, &ctx.record->kpag_maxrows); }
int OptKpafDepth(OptionContext& ctx) { return SetKeyPageNumber(ctx, &ctx.record->kpaf_depth); }
int OptKpafMaxRows(OptionContext& ctx) { return SetKeyPageNumber(ctx, &ctx.record->kpaf_maxrows); }

// ---- Graphs and style ----------------------------------------------------------

int OptGraphSort(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value || StartsWithDigit(value)) {
    ctx.record->graphsort = static_cast<int16_t>(ParseDecimal(value));
    if (value) ctx.UseValue();
    return 1;
  }
  ctx.UseValue();
  if (Is(value, "main"))
    ctx.record->graphsort = -1;
  else if (Is(value, "byte"))
    ctx.record->graphsort = 1;
  else if (Is(value, "reqs") || Is(value, "hits"))
    ctx.record->graphsort = 2;
  return 2;
}

int OptStyle(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (value && std::strlen(value) >= 2) {
    ctx.UseValue();
    if (Is(value, "2d"))
      ctx.record->style = 0;
    else if (Is(value, "3d"))
      ctx.record->style = 1;
    return 2;
  }
  ctx.record->style = static_cast<uint8_t>(ParseDecimal(value));
  if (value) ctx.UseValue();
  return 1;
}

int OptTableStyle(OptionContext& ctx) {
  const char* value = ctx.Value();
  ctx.record->table_style = static_cast<uint8_t>(ParseDecimal(value));
  if (value) ctx.UseValue();
  return 1;
}

int OptForceDateFormat(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  uint8_t& field = ctx.record->forcedateformat;
  if (StartsWithDigit(value))
    field = static_cast<uint8_t>(OptionNumber(value));
  else if (value[0] == 'D')
    field = 1;
  else if (value[0] == 'M')
    field = 2;
  else if (value[0] == 'Y')
    field = 3;
  return 2;
}

int OptDatabaseFile(OptionContext& ctx) { return SetRestText(ctx, ctx.record->database_file); }

// ---- Report form and HTML ------------------------------------------------------

int OptHtmlFontSize(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->html_fontsize, 1); }

int OptHtmlFont(OptionContext& ctx) {
  const char* value = ctx.RestOfLine();
  if (!value) return 2;
  ctx.UseValue();
  if (Is(value, "default"))
    SetOptionText(ctx.record->html_font, kDefaultFont);
  else if (Is(value, "none") || Is(value, "null") || std::strcmp(value, "-") == 0)
    ctx.record->html_font[0] = '\0';
  else
    SetOptionText(ctx.record->html_font, value);
  return 2;
}

int OptStatDepth(OptionContext& ctx) {
  SettingsRecord* r = ctx.record;
  int16_t depth = r->statdepth;
  if (const char* value = ctx.Value()) {
    depth = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  }
  if (depth == 0) depth = 12;
  if (depth <= 12) depth = static_cast<int16_t>(depth - 3);
  r->statdepth = depth;
  SetAllReportTableSize(*r, depth);
  return 1;
}

int OptAllImagesOff(OptionContext& ctx) {
  SetAllReportGraphs(*ctx.record, 0);
  return 1;
}

// Money per million bytes, kept in thousandths and rounded to the nearest.
int OptDollar(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  double thousandths = std::round(std::strtod(value, nullptr) * 1000.0);
  if (!(thousandths >= INT32_MIN)) thousandths = INT32_MIN;  // also NaN
  if (thousandths > INT32_MAX) thousandths = INT32_MAX;
  ctx.record->dollar = static_cast<int32_t>(thousandths);
  return 1;
}

// Minutes without a hit that end a session, kept within the field's range.
int OptSessionTime(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  long minutes = std::strtol(value, nullptr, 10);
  ctx.record->sessiontime = static_cast<int8_t>(std::clamp(minutes, 1L, 127L));
  ctx.UseValue();
  return 1;
}

int OptSessionLimit(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->sessionLimit, 1); }

int OptTimeAdjust(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  ctx.record->time_adjust =
      std::strchr(value, ':') ? ParseClockText(value) : static_cast<int32_t>(OptionNumber(value));
  return 1;
}

int OptTimeSlot(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->timeslot, 1); }

int OptReportFormat(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (value) {
    ctx.UseValue();
    static const struct {
      const char* word;
      int format;
    } kWords[] = {{"html", 0}, {"htmlframed", 1}, {"pdf", 2}, {"rtf", 3}, {"comma", 4}, {"excel", 5}};
    bool known = false;
    if (StartsWithDigit(value)) {
      const long n = OptionNumber(value);
      known = n >= kFormatHtml && n <= kFormatExcel;
      if (known) r->reportformat = static_cast<uint8_t>(n);
    } else {
      for (const auto& w : kWords)
        if (Is(value, w.word)) {
          known = true;
          r->reportformat = static_cast<uint8_t>(w.format);
          if (w.format == kFormatHtmlFramed) r->html_frames = 1;
        }
    }
    if (!known) RefuseOptionValue(ctx.option, value, "html, htmlframed, pdf, rtf, comma, excel or 0-5");
  }
  FitOutputExtension(r);
  return 1;
}

int OptImageFormat(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  SettingsRecord* r = ctx.record;
  if (StartsWithDigit(value))
    r->imageformat = static_cast<uint8_t>(OptionNumber(value));
  else if (Is(value, "gif"))
    r->imageformat = kImageGif;
  else if (Is(value, "jpeg"))
    r->imageformat = kImageJpeg;
  else if (Is(value, "png"))
    r->imageformat = kImagePng;
  else if (Is(value, "bmp"))
    r->imageformat = kImageBmp;
  else if (Is(value, "none"))
    SetAllReportGraphs(*r, 0);
  return 1;
}

int OptReportTitle(OptionContext& ctx) { return SetRestText(ctx, ctx.record->report_title); }
int OptCookieVar(OptionContext& ctx) { return SetRestText(ctx, ctx.record->cookievar); }
int OptUrlSessionVar(OptionContext& ctx) { return SetRestText(ctx, ctx.record->urlsessionvar); }

int OptClusteringEnabled(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (StartsWithDigit(value)) {
    ctx.record->clustering_enabled = static_cast<uint8_t>(OptionNumber(value));
    ctx.UseValue();
  } else {
    ctx.record->clustering_enabled = 1;
  }
  return 1;
}

bool LooksNumeric(const char* text) {
  if (!text) return false;
  if (*text == '-' || *text == '+') ++text;
  return StartsWithDigit(text);
}

int OptClusters(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (LooksNumeric(value)) {
    ctx.record->clusters = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  } else {
    ctx.record->clusters = 2;
  }
  return 1;
}

int OptServerBandwidth(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->server_bandwidth, 1); }
int OptRowOddLevel(OptionContext& ctx) { return SetNumber(ctx, &ctx.record->row_oddlevel, 1); }

}  // namespace

// ---- Derived values ----------------------------------------------------------

namespace {
const char* FormatExtension(int format) {
  switch (format) {
    case kFormatPdf:
      return ".pdf";
    case kFormatRtf:
      return ".rtf";
    case kFormatComma:
      return ".csv";
    case kFormatExcel:
      return ".xls";
    default:
      return ".html";
  }
}

// The '.' of the file name's extension, nullptr when it has none.
char* ExtensionDot(char* path) {
  char* slash = std::strrchr(path, '/');
  char* dot = std::strrchr(slash ? slash : path, '.');
  return dot;
}
}  // namespace

const char* GetOutputExtension(const SettingsRecord* r) {
  static char extension[sizeof r->out];
  if (!r) return ".html";
  char out[sizeof r->out];
  std::memcpy(out, r->out, sizeof out);
  out[sizeof out - 1] = '\0';
  if (char* dot = ExtensionDot(out)) {
    std::snprintf(extension, sizeof extension, "%s", dot);
    return extension;
  }
  return FormatExtension(r->reportformat);
}

int GetEffectiveImageFormat(const SettingsRecord* r) {
  if (!r) return kImageGif;
  if (r->reportformat == kFormatRtf) return kImagePng;
  if (r->reportformat == kFormatPdf) return kImageJpeg;
  if (r->reportformat == kFormatHtml && r->imageformat > kImagePng) return kImageGif;
  return r->imageformat;
}

void FitOutputExtension(SettingsRecord* r) {
  if (!r) return;
  if (r->reportformat == kFormatRtf) r->imageformat = kImagePng;
  if (r->reportformat > kFormatExcel) return;
  char* dot = ExtensionDot(r->out);
  if (!dot) {
    size_t n = std::strlen(r->out);
    if (n + 1 >= sizeof r->out) return;
    r->out[n] = '.';
    r->out[n + 1] = '\0';
    dot = r->out + n;
  }
  const char* wanted = FormatExtension(r->reportformat);
  if (strncasecmp(wanted, dot, std::strlen(wanted)) == 0) return;
  size_t room = sizeof r->out - static_cast<size_t>(dot - r->out);
  std::snprintf(dot, room, "%s", wanted);
}

void ColonPathToSlashPath(char* path) {
  if (!path || path[0] != ':' || path[1] == ':') return;
  char* second = std::strchr(path + 1, ':');
  if (!second) {
    path[0] = '/';
    return;
  }
  size_t n = std::strlen(second);
  std::memmove(path, second, n + 1);
  for (char* p = path; *p; ++p)
    if (*p == ':') *p = '/';
}

// ---- The rows ------------------------------------------------------------------

const OptionEntry kBillingSetupOptions[] = {
    ROW("billingsetup_billingperiod", OptBillingPeriod),
    ROW("billingsetup_outputformat", OptBillingFormat),
    ROW("billingsetup_outputfile", OptBillingFile),
    ROW("billingsetup_startdate", OptBillingStart),
    ROW("billingsetup_enddate", OptBillingEnd),
    ROW("billingsetup_title", OptBillingTitle),
    ROW("billingsetup_currency", OptBillingCurrency),
    ROW("billingsetup_header_name", OptBillingName),
    ROW("billingsetup_header_id", OptBillingId),
    ROW("billingsetup_header_mbtrans", OptBillingMbTrans),
    ROW("billingsetup_header_mballow", OptBillingMbAllow),
    ROW("billingsetup_header_maxconn", OptBillingMaxConn),
    ROW("billingsetup_header_xscharge", OptBillingXsCharge),
    ROW("billingsetup_header_totalcharge", OptBillingTotal),
    END_ROWS,
};

const OptionEntry kDnsOptions[] = {
    ROW("dnsbackground", OptDnsBackground), ROW("dnsdynamic", OptDnsDynamic), ROW("dnscache", OptDnsCache),
    ROW("dnson", OptDnsOn),                 ROW("dnsoff", OptDnsOff),         ROW("dns", OptDns),
    ROW("dnsAmount", OptDnsAmount),         END_ROWS,
};

const OptionEntry kDnrOptions[] = {
    ROW("dnr", OptDnr),         ROW("dnr_ttl", OptDnrTtl), ROW("dnr_expire", OptDnrExpire),
    ROW("dnrfile", OptDnrFile), END_ROWS,
};

const OptionEntry kAnalysisOptions[] = {
    ROW("billingcharges", OptBillingCharges),
    ROW("multiwebcasts", OptMultiWebcasts),
    ROW("webcast_summary_template", OptWebcastTemplate),
    ROW("webcast", OptWebcast),
    ROW("weekstartday", OptWeekStartDay),
    ROW("sdate", OptSDate),
    ROW("edate", OptEDate),
    ROW("start_date", OptStartDate),
    ROW("end_date", OptEndDate),
    ROW("alldates", OptAllDates),
    ROW("ad", OptAllDates),
    ROW("date", OptDate),
    ROW("daterange", OptDate),
    ROW("ignorerobots", OptIgnoreRobots),
    ROW("ignoreself", OptIgnoreSelf),
    ROW("ignorebookmark", OptIgnoreBookmark),
    ROW("ignorecase", OptIgnoreCase),
    ROW("ignoreipvhosts", OptIgnoreIpVhosts),
    ROW("ignoreusernames", OptIgnoreUserNames),
    ROW("usecgi", OptUseCgi),
    ROW("retain_variable", OptRetainVariable),
    ROW("retain_varlist", OptRetainVarList),
    ROW("ignorezerobyte", OptIgnoreZeroByte),
    ROW("f0", OptF0),
    ROW("includezero", OptIncludeZero),
    ROW("acceptzerobyte", OptIncludeZero),
    ROW("sort", OptSort),
    ROW("out", OptOut),
    ROW("d", OptOut),
    ROW("o", OptOut),
    ROW("summary_template", OptSummaryTemplate),
    ROW("language", OptLanguage),
    ROW("siteurl", OptSiteUrl),
    ROW("indexfile", OptIndexFile),
    ROW("searchfor", OptSearchFor),
    ROW("replacewith", OptReplaceWith),
    ROW("filterIn", OptFilterIn),
    ROW("filterexIn", OptFilterExIn),
    ROW("filterurl", OptFilterUrl),
    ROW("filtersite", OptFilterSite),
    ROW("filterclient", OptFilterSite),
    ROW("filterhost", OptFilterSite),
    ROW("filtersource", OptFilterSource),
    ROW("filterbrowser", OptFilterBrowser),
    ROW("filterreferal", OptFilterReferral),
    ROW("filterreferral", OptFilterReferral),
    ROW("advert", OptAdvert),
    ROW("advertcampaign", OptAdvertCampaign),
    ROW("internalnetwork", OptInternalNetwork),
    ROW("orgmap", OptOrgMap),
    ROW("referralmap", OptReferralMap),
    ROW("kvismap", OptKvisMap),
    ROW("kvisitormap", OptKvisMap),
    ROW("groupdir", OptGroups),
    ROW("groups", OptGroups),
    ROW("groupmap", OptGroups),
    ROW("vhostmap", OptVhostMap),
    ROW("notifyrules", OptNotifyRules),
    ROW("defineCluster", OptDefineCluster),
    ROW("kpagmap", OptKpagMap),
    ROW("kpagetomap", OptKpagMap),
    ROW("kpafmap", OptKpafMap),
    ROW("kpagefrommap", OptKpafMap),
    ROW("kpag_depth", OptKpagDepth),
    ROW("kpageto_depth", OptKpagDepth),
    ROW("kpag_maxrows", OptKpagMaxRows),
    ROW("kpageto_maxrows", OptKpagMaxRows),
    ROW("kpaf_depth", OptKpafDepth),
    ROW("kpagefrom_depth", OptKpafDepth),
    ROW("kpaf_maxrows", OptKpafMaxRows),
    ROW("kpagefrom_maxrows", OptKpafMaxRows),
    ROW("graphsort", OptGraphSort),
    ROW("graphaxis", OptGraphSort),
    ROW("style", OptStyle),
    ROW("graphstyle", OptStyle),
    ROW("table_style", OptTableStyle),
    ROW("webpalette", OptWebPalette),
    ROW("wider", OptWider),
    ROW("forceddmm", OptForcedDdmm),
    ROW("ftp_passive", OptFtpPassive),
    ROW("forcedateformat", OptForceDateFormat),
    ROW("database_active", OptDatabaseActive),
    ROW("database_extended", OptDatabaseExtended),
    ROW("database_no_report", OptDatabaseNoReport),
    ROW("database_excluded", OptDatabaseExcluded),
    ROW("database_file", OptDatabaseFile),
    ROW("html_fontsize", OptHtmlFontSize),
    ROW("html_font", OptHtmlFont),
    ROW("statdepth", OptStatDepth),
    ROW("allimagesoff", OptAllImagesOff),
    ROW("dollar", OptDollar),
    ROW("sessiontime", OptSessionTime),
    ROW("sessionLimit", OptSessionLimit),
    ROW("time_adjust", OptTimeAdjust),
    ROW("timeslot", OptTimeSlot),
    ROW("useplayerGUID", OptUsePlayerGuid),
    ROW("reportformat", OptReportFormat),
    ROW("html_frames", OptHtmlFrames),
    ROW("html_css", OptHtmlCss),
    ROW("imageformat", OptImageFormat),
    ROW("timestat", OptTimeStat),
    ROW("bandwidth", OptBandwidth),
    ROW("footer_label", OptFooterLabel),
    ROW("footer_label_trailing", OptFooterLabelTrailing),
    ROW("remotetitle", OptRemoteTitle),
    ROW("headtitle", OptHeadTitle),
    ROW("html_quickindex", OptQuickIndex),
    ROW("headingonleft", OptHeadingOnLeft),
    ROW("corporate_look", OptCorporateLook),
    ROW("shadow", OptShadow),
    ROW("notimestat", OptNoTimeStat),
    ROW("nobandwidth", OptNoBandwidth),
    ROW("nofooter_label", OptNoFooterLabel),
    ROW("nofooter_label_trailing", OptNoFooterLabelTrailing),
    ROW("noremotetitle", OptNoRemoteTitle),
    ROW("noheadtitle", OptNoHeadTitle),
    ROW("nohtml_quickindex", OptNoQuickIndex),
    ROW("headingonright", OptHeadingOnRight),
    ROW("noshadow", OptNoShadow),
    ROW("report_title", OptReportTitle),
    ROW("cookievar", OptCookieVar),
    ROW("urlsessionvar", OptUrlSessionVar),
    ROW("clustering_enabled", OptClusteringEnabled),
    ROW("noclustering", OptNoClustering),
    ROW("clusters", OptClusters),
    ROW("server_bandwidth", OptServerBandwidth),
    ROW("row_oddlevel", OptRowOddLevel),
    END_ROWS,
};
