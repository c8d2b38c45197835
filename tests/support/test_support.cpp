/*
 * Gives tests scratch folders, file access, child processes and small probes into the program's
 * own code. Paths made here start from one scratch folder, which has to be set before the first
 * TempDir or program run. RunProgram is the base for the other process helpers: RunXvltx adds the
 * binary and its environment, ReadPdfDecoded runs qpdf through it, and PrepareUnprivilegedRun
 * copies files with it. Failures come back as empty strings, false or -1 instead of exceptions, so
 * the caller has to check them.
 */
#include "support/test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "common/dates.h"
#include "common/sort.h"
#include "common/utf8.h"
#include "shell/scheduler.h"

namespace testsupport {

namespace {
// While this is empty, names built from it begin at the root folder, as in "/t1XXXXXX".
std::string g_scratch;
int g_counter = 0;
}  // namespace

void SetScratchDir(const std::string& dir) { g_scratch = dir; }

const std::string& ScratchDir() { return g_scratch; }

// The counter keeps names apart within the process, and mkdtemp fills in the rest. When that fails
// path_ stays empty, which tells the destructor there is nothing to remove.
TempDir::TempDir() {
  std::string tmpl = g_scratch + "/t" + std::to_string(++g_counter) + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// A missing file and an empty one both give an empty string; use FileExists to tell them apart.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The kernel ends comm with a newline, hence the one added here. Linux keeps only 15 characters of
// a thread name, so a longer one never matches. A thread that ends after the listing reads as
// empty and is not counted.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  for (const std::string& task : FilesIn("/proc/self/task"))
    if (ReadFile("/proc/self/task/" + task + "/comm") == name + "\n") ++count;
  return count;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void RemoveTree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a folder is itself unlinked and the folder it points
  // to keeps its contents.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        RemoveTree(path + "/" + e->d_name);
      }
      closedir(d);
    }
    // rmdir takes only empty folders, so the children have to go first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool PrepareUnprivilegedRun(const std::string& folder, UnprivilegedRun* run, std::string* why) {
  if (geteuid() != 0) {
    run->argv = {XVLTX_BINARY};
    run->home = XVLTX_HOME_DIR;
    return true;
  }
  if (!FileExists("/usr/bin/setpriv")) {
    *why = "needs setpriv (util-linux) to drop root";
    return false;
  }
  const std::string program = folder + "/xvltx";
  const std::string home = folder + "/home/";
  // The capital X in a+rX lets every account enter folders without making plain files executable.
  // The outer folder gets only a+x, enough to pass through it.
  RunResult copied = RunProgram({"/bin/sh", "-c",
                                 "cp '" + std::string(XVLTX_BINARY) + "' '" + program + "' && cp -R '" +
                                     XVLTX_HOME_DIR + "' '" + home + "' && chmod -R a+rX '" + program + "' '" +
                                     home + "' && chmod a+x '" + folder + "'"});
  if (copied.exit_code != 0) {
    *why = "cannot copy the program for another account: " + copied.out;
    return false;
  }
  run->argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program};
  run->home = home;
  return true;
}

std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // The size test comes first because the subtraction would wrap for a name shorter than the
      // suffix. An empty suffix matches every name.
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  // readdir promises no order, so sorting keeps results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Uses temporary files instead of pipes, so a child with much output cannot block while the parent
// waits for it. The exit code stays -1 when a file or the fork fails, or when a signal ends the
// child.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::vector<std::string>& env, const std::string& input) {
  RunResult result;
  std::string outName = g_scratch + "/run_out_XXXXXX";
  std::vector<char> outBuf(outName.begin(), outName.end());
  outBuf.push_back('\0');
  int outFd = mkstemp(outBuf.data());
  if (outFd < 0) return result;
  std::string inName = g_scratch + "/run_in_XXXXXX";
  std::vector<char> inBuf(inName.begin(), inName.end());
  inBuf.push_back('\0');
  int inFd = mkstemp(inBuf.data());
  if (inFd < 0) {
    close(outFd);
    unlink(outBuf.data());
    return result;
  }
  if (!input.empty() && write(inFd, input.data(), input.size()) < 0) {
    // an empty stdin is still fine for the program
  }
  // The child shares this file offset; without the rewind it would start reading at the end of the
  // input.
  lseek(inFd, 0, SEEK_SET);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(inFd, 0);
    dup2(outFd, 1);
    // Both outputs share one descriptor and thus one offset, so they follow each other instead of
    // overwriting.
    dup2(outFd, 2);
    if (chdir(cwd.empty() ? g_scratch.c_str() : cwd.c_str()) != 0) _exit(126);
    // putenv keeps the pointer it is given, so each entry needs a copy of its own.
    for (const auto& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv failed; this one searches PATH, which finds bare names such as
    // "qpdf". If it fails too, the child exits with 127.
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  close(inFd);
  close(outFd);
  result.out = ReadFile(outBuf.data());
  unlink(outBuf.data());
  unlink(inBuf.data());
  if (pid > 0 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

RunResult RunXvltx(const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<std::string>& env) {
  std::vector<std::string> argv{XVLTX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> fullEnv{std::string("VLTXHOME=") + XVLTX_HOME_DIR,
                                   "HOME=" + g_scratch};
  // Later entries replace earlier ones in the child, so the caller's values go last.
  fullEnv.insert(fullEnv.end(), env.begin(), env.end());
  return RunProgram(argv, cwd, fullEnv);
}

std::string ReadPdfDecoded(const std::string& path) {
  const std::string plain = path + ".decoded";
  RunResult r = RunProgram({"qpdf", "--stream-data=uncompress", path, plain});
  // qpdf exits with 3 when it only has warnings, and that too gives an empty result here.
  std::string bytes = r.exit_code == 0 ? ReadFile(plain) : "";
  std::remove(plain.c_str());
  return bytes;
}

bool IsValidUtf8(const char* text, size_t len) {
  for (size_t i = 0; i < len;) {
    size_t n = Utf8CharLength(text + i, len - i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

size_t Utf8CharCount(const char* text, size_t len) {
  size_t count = 0;
  for (size_t i = 0; i < len; ++count) {
    size_t n = Utf8CharLength(text + i, len - i);
    // A malformed byte counts as one character and moves on by one, so the loop always ends.
    i += n ? n : 1;
  }
  return count;
}

// Wraps the record's callback and a swap of elementSize bytes in the form the sort template
// expects.
void* QuickSortMedian3(char* dest, char* a, char* b, char* c, const QuickSortRecord* record) {
  struct Ops {
    const QuickSortRecord* record;
    void* compare(const char* x, const char* y, int* result) const { return record->compare(x, y, result); }
    void swap(char* x, char* y) const { SwapBlocks(x, y, record->elementSize); }
  };
  return QuickSortMedian3With(dest, a, b, c, Ops{record});
}

int32_t ParseDateToSeconds(const char* text) {
  std::tm tm{};
  if (!ParseDateText(text, &tm, GetDateOrder())) return 0;
  return TmToSeconds(&tm);
}

int CountSchedules() {
  int n = 0;
  for (ScheduleEntry* e = ScheduleList; e; e = e->next) ++n;
  return n;
}

uint16_t FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 in the zeroed address lets the system choose; getsockname then tells which port it
  // took. Closing the socket frees it again, so another process may take it first.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

long StoredHits(const std::string& path) {
  gzFile stream = gzopen(path.c_str(), "rb");
  if (!stream) return -1;
  unsigned char head[8 + 400];
  const int got = gzread(stream, head, sizeof head);
  gzclose(stream);
  if (got != static_cast<int>(sizeof head)) return -1;
  // The total is four bytes, highest first, at offset 372: 0, 0, 1, 44 gives 300. A file with
  // fewer than 408 unpacked bytes has already returned -1.
  const unsigned char* p = head + 8 + 364;
  return (long{p[0]} << 24) | (long{p[1]} << 16) | (long{p[2]} << 8) | long{p[3]};
}

}  // namespace testsupport
