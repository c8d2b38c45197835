// Options of the second chain that set fields: pre- and post-processing,
// mail, per-unit reports, the custom log layout, notification, the console,
// extension lists, report flag lines, the analysis mode, virtual-host paths,
// colours and the HTML header and footer files.
#include <strings.h>

#include <cstdlib>
#include <cerrno>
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
#include "settings/option_table.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"

namespace {

bool Is(const char* text, const char* word) { return text && strcasecmp(text, word) == 0; }

bool IsHexText(const char* text) {
  return text && ((*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'f') || (*text >= 'A' && *text <= 'F'));
}

template <size_t N>
int SetRestText(OptionContext& ctx, char (&field)[N], int uses) {
  if (const char* text = ctx.RestOfLine()) {
    SetOptionText(field, text);
    ctx.UseValue();
  }
  return uses;
}

template <size_t N>
int SetTokenText(OptionContext& ctx, char (&field)[N], int uses) {
  if (const char* text = ctx.Value()) {
    SetOptionText(field, text);
    ctx.UseValue();
  }
  return uses;
}

// Passwords come in the stored form (':' and hex) or plain.
template <size_t N>
int SetPassword(OptionContext& ctx, char (&field)[N]) {
  if (const char* text = ctx.Value()) {
    SetOptionText(field, DecodeStoredPassword(text).c_str());
    ctx.UseValue();
  }
  return 1;
}

template <size_t N>
int SetFtpLocation(OptionContext& ctx, char (&field)[N], const char* text) {
  if (text) {
    SetOptionText(field, DecodeFtpUrlPassword(text).c_str());
    ctx.UseValue();
  }
  return 2;
}

#define SWITCH_ON(fn, field)   \
  int fn(OptionContext& ctx) { \
    ctx.record->field = 1;     \
    return 1;                  \
  }
#define SET_VALUE(fn, field, v) \
  int fn(OptionContext& ctx) {  \
    ctx.record->field = v;      \
    return 1;                   \
  }

// ---- Pre-processing ----------------------------------------------------------

int OptPreprocTmp(OptionContext& ctx) { return SetRestText(ctx, ctx.record->preproc_tmp, 2); }
int OptPreprocLuser(OptionContext& ctx) { return SetRestText(ctx, ctx.record->preproc_luser, 2); }
int OptPreprocDownloc(OptionContext& ctx) { return SetRestText(ctx, ctx.record->preproc_downloc, 2); }
int OptPreprocLocation(OptionContext& ctx) {
  return SetFtpLocation(ctx, ctx.record->preproc_location, ctx.RestOfLine());
}
SWITCH_ON(OptPreprocOn, preproc_on)
SWITCH_ON(OptPreprocDelete, preproc_delete)
int OptPreprocLpass(OptionContext& ctx) { return SetPassword(ctx, ctx.record->preproc_lpass); }
int OptPreprocLsite(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->preproc_lsite, 1); }

// ---- Post-processing ---------------------------------------------------------

SWITCH_ON(OptLarchive, postproc_larchive)
SWITCH_ON(OptLsea, postproc_lsea)
SWITCH_ON(OptLbin, postproc_lbin)
SWITCH_ON(OptLdel, postproc_ldel)
SWITCH_ON(OptRarchive, postproc_rarchive)
SWITCH_ON(OptRsea, postproc_rsea)
SWITCH_ON(OptRbin, postproc_rbin)
SWITCH_ON(OptRdel, postproc_rdel)
SWITCH_ON(OptDeleteLog, postproc_deletelog)
SWITCH_ON(OptDeleteReport, post_delreport)

int SetCompressor(OptionContext& ctx, int16_t* field) {
  const char* value = ctx.Value();
  if (StartsWithDigit(value)) {
    *field = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  }
  return 1;
}
int OptLcompressor(OptionContext& ctx) { return SetCompressor(ctx, &ctx.record->postproc_lcompressor); }
int OptRcompressor(OptionContext& ctx) { return SetCompressor(ctx, &ctx.record->postproc_rcompressor); }
int OptLuser(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->postproc_luser, 1); }
int OptLsite(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->postproc_lsite, 1); }
int OptRuser(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->postproc_ruser, 1); }
int OptRsite(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->postproc_rsite, 1); }
int OptLpass(OptionContext& ctx) { return SetPassword(ctx, ctx.record->postproc_lpass); }
int OptRpass(OptionContext& ctx) { return SetPassword(ctx, ctx.record->postproc_rpass); }

// ---- Uploads and mail -----------------------------------------------------------

int OptLogLoc(OptionContext& ctx) { return SetFtpLocation(ctx, ctx.record->post_logloc, ctx.Value()); }
int OptReportLoc(OptionContext& ctx) { return SetFtpLocation(ctx, ctx.record->post_reportloc, ctx.Value()); }
SWITCH_ON(OptEmailOn, post_emailon)
SWITCH_ON(OptEmailAttach, post_emailattachreport)
SWITCH_ON(OptUpLog, post_uplog)
int OptEmail(OptionContext& ctx) { return SetRestText(ctx, ctx.record->post_email, 1); }
int OptEmailFrom(OptionContext& ctx) { return SetRestText(ctx, ctx.record->post_emailfrom, 1); }
int OptEmailSub(OptionContext& ctx) { return SetRestText(ctx, ctx.record->post_emailsub, 1); }
int OptEmailSmtp(OptionContext& ctx) { return SetRestText(ctx, ctx.record->post_emailsmtp, 1); }

int OptEmailMsg(OptionContext& ctx) {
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
      if (*p == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
      text += *p;
    }
    ctx.UseValue();
    SetOptionText(ctx.record->post_emailmsg, text.c_str());
    return 2;
  }
  return SetTokenText(ctx, ctx.record->post_emailmsg, 2);
}

SWITCH_ON(OptZipReport, postproc_rarchive)
SWITCH_ON(OptCompressLog, postproc_larchive)
SET_VALUE(OptUpReport, post_upreport, 1)
SET_VALUE(OptUploadReportDir, post_upreport, 2)

// ---- Per-unit reports and sessions ------------------------------------------------

SET_VALUE(OptMultiDomains, multidomains, 10)
SET_VALUE(OptMultiVhosts, multireport_mode, 1)
SET_VALUE(OptMultiTopDirs, multireport_mode, 2)
SET_VALUE(OptMultiTop2Dirs, multireport_mode, 3)
SET_VALUE(OptMultiCustomDirs, multireport_mode, 4)
SET_VALUE(OptMultiClients, multireport_mode, 5)
SET_VALUE(OptMultiMonths, multi_period, 1)
SET_VALUE(OptMultiWeeks, multi_period, 2)
SWITCH_ON(OptSequenceDir, sequencedir)
SWITCH_ON(OptSessionHistory, sessionhistory)

int OptMultiReportPath(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->multireport_path, 1); }

// The words the settings writer uses are read back as well.
int OptVdSortBy(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value || StartsWithDigit(value)) {
    ctx.record->vdsortby = static_cast<uint8_t>(ParseDecimal(value));
    if (value) ctx.UseValue();
    return 1;
  }
  ctx.UseValue();
  static const struct {
    const char* word;
    int code;
  } kWords[] = {{"name", 0},   {"none", 0},   {"byte", 1},  {"size", 1},   {"reqs", 2},  {"hits", 2},
                {"page", 3},   {"visits", 4}, {"error", 5}, {"errors", 5}, {"date", 11}};
  for (const auto& w : kWords)
    if (Is(value, w.word)) ctx.record->vdsortby = static_cast<uint8_t>(w.code);
  return 2;
}

int OptNoSessionHistory(OptionContext& ctx) {
  static const char* const kSessionReports[] = {"meanpath",    "sessiondist", "clientstream",     "usersstream",
                                                "circulation", "pagesleast",  "pageslasthistory", "keyvisitors",
                                                "keypageroute", "keypageroutefrom"};
  for (const char* keyword : kSessionReports) TurnReportOff(*ctx.record, keyword);
  return 1;
}

int OptRealtimeInterval(OptionContext& ctx) {
  if (const char* value = ctx.Value()) {
    ctx.record->realtimeinterval = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  }
  return 1;
}

// ---- Custom log layout ----------------------------------------------------------

SWITCH_ON(OptUseCustomFormat, usecustomformat)

int OptCustomSeparator(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (StartsWithDigit(value)) {
    ctx.record->custom_seperator = static_cast<int16_t>(ParseDecimal(value));
    ctx.UseValue();
  }
  return 1;
}

int SetDigits(OptionContext& ctx, int16_t* field) {
  if (const char* value = ctx.Value()) {
    *field = static_cast<int16_t>(ParseDecimal(value));
    ctx.UseValue();
  }
  return 1;
}
int OptCustomDateFormat(OptionContext& ctx) { return SetDigits(ctx, &ctx.record->custom_dateformat); }
int OptCustomTimeFormat(OptionContext& ctx) { return SetDigits(ctx, &ctx.record->custom_timeformat); }

int OptCustomDataIndex(OptionContext& ctx) {
  const char* item = ctx.Value(1);
  const char* column = ctx.Value(2);
  if (!item || !column) return 1;
  ctx.UseValue(2);
  int n = ParseDecimal(item);
  if (n >= 0 && n < kCustomDataItems) ctx.record->custom_dataIndex[n] = static_cast<int16_t>(ParseDecimal(column));
  return 1;
}

// ---- Notification and remote console --------------------------------------------

int OptNotifyType(OptionContext& ctx) {
  if (const char* value = ctx.Value()) {
    ctx.record->notify_type = static_cast<int16_t>(OptionNumber(value));
    ctx.UseValue();
  }
  return 1;
}
int OptNotifyDest(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->notify_dest, 1); }

int OptRemoteLoginPort(OptionContext& ctx) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  int digits = 0;
  int port = ParseDecimalCount(value, &digits);
  // A number that is no port leaves the setting.
  if (digits > 0 && digits <= 5 && port >= 0 && port <= 65535)
    ctx.record->remotelogin_port = static_cast<uint16_t>(port);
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
    SetOptionText(ctx.record->remotelogin_passwd, value);
    ScrambleConsolePassword(field);
  }
  return 1;
}

int OptRemoteLoginPass(OptionContext& ctx) { return SetTokenText(ctx, ctx.record->remotelogin_passwd, 1); }
SWITCH_ON(OptRemoteLoginOn, remoteloginon)

// ---- Extension lists ---------------------------------------------------------------

int SetExtensions(OptionContext& ctx, ExtensionList* list) {
  const char* value = ctx.Value();
  if (!value) return 1;
  ctx.UseValue();
  if (ctx.prefix == '+')
    AddExtension(list, value);
  else
    SetExtensionList(list, value);
  return 1;
}
int OptPageExt(OptionContext& ctx) { return SetExtensions(ctx, &ctx.record->page_ext); }
int OptDownloadExt(OptionContext& ctx) { return SetExtensions(ctx, &ctx.record->download_ext); }
int OptAudioExt(OptionContext& ctx) { return SetExtensions(ctx, &ctx.record->audio_ext); }
int OptVideoExt(OptionContext& ctx) { return SetExtensions(ctx, &ctx.record->video_ext); }

// ---- Report selection and analysis mode ------------------------------------------

// A report flag line counts only in a settings line, where it stands first.
int OptStat(OptionContext& ctx) {
  if (!ctx.raw_line || ctx.index != 0 || ctx.argc < 6) return 1;
  ApplyReportFlagLine(*ctx.record, ctx.argc, ctx.argv);
  return 5;
}

int OptStatStyle(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (value) {
    ctx.UseValue();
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
    ctx.UseValue(equals ? 1 : 2);
  } else {
    const char* equals = std::strchr(first, '=');
    ctx.UseValue();
    if (!equals) return 1;
    pattern.assign(first, equals);
    path = equals + 1;
  }
  AddVhostPath(&ctx.record->vhostpath, pattern.data(), path.data());
  return uses;
}

// ---- Colours ---------------------------------------------------------------------------

int OptTheme(OptionContext& ctx) {
  const char* value = ctx.Value();
  SettingsRecord* r = ctx.record;
  if (StartsWithDigit(value)) {
    ctx.UseValue();
    long theme = OptionNumber(value);
    if (theme < 0 || theme >= kThemeCount) return 1;
    r->theme = static_cast<int16_t>(theme);
  }
  ApplyTheme(r, r->theme);
  return 1;
}

int SetIndexedColour(OptionContext& ctx, int32_t* colours, int low, int high) {
  const char* index = ctx.Value(1);
  const char* value = ctx.Value(2);
  if (!index || !value) return 1;
  ctx.UseValue(2);
  long n = OptionNumber(index);
  if (n < low || n > high || !IsHexText(value)) return 1;
  colours[n] = static_cast<int32_t>(ParseHex(value) & 0xFFFFFF);
  return 1;
}
int OptRgb(OptionContext& ctx) { return SetIndexedColour(ctx, ctx.record->rgb, 1, 11); }
int OptGraphRgb(OptionContext& ctx) { return SetIndexedColour(ctx, ctx.record->graphrgb, 0, 9); }

int OptGraphColor(OptionContext& ctx) {
  ParseGraphColourOption(ctx.argc, ctx.argv, ctx.index);
  int taken = 0;
  while (taken < 5 && ctx.Value(taken + 1) && (taken == 0 || IsHexText(ctx.Value(taken + 1)))) ++taken;
  ctx.UseValue(taken);
  return 1;
}

int OptGraphTypeColor(OptionContext& ctx) {
  ParseGraphTypeColourOption(ctx.argc, ctx.argv, ctx.index, ctx.record);
  int taken = 0;
  while (taken < 7 && ctx.Value(taken + 1)) ++taken;
  ctx.UseValue(taken);
  return 1;
}

// ---- HTML header and footer files ---------------------------------------------------

int ReadBlockFile(OptionContext& ctx, char* field, size_t limit, const char* what) {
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
  field[n] = '\0';
  DebugPrintf("new %s file is %s", what, path);
  return 1;
}

int OptHead(OptionContext& ctx) { return ReadBlockFile(ctx, ctx.record->htmlhead, kHtmlHeadFill, "header"); }
int OptFoot(OptionContext& ctx) { return ReadBlockFile(ctx, ctx.record->htmlfoot, kHtmlFootFill, "footer"); }

int OptAllHistoriesOff(OptionContext& ctx) {
  SetHistoryReportsOn(*ctx.record, 0);
  return 1;
}

}  // namespace

const OptionEntry kPreprocOptions[] = {
    ROW("preproc_tmp", OptPreprocTmp),
    ROW("preproc_luser", OptPreprocLuser),
    ROW("preproc_downloc", OptPreprocDownloc),
    ROW("preproc_location", OptPreprocLocation),
    ROW("preproc_on", OptPreprocOn),
    ROW("preproc_delete", OptPreprocDelete),
    ROW("preproc_lpass", OptPreprocLpass),
    ROW("preproc_lsite", OptPreprocLsite),
    END_ROWS,
};

const OptionEntry kPostprocOptions[] = {
    ROW("postproc_larchive", OptLarchive),
    ROW("postproc_lsea", OptLsea),
    ROW("postproc_lbin", OptLbin),
    ROW("postproc_ldel", OptLdel),
    ROW("postproc_rarchive", OptRarchive),
    ROW("postproc_rsea", OptRsea),
    ROW("postproc_rbin", OptRbin),
    ROW("postproc_rdel", OptRdel),
    ROW("postproc_deletelog", OptDeleteLog),
    ROW("postproc_lcompressor", OptLcompressor),
    ROW("postproc_rcompressor", OptRcompressor),
    ROW("postproc_luser", OptLuser),
    ROW("postproc_lsite", OptLsite),
    ROW("postproc_ruser", OptRuser),
    ROW("postproc_rsite", OptRsite),
    ROW("postproc_lpass", OptLpass),
    ROW("postproc_rpass", OptRpass),
    ROW("postproc_deletereport", OptDeleteReport),
    END_ROWS,
};

const OptionEntry kPostOptions[] = {
    ROW("post_logloc", OptLogLoc),
    ROW("post_reportloc", OptReportLoc),
    ROW("post_emailon", OptEmailOn),
    ROW("post_emailattachreport", OptEmailAttach),
    ROW("post_uplog", OptUpLog),
    ROW("post_delreport", OptDeleteReport),
    ROW("post_email", OptEmail),
    ROW("post_emailfrom", OptEmailFrom),
    ROW("post_emailsub", OptEmailSub),
    ROW("post_emailsmtp", OptEmailSmtp),
    ROW("post_emailmsg", OptEmailMsg),
    ROW("post_zipreport", OptZipReport),
    ROW("post_compresslog", OptCompressLog),
    ROW("post_upreport", OptUpReport),
    ROW("post_uploadreportdir", OptUploadReportDir),
    END_ROWS,
};

const OptionEntry kDisplayOptions[] = {
    ROW("multidomains", OptMultiDomains),
    ROW("multivhosts", OptMultiVhosts),
    ROW("multitopdirs", OptMultiTopDirs),
    ROW("multitop2dirs", OptMultiTop2Dirs),
    ROW("multicustomdirs", OptMultiCustomDirs),
    ROW("multiclients", OptMultiClients),
    ROW("multimonths", OptMultiMonths),
    ROW("multiweeks", OptMultiWeeks),
    ROW("sequencedir", OptSequenceDir),
    ROW("multireport_path", OptMultiReportPath),
    ROW("VDsortby", OptVdSortBy),
    ROW("sessionhistory", OptSessionHistory),
    ROW("nosessionhistory", OptNoSessionHistory),
    ROW("sessionhistoryoff", OptNoSessionHistory),
    ROW("realtimeinterval", OptRealtimeInterval),
    ROW("daemontime", OptRealtimeInterval),
    ROW("usecustomformat", OptUseCustomFormat),
    ROW("custom_seperator", OptCustomSeparator),
    ROW("custom_dateformat", OptCustomDateFormat),
    ROW("custom_timeformat", OptCustomTimeFormat),
    ROW("custom_dataIndex", OptCustomDataIndex),
    ROW("notify_type", OptNotifyType),
    ROW("notify_dest", OptNotifyDest),
    ROW("remotelogin_port", OptRemoteLoginPort),
    ROW("remotelogin_passwd", OptRemoteLoginPasswd),
    ROW("remotelogin_pass", OptRemoteLoginPass),
    ROW("remoteloginon", OptRemoteLoginOn),
    ROW("server", OptRemoteLoginOn),
    ROW("daemon", OptRemoteLoginOn),
    ROW("page.ext", OptPageExt),
    ROW("download.ext", OptDownloadExt),
    ROW("audio.ext", OptAudioExt),
    ROW("video.ext", OptVideoExt),
    ROW("stat", OptStat),
    ROW("stat_style", OptStatStyle),
    ROW("editpath", OptEditPath),
    ROW("vhostpath", OptEditPath),
    ROW("theme", OptTheme),
    ROW("rgb", OptRgb),
    ROW("graphrgb", OptGraphRgb),
    ROW("graphcolor", OptGraphColor),
    ROW("graphtypecolor", OptGraphTypeColor),
    LOCAL_ROW("head", OptHead),
    LOCAL_ROW("foot", OptFoot),
    ROW("allhistoriesoff", OptAllHistoriesOff),
    ROW("nohistories", OptAllHistoriesOff),
    END_ROWS,
};
