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
#include "settings/option_handlers.h"
#include "settings/settings_table.h"
#include "settings/report_catalogue.h"

// Reads a leading decimal number and ignores what follows: "12abc" gives 12. Null and text without
// a number both give 0, so a caller that must tell these from a real 0 has to test the text first.
long OptionNumber(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

namespace {

const char kDefaultFont[] = "tahoma,verdana,helvetica";

// Compares whole words without regard to case; null matches nothing, so a missing value may be
// passed.
bool Is(const char* text, const char* word) { return text && strcasecmp(text, word) == 0; }

}  // namespace

// ---- Billing and webcasts --------------------------------------------------

int OptBillingCharges(OptionContext& ctx) {
  // All twelve values must be present before the first is read, so a short line adds no
  // half-filled charge and marks nothing as used.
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
  // Just the number 1 switches this on; 0, 2 or a word leaves it off.
  c.excess_on = OptionNumber(ctx.Value(9)) == 1;
  c.excess_price = std::strtod(ctx.Value(10), nullptr);
  c.excess_factor = static_cast<int32_t>(OptionNumber(ctx.Value(11)));
  c.excess_unit = static_cast<int8_t>(OptionNumber(ctx.Value(12)));
  AddBillingCharge(ctx.record, c);
  ctx.UseValue(12);
  return 13;
}

// Templates saved below the home folder are saved relative to it.
static int SetTemplatePath(OptionContext& ctx, char* field, size_t size) {
  if (const char* text = ctx.RestOfLine()) {
    // The text is copied first and then resolved in place. The size comes from the caller because
    // field is a plain pointer here, and sizeof would give the pointer's size.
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
  // As with billing charges, an incomplete set of values is left untouched and no entry is added.
  for (int k = 1; k <= 5; ++k)
    if (!ctx.Value(k)) return 1;
  WebcastEntry entry;
  entry.name = ctx.Value(1);
  entry.start = entry.end = 0;
  ParseStoredDateTime(ctx.Value(2), &entry.start);
  ParseStoredDateTime(ctx.Value(3), &entry.end);
  entry.url_pattern = ctx.Value(4);
  entry.expected = static_cast<uint32_t>(std::strtoul(ctx.Value(5), nullptr, 10));
  // The list is created with the first webcast, so a null pointer means that none was given.
  // Entries are appended in the order read.
  if (!ctx.record->webcast) ctx.record->webcast = new std::vector<WebcastEntry>;
  ctx.record->webcast->push_back(std::move(entry));
  ctx.UseValue(5);
  return 1;
}

// ---- Dates -------------------------------------------------------------------

int OptWeekStartDay(OptionContext& ctx) {
  const char* value = ctx.Value();
  // An option that follows directly is not taken as the day; it stays unused for its own handler.
  if (!value || IsOptionWord(value)) return 1;
  ctx.UseValue();
  long day = 0;
  if (OptionNumberInRange(ctx, value, 0, 6, &day)) ctx.record->weekstartday = static_cast<uint8_t>(day);
  return 1;
}

// A date the user typed: read in its own day/month order, neither using
// nor changing the order the last log's dates left behind.
static int SetLooseDate(OptionContext& ctx, TimeValue* field) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  int saved = DateTables.dayFirstFlag;
  DateTables.dayFirstFlag = 0;
  // The date is parsed into a local, so refused text leaves the stored date as it was.
  TimeValue t = 0;
  int ok = ParseLooseDate(value, &t);
  // Restored before the result is tested, so the flag also returns to its old value when the date
  // is refused.
  DateTables.dayFirstFlag = saved;
  if (!ok) {
    RefuseValue(ctx, value, "a date such as 12/31/2026 (month, day, year)");
    return 2;
  }
  *field = t;
  // An explicit limit replaces the range chosen by OptDate: after "all" the field goes from 1 back
  // to 0.
  ctx.record->date = 0;
  return 2;
}

int OptSDate(OptionContext& ctx) { return SetLooseDate(ctx, &ctx.record->start_date); }
int OptEDate(OptionContext& ctx) { return SetLooseDate(ctx, &ctx.record->end_date); }

static int SetStoredDate(OptionContext& ctx, TimeValue* field) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  // The range choice is cleared only when the date was accepted, as in SetLooseDate.
  if (ParseStoredDateTime(value, field))
    ctx.record->date = 0;
  else
    RefuseValue(ctx, value, "a date as YYYY/MM/DD");
  return 2;
}

int OptStartDate(OptionContext& ctx) { return SetStoredDate(ctx, &ctx.record->start_date); }
int OptEndDate(OptionContext& ctx) { return SetStoredDate(ctx, &ctx.record->end_date); }

int OptDate(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  SettingsRecord* r = ctx.record;
  if (Is(value, "all")) {
    r->date = 1;
  } else if (StartsWithDigit(value)) {
    long n = OptionNumber(value);
    // The bounds are tested before the cast to int8_t, so a large number cannot wrap round into a
    // valid range; it leaves the setting as it was.
    if (n >= 0 && n < kDateRangeCount) r->date = static_cast<int8_t>(n);
  } else {
    int index = FindDateRangeIndex(value);
    if (index >= 0) {
      r->date = static_cast<int8_t>(index);
      // A named range also clears both explicit limits, so a start or end date given earlier does
      // not remain beside it.
      r->start_date = r->end_date = 0;
    }
  }
  return 2;
}

// ---- DNS -----------------------------------------------------------------------

// Every option of the "dns" group keeps the lookup count in its range.
static int CapDnsAmount(OptionContext& ctx, int uses) {
  // Too large a count falls back to 50 and not to the limit: 10000 stays, 10001 becomes 50. The
  // handler's own return value passes through unchanged, so this can be its last step.
  if (ctx.record->dnsAmount > 10000) ctx.record->dnsAmount = 50;
  return uses;
}

int OptDnsBackground(OptionContext& ctx) {
  // Adds a bit and keeps the others: from 1, background gives 5 and dynamic then gives 13. The
  // cache, on and off handlers assign the whole field, so one of those coming later drops these
  // bits.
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
  // Only '+' switches lookups on; the bits set by background or dynamic are lost either way.
  ctx.record->dnr = ctx.prefix == '+' ? 1 : 0;
  return CapDnsAmount(ctx, 1);
}
// The argument is evaluated before the call, so ApplySettingType runs first and the range test
// sees the outcome.
int OptDnsAmount(OptionContext& ctx) { return CapDnsAmount(ctx, ApplySettingType(*ctx.row, ctx)); }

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
    // Avoids a doubled slash: "/data" and "/data/" both give "/data/names.txt" for the name
    // "names.txt".
    bool slash = n > 0 && home[n - 1] == '/';
    std::snprintf(r->dnrfile, sizeof r->dnrfile, "%s%s%s", home, slash ? "" : "/", path);
  }
  DebugPrintf("Using new DNRCache File %s", r->dnrfile);
  return 2;
}

// ---- Analysis switches ---------------------------------------------------------

int OptZeroByteSwitch(OptionContext& ctx) {
  ctx.record->ignorezerobyte = ctx.prefix == '-' ? 0 : 1;
  return 1;
}

int OptSort(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (!value) {
    r->sort = 0;
  } else if (StartsWithDigit(value)) {
    r->sort = static_cast<int16_t>(ParseDecimal(value));
    ctx.UseValue();
  } else {
    // Several words share a code, such as "reqs" and "hits" for 2. Words must match in full, so
    // "bytes" is not found and is refused below.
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
      // "size" is refused and used up here, while "access.log" and "-x" stay unused for whoever
      // reads the next argument. The sort order itself does not change.
      RefuseValue(ctx, value, "name, byte, hits or page");
      ctx.UseValue();
    }
  }
  // Reached on all paths, a refused word included, so the reports are set again from r->sort
  // whatever was given.
  SetAllReportSorting(*r, r->sort);
  return 1;
}

// ---- Output, language and site -------------------------------------------------

int OptOut(OptionContext& ctx) {
  const char* path = ctx.RestOfLine();
  if (!path) return 2;
  ctx.UseValue();
  SetOptionText(ctx.record->out, path);
  // Converted in place after the copy, so a path too long for the field is cut before its
  // separators change.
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
  // The number is an index into this list, so the order is part of the option's meaning (3 is
  // French). The range below must follow the list's length.
  static const char* const kLanguages[] = {"English", "German",  "Italian",   "French", "Spanish",
                                           "Swedish", "Norwegian", "Danish", "Dutch",  "Japanese"};
  if (StartsWithDigit(value)) {
    long n = 0;
    if (OptionNumberInRange(ctx, value, 0, 9, &n)) SetOptionText(ctx.record->language, kLanguages[n]);
  } else {
    // A word is stored as given, without a check against the list.
    SetOptionText(ctx.record->language, value);
  }
  return 2;
}

// ---- Filters and lists -------------------------------------------------------

static void StoreFilter(SettingsRecord* r, char digit, bool exclude, const char* key) {
  char slot[kPatternSlotSize];
  // The slot holds the type digit, '!' for an exclusion, and the key: excluding "/img" for type
  // '0' gives "0!/img". Text past the slot size is cut.
  std::snprintf(slot, sizeof slot, "%c%s%s", digit, exclude ? "!" : "", key);
  AddPattern(&r->filterIn, slot);
  DebugPrintf("added filter %c%s", digit, key);
}

static int AddFilter(OptionContext& ctx, bool exclude) {
  std::string type, key;
  bool have_key = false;
  std::string whole;  // the value with its key, for ready filters
  // A settings line is split by hand: the type ends at the first blank after the option, and the
  // rest is the key with its blanks kept. From "url /my page" come "url" and "/my page". On the
  // command line, type and key are two separate arguments.
  if (ctx.raw_line) {
    const char* first = std::strpbrk(ctx.raw_line, " \t");
    if (!first) return 2;
    whole = first + 1;
    while (!whole.empty() && (whole.back() == '\r' || whole.back() == '\n')) whole.pop_back();
    // Without a second blank, the substr call takes the whole text as the type, and have_key stays
    // false.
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
  // A value that begins with a digit or '-' is already in stored form and goes in as it stands.
  // This comes before the key test because such a filter needs no second argument.
  if (!type.empty() && (StartsWithDigit(type.c_str()) || type[0] == '-')) {
    AddPattern(&ctx.record->filterIn, whole.c_str());
    return 2;
  }
  if (!have_key) return 2;
  // Marked only now that the second argument is known to be the key; after a ready filter it is
  // left for the next option. A settings line has its key in the same text.
  if (!ctx.raw_line) ctx.UseValue(2);
  static const struct {
    const char* word;
    char digit;
  } kTypes[] = {{"url", '0'},      {"visitor", '1'}, {"client", '1'},   {"agent", '2'},
                {"referral", '3'}, {"stat", '4'},    {"vhost", '5'},    {"cookie", '6'},
                {"username", '7'}, {"method", '8'},  {"sessionreferral", '9'}};
  // Zero means that no word matched. It cannot be confused with the url type, whose digit is the
  // character '0'.
  char digit = 0;
  for (const auto& t : kTypes)
    if (Is(type.c_str(), t.word)) digit = t.digit;
  // A key with a lone quote or nothing to match would become a filter
  // that drops every hit: the line is refused instead.
  size_t quotes = 0;
  for (char c : key) quotes += c == '"';
  // A key of blanks and quotes alone counts as empty, so "" is refused although its quotes are
  // paired.
  const bool empty_key = key.find_first_not_of(" \t\"") == std::string::npos;
  if (!digit || empty_key || quotes % 2 != 0) {
    std::string line = std::string(ctx.option) + " " + whole;
    // For a settings line, whole already contains the key; adding it again would show it twice in
    // the message.
    if (!ctx.raw_line) line += " " + key;
    RefuseValue(ctx, line.c_str(),
                      !digit ? "a filter type (url, visitor, agent, referral, ...)"
                             : "a filter key, with its quotes paired");
    return 2;
  }
  const char* k = key.c_str();
  // A leading '-' turns an including filter into an excluding one: "url -/img" is stored as
  // "0!/img". When exclude is already set, the dash stays part of the key.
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
static int AddTypedFilter(OptionContext& ctx, char digit) {
  const char* value = ctx.Value();
  if (!value) return 2;
  ctx.UseValue();
  char slot[kPatternSlotSize];
  // The value follows the digit directly, so "abc" for type '1' becomes "1abc"; a '!' typed first
  // therefore lands where StoreFilter puts its own.
  std::snprintf(slot, sizeof slot, "%c%s", digit, value);
  AddPattern(&ctx.record->filterIn, slot);
  return 2;
}

int OptFilterUrl(OptionContext& ctx) { return AddTypedFilter(ctx, '0'); }
int OptFilterSite(OptionContext& ctx) { return AddTypedFilter(ctx, '1'); }
int OptFilterAgent(OptionContext& ctx) { return AddTypedFilter(ctx, '2'); }
int OptFilterReferral(OptionContext& ctx) { return AddTypedFilter(ctx, '3'); }

// Address, path and name in one slot, each text ended by its own terminator.
int OptDefineCluster(OptionContext& ctx) {
  const char* text = ctx.RestOfLine();
  if (!text) return 2;
  ctx.UseValue();
  PatternList500& list = ctx.record->defineCluster;
  // Count is also the index of the next free slot, so it must lie inside the array before it is
  // used. With a full list the definition is dropped.
  if (list.count < 0 || list.count >= kPatternListSlots) return 2;
  char* slot = list.slot[list.count++];
  std::memset(slot, 0, kPatternSlotSize);
  std::snprintf(slot, kPatternSlotSize, "%s", text);
  // "a=b,c" becomes three texts, "a", "b" and "c", in one slot. The loop tests a character before
  // replacing it, so it runs past the terminators it writes and stops at the end of the text. The
  // slot was zeroed first, so nothing from earlier use follows the last text.
  for (int i = 0; i < kPatternSlotSize && slot[i]; ++i)
    if (slot[i] == '=' || slot[i] == ',') slot[i] = '\0';
  return 2;
}

// The key-page numbers take the rest of a settings line.
int OptKeyPageNumber(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (ctx.raw_line) {
    if (const char* blank = std::strpbrk(ctx.raw_line, " \t")) value = blank + 1;
  }
  if (!value) return 2;
  ctx.UseValue();
  // The table row names the field to set, so one handler serves several key-page options. Reading
  // stops at the first character that is no digit, and an empty rest sets 0.
  ctx.row->field.SetNumber(ctx.record, OptionNumber(value));
  return 2;
}

// ---- Graphs and style ----------------------------------------------------------

int OptGraphSort(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value || StartsWithDigit(value)) {
    ctx.record->graphsort = static_cast<int16_t>(ParseDecimal(value));
    if (value) ctx.UseValue();
    return 1;
  }
  ctx.UseValue();
  // A word outside this list is used up but leaves the graph order as it was.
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
  // Length separates the words from the numbers, because "2d" and "3d" also begin with a digit. As
  // a result "10" lands here and is refused.
  if (value && std::strlen(value) >= 2) {
    ctx.UseValue();
    if (Is(value, "2d"))
      ctx.record->style = 0;
    else if (Is(value, "3d"))
      ctx.record->style = 1;
    else
      RefuseValue(ctx, value, "2d, 3d, 0 or 1");
    return 2;
  }
  long style = 0;
  // A missing value skips the range test and stores the initial 0, the same as "2d". A refused
  // number keeps the old style.
  if (!value || OptionNumberInRange(ctx, value, 0, 1, &style)) ctx.record->style = static_cast<uint8_t>(style);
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
  long order = 0;
  // Words go by their first letter, in capitals: "DMY" gives 1, "MDY" 2 and "YMD" 3, while "dmy"
  // changes nothing. The value 0 can be set only as a number.
  if (StartsWithDigit(value)) {
    if (OptionNumberInRange(ctx, value, 0, 3, &order)) field = static_cast<uint8_t>(order);
  } else if (value[0] == 'D')
    field = 1;
  else if (value[0] == 'M')
    field = 2;
  else if (value[0] == 'Y')
    field = 3;
  return 2;
}

// ---- Report form and HTML ------------------------------------------------------

int OptHtmlFont(OptionContext& ctx) {
  const char* value = ctx.RestOfLine();
  if (!value) return 2;
  ctx.UseValue();
  // The reserved words are tested before the text is stored. An empty field results from "none",
  // "null" or "-", and anything else is kept as a font list.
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
  // Zero stands for 12, and depths up to 12 are then lowered by 3: 0 and 12 both end as 9, 10 as
  // 7, while 20 stays 20. The order matters, since a 0 tested second would become -3.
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
  // "1.5" is kept as 1500 and "0.0296" as 30. Rounding matters because a product such as 1.005 x
  // 1000 can land just below the whole number, and the cast would drop the fraction.
  double thousandths = std::round(std::strtod(value, nullptr) * 1000.0);
  // Both limits apply before the cast, since converting a double outside the int32_t range is
  // undefined. The negated test catches NaN, for which a plain comparison would be false.
  if (!(thousandths >= INT32_MIN)) thousandths = INT32_MIN;  // also NaN
  if (thousandths > INT32_MAX) thousandths = INT32_MAX;
  ctx.record->dollar = static_cast<int32_t>(thousandths);
  return 1;
}

// Minutes without a hit that end a session, kept within the field's range.
int OptSessionTime(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  long minutes = 0;
  ctx.UseValue();
  if (FromCommandLine(ctx) || FromWebForm(ctx)) {
    // An out-of-range number from the command line or a web form leaves the session time alone.
    // From other callers 300 becomes 127, and 0 or text without a number becomes 1.
    if (!OptionNumberInRange(ctx, value, 1, 127, &minutes)) return 1;
  } else {
    // Older settings files hold values past the field's range.
    minutes = std::clamp(std::strtol(value, nullptr, 10), 1L, 127L);
  }
  ctx.record->sessiontime = static_cast<int8_t>(minutes);
  return 1;
}

int OptTimeAdjust(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  // A colon marks clock text; anything else is read as a plain signed number.
  ctx.record->time_adjust =
      std::strchr(value, ':') ? ParseClockText(value) : static_cast<int32_t>(OptionNumber(value));
  return 1;
}

// Holds the text of the last format given on the command line, not its number; it stays empty when
// there was none.
std::string ReportFormatOption;

int OptReportFormat(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (value) {
    ctx.UseValue();
    static const struct {
      const char* word;
      int format;
    } kWords[] = {{"html", kFormatHtml}, {"htmlframed", kFormatHtmlFramed}, {"pdf", kFormatPdf},
                  {"rtf", kFormatRtf}, {"comma", kFormatComma}, {"excel", kFormatExcel}};
    bool known = false;
    if (StartsWithDigit(value)) {
      const long n = OptionNumber(value);
      // Tested as a long before the narrowing cast, so 256 is refused instead of becoming 0.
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
    if (!known) RefuseValue(ctx, value, "html, htmlframed, pdf, rtf, comma, excel or 0-5");
  }
  if (FromCommandLine(ctx) && value) {
    // Settled with -o once the whole command line is read, whatever the
    // order of the two.
    ReportFormatOption = value;
    // This path does not reach FitOutputExtension, which otherwise makes the same change, so the
    // PNG images that RTF needs are set here.
    if (r->reportformat == kFormatRtf) r->imageformat = kImagePng;
  } else {
    // For other callers, or without a value, the output name is fitted to the current format at
    // once.
    FitOutputExtension(r);
  }
  return 1;
}

int OptImageFormat(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  SettingsRecord* r = ctx.record;
  long format = 0;
  // An accepted number or format word changes just the image format. "none" instead turns the
  // report graphs off and keeps the format for later use.
  if (StartsWithDigit(value)) {
    if (OptionNumberInRange(ctx, value, kImageGif, kImageBmp, &format)) r->imageformat = static_cast<uint8_t>(format);
  } else if (Is(value, "gif"))
    r->imageformat = kImageGif;
  else if (Is(value, "jpeg"))
    r->imageformat = kImageJpeg;
  else if (Is(value, "png"))
    r->imageformat = kImagePng;
  else if (Is(value, "bmp"))
    r->imageformat = kImageBmp;
  else if (Is(value, "none"))
    SetAllReportGraphs(*r, 0);
  else
    RefuseValue(ctx, value, "gif, jpeg, png, bmp, none or 0-3");
  return 1;
}

int OptClusteringEnabled(OptionContext& ctx) {
  const char* value = ctx.Value();
  // Without a number the option simply means on, and a word that follows is not used up.
  if (StartsWithDigit(value)) {
    ctx.record->clustering_enabled = static_cast<uint8_t>(OptionNumber(value));
    ctx.UseValue();
  } else {
    ctx.record->clustering_enabled = 1;
  }
  return 1;
}

static bool LooksNumeric(const char* text) {
  if (!text) return false;
  // One sign is skipped so that "-3" counts as a value, while "-x" is still seen as an option.
  if (*text == '-' || *text == '+') ++text;
  return StartsWithDigit(text);
}

int OptClusters(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (LooksNumeric(value)) {
    ctx.record->clusters = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  } else {
    // Two is the default when no number follows; the next argument then stays unused.
    ctx.record->clusters = 2;
  }
  return 1;
}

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
    // Both HTML forms end here, as does a format number outside the list.
    default:
      return ".html";
  }
}

// The '.' of the file name's extension, nullptr when it has none.
char* ExtensionDot(char* path) {
  char* slash = std::strrchr(path, '/');
  // The search starts at the last slash, so a dot in a folder name does not count: "/a.b/report"
  // has no extension, "/a.b/report.html" has ".html". With several dots the last one wins. The
  // result points into path, so writing through it changes the name.
  char* dot = std::strrchr(slash ? slash : path, '.');
  return dot;
}
}  // namespace

std::string GetOutputExtension(const SettingsRecord* r) {
  if (!r) return ".html";
  // ExtensionDot needs text it may change, so it works on a copy that is always terminated. The
  // name's own extension wins over the format: "a.txt" gives ".txt" even for PDF. The returned
  // string is built before the copy goes out of scope.
  char out[sizeof r->out];
  std::memcpy(out, r->out, sizeof out);
  out[sizeof out - 1] = '\0';
  if (const char* dot = ExtensionDot(out)) return dot;
  return FormatExtension(r->reportformat);
}

int GetEffectiveImageFormat(const SettingsRecord* r) {
  if (!r) return kImageGif;
  // RTF and PDF fix the image format whatever is stored. Plain HTML replaces formats above PNG
  // with GIF, and the remaining report formats use the stored one. The record itself is not
  // changed.
  if (r->reportformat == kFormatRtf) return kImagePng;
  if (r->reportformat == kFormatPdf) return kImageJpeg;
  if (r->reportformat == kFormatHtml && r->imageformat > kImagePng) return kImageGif;
  return r->imageformat;
}

void FitOutputExtension(SettingsRecord* r) {
  if (!r) return;
  if (r->reportformat == kFormatRtf) r->imageformat = kImagePng;
  // A format past the last known one would get ".html" from FormatExtension, so the name is left
  // alone.
  if (r->reportformat > kFormatExcel) return;
  char* dot = ExtensionDot(r->out);
  if (!dot) {
    size_t n = std::strlen(r->out);
    // The added dot and the terminator both need room; a full field keeps its name without an
    // extension.
    if (n + 1 >= sizeof r->out) return;
    r->out[n] = '.';
    r->out[n + 1] = '\0';
    dot = r->out + n;
  }
  const char* wanted = FormatExtension(r->reportformat);
  // Compares only as many characters as the wanted extension has, without regard to case: ".HTML"
  // stays as typed, while ".htm" is replaced by ".html".
  if (strncasecmp(wanted, dot, std::strlen(wanted)) == 0) return;
  // Only the space from the dot to the end of the field may be written: "report.html" becomes
  // "report.pdf", and a longer extension near the end is cut.
  size_t room = sizeof r->out - static_cast<size_t>(dot - r->out);
  std::snprintf(dot, room, "%s", wanted);
}

void ColonPathToSlashPath(char* path) {
  // Only a single leading colon marks such a path; names with two colons in front, or none, stay
  // as they are.
  if (!path || path[0] != ':' || path[1] == ':') return;
  char* second = std::strchr(path + 1, ':');
  if (!second) {
    path[0] = '/';
    return;
  }
  size_t n = std::strlen(second);
  // The first part is dropped and the rest moved to the front: ":Disk:web:out" becomes ":web:out",
  // then "/web/out". The ranges overlap, hence memmove, and the extra byte carries the terminator
  // along. With just one colon, ":out" becomes "/out" above.
  std::memmove(path, second, n + 1);
  for (char* p = path; *p; ++p)
    if (*p == ':') *p = '/';
}
