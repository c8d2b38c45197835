/*
 * Sends the written report files, a zipped report or the input logs to an FTP server.
 * FtpUploadReport and FtpUploadLogs each log in through OpenLocation, pass their files to
 * FtpUploadFile over that one connection and close it at the end. The process status is checked
 * between files and between blocks, so a stopped run ends the upload early. A local file is
 * deleted only when asked for and after FtpUploadFile returned 1 for it.
 */
#include "shell/ftp_upload.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "engine/core/diagnostics.h"
#include "common/status.h"
#include "common/url.h"
#include "netclient/ftp_client.h"
#include "netclient/net_socket.h"
#include "shell/postprocess.h"
#include "common/written_files.h"

namespace {

constexpr int kMsgCopying = 631;        // "Coping file %s"
constexpr int kMsgLocalOpenFailed = 671;  // "Error, failed to open local file (%s)"
constexpr int kMsgUploadingTo = 1015;     // "Uploading to %s..."
// Tries at opening one remote file, the first included.
constexpr int kOpenTries = 6;

// The folder FtpUploadFile last asked the server to make. It is kept between files, so repeated
// failures in one folder send the request only once in a row.
std::string last_remote_folder;

// A file that did not go stays where it is, and that is told.
void TellUnsent(const std::string& local, int result) {
  ReportFailure(kExitOutput, "cannot upload", local.c_str(),
                result == -1 ? "the file cannot be opened" : "not (wholly) sent; the file stays");
}

// A file sent with the delete flag; one that cannot be deleted is told.
void DeleteSent(const std::string& local) {
  if (std::remove(local.c_str()) != 0)
    ReportFailure(kExitOutput, "cannot delete the uploaded file", local.c_str(), std::strerror(errno));
}

// The folder part of a path, through its last '/' ("" without one).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Remote folder and a name below it, with exactly one '/' between them.
std::string JoinRemote(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Drops or adds the slash as needed: "logs/" with "/a.log" and "logs" with "a.log" both give
  // "logs/a.log".
  if (folder.back() == '/') return folder + (name.size() && name[0] == '/' ? name.substr(1) : name);
  return folder + (name.size() && name[0] == '/' ? "" : "/") + name;
}

// A path below the folder, or the file name alone for one elsewhere.
std::string BelowFolder(const std::string& path, const std::string& folder) {
  // The folder is compared as plain text and should end in '/', as FolderOf returns it:
  // "/out/img/a.png" below "/out/" gives "img/a.png". An empty folder always gives the file name
  // alone.
  if (!folder.empty() && path.compare(0, folder.size(), folder) == 0) return path.substr(folder.size());
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Location {
  std::string host, user, password, path;
};

// Splits an FTP location and logs in; null (with the failure shown) when the
// server cannot be reached.
FtpConnection* OpenLocation(const char* location, Location& where, const char* status_format) {
  if (!SplitFtpUrl(location, where.host, where.user, where.password, where.path)) return nullptr;
  where.path = ExpandedPathTokens(where.path.c_str());
  // A location without a user or password falls back to an anonymous login.
  if (where.user.empty()) where.user = "ftp";
  if (where.password.empty()) where.password = GetFtpAnonymousPassword();
  // Cleared so that an error number left by earlier work cannot pass for one from this attempt.
  errno = 0;
  FtpConnection* conn = FtpServerOpen(where.host.c_str(), where.user.c_str(), where.password.c_str());
  if (!conn) {
    ReportFtpServerOpenFailure(where.host.c_str());
    return nullptr;
  }
  // The caller's format must take exactly three strings, in the order user, host, path.
  StatusPrintf(status_format, where.user.c_str(), where.host.c_str(), where.path.c_str());
  return conn;
}

}  // namespace

// Gives 1 when the whole file was sent and confirmed, 0 when the run was stopped, -1 when the
// local file cannot be opened and -3 for a missing argument or a failed transfer. Callers rely on
// 0 to tell a stop from a failure.
int FtpUploadFile(FtpConnection* conn, const char* local, const char* remote) {
  if (!conn || !local || !remote) return -3;
  if (GetProcessStatus() != kStatusOk) return 0;
  FILE* in = std::fopen(local, "rb");
  if (!in) {
    PrintCatalogMessage(kMsgLocalOpenFailed, local);
    return -1;
  }
  std::string path = remote;
  // Backslashes become '/' before FolderOf looks for the folder part, which it finds by '/' alone.
  for (char& c : path)
    if (c == '\\') c = '/';

  int data = -1;
  for (int attempt = 0; attempt < kOpenTries && data < 0; ++attempt) {
    data = FtpOpenWrite(conn, path.c_str());
    if (data >= 0) break;
    const std::string folder = FolderOf(path);
    // The folder is made only after an open failed, so existing folders cost no extra request. For
    // "r/a/x.html" a failed first try makes "r/a/" and the second try opens again; further
    // failures only repeat the open.
    if (folder != last_remote_folder) {
      StatusPrintf("Making dir (%s)", folder.c_str());
      FtpMakeDir(conn, folder.c_str());
      last_remote_folder = folder;
    }
    DebugLog("Trying again to write to server...");
  }

  bool all_sent = false;
  if (data >= 0) {
    PrintCatalogMessage(kMsgUploadingTo, path.c_str());
    struct stat st {};
    // A size that cannot be read becomes 0, and the percentage below then shows 100 instead of
    // dividing by zero.
    const long long size = fstat(fileno(in), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    long long sent = 0;
    char block[4096];
    bool failed = false;
    while (GetProcessStatus() == kStatusOk) {
      const size_t got = std::fread(block, 1, sizeof block, in);
      if (got == 0) {
        // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
        failed = std::ferror(in) != 0;
        break;
      }
      if (!SendAll(data, block, got)) {
        failed = true;
        break;
      }
      sent += static_cast<long long>(got);
      // Multiplied first, in long long: 4096 of 16384 bytes gives 25, where dividing first would
      // give 0.
      const int percent = size > 0 ? static_cast<int>(sent * 100 / size) : 100;
      StatusPrintf("Uploading %s  (%lld bytes %d%%)", path.c_str(), sent, percent);
    }
    // The upload counts only when the server confirms the whole file.
    const int confirmed = FtpEndTransfer(conn, data);
    all_sent = !failed && GetProcessStatus() == kStatusOk && confirmed;
    if (all_sent) DebugLog("Uploaded complete.");
    DebugLog("Ftp File Closed");
  }
  std::fclose(in);
  // A stop outranks the outcome: 0 is returned even if the last block went through, and callers
  // then keep the local file.
  if (GetProcessStatus() != kStatusOk) return 0;
  return all_sent ? 1 : -3;
}

// Returns the number of files sent, or -1 when a local file cannot be opened or the run is stopped
// between or during its blocks. A failed transfer (-3) is told and skipped, and the next file is
// tried.
int FtpUploadWrittenFiles(FtpConnection* conn, const char* location, const char* folder,
                          const char* remote_folder, int delete_sent) {
  int handled = 0;
  const int count = CountWrittenFiles();
  // The written-files list is numbered from 1, hence the inclusive end.
  for (int i = 1; i <= count && conn && GetProcessStatus() == kStatusOk; ++i) {
    const char* file = GetWrittenFile(i);
    if (!file || !IsUrl(location)) continue;
    const std::string local = file;
    const std::string remote = JoinRemote(remote_folder ? remote_folder : "",
                                          BelowFolder(local, folder ? folder : ""));
    const int result = FtpUploadFile(conn, local.c_str(), remote.c_str());
    if (result == -1) {
      TellUnsent(local, result);
      return -1;
    }
    if (result == 0) {
      DebugLog("FTP Stopped");
      return -1;
    }
    if (result != 1) {
      TellUnsent(local, result);  // the file stays and does not count
      continue;
    }
    if (delete_sent) DeleteSent(local);
    ++handled;
  }
  return handled;
}

// Returns 0 when all went well or there was nothing to do, 1 when the login failed, 3 when no zip
// name could be made and 4 when something was not sent.
int FtpUploadReport(const char* location, int delete_sent, int zip, const char* output_path) {
  if (CountWrittenFiles() == 0 || GetProcessStatus() != kStatusOk) return 0;
  if (!location || !IsUrl(location)) {
    DebugLog("Report upload: the location is no FTP URL");
    return 0;
  }
  Location where;
  FtpConnection* conn = OpenLocation(location, where, "FTP %s@%s/%s");
  if (!conn) return 1;
  // Expanded so that it can match the start of the written files' paths; BelowFolder then keeps
  // their subfolders on the server.
  const std::string folder = ExpandedPathTokens(FolderOf(output_path ? output_path : "").c_str());
  int result = 0;
  if (!zip) {
    const int handled = FtpUploadWrittenFiles(conn, location, folder.c_str(), where.path.c_str(),
                                              delete_sent);
    if (handled < 1)
      DebugLog("Upload canceled");
    else
      DebugPrintf("%d files uploaded.", handled);
    // Compares with the full count, so 4 of 5 files sent gives 4, and so does the -1 of an upload
    // cut short.
    if (handled < CountWrittenFiles()) result = 4;
  } else {
    char zip_name[kPathTokenBufferSize];
    if (!MakeZipName(output_path, zip_name, sizeof zip_name)) {
      FtpClose(conn);
      return 3;
    }
    const std::string remote = JoinRemote(where.path, BelowFolder(zip_name, folder));
    const int sent = FtpUploadFile(conn, zip_name, remote.c_str());
    if (sent != 1) {
      result = 4;
      // A sent value of 0 is a stop, not a failure of the file, so nothing is told about it.
      if (sent != 0) TellUnsent(zip_name, sent);
    }
    if (delete_sent && sent == 1) {
      DebugPrintf("Deleting local zip file %s", zip_name);
      DeleteSent(zip_name);
    }
  }
  FtpClose(conn);
  DebugLog("Ftp Site Closed");
  return result;
}

// Returns 0 when no upload failed, 1 when the login failed, 2 for an empty list and 4 when at
// least one log was not sent. A failed log does not end the loop; the ones after it are still
// tried.
int FtpUploadLogs(const char* location, int delete_sent, int compressed, const char* const* logs,
                  int count) {
  if (!logs || count <= 0) return 2;
  if (!location || !IsUrl(location)) {
    PrintCatalogMessage(kMsgCopying, ".");
    return 0;
  }
  Location where;
  FtpConnection* conn = OpenLocation(location, where, "FTP: %s@%s/%s");
  if (!conn) return 1;
  int result = 0;
  for (int i = 0; i < count && GetProcessStatus() == kStatusOk; ++i) {
    if (!logs[i]) continue;
    const std::string local = ExpandedPathTokens(logs[i]);
    if (IsUrl(local.c_str())) continue;  // a fetched log has no local file to send
    // With an empty folder only the file name is left, so logs from different local folders all
    // land directly in the remote one.
    std::string name = BelowFolder(local, "");
    if (compressed && name.find(".gz") == std::string::npos) name += ".gz";
    const std::string remote = JoinRemote(where.path, name);
    const int sent = FtpUploadFile(conn, local.c_str(), remote.c_str());
    if (sent != 1) {
      result = 4;
      if (sent != 0) TellUnsent(local, sent);
    }
    if (delete_sent && sent == 1) DeleteSent(local);
  }
  FtpClose(conn);
  return result;
}
