/*
 * Opens, renames and removes output files, either by the plain call or, while roots are set,
 * relative to a folder descriptor. A confined path is split into parts, matched against the roots
 * and walked one folder at a time; the last name is then used on the open descriptor, so swapping
 * a folder on the path afterwards does not redirect the call. Failures are reported through errno,
 * which is saved around each cleanup that could change it. The roots have no lock and must not
 * change while a writer is at work.
 */
#include "common/confined_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The folders a web run may write below; empty: no confinement.
std::vector<std::string> gRoots;

// The parts of `path` made absolute; "." dropped, ".." taken back (what
// is left is walked without following links, so a link the ".." went
// through is refused there).
bool SplitAbsolute(const char* path, std::vector<std::string>* parts) {
  std::string full = path;
  if (full.empty()) return false;
  if (full[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    full = std::string(cwd) + "/" + full;
  }
  // "/srv/./a/../b/" leaves "srv" and "b". A final slash yields one empty part, which is dropped.
  for (size_t at = 0; at <= full.size();) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    std::string part = full.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the top ".." has nothing to take back and stays there, as "/.." does in the file
      // system.
      if (!parts->empty()) parts->pop_back();
      continue;
    }
    parts->push_back(std::move(part));
  }
  return true;
}

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "/" + parts[i];
  return out.empty() ? "/" : out;
}

// One step down from `folder` (which it closes): never through a link.
int StepDown(int folder, const std::string& part, bool create) {
  // O_NOFOLLOW covers just the last name of a path, which is why each call is given a single part.
  int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // EEXIST is accepted because another process may have made the folder in between; the second
  // open still refuses a link.
  if (next < 0 && errno == ENOENT && create) {
    // The user's umask decides who may read the reports.
    if (mkdirat(folder, part.c_str(), 0777) == 0 || errno == EEXIST)
      next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (next < 0) {
    // With O_DIRECTORY a link can fail as ENOTDIR, so the entry itself is looked at and ELOOP
    // reported for a link. The error is kept aside because fstatat and close may overwrite errno.
    int error = errno;
    struct stat st;
    if (fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) error = ELOOP;
    close(folder);
    errno = error;
    return -1;
  }
  close(folder);
  return next;
}

// The folder of parts[0..count), opened below a root: the longest leading
// part that is a root (as written or once resolved) is opened from "/"
// along its resolved path, the rest part by part; no link is followed.
int OpenConfined(const std::vector<std::string>& parts, size_t count, bool create) {
  // The longest prefix is tried first, down to "/" at k = 0: for srv, out, jan and the root
  // /srv/out, the match comes at k = 2.
  for (size_t k = count + 1; k-- > 0;) {
    const std::string prefix = Join(parts, k);
    const std::string* root = nullptr;
    char real[PATH_MAX];
    // A prefix that does not exist yet cannot be resolved and is compared as written; a shorter
    // one may then match.
    const bool resolved = realpath(prefix.c_str(), real) != nullptr;
    for (const std::string& r : gRoots)
      if (r == prefix || (resolved && r == real)) root = &r;
    if (!root) continue;
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> steps;
    SplitAbsolute(root->c_str(), &steps);
    // The root's own parts replace the matched prefix, so a link in the prefix as written is not
    // walked.
    for (size_t i = k; i < count; ++i) steps.push_back(parts[i]);
    for (const std::string& step : steps) {
      // StepDown has already closed the folder it failed on, so nothing is left open.
      if (folder < 0) break;
      folder = StepDown(folder, step, create);
    }
    return folder;
  }
  errno = EXDEV;
  return -1;
}

}  // namespace

void SetOutputConfinement(const std::vector<std::string>& roots) { gRoots = roots; }
void ClearOutputConfinement() { gRoots.clear(); }
bool IsOutputConfined() { return !gRoots.empty(); }

int OpenOutputFolder(const char* path, std::string* name, bool create) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  if (!IsOutputConfined()) {
    const char* slash = std::strrchr(path, '/');
    if (name) *name = slash ? slash + 1 : path;
    // The slash stays in the folder, so "/a.txt" opens "/" and not an empty name.
    std::string folder = slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : ".";
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  std::vector<std::string> parts;
  // A path that comes down to "/" names no file and is refused.
  if (!SplitAbsolute(path, &parts) || parts.empty()) {
    errno = EXDEV;
    return -1;
  }
  if (name) *name = parts.back();
  // The last part is neither opened nor checked here; that is left to the caller.
  return OpenConfined(parts, parts.size() - 1, create);
}

int OpenOutputFd(const char* path, int flags, mode_t mode) {
  if (!IsOutputConfined()) return open(path, flags, mode);
  std::string name;
  const int folder = OpenOutputFolder(path, &name, false);
  if (folder < 0) return -1;
  // O_NOFOLLOW here extends the rule to the file itself, which the folder walk did not look at.
  int fd = openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  const int error = errno;
  close(folder);
  errno = error;
  return fd;
}

FILE* OpenOutputStream(const char* path, const char* mode) {
  if (!IsOutputConfined()) return std::fopen(path, mode);
  // "r+" becomes O_RDWR, "w" O_WRONLY with create and truncate, "a" O_WRONLY with create and
  // append.
  int flags = std::strchr(mode, '+') ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  const int fd = OpenOutputFd(path, flags, 0666);
  if (fd < 0) return nullptr;
  // On success the stream owns fd; on failure it is still ours to close.
  FILE* file = fdopen(fd, mode);
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

int RenameOutput(const char* from, const char* to) {
  if (!IsOutputConfined()) return std::rename(from, to);
  std::string from_name, to_name;
  const int from_folder = OpenOutputFolder(from, &from_name, false);
  if (from_folder < 0) return -1;
  const int to_folder = OpenOutputFolder(to, &to_name, false);
  int result = to_folder < 0 ? -1 : renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str());
  // Holds the error of the rename or of the failed second folder, whichever came last, across both
  // closes.
  const int error = errno;
  close(from_folder);
  if (to_folder >= 0) close(to_folder);
  errno = error;
  return result;
}

int RemoveOutput(const char* path) {
  if (!IsOutputConfined()) return unlink(path);
  std::string name;
  const int folder = OpenOutputFolder(path, &name, false);
  if (folder < 0) return -1;
  // Removes the name itself: a link goes, its target stays.
  const int result = unlinkat(folder, name.c_str(), 0);
  const int error = errno;
  close(folder);
  errno = error;
  return result;
}

int MakeOutputFolders(const char* path) {
  std::vector<std::string> parts;
  if (!path || !SplitAbsolute(path, &parts)) {
    errno = ENOENT;
    return -1;
  }
  // Every part is a folder here, so the full count is passed. With no roots set nothing matches
  // and the result is -1 with EXDEV.
  const int folder = OpenConfined(parts, parts.size(), true);
  if (folder < 0) return -1;
  close(folder);
  return 0;
}

const char* OutputErrorText(int error) {
  // Without a confinement both codes keep their ordinary system meaning and wording.
  if (IsOutputConfined() && error == ELOOP)
    return "a folder on its way or the file is a link, which a run from the web never follows";
  if (IsOutputConfined() && error == EXDEV) return "outside the folders a run from the web may write";
  return std::strerror(error);
}
