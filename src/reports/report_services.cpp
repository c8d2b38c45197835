/*
 * Gives the outside entry points for a report run and a live report, matches extension lists, and
 * names the time-online and visit-count buckets. A report run loads the language strings, while a
 * live run stores its socket.
 */
#include "reports/report_services.h"

#include <cctype>
#include <cstdio>

#include "settings/lang_strings.h"
#include "settings/settings_record.h"

int ReportDomainCount = 0;

namespace {

constexpr const char* kTimeOnlineLabels[7] = {"1 ", "2-4 ", "5-9 ", "10-29 ",
                                              "30-44 ", "45-59 ", "60+ "};
constexpr const char* kVisitCountLabels[7] = {"1 ", "2-4 ", "5-9 ", "10-24 ",
                                              "25-49 ", "50-99 ", "100+ "};

// The socket the live report page goes to.
int LiveReportSocket = -1;

char TimeOnlineNames[7][16];

}  // namespace

int RunReportWriter(int16_t /*server_kind*/, int /*log_count*/) {
  LoadLanguage(gSettings.language, 0);
  // The writers of the five formats plug in here; until then a run ends
  // without report files.
  return 0;
}

int RunLiveReportWriter(void* /*unused*/, int socket) {
  LiveReportSocket = socket;
  return 0;
}

// Returns 0 when `text` begins with an entry of `list`, ignoring case, so "htm" matches "html"
// too; no match or a null pointer gives 1. Entries sit in slots of eight bytes, and an empty slot
// ends the list.
int CheckExtensionList(const char* text, const char* list) {
  if (!text || !list) return 1;
  for (const char* entry = list; entry[0]; entry += 8) {
    int i = 0;
    while (i < 8 && entry[i] &&
           tolower(static_cast<unsigned char>(entry[i])) ==
               tolower(static_cast<unsigned char>(text[i])))
      ++i;
    if (i == 8 || !entry[i]) return 0;
  }
  return 1;
}

const char* GetTimeOnlineBucketLabel(int index) { return kTimeOnlineLabels[index]; }

const char* GetVisitCountBucketLabel(int index) { return kVisitCountLabels[index]; }

// The name stays in a static buffer of its index until the next call for that index; anything past
// 15 bytes is cut.
const char* TimeOnlineDisplayName(int index) {
  const char* unit = GetLangString(index == 0 ? 405 : 427);
  snprintf(TimeOnlineNames[index], sizeof TimeOnlineNames[index], "%s%s",
           kTimeOnlineLabels[index], unit ? unit : "");
  return TimeOnlineNames[index];
}
