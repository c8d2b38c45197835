// The settings record: every option of an analysis run in one record of
// fixed-size fields. Process-wide state of this unit:
//   gSettings        the working settings; options, settings files, the
//                    console and /savesettings.cgi change it
//   gSettingsBackup  written only by the scheduler around a scheduled run
// The record holds three owned lists (virtual-host paths, billing charges,
// webcasts); copy records only with CopySettings.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "common/dates.h"
#include "settings/vhost_map.h"
#include "settings/pdf_settings.h"
#include "settings/report_flags_access.h"

inline constexpr int kPatternSlotSize = 160;
inline constexpr int kPatternListSlots = 500;
inline constexpr int kNotifyRuleSlots = 32;
inline constexpr int kKeyPageSlots = 32;
inline constexpr int kKeyPageSlotSize = 256;
inline constexpr int kReportFlagWords = kReportFlagWordCount;
inline constexpr int kExtensionSlots = 256;
inline constexpr int kExtensionSlotSize = 8;
inline constexpr int kCustomDataItems = 25;
// Characters that header and footer options may fill.
inline constexpr int kHtmlHeadFill = 6000;
inline constexpr int kHtmlFootFill = 5999;

// "pattern=name" texts in fixed slots, then the count of used slots.
template <int Slots>
struct PatternList {
  char slot[Slots][kPatternSlotSize];
  int32_t count;
};
using PatternList500 = PatternList<kPatternListSlots>;

// Appends a text (cut to 159 characters) while the list has room; 1 when stored.
template <int Slots>
int AddPattern(PatternList<Slots>* list, const char* text);

struct KeyPageList {
  char slot[kKeyPageSlots][kKeyPageSlotSize];
  int32_t count;
};

// Extensions of at most 7 characters; the list ends at the first empty slot.
struct ExtensionList {
  char slot[kExtensionSlots][kExtensionSlotSize];
};

struct GraphTypeColours {
  int32_t label;
  int32_t grid;
  int32_t base;
  int32_t border_high;
  int32_t border_low;
  int32_t border;
};

// One customer of the billing report.
struct BillingCharge {
  BillingCharge* next;
  char name[64];
  char id[33];
  char url[256];
  double charge_per_period;
  int32_t period_multiple;
  int8_t period_unit;
  int32_t allowance;
  int8_t allowance_unit;
  int8_t excess_on;
  double excess_price;
  int32_t excess_factor;
  int8_t excess_unit;
};

struct BillingCharges {
  int32_t count;
  BillingCharge* first;  // newest first
};

struct WebcastEntry {
  std::string name;
  TimeValue start;
  TimeValue end;
  std::string url_pattern;
  uint32_t expected;
};

// One report per unit (multireport_mode; settings files keep the number).
// Only the low four bits count; the run clears the others.
enum MultiReportMode : uint8_t {
  kMultiReportNone = 0,
  kMultiReportVirtualHost = 1,
  kMultiReportTopFolder = 2,
  kMultiReportSecondFolder = 3,
  kMultiReportCustomFolder = 4,  // under the roots of multireport_path
  kMultiReportClient = 5,
};
constexpr uint8_t kMultiReportModeBits = 0x0F;
inline int MultiReportModeOf(uint8_t value) { return value & kMultiReportModeBits; }
// One report per period (multi_period), by the date of each line.
enum MultiPeriod : uint8_t { kMultiPeriodNone = 0, kMultiPeriodMonth = 1, kMultiPeriodWeek = 2 };

// What the billing set-up writes besides the report (billingsetup_outputformat).
enum BillingOutputFormat : int8_t { kBillingReportOnly = 0, kBillingSpreadsheet = 1 };

// The report flag words, the analysis mode (option "stat_style") and the
// cluster switch live in the base, where the report catalogue reads them.
struct SettingsRecord : ReportFlagSettings {
  SettingsRecord() = default;

  // Identity and output.
  char record_tag[4];
  int16_t settings_version;
  char report_title[128];
  char out[256];
  char summary_template[256];

  // Dates, DNS and sorting.
  uint8_t weekstartday;
  TimeValue start_date;
  TimeValue end_date;
  int8_t date;
  int8_t dnr;
  int16_t dnr_ttl;
  int16_t dnr_expire;
  int32_t dnsAmount;
  int16_t ftp_passive;
  int16_t sort;
  int16_t graphsort;
  int16_t statdepth;
  char language[64];

  // Report form and per-unit reports.
  uint8_t ignoreself;
  uint8_t reportformat;
  uint8_t imageformat;
  int16_t realtimeinterval;
  uint8_t sequencedir;
  uint8_t vdsortby;
  int16_t multidomains;
  uint8_t multireport_mode;
  uint8_t multi_period;
  char multireport_path[256];

  // Sessions and analysis switches.
  int8_t sessiontime;  // minutes, kept within 1..127
  int16_t clusters;
  int32_t dollar;
  uint8_t ignorecase;
  uint8_t ignoreusernames;
  uint8_t ignorebookmark;
  uint8_t ignorerobots;
  uint8_t ignorezerobyte;
  uint8_t headingonleft;
  int16_t sessionLimit;
  int32_t time_adjust;
  uint8_t html_frames;
  uint8_t html_quickindex;
  uint8_t html_css;
  uint8_t style;
  uint8_t table_style;
  uint8_t corporate_look;
  uint8_t wider;
  uint8_t webpalette;
  uint8_t shadow;
  uint8_t footer_label;
  uint8_t footer_label_trailing;
  uint8_t remotetitle;
  uint8_t timestat;
  uint8_t forcedateformat;
  uint8_t headtitle;
  uint8_t usecgi;
  uint8_t bandwidth;
  int16_t database_active;
  int16_t database_extended;
  char database_file[260];
  int16_t database_no_report;
  int16_t database_excluded;
  uint8_t textgraphs;
  uint8_t sessionhistory;
  uint8_t flushclients;
  int16_t server_bandwidth;
  int16_t timeslot;
  int32_t useplayerGUID;

  // Site and URL handling.
  char siteurl[256];
  char indexfile[64];
  char cookievar[128];
  char urlsessionvar[128];
  char searchfor[128];
  char replacewith[128];
  char retain_varlist[256];
  int16_t retain_variable;
  int16_t theme;

  // HTML header and footer.
  char htmlhead[12000];
  char htmlfoot[6000];

  // Fonts and colours. rgb and graphtypecolor are used from index 1.
  char html_font[128];
  int16_t html_fontsize;
  int32_t row_oddlevel;
  char colour_tag[4];
  int32_t rgb[12];
  int32_t graphrgb[10];
  int32_t graphrgb_shade[10];
  GraphTypeColours graphtypecolor[8];

  // Pre- and post-processing.
  int16_t preproc_on;
  char preproc_luser[32];
  char preproc_lpass[32];
  char preproc_lsite[256];
  char preproc_location[256];
  char preproc_downloc[256];
  int16_t preproc_delete;
  char preproc_tmp[256];
  int16_t postproc_larchive;
  int16_t postproc_lcompressor;
  int16_t postproc_lsea;
  int16_t postproc_lbin;
  int16_t postproc_ldel;
  int16_t postproc_rarchive;
  int16_t postproc_rcompressor;
  int16_t postproc_rsea;
  int16_t postproc_rbin;
  int16_t postproc_rdel;
  int16_t post_upreport;
  int16_t post_delreport;
  char postproc_ruser[32];
  char postproc_rpass[32];
  char postproc_rsite[256];
  char post_reportloc[256];
  int16_t post_uplog;
  int16_t postproc_deletelog;
  char postproc_luser[32];
  char postproc_lpass[32];
  char postproc_lsite[256];
  char post_logloc[256];

  // Pattern lists.
  PatternList500 filterIn;
  PatternList500 internalnetwork;
  PatternList500 orgmap;
  PatternList500 groups;
  PatternList500 advert;
  PatternList500 advertcampaign;
  PatternList500 vhostmap;
  PatternList500 referralmap;
  PatternList<kNotifyRuleSlots> notifyrules;
  PatternList500 kvismap;
  PatternList500 defineCluster;

  // Custom log layout.
  int16_t usecustomformat;
  int16_t custom_seperator;
  int16_t custom_dataIndex[kCustomDataItems];
  int16_t custom_dateformat;
  int16_t custom_timeformat;
  int16_t ignoreipvhosts;

  // Console, notification, DNS cache file and mail.
  char remotelogin_passwd[32];  // never shown or logged
  int16_t remoteloginon;
  uint16_t remotelogin_port;
  char remotelogin_address[64];  // console listen address; empty: 127.0.0.1
  char http_token[80];           // option access_token: HTTP server token; empty: random; never shown
  int16_t notify_type;
  char notify_dest[256];
  char dnrfile[256];
  int16_t post_emailon;
  char post_email[256];
  char post_emailfrom[128];
  char post_emailmsg[4090];
  char post_emailsub[128];
  char post_emailsmtp[130];
  int32_t post_emailattachreport;

  // Extension lists.
  ExtensionList page_ext;
  ExtensionList download_ext;
  ExtensionList audio_ext;
  ExtensionList video_ext;

  PDFSettings pdf;

  // Virtual-host paths and key pages.
  VhostPathMap vhostpath;
  KeyPageList kpagmap;
  int32_t kpag_depth;
  int32_t kpag_maxrows;
  KeyPageList kpafmap;
  int32_t kpaf_depth;
  int32_t kpaf_maxrows;

  // Billing and webcasts.
  int8_t billingsetup_billingperiod;
  int8_t billingsetup_outputformat;
  char billingsetup_outputfile[512];
  char billingsetup_startdate[11];
  char billingsetup_enddate[11];
  char billingsetup_title[128];
  char billingsetup_currency[8];
  uint8_t billingsetup_header_name;
  uint8_t billingsetup_header_id;
  uint8_t billingsetup_header_mbtrans;
  uint8_t billingsetup_header_mballow;
  uint8_t billingsetup_header_maxconn;
  uint8_t billingsetup_header_xscharge;
  uint8_t billingsetup_header_totalcharge;
  BillingCharges billingcharges;
  int32_t multiwebcasts;
  std::vector<WebcastEntry>* webcast;  // owned; nullptr when empty
  char webcast_summary_template[256];

 private:
  // A plain copy would share the owned lists (and free them twice); only
  // CopySettings copies, and it copies the lists too.
  SettingsRecord(const SettingsRecord&) = default;
  SettingsRecord& operator=(const SettingsRecord&) = default;
  friend void CopySettings(SettingsRecord* dest, const SettingsRecord* source);
};

// Zeroing and byte copies are how the record is reset and copied.
static_assert(std::is_trivially_copyable_v<SettingsRecord>);
static_assert(!std::is_copy_constructible_v<SettingsRecord> && !std::is_copy_assignable_v<SettingsRecord>);

extern SettingsRecord gSettings;
extern SettingsRecord gSettingsBackup;

// The report flag word of the summary report.
inline constexpr int kSummaryFlagWord = 14;
// The colour themes the "theme" option chooses from.
inline constexpr int kThemeCount = 9;

// Resets a record to the built-in defaults; with the language flag also
// loads the language and fills the default organisation map.
void SetDefaultSettings(SettingsRecord* record, int language_flag);
// Makes dest an independent copy of source, lists included.
void CopySettings(SettingsRecord* dest, const SettingsRecord* source);
// Releases the record's owned lists (at exit).
void FreeSettingsLists(SettingsRecord* record);

// summary_template from the home folder and "Web" or "Streaming".
void SetSummaryTemplate(SettingsRecord* record, const char* mode_folder);

void SetDefaultOrgMap(SettingsRecord* record);
const char* GetOrgMapPattern(int row);  // nullptr past the last row
const char* GetOrgMapName(int row);
std::string FormatOrgMapEntry(int row);  // "pattern=name"; empty past the last row

// Adds a billing charge at the front of the list.
void AddBillingCharge(SettingsRecord* record, const BillingCharge& charge);
void FreeBillingCharges(BillingCharges* charges);
