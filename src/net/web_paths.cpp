/*
 * Decides which local paths a web request may have the program read or write. A path is resolved
 * to where it really leads, links included, and must then lie below a root folder.
 * FixWebStartFolders has to run first: it fills the roots and start values the checks use, and
 * these have no lock, so it must finish before server threads read them. Around a changed option,
 * TakeWebPathSettings keeps the old values and CheckWebPathSettings puts refused ones back.
 * CheckWebRunPaths tests the written paths again for a run, since links may have changed
 * meanwhile.
 */
#include "net/web_paths.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "common/files.h"
#include "common/pathtokens.h"
#include "engine/inputs/logprobe.h"
#include "settings/home_folder_access.h"
#include "settings/input_logs.h"
#include "engine/database/database.h"
#include "settings/settings_files.h"

namespace {

// Where the web may have the program write (the output, database and DNS
// cache folders given at start), and what it may read (those and the
// folders of the logs given at start).
std::vector<std::string> gWriteRoots;
// Starts as a copy of the write roots, so a folder that may be written may also be read.
std::vector<std::string> gReadRoots;
// Accepted for templates only; logs and written files are not allowed here by this folder alone.
std::string gTemplatesRoot;
std::string gReportFolder;
std::string gReportFile;
// The settings as text, where entry i belongs to row i of kPathFields.
WebPathSettings gStartValues;
WebPathSettings gStartResolved;  // where each start value led at start
// Guards gWebNamedLogs only.
std::mutex gNamedLock;
std::set<std::string> gWebNamedLogs;

// The path settings a web request can set, and whether each is a template
// (read, may come from the home folder) or a file the program writes.
struct PathField {
  const char* option;
  // Gives the text buffer inside the record, not a copy, so CheckWebPathSettings can write an old
  // value back; size is that buffer's capacity.
  char* (*field)(SettingsRecord*);
  size_t size;
  bool template_file;
  bool query_run;  // written by a query's run too (no report)
};

// The row order is the index into WebPathSettings::values, which lines up start values, snapshots
// and checks. A path option without a row here is not seen by these checks.
const PathField kPathFields[] = {
    {"out", [](SettingsRecord* s) { return s->out; }, sizeof(SettingsRecord::out), false, false},
    {"dnrfile", [](SettingsRecord* s) { return s->dnrfile; }, sizeof(SettingsRecord::dnrfile), false, true},
    {"database_file", [](SettingsRecord* s) { return s->database_file; }, sizeof(SettingsRecord::database_file), false, true},
    {"billingsetup_outputfile", [](SettingsRecord* s) { return s->billingsetup_outputfile; },
     sizeof(SettingsRecord::billingsetup_outputfile), false, false},
    {"summary_template", [](SettingsRecord* s) { return s->summary_template; }, sizeof(SettingsRecord::summary_template),
     true, false},
    {"webcast_summary_template", [](SettingsRecord* s) { return s->webcast_summary_template; },
     sizeof(SettingsRecord::webcast_summary_template), true, false},
    {"PDFBannerFile", [](SettingsRecord* s) { return s->pdf.page.PDFBannerFile; }, sizeof(PDFPageSetup::PDFBannerFile), true, false},
};
constexpr size_t kPathFieldCount = sizeof kPathFields / sizeof kPathFields[0];
static_assert(kPathFieldCount <= sizeof(WebPathSettings::values) / sizeof(std::string));

// "index.html" gives ".", "/a" gives "/" and "/a/b" gives "/a".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Both paths must be resolved already. The character after the root must be a slash, so /srv/logs
// covers /srv/logs/a but not /srv/logs2. An empty path, which is what a failed resolution gives,
// is below nothing.
bool IsBelow(const std::string& path, const std::string& root) {
  if (path.empty() || root.empty()) return false;
  if (root == "/") return path[0] == '/';
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// Roots are stored resolved, because they are compared with resolved paths. A folder that cannot
// be resolved is dropped, and one already listed is not added twice.
void AddRoot(std::vector<std::string>& roots, const std::string& folder) {
  std::string real = ResolveWebPath(folder.c_str());
  if (real.empty()) return;
  for (const std::string& r : roots)
    if (r == real) return;
  roots.push_back(real);
}

bool IsUrl(const char* name) { return std::strstr(name, "://") != nullptr; }

bool IsBelowAny(const std::string& real, const std::vector<std::string>& roots) {
  for (const std::string& root : roots)
    if (IsBelow(real, root)) return true;
  return false;
}

// The path a run opens for a setting's value (path tokens expanded).
std::string RunPathOf(const char* value) {
  // Values longer than 1,023 characters are cut here.
  char raw[1024];
  std::snprintf(raw, sizeof raw, "%s", value);
  char expanded[1024];
  ExpandPathTokens(raw, expanded, sizeof expanded);
  return expanded;
}

}  // namespace

// Also resolves a path whose end does not exist yet: if /srv/link leads to /data,
// /srv/link/new/a.html becomes /data/new/a.html. An empty answer means it could not be resolved,
// and the folder checks then refuse it.
std::string ResolveWebPath(const char* path) {
  if (!path || !*path) return "";
  std::string full = path;
  if (full[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    full = std::string(cwd) + "/" + full;
  }
  // Strip parts from the end until what is left exists; those parts must
  // not be links (a dangling link would lead anywhere).
  std::vector<std::string> tail;
  std::string head = full;
  char real[PATH_MAX];
  while (!realpath(head.c_str(), real)) {
    size_t slash = head.rfind('/');
    if (slash == std::string::npos) return "";
    std::string part = head.substr(slash + 1);
    struct stat st;
    if (!part.empty() && part != "." && part != ".." && lstat(head.c_str(), &st) == 0) return "";
    tail.push_back(part);
    // A slash at 0 leaves "/", which realpath can resolve, so the walk ends there at the latest.
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  std::vector<std::string> parts;
  std::string base = real;
  // Starting at 1 skips the leading slash; for "/" alone no part is added.
  for (size_t at = 1; at <= base.size();) {
    size_t slash = base.find('/', at);
    if (slash == std::string::npos) slash = base.size();
    if (slash > at) parts.push_back(base.substr(at, slash - at));
    at = slash + 1;
  }
  // The parts were collected from the end, so they are read backwards. A ".." also removes parts
  // of the existing head: with /data present and new missing, /data/new/../../etc/x becomes
  // /etc/x, and the root check sees where it leads. At the top ".." has no effect.
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
    if (it->empty() || *it == ".") continue;
    if (*it == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(*it);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

void FixWebStartFolders(const SettingsRecord& settings) {
  SettingsRecord& s = const_cast<SettingsRecord&>(settings);
  // The lists are built aside and then replace the old ones whole, so a second call starts afresh.
  std::vector<std::string> write_roots;
  const std::string out = settings.out;
  // An empty out counts as report/index.html, so the report folder is then below the working
  // folder.
  gReportFolder = ResolveWebPath(FolderOf(out.empty() ? "report/index.html" : out).c_str());
  size_t slash = out.rfind('/');
  gReportFile = slash == std::string::npos ? out : out.substr(slash + 1);
  AddRoot(write_roots, FolderOf(out.empty() ? "report/index.html" : out));
  if (settings.database_file[0]) AddRoot(write_roots, FolderOf(settings.database_file));
  // The DNS cache's own default lives in the user's home folder, which is
  // no place for reports: only a cache named by the user adds its folder.
  // Without HOME there is no default cache.
  const char* home = std::getenv("HOME");
  const std::string default_cache = home && home[0] ? std::string(home) + "/.vtx45.dnr.cache" : std::string();
  if (settings.dnrfile[0] && default_cache != settings.dnrfile) AddRoot(write_roots, FolderOf(settings.dnrfile));
  // A folder that holds only logs is read, never written.
  std::vector<std::string> read_roots = write_roots;
  for (int i = 0; i < gInputLogs.count; ++i) {
    const char* name = gInputLogs.names[i];
    // A URL has no local folder to add.
    if (name && *name && !IsUrl(name)) AddRoot(read_roots, FolderOf(name));
  }
  // The folder of a pattern, also one that matched nothing yet.
  for (const std::string& folder : GivenInputLogFolders()) AddRoot(read_roots, folder);
  gWriteRoots = write_roots;
  gReadRoots = read_roots;
  gTemplatesRoot = ResolveWebPath((std::string(GetHomeFolder()) + "Templates").c_str());
  // Both forms are kept: the text tells whether a setting still has its start value, the resolved
  // path whether that value still leads to the same place.
  for (size_t i = 0; i < kPathFieldCount; ++i) {
    gStartValues.values[i] = kPathFields[i].field(&s);
    gStartResolved.values[i] =
        gStartValues.values[i].empty() ? "" : ResolveWebPath(RunPathOf(gStartValues.values[i].c_str()).c_str());
  }
}

const std::string& WebReportFolder() { return gReportFolder; }
const std::vector<std::string>& WebReadFolders() { return gReadRoots; }
const std::string& WebReportFileName() { return gReportFile; }

namespace {

bool IsWebReadAllowed(const char* path, std::string* reason) {
  if (IsUrl(path)) {
    if (reason) *reason = "not a local file";
    return false;
  }
  const bool inside = IsBelowAny(ResolveWebPath(path), gReadRoots);
  if (!inside && reason) *reason = "outside the start folders";
  return inside;
}

}  // namespace

bool IsWebPathAllowed(const char* path, bool template_file, std::string* reason) {
  // An empty setting names no file, so there is nothing to refuse.
  if (!path || !*path) return true;
  if (IsUrl(path)) {
    if (reason) *reason = "not a local file";
    return false;
  }
  std::string real = ResolveWebPath(path);
  if (!template_file) {
    if (!IsBelowAny(real, gWriteRoots)) {
      if (reason)
        *reason = IsBelowAny(real, gReadRoots) ? "outside the start folders (a folder of logs is never written)"
                                               : "outside the start folders";
      return false;
    }
    // Being below a write root is not enough, since such a folder can hold logs too.
    if (IsExistingLogFile(path)) {
      if (reason) *reason = "an existing log is never replaced";
      return false;
    }
    return true;
  }
  bool inside = IsBelowAny(real, gReadRoots);
  if (!inside && !gTemplatesRoot.empty()) {
    // A template's relative name is also looked for in the Templates folder.
    inside = IsBelow(real, gTemplatesRoot);
    // This applies only when the relative name does not exist from the working folder. The joined
    // path is resolved again, so "../x.html" ends outside Templates and is refused.
    if (!inside && path[0] != '/' && access(path, F_OK) != 0)
      inside = IsBelow(ResolveWebPath((gTemplatesRoot + "/" + path).c_str()), gTemplatesRoot);
  }
  if (!inside && reason) *reason = "outside the start folders";
  return inside;
}

// Tests the paths a run would write, after expanding their tokens. It goes on after a refusal, so
// the text names each refused setting, and the result is 0 if there was one.
int CheckWebRunPaths(const SettingsRecord& settings, bool report_run, std::string* refused) {
  SettingsRecord& s = const_cast<SettingsRecord&>(settings);
  int ok = 1;
  for (size_t i = 0; i < kPathFieldCount; ++i) {
    const PathField& f = kPathFields[i];
    const char* value = f.field(&s);
    // A query's run writes no report, so only dnrfile and database_file are tested for it;
    // templates are read and therefore skipped.
    if (!value[0] || f.template_file || (!report_run && !f.query_run)) continue;
    const std::string path = RunPathOf(value);
    std::string reason;
    if (gStartValues.values[i] == value) {
      // The owner's own start value: it must still lead where it led.
      if (ResolveWebPath(path.c_str()) == gStartResolved.values[i]) continue;
      reason = "it leads elsewhere than when the server started (a folder replaced by a link?)";
    } else if (IsWebPathAllowed(path.c_str(), false, &reason)) {
      continue;
    }
    if (refused) {
      if (!refused->empty()) refused->append("; ");
      refused->append(std::string(f.option) + " " + value + ": " + reason);
    }
    ok = 0;
  }
  return ok;
}

// Adds to the write roots the folders of start values that a run writes. The default DNS cache is
// one: its folder is kept out of the roots, so other paths there stay refused, yet it is listed
// here.
std::vector<std::string> WebRunWriteFolders() {
  std::vector<std::string> folders = gWriteRoots;
  for (size_t i = 0; i < kPathFieldCount; ++i) {
    const std::string& led = gStartResolved.values[i];
    if (kPathFields[i].template_file || led.empty()) continue;
    const std::string folder = FolderOf(led);
    bool known = false;
    for (const std::string& f : folders) known = known || f == folder;
    if (!known) folders.push_back(folder);
  }
  return folders;
}

bool IsWebLogAllowed(const char* name, std::string* reason) {
  if (!name || !*name) {
    if (reason) *reason = "no log named";
    return false;
  }
  if (IsUrl(name)) {
    if (reason) *reason = "only local logs can be named from the web";
    return false;
  }
  // The folder is tested before the file is touched, so a name outside the roots is neither opened
  // nor probed, and the reason does not tell whether it exists.
  if (!IsWebReadAllowed(name, reason)) return false;
  struct stat st;
  // Only a regular file passes; a pipe or device could block the probe that follows.
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (reason) *reason = "not a readable log file";
    return false;
  }
  int format = 0;
  // A low byte of 0 in the format means that no log format was recognised.
  if (ProbeLogFile(name, &format, nullptr, nullptr, nullptr) < 0 || (format & 0xff) == 0) {
    if (reason) *reason = "not recognised as a log";
    return false;
  }
  return true;
}

bool IsWebDatabaseAllowed(const char* name, std::string* reason) {
  if (!name || !*name || IsUrl(name)) {
    if (reason) *reason = "not a local file";
    return false;
  }
  std::string real = ResolveWebPath(name);
  // Tested against the write roots, so a folder that holds only logs is not enough.
  if (!IsBelowAny(real, gWriteRoots)) {
    if (reason) *reason = "outside the start folders";
    return false;
  }
  struct stat st;
  bool ok;
  if (stat(name, &st) == 0) {
    ok = S_ISREG(st.st_mode) && IsDatabaseFile(name);
  } else {
    // A new database needs the ending .vdb in either case, a name before it and an existing
    // folder: "a.vdb" passes, ".vdb" with its 4 characters does not.
    size_t length = std::strlen(name);
    ok = length >= 5 && strcasecmp(name + length - 4, ".vdb") == 0 &&
         stat(FolderOf(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  if (!ok && reason) *reason = "not a statistics database";
  return ok;
}

// To be taken before an option is applied; the texts are copied, so later changes to the record do
// not reach them.
WebPathSettings TakeWebPathSettings(const SettingsRecord& settings) {
  WebPathSettings taken;
  SettingsRecord& s = const_cast<SettingsRecord&>(settings);
  for (size_t i = 0; i < kPathFieldCount; ++i) taken.values[i] = kPathFields[i].field(&s);
  return taken;
}

int CheckWebPathSettings(SettingsRecord* settings, const WebPathSettings& before, std::string* refused) {
  int ok = 1;
  for (size_t i = 0; i < kPathFieldCount; ++i) {
    const PathField& f = kPathFields[i];
    char* value = f.field(settings);
    // Only a value that changed since the snapshot is tested, so one request is not refused for a
    // path it left alone.
    if (before.values[i] == value) continue;
    // The value it had at start stays possible.
    if (gStartValues.values[i] == value) continue;
    std::string reason;
    if (IsWebPathAllowed(value, f.template_file, &reason)) continue;
    if (refused) {
      if (!refused->empty()) refused->append("; ");
      refused->append(std::string(value) + ": " + reason);
    }
    // value points into the record, so the message above must be built before this overwrites it.
    // The old text came from the same buffer and fits.
    std::snprintf(value, f.size, "%s", before.values[i].c_str());
    ok = 0;
  }
  return ok;
}

void NoteWebNamedLog(const char* name) {
  if (!name) return;
  std::lock_guard<std::mutex> lock(gNamedLock);
  // The name is kept as given, not resolved, so IsWebNamedLog finds it only under the same
  // spelling.
  gWebNamedLogs.insert(name);
}

bool IsWebNamedLog(const char* name) {
  if (!name) return false;
  std::lock_guard<std::mutex> lock(gNamedLock);
  return gWebNamedLogs.count(name) != 0;
}
