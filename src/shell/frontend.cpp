#include "shell/frontend.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <strings.h>

#include "common/paths.h"
#include "common/run_failures.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "common/debuglog.h"
#include "common/state.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "netclient/http_client.h"
#include "common/written_files.h"
#include "shell/convert.h"
#include "shell/crontab.h"

char DnsServerName[kDnsServerNameSize] = "";
int DnsTimeout = 0;
int DnsRetries = 0;
int HttpServerOn = 0;
int CronRequested = 0;
uint16_t HttpServerPort = 800;

namespace {

enum SwitchId {
  kDnsServer,
  kDnsTimeout,
  kDnsRetries,
  kHttp,
  kNoHttp,
  kCrontabProgram,
  kEnableCron,
  kProxyServer,
  kProxyUser,
  kProxyPassword,
  kConvertGzip,
  kConvertBzip,
};

struct FrontEndSwitch {
  const char* name;
  SwitchId id;
};

// Matched whole and without case: an argument that only begins like one
// (-httpd, -http_address) is no switch.
constexpr FrontEndSwitch kSwitches[] = {
    {"-dns_server", kDnsServer},
    {"-dns_timeout", kDnsTimeout},
    {"-dns_retries", kDnsRetries},
    {"-http", kHttp},
    {"-nohttp", kNoHttp},
    {"-crontab_program", kCrontabProgram},
    {"-enablecron", kEnableCron},
    {"-proxy_server", kProxyServer},
    {"-proxy_username", kProxyUser},
    {"-proxy_password", kProxyPassword},
    {"-convert2gzip", kConvertGzip},
    {"-convert2bzip", kConvertBzip},
};

// The values the numbered switches take (also in -h).
constexpr long kMaxDnsTimeout = 3600;
constexpr long kMaxDnsRetries = 99;

// Applies one front-end switch; `value` is the value it takes (checked
// already) or nullptr.
void ApplySwitch(SwitchId id, const char* value) {
  long n = 0;
  switch (id) {
    case kDnsServer:
      if (value) snprintf(DnsServerName, sizeof DnsServerName, "%s", value);
      break;
    case kDnsTimeout:
      if (value && ReadOptionNumber("-dns_timeout", value, 0, kMaxDnsTimeout, true, &n))
        DnsTimeout = static_cast<int>(n);
      break;
    case kDnsRetries:
      if (value && ReadOptionNumber("-dns_retries", value, 0, kMaxDnsRetries, true, &n))
        DnsRetries = static_cast<int>(n);
      break;
    case kHttp:
      // A port is a number from 1 to 65535 and nothing else: "0.0.0.0:8080"
      // or "127.0.0.2" must not turn into some other port.
      if (value && !ReadOptionNumber("-http", value, 1, 65535, true, &n)) break;
      HttpServerOn = 1;
      if (value) HttpServerPort = static_cast<uint16_t>(n);
      break;
    case kNoHttp:
      HttpServerOn = 0;
      break;
    case kCrontabProgram:
      if (value) snprintf(CrontabProgram, sizeof CrontabProgram, "%s", value);
      break;
    case kEnableCron:
      CronRequested = 1;  // installed once the whole command line is known good
      break;
    case kProxyServer:
      if (value) SetHttpProxy(value, nullptr, nullptr);
      break;
    case kProxyUser:
      if (value) SetHttpProxy(nullptr, value, nullptr);
      break;
    case kProxyPassword:
      if (value) SetHttpProxy(nullptr, nullptr, value);
      break;
    case kConvertGzip:
      ConvertLogsToGzip();
      EndStatusLine();
      fflush(stdout);
      exit(RunExitStatus());
    case kConvertBzip:
      ConvertLogsToBzip2();
      EndStatusLine();
      fflush(stdout);
      exit(RunExitStatus());
  }
}

// Switches whose next argument is their value; -http only when it is no
// option (its port may be left out).
bool TakesValue(SwitchId id, const char* value) {
  switch (id) {
    case kDnsServer:
    case kDnsTimeout:
    case kDnsRetries:
    case kCrontabProgram:
    case kProxyServer:
    case kProxyUser:
    case kProxyPassword:
      return true;
    case kHttp:
      return value && value[0] != '-' && value[0] != '+';
    default:
      return false;
  }
}

// -q, -q1 and -q2 hold from the start, so that settings files read before
// them are quiet too; the last one given counts.
void ApplyOutputLevelFirst(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg || (arg[0] != '-' && arg[0] != '+')) continue;
    if (strcasecmp(arg + 1, "q") == 0 || strcasecmp(arg + 1, "quiet") == 0) OutputLevel = 0;
    else if (strcasecmp(arg + 1, "q1") == 0) OutputLevel = 1;
    else if (strcasecmp(arg + 1, "q2") == 0) OutputLevel = 2;
  }
}

// Calls `visit` with the joined path of every regular file of the pattern's
// folder whose name matches its wildcard. False when the folder won't open.
template <typename Opened, typename Visit>
bool ScanWildcardFolder(const char* pattern, Opened opened, Visit visit) {
  char raw[kMaxPathText];
  snprintf(raw, sizeof raw, "%s", pattern);
  char expanded[kMaxPathText];
  ExpandPathTokens(raw, expanded, sizeof expanded);
  char folder[kMaxPathText];
  snprintf(folder, sizeof folder, "%s", expanded);
  const char* wildcard = expanded + (PathFileName(expanded, nullptr) - expanded);
  PathDirPart(folder, nullptr);
  if (!folder[0]) snprintf(folder, sizeof folder, "./");
  DIR* dir = opendir(folder);
  if (!dir) {
    ReportFailure(kExitInput, "cannot open the folder", folder, strerror(errno));
    return false;
  }
  opened();
  size_t folder_len = strlen(folder);
  const char* joiner = (folder_len > 0 && folder[folder_len - 1] == '/') ? "" : "/";
  while (dirent* entry = readdir(dir)) {
    if (!WildcardMatch(entry->d_name, wildcard, 1)) continue;
    char path[kMaxPathText];
    int n = snprintf(path, sizeof path, "%s%s%s", folder, joiner, entry->d_name);
    if (n <= 0 || n >= static_cast<int>(sizeof path)) continue;
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (IsSettingsFile(path)) continue;
    visit(path);
  }
  closedir(dir);
  return true;
}


}  // namespace

int ParseFrontEndOptions(int argc, char** argv) {
  ApplyOutputLevelFirst(argc, argv);
  OptionReader reader;
  int result = 0;
  int i = 1;
  while (i < argc) {
    char* arg = argv[i];
    if (arg) {
      const int id = FrontEndSwitchId(arg);
      if (id >= 0) {
        const SwitchId sw = static_cast<SwitchId>(id);
        const char* next = (i + 1 < argc) ? argv[i + 1] : nullptr;
        const bool takes = TakesValue(sw, next);
        if (takes && !next) {
          ReportFailure(kExitSettings, "option needs a value", arg, "see xvltx -h");
          return result;
        }
        if (takes && IsOptionName(next)) {
          RefuseOptionAsValue(arg, next);
          return result;
        }
        ApplySwitch(sw, takes ? next : nullptr);
        arg[0] = '#';
        // The value a switch took is no log or option of its own.
        if (takes && next[0]) argv[i + 1][0] = '#';
      }
    }
    result = ParseSettingOption(reader, argc, argv, nullptr, i, &gSettings, kCallerLocal).used;
    i += result > 0 ? result : 1;
    // A mistyped option stops everything before any work is done.
    if (RunExitStatus() == kExitSettings) return result;
  }
  SavePendingSettings();
  if (CronRequested && !InstallCronEntry(1))
    ReportFailure(kExitCrontab, "cannot install the crontab line with", CrontabProgram, LastCrontabFailure());
  return result;
}

int FrontEndSwitchId(const char* arg) {
  if (!arg) return -1;
  for (const FrontEndSwitch& sw : kSwitches)
    if (strcasecmp(sw.name, arg) == 0) return sw.id;
  return -1;
}

int AddWildcardDirList(const char* pattern, int index) {
  return ExpandInputLogWildcard(pattern, index);
}

void AddWildcardWrittenFiles(const char* pattern) {
  if (!pattern) return;
  ScanWildcardFolder(
      pattern,
      [] {
        StopWrittenFileList();
        StartWrittenFileList();
      },
      [](const char* path) { AddWrittenFile(path); });
}

void MacPathToUnixPath(char* path) {
  if (!path || path[0] != ':' || path[1] == ':') return;
  char* second = strchr(path + 1, ':');
  if (second) {
    memmove(path, second, strlen(second) + 1);
  } else {
    path[0] = 0;  // a lone component: nothing of it stays
  }
  for (char* p = path; *p; ++p)
    if (*p == ':') *p = '/';
}
