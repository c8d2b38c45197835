#include "shell/output_guard.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/url.h"
#include "engine/reading/logformat.h"
#include "engine/inputs/logprobe.h"
#include "engine/export/w3c_export.h"
#include "settings/analysis_options.h"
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
  std::vector<const char*> images = {};  // the extensions of its graphs
};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* ExtensionOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  return dot ? dot : "";
}
const char* ExtensionOf(const std::string& path) { return ExtensionOf(path.c_str()); }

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
  // Nor does a page or graph replace a log that is no input: any file of the
  // folder with a name the run may give one.
  const std::string dir = FolderOf(output.path);
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return 1;
  std::string clash;
  while (const dirent* entry = ::readdir(listing)) {
    const char* own = ExtensionOf(entry->d_name);
    bool written = strcasecmp(own, extension) == 0;
    for (const char* image : output.images) written = written || strcasecmp(own, image) == 0;
    if (!written || entry->d_name[0] == '.') continue;
    const std::string path = (dir == "." ? std::string() : dir + "/") + entry->d_name;
    if (path != output.path && IsExistingLogFile(path.c_str())) {
      clash = path;
      break;
    }
  }
  ::closedir(listing);
  if (!clash.empty()) return Refuse(output, "its pages would replace the log " + clash);
  return 1;
}

struct ReportExtension {
  const char* extension;
  int format;
};

// The names that say a report's format, and the front page a folder takes.
constexpr ReportExtension kReportExtensions[] = {
    {".html", kFormatHtml}, {".htm", kFormatHtml}, {".pdf", kFormatPdf},
    {".rtf", kFormatRtf},   {".csv", kFormatComma}, {".xls", kFormatExcel},
};

const char* FrontPageName(int format) {
  switch (format) {
    case kFormatPdf: return "report.pdf";
    case kFormatRtf: return "report.rtf";
    case kFormatComma: return "report.csv";
    case kFormatExcel: return "report.xls";
    default: return "index.html";
  }
}

const char* FormatWord(int format) {
  switch (format) {
    case kFormatPdf: return "pdf";
    case kFormatRtf: return "rtf";
    case kFormatComma: return "comma";
    case kFormatExcel: return "excel";
    case kFormatHtmlFramed: return "htmlframed";
    default: return "html";
  }
}

// -1 for a name whose extension says no report format.
int FormatOfName(const char* name) {
  for (const ReportExtension& known : kReportExtensions)
    if (strcasecmp(ExtensionOf(name), known.extension) == 0) return known.format;
  return -1;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int SettleReportOutput(SettingsRecord* settings) {
  std::string out = settings->out;
  if (out.empty()) return 1;
  const bool format_given = !ReportFormatOption.empty();
  const size_t slash = out.rfind('/');
  const std::string name = out.substr(slash == std::string::npos ? 0 : slash + 1);
  // A folder: one that exists, one given with a trailing '/', or a new name
  // without an extension (no report file is named like that).
  const std::string expanded = ExpandedPathTokens(out.c_str());
  const bool is_file = !IsFolder(expanded) && ::access(expanded.c_str(), F_OK) == 0;
  if (name.empty() || IsFolder(expanded) || (!is_file && std::strchr(name.c_str(), '.') == nullptr)) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += FrontPageName(settings->reportformat);
  } else if (const int named = FormatOfName(name.c_str()); named >= 0) {
    if (!format_given) {
      if (!(named == kFormatHtml && IsHtmlFormat(settings->reportformat))) settings->reportformat = static_cast<uint8_t>(named);
      if (settings->reportformat == kFormatRtf) settings->imageformat = kImagePng;
    } else if (named != settings->reportformat && !(named == kFormatHtml && IsHtmlFormat(settings->reportformat))) {
      char what[160];
      std::snprintf(what, sizeof what, "the report name does not fit -reportformat %s", ReportFormatOption.c_str());
      char reason[200];
      std::snprintf(reason, sizeof reason, "%s names a report of format %s; name it %s or leave -reportformat out",
                    ExtensionOf(name), FormatWord(named), std::strchr(FrontPageName(settings->reportformat), '.'));
      ReportFailure(kExitSettings, what, settings->out, reason);
      return 0;
    }
  }
  if (out.size() >= sizeof settings->out) {
    ReportFailure(kExitSettings, "bad value for option -o", settings->out, "the path is too long");
    return 0;
  }
  std::snprintf(settings->out, sizeof settings->out, "%s", out.c_str());
  return 1;
}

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
    Output report{"report", ExpandedPathTokens(settings->out), true};
    if (IsHtmlFormat(settings->reportformat)) report.images = {".gif", ".jpg", ".jpeg", ".png", ".bmp", ".svg"};
    outputs.push_back(report);
  }
  if ((settings->dnr & 3) && settings->dnrfile[0]) outputs.push_back({"DNS cache", ExpandedPathTokens(settings->dnrfile), false});
  if (database) outputs.push_back({"statistics database", RunDatabaseFile(settings), false});
  for (const Output& output : outputs)
    if (!output.path.empty() && !CheckOutput(output, inputs)) return 0;
  return 1;
}
