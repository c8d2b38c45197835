// The settings-file writer: every option of the record as one line that the
// readers take back, grouped into commented sections.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "settings/home_folder_access.h"
#include "settings/colours.h"
#include "settings/extension_lists.h"
#include "settings/input_logs.h"
#include "settings/report_catalogue.h"
#include "settings/option_handlers.h"
#include "settings/settings_files.h"
#include "settings/settings_table.h"

namespace {

bool IsSet(const char* text) { return text && text[0]; }

// Values read as one token are quoted when they hold a blank.
void Token(FILE* f, const char* key, const char* value) {
  if (!IsSet(value)) return;
  if (std::strpbrk(value, " \t"))
    std::fprintf(f, "%s \"%s\"\n", key, value);
  else
    std::fprintf(f, "%s %s\n", key, value);
}

void WriteBlock(FILE* f, const char* key, const char* text) {
  std::string body;
  for (const char* p = text; *p; ++p)
    if (*p != '\r') body += *p;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  std::fprintf(f, "%s\n%s\n<HTMLEND>\n\n", key, body.c_str());
}

const char* VdSortWord(int code) {
  static const char* const kWords[] = {"name", "size", "reqs", "page", "visits", "error"};
  if (code >= 0 && code <= 5) return kWords[code];
  return code == 11 ? "date" : nullptr;
}

}  // namespace

// ---- Lines with a form of their own -----------------------------------------

// The replacement is written only with the text it replaces.
void WriteSearchFor(FILE* f, SettingsRecord& r) {
  if (!IsSet(r.searchfor)) return;
  std::fputs("# Search for pattern in URL and replace with new string\n", f);
  Token(f, "searchfor", r.searchfor);
  Token(f, "replacewith", r.replacewith);
}

void WriteGraphSort(FILE* f, SettingsRecord& r) {
  if (r.graphsort == -1)
    std::fputs("graphsort main\n", f);
  else if (r.graphsort != 2 && r.graphsort >= 0)
    std::fprintf(f, "graphsort %d\n", r.graphsort);
}

// Written in streaming mode only.
void WritePlayerGuid(FILE* f, SettingsRecord& r) {
  if (r.AnalysisMode != kAnalysisModeStreaming) return;
  if (r.useplayerGUID)
    std::fputs("useplayerGUID\n", f);
  else
    std::fputs("# Option Off: useplayerGUID\n", f);
}

void WriteReportFlags(FILE* f, SettingsRecord& r) { WriteReportFlagLines(r, f); }

void WriteDollar(FILE* f, SettingsRecord& r) {
  std::fprintf(f, "dollar %.3lf   # Dollar value per Meg (1000000 bytes)\n", r.dollar / 1000.0);
}

void WriteForceDateFormat(FILE* f, SettingsRecord& r) {
  if (r.forcedateformat)
    std::fprintf(f, "forcedateformat %d\t# 0 = Auto, 1 = DD/MM/YY,  2 = MM/DD/YY, 3 = YY/MM/DD\n", r.forcedateformat);
}

void WriteVdSortBy(FILE* f, SettingsRecord& r) {
  if (const char* word = VdSortWord(r.vdsortby))
    std::fprintf(f, "vdsortby %s\n", word);
  else
    std::fprintf(f, "vdsortby %d\n", r.vdsortby);
}

// Address, path and name of a slot, each ended by its own terminator.
void WriteClusters(FILE* f, SettingsRecord& r) {
  const PatternList500& list = r.defineCluster;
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

// 2 is written as post_uploadreportdir (its own row).
void WriteUpReport(FILE* f, SettingsRecord& r) {
  if (r.post_upreport && r.post_upreport != 2) std::fputs("post_upreport\n", f);
}

void WriteMailMessage(FILE* f, SettingsRecord& r) {
  if (std::strlen(r.post_emailmsg) < 2) return;
  std::fputs("post_emailmsg ", f);
  WriteEscapedText(f, r.post_emailmsg);
  std::fputs("\n", f);
}

void WriteCustomSeparator(FILE* f, SettingsRecord& r) {
  if (!r.custom_seperator) return;
  int c = r.custom_seperator;
  std::fprintf(f, "custom_seperator %d\t#0x%08x (%c)\n", c, static_cast<unsigned>(c), c > 32 && c < 127 ? c : '?');
}

void WriteCustomDataIndex(FILE* f, SettingsRecord& r) {
  for (int i = 0; i < kCustomDataItems; ++i)
    if (r.custom_dataIndex[i]) std::fprintf(f, "custom_dataIndex %d %d\n", i, r.custom_dataIndex[i]);
}

void WriteNotify(FILE* f, SettingsRecord& r) {
  if (!r.notify_type) return;
  std::fprintf(f, "notify_type %d\n", r.notify_type);
  if (std::strlen(r.notify_dest) >= 2) Token(f, "notify_dest", r.notify_dest);
}

void WriteGraphColours(FILE* f, SettingsRecord& r) { WriteGraphColourLines(f, r); }
void WritePdfColourNames(FILE* f, SettingsRecord&) { std::fputs(PDFColourNamesComment().c_str(), f); }

// The list holds the newest charge first; the file keeps the order read.
void WriteBillingCharges(FILE* f, SettingsRecord& r) {
  std::vector<const BillingCharge*> charges;
  for (const BillingCharge* c = r.billingcharges.first; c; c = c->next) charges.push_back(c);
  for (auto it = charges.rbegin(); it != charges.rend(); ++it) {
    const BillingCharge& c = **it;
    std::fprintf(f, "billingcharges \"%s\" \"%s\" \"%s\" %lf %d %d %d %d %d %lf %d %d\n", c.name, c.id, c.url,
                 c.charge_per_period, c.period_multiple, c.period_unit, c.allowance, c.allowance_unit,
                 c.excess_on ? 1 : 0, c.excess_price, c.excess_factor, c.excess_unit);
  }
}

void WriteWebcasts(FILE* f, SettingsRecord& r) {
  if (!r.webcast) return;
  char start[32], end[32];
  for (const WebcastEntry& w : *r.webcast) {
    FormatStoredDateTime(w.start, start, sizeof start, 1);
    FormatStoredDateTime(w.end, end, sizeof end, 1);
    std::fprintf(f, "webcast \"%s\" %s %s \"%s\" %u\n", w.name.c_str(), start, end, w.url_pattern.c_str(),
                 w.expected);
  }
}

void WriteVhostPaths(FILE* f, SettingsRecord& r) { WriteVhostPathList(f, r.vhostpath.first); }
void WriteHtmlHead(FILE* f, SettingsRecord& r) { WriteBlock(f, "htmlhead", r.htmlhead); }
void WriteHtmlFoot(FILE* f, SettingsRecord& r) { WriteBlock(f, "htmlfoot", r.htmlfoot); }

// The logs the settings were given, so that the file alone makes the run;
// an FTP password in its stored form, as the other locations.
void WriteInputLogs(FILE* f, SettingsRecord&) {
  for (int i = 0; i < gInputLogs.count; ++i)
    if (gInputLogs.names[i] && gInputLogs.names[i][0])
      std::fprintf(f, "log %s\n", EncodeFtpUrlPassword(gInputLogs.names[i]).c_str());
}

// Every row of the settings table, in its order.
void WriteSettingsFile(FILE* f, SettingsRecord* r) {
  if (!f || !r) return;
  DebugLog("saving settings");
  ForEachSettingRow([&](const SettingRow& row) { WriteSettingRow(f, *r, row); });
  std::fflush(f);
  DebugLog("Saving Complete.");
}

int SaveSettingsFile(const char* path, SettingsRecord* record) {
  if (!record || !path || !*path) return 1;
  // Written beside the file and renamed into place, so that a full disk or
  // a file-size limit never leaves a settings file half written. A device
  // or FIFO is written in place; a link keeps pointing at the new file.
  std::string target = path;
  bool in_place = false;
  struct stat info;
  if (::stat(path, &info) == 0) {
    char resolved[PATH_MAX];
    if (!S_ISREG(info.st_mode)) in_place = true;
    else if (::realpath(path, resolved)) target = resolved;
  }
  const std::string temp = in_place ? target : target + ".tmp";
  FILE* file = OpenPrivateFile(temp.c_str());
  if (!file) {
    const int error = errno;
    ShowCatalogMessage(665, path);
    ShowMessageText("\n");
    errno = error;
    return 1;
  }
  const int slot = in_place ? -1 : RegisterRunTemp(temp.c_str());
  record->settings_version = 5;
  errno = 0;
  WriteSettingsFile(file, record);
  bool failed = std::ferror(file) != 0;
  int error = errno;
  if (std::fclose(file) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed && !in_place && std::rename(temp.c_str(), target.c_str()) != 0) {
    failed = true;
    error = errno;
  }
  if (failed && !in_place) ::unlink(temp.c_str());
  ForgetRunTemp(slot);
  if (failed) {
    ShowCatalogMessage(665, path);
    ShowMessageText("\n");
    errno = error;
    return 1;
  }
  return 0;
}
