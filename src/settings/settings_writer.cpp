// The settings-file writer: every option of the record as one line that the
// readers take back, grouped into commented sections.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/cipher.h"
#include "common/dateranges.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "settings/home_folder_access.h"
#include "settings/colours.h"
#include "settings/extension_lists.h"
#include "settings/report_catalogue.h"
#include "settings/settings_files.h"

namespace {

bool IsSet(const char* text) { return text && text[0]; }

// Switch lines.
void Flag(FILE* f, const char* key, int on) {
  if (on)
    std::fprintf(f, "%s\n", key);
  else
    std::fprintf(f, "# Option Off: %s\n", key);
}

void Bare(FILE* f, const char* key, int on) {
  if (on) std::fprintf(f, "%s\n", key);
}

void Int(FILE* f, const char* key, long value) {
  if (value) std::fprintf(f, "%s %ld\n", key, value);
}

// Values read as the rest of the line keep blanks and quotes as they are.
void Rest(FILE* f, const char* key, const char* value) {
  if (IsSet(value)) std::fprintf(f, "%s %s\n", key, value);
}

// Values read as one token are quoted when they hold a blank.
void Token(FILE* f, const char* key, const char* value) {
  if (!IsSet(value)) return;
  if (std::strpbrk(value, " \t"))
    std::fprintf(f, "%s \"%s\"\n", key, value);
  else
    std::fprintf(f, "%s %s\n", key, value);
}

void Password(FILE* f, const char* key, const char* password) {
  if (IsSet(password)) std::fprintf(f, "%s %s\n", key, EncodeStoredPassword(password).c_str());
}

void Location(FILE* f, const char* key, const char* url, bool rest) {
  if (!IsSet(url)) return;
  std::string coded = EncodeFtpUrlPassword(url);
  if (rest)
    Rest(f, key, coded.c_str());
  else
    Token(f, key, coded.c_str());
}

// Mail texts of one character are not written.
void MailText(FILE* f, const char* key, const char* value) {
  if (value && std::strlen(value) >= 2) Rest(f, key, value);
}

template <int Slots>
void PatternLines(FILE* f, const char* key, const PatternList<Slots>& list) {
  for (int i = 0; i < list.count && i < Slots; ++i) std::fprintf(f, "%s %.*s\n", key, kPatternSlotSize, list.slot[i]);
}

void KeyPageLines(FILE* f, const char* key, const KeyPageList& list) {
  for (int i = 0; i < list.count && i < kKeyPageSlots; ++i)
    std::fprintf(f, "%s %.*s\n", key, kKeyPageSlotSize, list.slot[i]);
}

// Dates are written without their time unless they have one.
void StoredDate(TimeValue t, char* buf, size_t size) {
  FormatStoredDateTime(t, buf, size, t % 86400 != 0);
}

void WriteBlock(FILE* f, const char* key, const char* text) {
  std::string body;
  for (const char* p = text; *p; ++p)
    if (*p != '\r') body += *p;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  std::fprintf(f, "%s\n%s\n<HTMLEND>\n\n", key, body.c_str());
}

void WriteClusterLines(FILE* f, const PatternList500& list) {
  for (int i = 0; i < list.count && i < kPatternListSlots; ++i) {
    const char* slot = list.slot[i];
    const char* part[3] = {"", "", ""};
    size_t at = 0;
    for (int k = 0; k < 3 && at < kPatternSlotSize; ++k) {
      part[k] = slot + at;
      at += strnlen(slot + at, kPatternSlotSize - at) + 1;
    }
    std::fprintf(f, "defineCluster %.*s,%.*s,%.*s\n", kPatternSlotSize, part[0], kPatternSlotSize, part[1],
                 kPatternSlotSize, part[2]);
  }
}

const char* VdSortWord(int code) {
  static const char* const kWords[] = {"name", "size", "reqs", "page", "visits", "error"};
  if (code >= 0 && code <= 5) return kWords[code];
  return code == 11 ? "date" : nullptr;
}

}  // namespace

void WriteSettingsFile(FILE* f, SettingsRecord* r) {
  if (!f || !r) return;
  DebugLog("saving settings");
  std::fprintf(f, "#Veltrax Riruzero %s settings file, written by xvltx\n", "5.0.1");
  std::fprintf(f, "\nSettingsVersion: %s\n", "4.5");
  std::fprintf(f, "stat_style %d\n", r->AnalysisMode);

  std::fputs("\n# Pre Processing: Download\n", f);
  Bare(f, "preproc_on   #PreProcess options, or you could just use a ftp:// url any where", r->preproc_on);
  Location(f, "preproc_location", r->preproc_location, true);
  Rest(f, "preproc_tmp", r->preproc_tmp);
  Rest(f, "preproc_luser", r->preproc_luser);
  Password(f, "preproc_lpass", r->preproc_lpass);
  Token(f, "preproc_lsite", r->preproc_lsite);

  std::fputs("\n# Pre Processing: Options\n", f);
  Rest(f, "preproc_downloc", r->preproc_downloc);
  Bare(f, "preproc_delete   #delete remote file after download", r->preproc_delete);
  if (IsSet(r->searchfor)) {
    std::fputs("# Search for pattern in URL and replace with new string\n", f);
    Token(f, "searchfor", r->searchfor);
    Token(f, "replacewith", r->replacewith);
  }

  std::fputs("\n# Report: Output\n", f);
  std::fprintf(f, "out %s\n", r->out);
  Rest(f, "summary_template", HomeRelativePath(r->summary_template).c_str());
  if (std::strpbrk(r->language, " \t"))
    std::fprintf(f, "language \"%s\"\n", r->language);
  else
    std::fprintf(f, "language %s\n", r->language);
  Int(f, "html_fontsize", r->html_fontsize);
  if (strcasecmp(r->html_font, "tahoma,verdana,helvetica") == 0)
    std::fputs("html_font default\n", f);
  else
    Rest(f, "html_font", r->html_font);
  Int(f, "reportformat", r->reportformat);
  Bare(f, "html_frames", r->html_frames);
  Bare(f, "html_css", r->html_css);
  Int(f, "imageformat", r->imageformat);
  Int(f, "table_style", r->table_style);
  if (r->graphsort == -1)
    std::fputs("graphsort main\n", f);
  else if (r->graphsort != 2 && r->graphsort >= 0)
    std::fprintf(f, "graphsort %d\n", r->graphsort);

  std::fputs("\n# Report: Page\n", f);
  std::fputs(r->bandwidth ? "bandwidth\n" : "nobandwidth\n", f);
  std::fputs(r->headtitle ? "headtitle\n" : "noheadtitle\n", f);
  std::fputs(r->timestat ? "timestat\n" : "notimestat\n", f);
  std::fputs(r->headingonleft ? "headingonleft\n" : "headingonright\n", f);
  std::fputs(r->html_quickindex ? "html_quickindex\n" : "nohtml_quickindex\n", f);
  std::fputs(r->footer_label ? "footer_label\n" : "nofooter_label\n", f);
  std::fputs(r->footer_label_trailing ? "footer_label_trailing\n" : "nofooter_label_trailing\n", f);
  std::fprintf(f, "report_title %s\n", r->report_title);
  Flag(f, "shadow", r->shadow);
  std::fprintf(f, "theme %d\n", r->theme);

  std::fputs("\n# Report: Style\n", f);
  Int(f, "row_oddlevel", r->row_oddlevel);
  std::fputs("# Table cell colors\n", f);
  for (int i = 1; i <= 6; ++i) std::fprintf(f, "rgb %d %06x\n", i, static_cast<unsigned>(r->rgb[i]) & 0xFFFFFFu);
  std::fputs("# HTML page colors\n", f);
  for (int i = 7; i <= 11; ++i) std::fprintf(f, "rgb %d %06x\n", i, static_cast<unsigned>(r->rgb[i]) & 0xFFFFFFu);
  std::fputs("# These are the 3D multi colors and pie colors\n", f);
  for (int i = 0; i <= 9; ++i)
    std::fprintf(f, "graphrgb %d %06x\n", i, static_cast<unsigned>(r->graphrgb[i]) & 0xFFFFFFu);
  std::memcpy(r->colour_tag, "-RGB", 4);
  WriteGraphColourLines(f);

  std::fputs("\n# Analysis: Options\n", f);
  Int(f, "weekstartday", r->weekstartday);
  char date[32];
  if (r->date == 1) {
    std::fputs("date all\n", f);
  } else if (r->date == 0) {
    StoredDate(r->start_date, date, sizeof date);
    std::fprintf(f, "start_date %s      # YYYY/MM/DD\n", date);
    StoredDate(r->end_date, date, sizeof date);
    std::fprintf(f, "end_date %s        # YYYY/MM/DD\n", date);
  } else {
    std::fprintf(f, "date %s\n", GetDateRangeName(r->date, nullptr, nullptr));
  }
  if (r->multi_period == 1) std::fputs("multimonths\n", f);
  if (r->multi_period == 2) std::fputs("multiweeks\n", f);
  std::fputs(r->ignorezerobyte ? "ignorezerobyte\n" : "acceptzerobyte\n", f);
  Bare(f, "ignorerobots", r->ignorerobots);
  Bare(f, "ignoreself", r->ignoreself);
  Bare(f, "ignorecase", r->ignorecase);
  Bare(f, "ignoreusernames", r->ignoreusernames);
  Bare(f, "ignorebookmark", r->ignorebookmark);
  Token(f, "siteurl", r->siteurl);
  if (IsSet(r->indexfile)) {
    std::fputs("\n# the default file(s) served, can be comma delimited\n", f);
    Token(f, "indexfile", r->indexfile);
  }
  Bare(f, "ignoreipvhosts", r->ignoreipvhosts);

  std::fputs("\n# Analysis: Network\n", f);
  static const char* const kDnsModes[] = {"dnsoff\n", "dnson\n", "dnscache\n"};
  if ((r->dnr & 3) <= 2) std::fputs(kDnsModes[r->dnr & 3], f);
  Bare(f, "dnsbackground", r->dnr & 4);
  Bare(f, "dnsdynamic", r->dnr & 8);
  std::fprintf(f, "dnsAmount %d\n", r->dnsAmount);
  std::fprintf(f, "dnr_ttl %d\n", r->dnr_ttl);
  std::fprintf(f, "dnr_expire %d\n", r->dnr_expire);
  std::fprintf(f, "dnrfile %s\n", r->dnrfile);
  Bare(f, "ftp_passive", r->ftp_passive);
  std::fputs(r->remotetitle ? "remotetitle\n" : "noremotetitle\n", f);

  std::fputs("\n# Analysis: Extensions\n", f);
  WriteExtensionList(f, &r->page_ext, "page.ext");
  WriteExtensionList(f, &r->download_ext, "download.ext");
  WriteExtensionList(f, &r->audio_ext, "audio.ext");
  WriteExtensionList(f, &r->video_ext, "video.ext");

  std::fputs("\n# Analysis: Dynamic\n", f);
  Bare(f, "usecgi", r->usecgi);
  Bare(f, "retain_variable", r->retain_variable);
  Rest(f, "retain_varlist", r->retain_varlist);
  Int(f, "server_bandwidth", r->server_bandwidth);
  Int(f, "timeslot", r->timeslot);
  if (r->AnalysisMode == kAnalysisModeStreaming) Flag(f, "useplayerGUID", r->useplayerGUID);

  std::fputs("\n# Filters: Input Data\n", f);
  if (r->filterIn.count > 0) {
    std::fputs("\n# FilterIn Format, 1 Digit Followed by the string, without space\n", f);
    std::fputs(
        "# 0=File/URL, 1=Visitor, 2=Agent, 3=Referral, 4=Errors, 5=VirtualHost, 6=Cookie, 7=Username, 8=Method, "
        "9=1stReferralInSessionReferral\n",
        f);
    std::fputs("# e.g. filterIn 0/index.html, filterIn 2!*bot*, filterIn agent Mozilla, filterexIn url *.gif\n", f);
    PatternLines(f, "filterIn", r->filterIn);
  }

  std::fputs("\n# Statistics: Statistics\n", f);
  WriteReportFlagLines(*r, f);

  std::fputs("\n# Statistics: Global\n", f);
  std::fprintf(f, "style %d\n", r->style);
  Flag(f, "wider", r->wider);
  Flag(f, "webpalette", r->webpalette);
  Flag(f, "corporate_look", r->corporate_look);
  std::fprintf(f, "dollar %.3lf   # Dollar value per Meg (1000000 bytes)\n", r->dollar / 1000.0);
  std::fputs("# number of minutes between hits that defines a new session\n", f);
  std::fprintf(f, "sessiontime %d\n", r->sessiontime);
  Rest(f, "cookievar", r->cookievar);
  Rest(f, "urlsessionvar", r->urlsessionvar);
  std::fputs("# This is the limit of pages in the ClickStream/Session report\n", f);
  std::fprintf(f, "sessionLimit %d\n", r->sessionLimit);
  std::fputs("# Amount of seconds to offset all times from the log file\n", f);
  std::fprintf(f, "time_adjust %d\n", r->time_adjust);

  std::fputs("\n# Statistics: Domain Groups\n# Organization mapping 'orgmap pattern=name'\n", f);
  PatternLines(f, "orgmap", r->orgmap);
  std::fputs("\n# Statistics: Content Groups\n# Content Group mapping 'groups pattern=name'\n", f);
  PatternLines(f, "groups", r->groups);
  std::fputs("\n# Statistics: Key Visitors\n# key Visitors mapping 'kvismap pattern=name'\n", f);
  PatternLines(f, "kvismap", r->kvismap);
  std::fputs("\n# Statistics: Key Pages\n# key Pages mapping 'kpagmap pattern=name'\n", f);
  KeyPageLines(f, "kpagmap", r->kpagmap);
  std::fprintf(f, "kpag_depth %d\nkpag_maxrows %d\n", r->kpag_depth, r->kpag_maxrows);
  std::fputs("\n# Statistics: Key Pages From\n# key Pages mapping 'kpafmap pattern=name'\n", f);
  KeyPageLines(f, "kpafmap", r->kpafmap);
  std::fprintf(f, "kpaf_depth %d\nkpaf_maxrows %d\n", r->kpaf_depth, r->kpaf_maxrows);
  std::fputs("\n# Advertising: Impressions\n", f);
  PatternLines(f, "advert", r->advert);
  std::fputs("\n# Advertising: Campaigns\n", f);
  PatternLines(f, "advertcampaign", r->advertcampaign);

  if (r->internalnetwork.count > 0) {
    std::fputs("# Router/Network mapping 'internalnetwork pattern=name'\n", f);
    PatternLines(f, "internalnetwork", r->internalnetwork);
  }
  std::fputs("# Referral mapping 'referralmap pattern=name'\n", f);
  PatternLines(f, "referralmap", r->referralmap);
  PatternLines(f, "notifyrules", r->notifyrules);
  if (r->forcedateformat)
    std::fprintf(f, "forcedateformat %d\t# 0 = Auto, 1 = DD/MM/YY,  2 = MM/DD/YY, 3 = YY/MM/DD\n", r->forcedateformat);
  Bare(f, "database_active", r->database_active);
  Bare(f, "database_extended", r->database_extended);
  Rest(f, "database_file", r->database_file);
  Bare(f, "database_no_report", r->database_no_report);
  Bare(f, "database_excluded", r->database_excluded);

  std::fputs("\n# Virtual: Domains\n", f);
  Bare(f, "multidomains", r->multidomains > 0);
  static const char* const kModes[] = {nullptr, "multivhosts\n", "multitopdirs\n", "multitop2dirs\n",
                                       "multicustomdirs\n", "multiclients\n"};
  if (r->multireport_mode >= 1 && r->multireport_mode <= 5) std::fputs(kModes[r->multireport_mode], f);
  Token(f, "multireport_path", r->multireport_path);
  Bare(f, "sequencedir", r->sequencedir);
  if (const char* word = VdSortWord(r->vdsortby))
    std::fprintf(f, "vdsortby %s\n", word);
  else
    std::fprintf(f, "vdsortby %d\n", r->vdsortby);

  std::fputs("\n# Virtual: Aggregation\n# Virtual Host mapping 'vhostmap pattern=name'\n", f);
  PatternLines(f, "vhostmap", r->vhostmap);
  std::fputs("\n# Virtual: Mapping\n", f);

  std::fputs("\n# Virtual: Clustering\n", f);
  std::fprintf(f, "clustering_enabled %d\n", r->clustering_enabled);
  Int(f, "clusters", r->clusters);
  std::fputs("\n# Statistics: Definitions/Mapping of Clusters\n# Cluster mapping 'defineCluster ip,path,name'\n", f);
  WriteClusterLines(f, r->defineCluster);

  std::fputs("\n# Post Processing: Compression\n", f);
  if (r->postproc_larchive) std::fputs("postproc_larchive\npost_compresslog\n", f);
  std::fprintf(f, "postproc_lcompressor %d\n", r->postproc_lcompressor);
  Bare(f, "postproc_lsea", r->postproc_lsea);
  Bare(f, "postproc_lbin", r->postproc_lbin);
  Bare(f, "postproc_ldel", r->postproc_ldel);
  if (r->postproc_rarchive) std::fputs("postproc_rarchive\npost_zipreport\n", f);
  std::fprintf(f, "postproc_rcompressor %d\n", r->postproc_rcompressor);
  Bare(f, "postproc_rsea", r->postproc_rsea);
  Bare(f, "postproc_rbin", r->postproc_rbin);
  Bare(f, "postproc_rdel", r->postproc_rdel);

  std::fputs("\n# Post Processing: Upload\n", f);
  if (r->post_upreport == 2)
    std::fputs("post_uploadreportdir\n", f);
  else if (r->post_upreport)
    std::fputs("post_upreport\n", f);
  Bare(f, "post_delreport", r->post_delreport);
  Location(f, "post_reportloc", r->post_reportloc, false);
  Bare(f, "post_uplog", r->post_uplog);
  Location(f, "post_logloc", r->post_logloc, false);
  Token(f, "postproc_luser", r->postproc_luser);
  Password(f, "postproc_lpass", r->postproc_lpass);
  Token(f, "postproc_lsite", r->postproc_lsite);
  Bare(f, "postproc_deletelog", r->postproc_deletelog);
  Token(f, "postproc_ruser", r->postproc_ruser);
  Password(f, "postproc_rpass", r->postproc_rpass);
  Token(f, "postproc_rsite", r->postproc_rsite);
  Bare(f, "postproc_deletereport", r->post_delreport);

  std::fputs("\n# Post Processing: Email\n", f);
  Bare(f, "post_emailon", r->post_emailon);
  MailText(f, "post_email", r->post_email);
  MailText(f, "post_emailfrom", r->post_emailfrom);
  MailText(f, "post_emailsub", r->post_emailsub);
  MailText(f, "post_emailsmtp", r->post_emailsmtp);
  Bare(f, "post_emailattachreport", r->post_emailattachreport);
  if (std::strlen(r->post_emailmsg) >= 2) {
    std::fputs("post_emailmsg ", f);
    WriteEscapedText(f, r->post_emailmsg);
    std::fputs("\n", f);
  }

  std::fputs("\n# Custom log file: Format\n", f);
  Bare(f, "usecustomformat", r->usecustomformat);
  if (r->custom_seperator) {
    int c = r->custom_seperator;
    std::fprintf(f, "custom_seperator %d\t#0x%08x (%c)\n", c, static_cast<unsigned>(c),
                 c > 32 && c < 127 ? c : '?');
  }
  Int(f, "custom_dateformat", r->custom_dateformat);
  Int(f, "custom_timeformat", r->custom_timeformat);
  for (int i = 0; i < kCustomDataItems; ++i)
    if (r->custom_dataIndex[i]) std::fprintf(f, "custom_dataIndex %d %d\n", i, r->custom_dataIndex[i]);
  std::fputs("\n", f);

  Int(f, "realtimeinterval", r->realtimeinterval);
  if (r->notify_type) {
    std::fprintf(f, "notify_type %d\n", r->notify_type);
    if (std::strlen(r->notify_dest) >= 2) Token(f, "notify_dest", r->notify_dest);
  }
  Bare(f, "remoteloginon", r->remoteloginon);
  Int(f, "remotelogin_port", r->remotelogin_port);
  Password(f, "remotelogin_passwd", r->remotelogin_passwd);

  WritePDFSettings(f, &r->pdf);

  std::fprintf(f, "billingsetup_billingperiod %d\n", r->billingsetup_billingperiod);
  std::fprintf(f, "billingsetup_outputformat %d\n", r->billingsetup_outputformat);
  std::fprintf(f, "billingsetup_outputfile \"%s\"\n", r->billingsetup_outputfile);
  std::fprintf(f, "billingsetup_startdate \"%s\"\n", r->billingsetup_startdate);
  std::fprintf(f, "billingsetup_enddate \"%s\"\n", r->billingsetup_enddate);
  std::fprintf(f, "billingsetup_title \"%s\"\n", r->billingsetup_title);
  std::fprintf(f, "billingsetup_currency \"%s\"\n", r->billingsetup_currency);
  std::fprintf(f, "billingsetup_header_name %d\n", r->billingsetup_header_name ? 1 : 0);
  std::fprintf(f, "billingsetup_header_id %d\n", r->billingsetup_header_id ? 1 : 0);
  std::fprintf(f, "billingsetup_header_mbtrans %d\n", r->billingsetup_header_mbtrans ? 1 : 0);
  std::fprintf(f, "billingsetup_header_mballow %d\n", r->billingsetup_header_mballow ? 1 : 0);
  std::fprintf(f, "billingsetup_header_maxconn %d\n", r->billingsetup_header_maxconn ? 1 : 0);
  std::fprintf(f, "billingsetup_header_xscharge %d\n", r->billingsetup_header_xscharge ? 1 : 0);
  std::fprintf(f, "billingsetup_header_totalcharge %d\n", r->billingsetup_header_totalcharge ? 1 : 0);

  // The list holds the newest charge first; the file keeps the order read.
  std::vector<const BillingCharge*> charges;
  for (const BillingCharge* c = r->billingcharges.first; c; c = c->next) charges.push_back(c);
  for (auto it = charges.rbegin(); it != charges.rend(); ++it) {
    const BillingCharge& c = **it;
    std::fprintf(f, "billingcharges \"%s\" \"%s\" \"%s\" %lf %d %d %d %d %d %lf %d %d\n", c.name, c.id, c.url,
                 c.charge_per_period, c.period_multiple, c.period_unit, c.allowance, c.allowance_unit,
                 c.excess_on ? 1 : 0, c.excess_price, c.excess_factor, c.excess_unit);
  }

  Bare(f, "multiwebcasts", r->multiwebcasts);
  Rest(f, "webcast_summary_template", HomeRelativePath(r->webcast_summary_template).c_str());
  if (r->webcast) {
    char start[32], end[32];
    for (const WebcastEntry& w : *r->webcast) {
      FormatStoredDateTime(w.start, start, sizeof start, 1);
      FormatStoredDateTime(w.end, end, sizeof end, 1);
      std::fprintf(f, "webcast \"%s\" %s %s \"%s\" %u\n", w.name.c_str(), start, end, w.url_pattern.c_str(),
                   w.expected);
    }
  }

  WriteVhostPathList(f, r->vhostpath.first);

  WriteBlock(f, "htmlhead", r->htmlhead);
  WriteBlock(f, "htmlfoot", r->htmlfoot);
  std::fputs("#END\n", f);
  std::fflush(f);
  DebugLog("Saving Complete.");
}

int SaveSettingsFile(const char* path, SettingsRecord* record) {
  if (!record) return 1;
  FILE* file = OpenPrivateFile(path);
  if (!file) {
    ShowCatalogMessage(665, path ? path : "");
    ShowMessageText("\n");
    return 1;
  }
  record->settings_version = 5;
  WriteSettingsFile(file, record);
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  if (failed) {
    ShowCatalogMessage(665, path);
    ShowMessageText("\n");
    return 1;
  }
  return 0;
}
