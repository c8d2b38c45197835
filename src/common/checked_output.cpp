#include "common/checked_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/confined_output.h"
#include "common/run_failures.h"
#include "common/settings_access.h"
#include "common/written_files.h"

namespace {

struct CheckedFile {
  int fd = -1;
  std::string final_path;  // where the file belongs
  std::string temp_path;   // empty when written in place
  int error = 0;           // first write error
  FILE* stream = nullptr;  // the stream over this cookie
  int temp_slot = -1;      // the temporary, removed should the run be stopped
  ~CheckedFile() { ForgetRunTemp(temp_slot); }
};

// A complete page kept under its temporary name until the run decides.
struct HeldPage {
  std::string temp_path;
  std::string final_path;
  int temp_slot = -1;
};

// Open checked files by stream, for truncation and the end-of-run sweep.
// Written by the report writers' thread(s); guarded by the mutex.
struct CheckedRegister {
  std::mutex lock;
  std::unordered_map<FILE*, CheckedFile*> open;
  bool holding = false;
  std::vector<HeldPage> held;  // in the order the pages were completed
  // Per folder, the leftover temporaries of killed runs not yet removed.
  std::unordered_map<std::string, std::vector<std::string>> leftovers;
  std::atomic<int> failed{0};
  std::atomic<int> first_error{0};
};

CheckedRegister& Register() {
  static CheckedRegister r;
  return r;
}

void Fail(const std::string& final_path, int error) {
  CheckedRegister& r = Register();
  int expected = 0;
  if (r.failed.compare_exchange_strong(expected, 1)) {
    r.first_error = error;
    ReportFailure(kExitOutput, "cannot write report file", final_path.c_str(), OutputErrorText(error));
    // Stops the report writers: the pages after this one would fail too.
    if (auto stop = RegisteredCommonLayerHooks().output_failure) stop();
  } else {
    NoteFailure(kExitOutput);
  }
}

ssize_t WriteChecked(void* cookie, const char* data, size_t size) {
  auto* f = static_cast<CheckedFile*>(cookie);
  if (f->error) {
    errno = f->error;
    return 0;
  }
  size_t done = 0;
  while (done < size) {
    size_t want = size - done;
    ssize_t n = ::write(f->fd, data + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      f->error = n < 0 ? errno : ENOSPC;
      errno = f->error;
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t ReadChecked(void* cookie, char* data, size_t size) {
  auto* f = static_cast<CheckedFile*>(cookie);
  for (;;) {
    ssize_t n = ::read(f->fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

int SeekChecked(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<CheckedFile*>(cookie);
  off_t at = ::lseek(f->fd, static_cast<off_t>(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int CloseChecked(void* cookie) {
  auto* f = static_cast<CheckedFile*>(cookie);
  {
    CheckedRegister& r = Register();
    std::lock_guard<std::mutex> guard(r.lock);
    r.open.erase(f->stream);
  }
  int error = f->error;
  if (::close(f->fd) != 0 && !error) error = errno;
  // After a failed page the run is stopped: what is still open is not
  // complete and never replaces the page of an earlier run.
  const bool stopped = !error && Register().failed.load() != 0;
  if (stopped) {
    if (!f->temp_path.empty()) RemoveOutput(f->temp_path.c_str());
    delete f;
    errno = Register().first_error.load() ? Register().first_error.load() : EIO;
    return -1;
  }
  if (!error && !f->temp_path.empty()) {
    CheckedRegister& r = Register();
    std::unique_lock<std::mutex> guard(r.lock);
    if (r.holding) {
      // Still a temporary a stop removes: the slot goes with the page.
      r.held.push_back({f->temp_path, f->final_path, f->temp_slot});
      f->temp_slot = -1;
      guard.unlock();
      delete f;
      return 0;
    }
    guard.unlock();
    if (RenameOutput(f->temp_path.c_str(), f->final_path.c_str()) != 0) error = errno;
  }
  if (error) {
    // The earlier page, if any, stays as it was.
    if (!f->temp_path.empty()) RemoveOutput(f->temp_path.c_str());
    Fail(f->final_path, error);
  }
  delete f;
  if (error) {
    errno = error;
    return -1;
  }
  return 0;
}

// ".<name>.XXXXXX" as mkostemp makes it: a dot, a name, a dot and six
// letters or digits.
bool IsLeftoverTemp(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 9 || name[0] != '.' || name[n - 7] != '.') return false;
  for (size_t i = n - 6; i < n; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The temporary of a report file by the extension of the name inside it
// (".Countries.html.XXXXXX"): a hidden file of the user's own
// (".profile.backup", ".data.csv.backup": a word, where the random letters
// hold a capital or a digit all but always) is none.
bool IsReportFileTemp(const char* name) {
  static constexpr const char* kExtensions[] = {".html", ".htm", ".pdf", ".rtf", ".csv", ".xls",
                                                ".gif",  ".jpg", ".jpeg", ".png", ".bmp", ".svg"};
  const size_t length = std::strlen(name);
  bool random = false;
  for (size_t i = length - 6; i < length; ++i) random = random || !(name[i] >= 'a' && name[i] <= 'z');
  if (!random) return false;
  const std::string inner(name + 1, length - 8);
  const size_t dot = inner.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  for (const char* extension : kExtensions)
    if (strcasecmp(inner.c_str() + dot, extension) == 0) return true;
  return false;
}

// A run killed while writing can leave the temporary of a page in its
// folder. A folder is listed once, at the first page this process writes
// there, while the register's lock is held, so no temporary of this run is
// in the list (the output folder's lock keeps other runs out). Leftovers of
// report files go at once, whatever format left them; any other is removed
// only by the page of its own name.
void RemoveLeftoverTemps(CheckedRegister& r, const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> guard(r.lock);
  auto [it, first] = r.leftovers.try_emplace(dir);
  std::vector<std::string>& found = it->second;
  const int folder = OpenOutputFolder((dir + name).c_str(), nullptr, false);
  if (folder < 0) return;
  if (first) {
    DIR* d = ::fdopendir(::dup(folder));
    if (!d) {
      ::close(folder);
      return;
    }
    while (const dirent* entry = ::readdir(d)) {
      if (!IsLeftoverTemp(entry->d_name)) continue;
      // A page, document or graph of any format goes now: the run that left
      // it may have written another format than this one.
      struct stat st;
      if (IsReportFileTemp(entry->d_name) && ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlinkat(folder, entry->d_name, 0);
      else
        found.emplace_back(entry->d_name);
    }
    ::closedir(d);
  }
  for (size_t i = 0; i < found.size();) {
    const std::string& temp = found[i];
    if (temp.size() != name.size() + 8 || temp.compare(1, name.size(), name) != 0) {
      ++i;
      continue;
    }
    struct stat st;
    if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folder, temp.c_str(), 0);
    found[i] = found.back();
    found.pop_back();
  }
  ::close(folder);
}

// Six letters or digits, as mkostemp would pick them.
std::string RandomTempSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
  return suffix;
}

// The permissions a new file gets from the user's umask.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Stops holding and hands over the pages held so far.
std::vector<HeldPage> EndHolding() {
  CheckedRegister& r = Register();
  std::vector<HeldPage> held;
  std::lock_guard<std::mutex> guard(r.lock);
  r.holding = false;
  held.swap(r.held);
  return held;
}

}  // namespace

FILE* OpenCheckedOutput(const char* path, const char* mode) {
  CheckedRegister& r = Register();
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (r.failed) {
    errno = r.first_error ? r.first_error.load() : EIO;
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  auto* f = new CheckedFile;
  f->final_path = path;
  struct stat st;
  const bool in_place = ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
  if (in_place) {
    f->fd = OpenOutputFd(path, (update ? O_RDWR : O_WRONLY) | O_TRUNC | O_CLOEXEC, 0);
  } else {
    // ".<name>.XXXXXX" beside the page: the rename stays on one file system.
    std::string dir, name;
    const char* slash = std::strrchr(path, '/');
    if (slash) {
      dir.assign(path, static_cast<size_t>(slash - path) + 1);
      name = slash + 1;
    } else {
      name = path;
    }
    RemoveLeftoverTemps(r, dir, name);
    // The name is registered before the file exists, so a stop that comes
    // between the two still removes it.
    const std::string stem = dir + "." + name + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temp = stem + RandomTempSuffix();
      BeginRunTempMaking();
      const int slot = RegisterRunTemp(temp.c_str());
      f->fd = OpenOutputFd(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const int open_error = errno;
      EndRunTempMaking();
      errno = open_error;
      if (f->fd >= 0) {
        f->temp_path = std::move(temp);
        f->temp_slot = slot;
        ::fchmod(f->fd, NewFileMode());
        break;
      }
      ForgetRunTemp(slot);
      if (errno != EEXIST) break;
    }
  }
  if (f->fd < 0) {
    int error = errno;
    // Told once; the pages after it would fail the same way.
    Fail(f->final_path, error);
    delete f;
    errno = error;
    return nullptr;
  }
  cookie_io_functions_t io{ReadChecked, WriteChecked, SeekChecked, CloseChecked};
  FILE* file = fopencookie(f, update ? "w+" : "w", io);
  if (!file) {
    int error = errno;
    ::close(f->fd);
    if (!f->temp_path.empty()) RemoveOutput(f->temp_path.c_str());
    delete f;
    errno = error;
    return nullptr;
  }
  f->stream = file;
  std::lock_guard<std::mutex> guard(r.lock);
  r.open[file] = f;
  return file;
}

int TruncateOutputFile(FILE* file) {
  if (!file) return -1;
  std::fflush(file);
  CheckedRegister& r = Register();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.open.find(file);
    if (it != r.open.end()) return ::ftruncate(it->second->fd, 0);
  }
  int fd = fileno(file);
  return fd >= 0 ? ::ftruncate(fd, 0) : -1;
}

int CloseCheckedOutputs() {
  CheckedRegister& r = Register();
  std::unordered_map<FILE*, CheckedFile*> left;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    left.swap(r.open);
  }
  for (auto& entry : left) std::fclose(entry.first);
  return static_cast<int>(left.size());
}

void HoldOutputRenames() {
  CheckedRegister& r = Register();
  std::lock_guard<std::mutex> guard(r.lock);
  r.holding = true;
}

int ReleaseHeldOutputs() {
  // After a failed page the set is not whole: the earlier one stays.
  if (Register().failed.load() != 0) {
    DiscardHeldOutputs();
    return 0;
  }
  const std::vector<HeldPage> held = EndHolding();
  // A stop in the middle would leave a mix of this report and the earlier
  // one: the signals wait until every page is in place.
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  int done = 1;
  for (const HeldPage& page : held) {
    if (page.temp_path.empty()) {
      RemoveOutput(page.final_path.c_str());  // a removal waiting its turn
    } else if (RenameOutput(page.temp_path.c_str(), page.final_path.c_str()) != 0) {
      const int error = errno;
      RemoveOutput(page.temp_path.c_str());
      Fail(page.final_path, error);
      done = 0;
    }
    ForgetRunTemp(page.temp_slot);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return done;
}

void DiscardHeldOutputs() {
  const std::vector<HeldPage> held = EndHolding();
  for (const HeldPage& page : held) {
    if (!page.temp_path.empty()) RemoveOutput(page.temp_path.c_str());
    ForgetRunTemp(page.temp_slot);
  }
}

std::string HeldOutputPath(const std::string& path) {
  CheckedRegister& r = Register();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto page = r.held.rbegin(); page != r.held.rend(); ++page)
    if (page->final_path == path) return page->temp_path.empty() ? path : page->temp_path;
  return path;
}

void RemoveOutputFile(const std::string& path) {
  CheckedRegister& r = Register();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.holding) {
      for (HeldPage& page : r.held) {
        if (page.final_path != path || page.temp_path.empty()) continue;
        RemoveOutput(page.temp_path.c_str());
        ForgetRunTemp(page.temp_slot);
        page.temp_slot = -1;
        page.temp_path.clear();  // now a removal in its turn
      }
      r.held.push_back({std::string(), path, -1});
      return;
    }
  }
  RemoveOutput(path.c_str());
}

bool OutputWritingFailed() { return Register().failed.load() != 0; }

void TellReportOpenFailure(const char* path, int error) {
  if (OutputWritingFailed()) {
    NoteFailure(kExitOutput);
    return;
  }
  ReportFailure(kExitOutput, "cannot write report file", path, std::strerror(error));
}

void ClearOutputFailure() {
  Register().failed = 0;
  Register().first_error = 0;
}

