// Options of the second chain that set fields: pre- and post-processing,
// mail, per-unit reports, the custom log layout, notification, the console,
// extension lists, report flag lines, the analysis mode, virtual-host paths,
// colours and the HTML header and footer files.
#include <strings.h>

#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/run_failures.h"
#include "common/cipher.h"
#include "common/debuglog.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/status.h"
#include "settings/colours.h"
#include "settings/extension_lists.h"
#include "settings/option_handlers.h"
#include "settings/settings_table.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"

namespace {

bool Is(const char* text, const char* word) { return text && strcasecmp(text, word) == 0; }

// Tests the first character only, which is enough to tell a colour from a following option such as
// "-x"; null gives false.
bool IsHexText(const char* text) {
  return text && ((*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'f') || (*text >= 'A' && *text <= 'F'));
}

}  // namespace

// ---- Post-processing ---------------------------------------------------------

int OptCompressor(OptionContext& ctx) {
  // The target field comes from the option's table row, not from a fixed member. A value that does
  // not start with a digit is not claimed by UseValue and the field keeps its content.
  const char* value = ctx.Value();
  if (StartsWithDigit(value)) {
    ctx.row->field.SetNumber(ctx.record, OptionNumber(value));
    ctx.UseValue();
  }
  return 1;
}

// ---- Uploads and mail -----------------------------------------------------------

int OptEmailMsg(OptionContext& ctx) {
  // In a settings line the message is everything after the keyword, blanks included, with its
  // escapes undone; an empty rest leaves the field as it was.
  if (ctx.raw_line) {
    if (const char* text = ctx.RestOfLine()) SetOptionText(ctx.record->post_emailmsg, UnescapeText(text).c_str());
    return 2;
  }
  // Its line breaks are kept as CR LF, the form the settings file writes
  // escaped and reads back.
  const char* value = ctx.Value();
  if (value && std::strchr(value, '\n')) {
    std::string text;
    for (const char* p = value; *p; ++p) {
      // A CR is added only where none precedes the line feed, so "a\nb" and "a\r\nb" both end up
      // as "a\r\nb".
      if (*p == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
      text += *p;
    }
    ctx.UseValue();
    SetOptionText(ctx.record->post_emailmsg, text.c_str());
    return 2;
  }
  return ApplySettingType(*ctx.row, ctx);
}

// ---- Per-unit reports and sessions ------------------------------------------------

// The words the settings writer uses are read back as well.
int OptVdSortBy(OptionContext& ctx) {
  // No value at all sorts by 0. A number outside 0 to 5 is claimed but leaves vdsortby unchanged.
  const char* value = ctx.Value();
  if (!value || StartsWithDigit(value)) {
    long order = 0;
    if (!value || OptionNumberInRange(ctx, value, 0, 5, &order)) ctx.record->vdsortby = static_cast<uint8_t>(order);
    if (value) ctx.UseValue();
    return 1;
  }
  ctx.UseValue();
  static const struct {
    const char* word;
    // Several words share a code so that older and newer spellings both work. Code 11 can be
    // reached only by the word "date", since the numeric form stops at 5.
    int code;
  } kWords[] = {{"name", 0},   {"none", 0},   {"byte", 1},  {"size", 1},   {"reqs", 2},  {"hits", 2},
                {"page", 3},   {"visits", 4}, {"error", 5}, {"errors", 5}, {"date", 11}};
  for (const auto& w : kWords)
    if (Is(value, w.word)) {
      ctx.record->vdsortby = static_cast<uint8_t>(w.code);
      return 2;
    }
  RefuseValue(ctx, value, "name, byte, hits, page, visits, errors, date or 0-5");
  return 2;
}

int OptNoSessionHistory(OptionContext& ctx) {
  static const char* const kSessionReports[] = {"meanpath",    "sessiondist", "clientstream",     "usersstream",
                                                "circulation", "pagesleast",  "pageslasthistory", "keyvisitors",
                                                "keypageroute", "keypageroutefrom"};
  // Reports are switched off by keyword one at a time; the rest of the record's report selection
  // is not touched here.
  for (const char* keyword : kSessionReports) TurnReportOff(*ctx.record, keyword);
  return 1;
}

int OptRealtimeInterval(OptionContext& ctx) {
  if (const char* value = ctx.Value()) {
    long seconds = 0;
    // 0 and below: no rereading; the field holds up to 32767 seconds.
    if (OptionNumberInRange(ctx, value, INT16_MIN, INT16_MAX, &seconds))
      ctx.record->realtimeinterval = static_cast<int16_t>(seconds);
    // Claimed even when the number was refused, so that it is not taken for the next option.
    ctx.UseValue();
  }
  return 1;
}

// ---- Custom log layout ----------------------------------------------------------

int OptCustomSeparator(OptionContext& ctx) {
  const char* value = ctx.Value();
  // The separator is stored as a decimal number, not as the character itself; a value with no
  // leading digit is left unclaimed.
  if (StartsWithDigit(value)) {
    ctx.record->custom_seperator = static_cast<int16_t>(ParseDecimal(value));
    ctx.UseValue();
  }
  return 1;
}

// Digit strings: no sign, blanks skipped.
int OptDigits(OptionContext& ctx) {
  // Serves whichever numeric field the table row names. Without a value the field stays as it is.
  if (const char* value = ctx.Value()) {
    ctx.row->field.SetNumber(ctx.record, ParseDecimal(value));
    ctx.UseValue();
  }
  return 1;
}

int OptCustomDataIndex(OptionContext& ctx) {
  const char* item = ctx.Value(1);
  const char* column = ctx.Value(2);
  if (!item || !column) return 1;
  ctx.UseValue(2);
  int n = ParseDecimal(item);
  // The arguments "3 7" store 7 in custom_dataIndex[3], provided 3 is below kCustomDataItems. The
  // range check keeps the write inside the array; both arguments are claimed either way.
  if (n >= 0 && n < kCustomDataItems) ctx.record->custom_dataIndex[n] = static_cast<int16_t>(ParseDecimal(column));
  return 1;
}

// ---- Notification and remote console --------------------------------------------

int OptNotifyType(OptionContext& ctx) {
  // The number is narrowed to 16 bits without a range check here.
  if (const char* value = ctx.Value()) {
    ctx.record->notify_type = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  }
  return 1;
}

int OptRemoteLoginPort(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  // A number that is no port leaves the setting (0: the default port).
  long port = 0;
  if (OptionNumberInRange(ctx, value, 0, 65535, &port)) ctx.record->remotelogin_port = static_cast<uint16_t>(port);
  return 1;
}

// The stored form (':' and hex) is read as every stored password; any
// other value is the substituted form of older files.
int OptRemoteLoginPasswd(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  char* field = ctx.record->remotelogin_passwd;
  if (value[0] == ':') {
    SetOptionText(ctx.record->remotelogin_passwd, DecodeStoredPassword(value).c_str());
  } else {
    // The text is copied into the record first because ScrambleConsolePassword works in place on
    // the field. The ':' branch must not pass through it, as its text is already decoded.
    SetOptionText(ctx.record->remotelogin_passwd, value);
    ScrambleConsolePassword(field);
  }
  return 1;
}

// ---- Extension lists ---------------------------------------------------------------

// "+" adds one extension, "-" replaces the list.
int OptExtensions(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  // The cast is unchecked: a table row using this handler must point at an ExtensionList. Any
  // prefix other than '+' replaces the list.
  auto* list = static_cast<ExtensionList*>(ctx.row->field.at(ctx.record));
  if (ctx.prefix == '+')
    AddExtension(list, value);
  else
    SetExtensionList(list, value);
  return 1;
}

// ---- Report selection and analysis mode ------------------------------------------

// A report flag line counts only in a settings line, where it stands first.
int OptStat(OptionContext& ctx) {
  // Six arguments mean the keyword plus five more; a shorter line is ignored as a whole.
  if (!ctx.raw_line || ctx.index != 0 || ctx.argc < 6) return 1;
  ApplyReportFlagLine(*ctx.record, ctx.argc, ctx.argv);
  return 5;
}

int OptStatStyle(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (value) {
    ctx.UseValue();
    // A number is stored as given, and an unknown word is claimed but leaves the mode alone.
    // "streaming" is set here and then turned into kAnalysisModeWeb below.
    if (StartsWithDigit(value))
      r->AnalysisMode = ParseDecimal(value);
    else if (Is(value, "web"))
      r->AnalysisMode = kAnalysisModeWeb;
    else if (Is(value, "streaming"))
      r->AnalysisMode = kAnalysisModeStreaming;
    else if (Is(value, "firewall"))
      r->AnalysisMode = kAnalysisModeFirewall;
  }
  // Streaming mode is reached through convert_to_streaming only.
  if (r->AnalysisMode == kAnalysisModeStreaming) r->AnalysisMode = kAnalysisModeWeb;
  // Both calls run on every path, even with no value or an unknown word.
  SetDefaultReportSelection(*r);
  SetSummaryTemplate(r, "Web");
  return 1;
}

// ---- Virtual-host paths -------------------------------------------------------------

int OptEditPath(OptionContext& ctx) {
  const char* first = ctx.Value(1);
  const char* second = ctx.Value(2);
  if (!first) return 1;
  std::string pattern, path;
  int uses = 1;
  if (second && ctx.raw_line) {
    // The raw line is split instead of argv so that blanks in the path survive: "KEY *.a.com C:\My
    // Docs" gives pattern "*.a.com" and path "C:\My Docs". '=' is tried only when no blank follows
    // the pattern.
    const char* blank = std::strpbrk(ctx.raw_line, " \t");
    std::string rest = blank ? blank + 1 : "";
    size_t end = rest.find_first_of(" \t");
    if (end == std::string::npos) end = rest.find('=');
    pattern = rest.substr(0, end);
    if (end != std::string::npos) path = rest.substr(end + 1);
    uses = 2;
  } else if (second) {
    const char* equals = std::strchr(first, '=');
    if (equals) {
      pattern.assign(first, equals);
      path = equals + 1;
    } else {
      pattern = first;
      path = second;
    }
    uses = 2;
    // "a=b c" uses one argument and leaves "c" for the next option; "a b" uses both.
    ctx.UseValue(equals ? 1 : 2);
  } else {
    const char* equals = std::strchr(first, '=');
    ctx.UseValue();
    // A single argument must carry its own '='; without one it is claimed and no path is added.
    if (!equals) return 1;
    pattern.assign(first, equals);
    path = equals + 1;
  }
  // The data() pointers are writable and NUL-terminated, but the two strings live only until this
  // function returns.
  AddVhostPath(&ctx.record->vhostpath, pattern.data(), path.data());
  return uses;
}

// ---- Colours ---------------------------------------------------------------------------

int OptTheme(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (StartsWithDigit(value)) {
    ctx.UseValue();
    long theme = 0;
    // An out-of-range theme returns before ApplyTheme, so the current colours stay.
    if (!OptionNumberInRange(ctx, value, 0, kThemeCount - 1, &theme)) return 1;
    r->theme = static_cast<int16_t>(theme);
  }
  // Without a value the record's own theme is applied again. This overwrites rgb 1 to 6, so single
  // colours for those entries have to be set after the theme.
  ApplyTheme(r, r->theme);
  return 1;
}

// Stores one colour at a checked index; colours must have at least high + 1 elements. A bad index
// or value changes nothing, yet both arguments are claimed.
static int SetIndexedColour(OptionContext& ctx, int32_t* colours, int low, int high) {
  const char* index = ctx.Value(1);
  const char* value = ctx.Value(2);
  if (!index || !value) return 1;
  ctx.UseValue(2);
  long n = OptionNumber(index);
  if (n < low || n > high || !IsHexText(value)) return 1;
  // The mask keeps the low 24 bits: "1FF8000" is stored as FF8000.
  colours[n] = static_cast<int32_t>(ParseHex(value) & 0xFFFFFF);
  return 1;
}
// Index 0 is refused here, while the graph colours below start at 0.
int OptRgb(OptionContext& ctx) { return SetIndexedColour(ctx, ctx.record->rgb, 1, 11); }
int OptGraphRgb(OptionContext& ctx) { return SetIndexedColour(ctx, ctx.record->graphrgb, 0, 9); }

int OptGraphColor(OptionContext& ctx) {
  // The parser finds its arguments through ctx.index, so it runs before UseValue claims them. The
  // colours go to the process-wide table, not to ctx.record.
  ParseGraphColourOption(ctx.argc, ctx.argv, ctx.index);
  int taken = 0;
  while (taken < 5 && ctx.Value(taken + 1) && (taken == 0 || IsHexText(ctx.Value(taken + 1)))) ++taken;
  // The keyword is counted whatever it looks like, then up to four hex-like values: "KEYWORD
  // ff0000 00ff00 -x" claims three and leaves "-x".
  ctx.UseValue(taken);
  return 1;
}

int OptGraphTypeColor(OptionContext& ctx) {
  ParseGraphTypeColourOption(ctx.argc, ctx.argv, ctx.index, ctx.record);
  int taken = 0;
  while (taken < 7 && ctx.Value(taken + 1)) ++taken;
  // At most seven arguments are claimed: the type and its six colours.
  ctx.UseValue(taken);
  return 1;
}

// ---- HTML header and footer files ---------------------------------------------------

static int ReadBlockFile(OptionContext& ctx, char* field, size_t limit, const char* what) {
  const char* path = ctx.Value();
  if (!path) return 1;
  ctx.UseValue();
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    char failed[64];
    std::snprintf(failed, sizeof failed, "cannot read the %s file", what);
    ReportFailure(kExitSettings, failed, path, std::strerror(errno));
    return 1;
  }
  size_t n = std::fread(field, 1, limit, file);
  std::fclose(file);
  // fread adds no terminator; n is at most limit, so this index stays within the room the caller
  // must provide.
  field[n] = '\0';
  DebugPrintf("new %s file is %s", what, path);
  return 1;
}

int OptHead(OptionContext& ctx) { return ReadBlockFile(ctx, ctx.record->htmlhead, kHtmlHeadFill, "header"); }
int OptFoot(OptionContext& ctx) { return ReadBlockFile(ctx, ctx.record->htmlfoot, kHtmlFootFill, "footer"); }

int OptAllHistoriesOff(OptionContext& ctx) {
  // Takes no value; 0 switches the history reports off in the record.
  SetHistoryReportsOn(*ctx.record, 0);
  return 1;
}

