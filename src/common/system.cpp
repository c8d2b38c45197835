#include "common/system.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/state.h"
#include "common/status.h"
#include "common/strings.h"

extern char** environ;

namespace {

// Copies `text` into the caller's buffer the way the name helpers do.
int CopyNameOut(const char* text, char* buffer, int* size) {
  if (!buffer || !size || *size <= 0) return 0;
  int n = StrCopyBounded(buffer, text ? text : "", static_cast<size_t>(*size - 1));
  *size = n;
  return n + 1;
}

}  // namespace

void Beep() {
  // A bell only rings on a terminal; in a pipe or cron mail it is a stray byte.
  if (OutputLevel < 2 || !StatusOnTerminal()) return;
  std::fputc(7, stdout);
  std::fflush(stdout);
}

void SleepTicks(int n) {
  if (n > 0) usleep(static_cast<useconds_t>(n) * 17u);
}

int RunProgramCommand(const char* arguments) {
  char exe[4096];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) return -1;
  exe[len] = 0;

  // Words of the argument text become the argument vector as they stand:
  // nothing in them is interpreted by a shell.
  std::vector<std::string> words;
  if (arguments) {
    const char* p = arguments;
    while (*p) {
      while (*p == ' ' || *p == '\t') ++p;
      const char* start = p;
      while (*p && *p != ' ' && *p != '\t') ++p;
      if (p > start) words.emplace_back(start, static_cast<size_t>(p - start));
    }
  }
  std::vector<char*> argv;
  argv.push_back(exe);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The program ignores SIGPIPE and SIGXFSZ for itself; the one it runs
  // starts with the usual dispositions.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const int spawned = posix_spawn(&pid, exe, nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double NowFloatSeconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 0.000001;
}

int GetLoginName(char* buffer, int* size) {
  const char* name = getlogin();
  struct passwd pw;
  struct passwd* found = nullptr;
  char pwbuf[1024];
  if (!name && getpwuid_r(geteuid(), &pw, pwbuf, sizeof pwbuf, &found) == 0 && found)
    name = found->pw_name;
  return CopyNameOut(name, buffer, size);
}

int GetOSName(char* buffer, int* size) { return CopyNameOut("Unix", buffer, size); }

const char* GetPlatformTag() { return "[UNIX]"; }

namespace {

struct ThreadStart {
  ThreadFunc fn;
  int arg;
};

void* ThreadEntry(void* raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  start.fn(start.arg);
  return nullptr;
}

pthread_t LastThreadId{};

}  // namespace

int StartThread(ThreadFunc fn, int arg, pthread_t* thread_id) {
  auto* start = new (std::nothrow) ThreadStart{fn, arg};
  if (!start) return 0;
  pthread_t id;
  if (pthread_create(&id, nullptr, ThreadEntry, start) != 0) {
    delete start;
    return 0;
  }
  pthread_detach(id);
  LastThreadId = id;
  if (thread_id) *thread_id = id;
  return 1;
}
