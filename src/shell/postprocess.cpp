#include "shell/postprocess.h"

#include <minizip/zip.h>

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "common/url.h"
#include "engine/core/diagnostics.h"
#include "net/web_paths.h"
#include "netclient/smtp.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "shell/batch.h"
#include "shell/frontend.h"
#include "shell/ftp_upload.h"
#include "shell/log_compress.h"
#include "common/written_files.h"

namespace {

constexpr int kMsgCompressing = 624;     // "Compressing %d%% (%d Kb)..."
constexpr int kMsgEmailing = 661;        // "Emailing notification message..."
constexpr int kMsgUploadingLogs = 1016;  // "Uploading log files..."
constexpr int kMsgUploadingReport = 1017;

// The location with its password hidden, whatever characters it holds.
std::string Masked(const char* location) { return MaskedUrlText(location, "****"); }

bool EndsWithGz(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 3 && strcasecmp(name + n - 3, ".gz") == 0;
}

// Compresses the input logs one by one; each log whose compression completed
// is named by its compressed file in the input list from then on.
void CompressInputLogs(int delete_logs) {
  const int count = gInputLogs.count;
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.emplace_back(gInputLogs.names[i] ? gInputLogs.names[i] : "");
  bool renamed = false;
  for (std::string& name : names) {
    const char* one[1] = {name.c_str()};
    if (CompressLogsGzip(one, 1, delete_logs) != 0) continue;
    char raw[kPathTokenBufferSize];
    std::snprintf(raw, sizeof raw, "%s", name.c_str());
    char expanded[kPathTokenBufferSize];
    ExpandPathTokens(raw, expanded, sizeof expanded);
    char target[kPathTokenBufferSize];
    if (EndsWithGz(expanded) || !MakeCompressedName(expanded, kCompressGzip, target, sizeof target))
      continue;
    name = target;
    renamed = true;
  }
  if (!renamed) return;
  // The pool holds the names one after the other: rebuild the list whole.
  for (int i = 0; i < count; ++i) AddInputLog(names[static_cast<size_t>(i)].c_str(), i);
}

}  // namespace

int PreDownloadLogs(const char* /*location*/) { return GetProcessStatus(); }

int PreProcessReport() {
  StartWrittenFileList();
  if (gSettings.preproc_on) return PreDownloadLogs(gSettings.preproc_location);
  return 0;
}

bool MakeZipName(const char* output_path, char* out, size_t size) {
  if (!output_path || !out || size == 0) return false;
  char raw[kPathTokenBufferSize];
  std::snprintf(raw, sizeof raw, "%s", output_path);
  char path[kPathTokenBufferSize];
  ExpandPathTokens(raw, path, sizeof path);
  if (std::strstr(path, ".zip")) {
    const int n = std::snprintf(out, size, "%s", path);
    return n > 0 && static_cast<size_t>(n) < size;
  }
  // The extension of the file name, never a '.' of a folder above it.
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  if (!dot) return false;
  const int n = std::snprintf(out, size, "%.*s.zip", static_cast<int>(dot - path), path);
  return n > 0 && static_cast<size_t>(n) < size;
}

int ZipWrittenFiles(const char* output_path, char* zip_name, size_t zip_name_size,
                    int delete_zipped) {
  const int count = CountWrittenFiles();
  if (count == 0) return 0;
  char name[kPathTokenBufferSize];
  if (!MakeZipName(output_path, name, sizeof name)) {
    ReportFailure(kExitOutput, "cannot name the zip file of", output_path,
                  "the report name has no extension to replace by .zip");
    return 0;
  }
  if (zip_name && zip_name_size) std::snprintf(zip_name, zip_name_size, "%s", name);
  char text[kPathTokenBufferSize + 64];
  std::snprintf(text, sizeof text, "Making ZIP %s", name);
  ShowProgress(0, 0, text, 0);
  errno = 0;
  zipFile zf = zipOpen(name, APPEND_STATUS_CREATE);
  if (!zf) {
    ReportFailure(kExitOutput, "cannot make the zip file", name, errno ? std::strerror(errno) : nullptr);
    return -1;
  }
  std::vector<char> block(64 * 1024);
  for (int i = 1; i <= count && GetProcessStatus() == kStatusOk; ++i) {
    const char* file = GetWrittenFile(i);
    if (!file) continue;
    std::snprintf(text, sizeof text, "Adding to zip file %s", file);
    ShowProgress((i - 1) * 1000 / count, 0, text, 0);
    FILE* in = std::fopen(file, "rb");
    if (!in) {
      ReportFailure(kExitOutput, "cannot add to the zip file", file, std::strerror(errno));
      continue;
    }
    // Entries keep the recorded path, without the leading '/' that a zip
    // entry name may not carry.
    const char* entry = file;
    while (*entry == '/') ++entry;
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    bool ok = zipOpenNewFileInZip(zf, entry, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION) == ZIP_OK;
    size_t got;
    errno = 0;
    while (ok && (got = std::fread(block.data(), 1, block.size(), in)) > 0)
      ok = zipWriteInFileInZip(zf, block.data(), static_cast<unsigned>(got)) == ZIP_OK;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (zipCloseFileInZip(zf) != ZIP_OK) ok = false;
    if (!ok) {
      // The file stays whatever the delete flag says.
      ReportFailure(kExitOutput, "cannot add to the zip file", file, errno ? std::strerror(errno) : name);
    } else if (delete_zipped && std::remove(file) != 0) {
      ReportFailure(kExitOutput, "cannot delete the zipped file", file, std::strerror(errno));
    }
  }
  errno = 0;
  const int closed = zipClose(zf, nullptr);
  if (closed != ZIP_OK)
    ReportFailure(kExitOutput, "cannot make the zip file", name, errno ? std::strerror(errno) : nullptr);
  return closed;
}

void CollectReportFolderFiles(const char* output_path) {
  if (!output_path || CountWrittenFiles() == 0 || GetProcessStatus() != kStatusOk) return;
  const char* slash = std::strrchr(output_path, '/');
  std::string pattern = slash ? std::string(output_path, static_cast<size_t>(slash - output_path) + 1)
                              : std::string();
  pattern += "*";
  AddWildcardWrittenFiles(pattern.c_str());
}

int SendNotificationMail() {
  PrintCatalogMessage(kMsgEmailing);
  const char* body =
      std::strlen(gSettings.post_emailmsg) > 2 ? gSettings.post_emailmsg : kDefaultMailBody;
  char zip[kPathTokenBufferSize] = "";
  if (gSettings.post_emailattachreport && !MakeZipName(gSettings.out, zip, sizeof zip)) zip[0] = '\0';
  return SendSmtpMail(gSettings.post_email, gSettings.post_emailfrom, gSettings.post_emailsub, body,
                      gSettings.post_emailsmtp, gSettings.post_emailattachreport ? 1 : 0, zip);
}

int PostProcessReport(int stopped) {
  if (stopped) {
    DebugLog("Post processing skipped... stopped.");
    StopWrittenFileList();
    return GetProcessStatus();
  }
  SettingsRecord& s = gSettings;
  const bool mail_zip = s.post_emailon && s.post_emailattachreport;
  char zip_name[kPathTokenBufferSize] = "";
  bool zip_made = false;
  if (s.postproc_rarchive || mail_zip) {
    ShowStatus("Archiving zip...");
    // Failures are told by the zipping itself.
    const int zipped = ZipWrittenFiles(s.out, zip_name, sizeof zip_name, s.post_delreport);
    zip_made = zipped == ZIP_OK && zip_name[0];
  }

  // A log a web request named is only read: never compressed, uploaded or
  // deleted after the run.
  bool web_logs = false;
  for (int i = 0; i < gInputLogs.count; ++i) web_logs = web_logs || IsWebNamedLog(gInputLogs.names[i]);
  if (web_logs && (s.postproc_larchive || s.post_uplog))
    ShowStatus("Logs named from the web are not compressed, uploaded or deleted.");

  if (s.postproc_larchive && gInputLogs.count > 0 && !web_logs) {
    PrintCatalogMessage(kMsgCompressing, 0, 0);
    CompressInputLogs(s.postproc_deletelog);
    DebugLog("Your log file been compressed.\n\n");
    s.postproc_deletelog = 0;
  }

  if (s.post_upreport && !IsUrl(s.post_reportloc)) {
    ReportFailure(kExitOutput, "cannot upload the report to", Masked(s.post_reportloc).c_str(),
                  "not an FTP URL (ftp://user:password@host/path/)");
  } else if (s.post_upreport) {
    PrintCatalogMessage(kMsgUploadingReport);
    if (s.post_upreport == 2) CollectReportFolderFiles(s.out);
    const int result = FtpUploadReport(s.post_reportloc, s.post_delreport, s.postproc_rarchive, s.out);
    const std::string shown = Masked(s.post_reportloc);
    // A file that did not go is told by the upload itself.
    if (result == 0)
      DebugPrintf("Your usage report has been uploaded to %s.\n\n", shown.c_str());
    else if (result == 1)
      ReportFailure(kExitOutput, "cannot upload the report to", shown.c_str(), "server not reached");
    else if (result == 3)
      ReportFailure(kExitOutput, "cannot upload the report to", shown.c_str(), "no zip name for the report");
  }

  if (s.post_uplog && !web_logs && !IsUrl(s.post_logloc)) {
    ReportFailure(kExitOutput, "cannot upload the logs to", Masked(s.post_logloc).c_str(),
                  "not an FTP URL (ftp://user:password@host/path/)");
  } else if (s.post_uplog && !web_logs) {
    PrintCatalogMessage(kMsgUploadingLogs);
    const int result = FtpUploadLogs(s.post_logloc, s.postproc_deletelog, s.postproc_larchive,
                                     gInputLogs.names, gInputLogs.count);
    const std::string shown = Masked(s.post_logloc);
    if (result == 0)
      DebugPrintf("Logs uploaded to %s.\n\n", shown.c_str());
    else if (result == 1)
      ReportFailure(kExitOutput, "cannot upload the logs to", shown.c_str(), "server not reached");
  }

  if (s.post_emailon) {
    const int sent = SendNotificationMail();
    if (sent != 0) {
      const char* reason = !s.post_emailsmtp[0] ? "no mail server set"
                           : sent == 1          ? "the mail server's name does not resolve or no socket can be made"
                           : sent == 2          ? "the connection to the mail server failed"
                                                : "the mail server refused the mail or an address";
      ReportFailure(kExitOutput, "cannot send the notification mail to", s.post_email, reason);
    }
    if (!s.postproc_rarchive && s.post_emailattachreport && zip_made) std::remove(zip_name);
  }

  StopWrittenFileList();
  return GetProcessStatus();
}
