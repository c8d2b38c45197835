#include "shell/output_guard.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/url.h"
#include "engine/logformat.h"
#include "engine/logprobe.h"
#include "engine/w3c_export.h"
#include "shell/batch.h"
#include "shell/frontend.h"

namespace {

struct InputLog {
  std::string name;
  dev_t device;
  ino_t inode;
};

struct Output {
  const char* what;
  std::string path;
  bool pages;  // the report: its pages are written beside it
};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* ExtensionOf(const std::string& path) {
  const char* name = path.c_str() + (path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : "";
}

bool SameFile(const struct stat& a, dev_t device, ino_t inode) { return a.st_dev == device && a.st_ino == inode; }

int Refuse(const Output& output, const std::string& reason) {
  char what[96];
  std::snprintf(what, sizeof what, "the %s would replace a log", output.what);
  ReportFailure(kExitSettings, what, output.path.c_str(), reason.c_str());
  return 0;
}

// 0 (told) when the output can replace one of the logs or an existing log.
int CheckOutput(const Output& output, const std::vector<InputLog>& logs) {
  struct stat info;
  if (::stat(output.path.c_str(), &info) == 0) {
    for (const InputLog& log : logs)
      if (SameFile(info, log.device, log.inode)) return Refuse(output, "it is the log " + log.name);
    if (IsExistingLogFile(output.path.c_str()))
      return Refuse(output, "the file there is a log; name another file");
  }
  if (!output.pages) return 1;
  // The pages take the report's extension and any name in its folder.
  const char* extension = ExtensionOf(output.path);
  struct stat folder;
  if (!*extension || ::stat(FolderOf(output.path).c_str(), &folder) != 0) return 1;
  for (const InputLog& log : logs) {
    struct stat beside;
    if (strcasecmp(ExtensionOf(log.name), extension) == 0 && ::stat(FolderOf(log.name).c_str(), &beside) == 0 &&
        SameFile(beside, folder.st_dev, folder.st_ino))
      return Refuse(output, "its pages take the extension " + std::string(extension) + " beside the log " + log.name);
  }
  return 1;
}

}  // namespace

int CheckOutputsSpareInputs(const SettingsRecord* settings, const char* const* logs, int log_count,
                            bool w3c_export) {
  std::vector<InputLog> inputs;
  for (int i = 0; i < log_count; ++i) {
    if (!logs[i] || IsUrl(logs[i])) continue;
    const std::string name = ExpandedPathTokens(logs[i]);
    struct stat info;
    if (::stat(name.c_str(), &info) == 0) inputs.push_back({name, info.st_dev, info.st_ino});
  }
  if (inputs.empty()) return 1;
  std::vector<Output> outputs;
  const bool database = settings->database_active && settings->database_file[0];
  if (w3c_export) {
    char path[kMaxPathText];
    W3CExportPath(ExpandedPathTokens(settings->out).c_str(), path, sizeof path);
    outputs.push_back({"W3C export", path, false});
  } else if (!(database && settings->database_no_report)) {
    outputs.push_back({"report", ExpandedPathTokens(settings->out), true});
  }
  if ((settings->dnr & 3) && settings->dnrfile[0]) outputs.push_back({"DNS cache", ExpandedPathTokens(settings->dnrfile), false});
  if (database) outputs.push_back({"statistics database", RunDatabaseFile(settings), false});
  for (const Output& output : outputs)
    if (!output.path.empty() && !CheckOutput(output, inputs)) return 0;
  return 1;
}
