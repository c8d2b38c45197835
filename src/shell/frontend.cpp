#include "shell/frontend.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "common/paths.h"
#include "common/run_failures.h"
#include "common/pathtokens.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "common/debuglog.h"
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

// Matched as case-insensitive prefixes of the argument, first match wins.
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

// Applies one front-end switch; `value` is the next argument or nullptr.
void ApplySwitch(SwitchId id, const char* value) {
  switch (id) {
    case kDnsServer:
      if (value) snprintf(DnsServerName, sizeof DnsServerName, "%s", value);
      break;
    case kDnsTimeout:
      if (value) DnsTimeout = atoi(value);
      break;
    case kDnsRetries:
      if (value) DnsRetries = atoi(value);
      break;
    case kHttp:
      HttpServerOn = 1;
      if (value) HttpServerPort = static_cast<uint16_t>(atoi(value));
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

// Switches whose next argument is their value (-http only when a port).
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
      return value[0] >= '0' && value[0] <= '9';
    default:
      return false;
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
  int result = 0;
  int i = 1;
  while (i < argc) {
    char* arg = argv[i];
    if (arg) {
      const int id = FrontEndSwitchId(arg);
      if (id >= 0) {
        const char* value = (i + 1 < argc) ? argv[i + 1] : nullptr;
        ApplySwitch(static_cast<SwitchId>(id), value);
        arg[0] = '#';
        // The value a switch took is no log or option of its own.
        if (value && value[0] && TakesValue(static_cast<SwitchId>(id), value)) argv[i + 1][0] = '#';
      }
    }
    result = ParseSettingOption(argc, argv, nullptr, i, &gSettings, kCallerLocal);
    i += result > 0 ? result : 1;
    // A mistyped option stops everything before any work is done.
    if (RunExitStatus() == kExitSettings) return result;
  }
  if (CronRequested && !InstallCronEntry(1))
    ReportFailure(kExitCrontab, "cannot install the crontab line with", CrontabProgram, LastCrontabFailure());
  return result;
}

int FrontEndSwitchId(const char* arg) {
  if (!arg) return -1;
  for (const FrontEndSwitch& sw : kSwitches)
    if (StrPrefixCompareNoCase(sw.name, arg) == 0) return sw.id;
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
