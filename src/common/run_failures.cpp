#include "common/run_failures.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "common/debuglog.h"
#include "common/state.h"
#include "common/status.h"

namespace {

// Written by whichever thread meets a failure; read when the process ends.
std::atomic<int> FirstFailure{kExitOk};
// Whether "out of memory" was told, and what it says of the database: the
// note is written into the buffer not shown and then shown whole (-1: none),
// since another thread may run out while the run changes it.
std::atomic<int> OutOfMemoryTold{0};
std::atomic<int> StopDatabaseNoteShown{-1};
char StopDatabaseNotes[2][4200];

}  // namespace

void NoteFailure(int status) {
  if (status == kExitOk) return;
  int expected = kExitOk;
  FirstFailure.compare_exchange_strong(expected, status);
}

namespace {

void TellOnStderr(const char* lead, const char* what, const char* file, const char* reason) {
  char line[4200];
  int n = std::snprintf(line, sizeof line, "xvltx: %s%s", lead, what && *what ? what : "failed");
  if (file && *file && n > 0 && static_cast<size_t>(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ": %s", file);
  if (reason && *reason && n > 0 && static_cast<size_t>(n) < sizeof line)
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), ": %s", reason);
  // A status line left on the terminal would run into the error line.
  EndStatusLine();
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  DebugLog(line);
}

}  // namespace

void ReportFailure(int status, const char* what, const char* file, const char* reason) {
  NoteFailure(status);
  TellOnStderr("", what, file, reason);
}

void ReportWarning(const char* what, const char* file, const char* reason) {
  // -q: a run from cron mails whatever it prints, so only errors are told.
  if (OutputLevel == 0) return;
  TellOnStderr("warning: ", what, file, reason);
}

int RunExitStatus() { return FirstFailure.load(); }

const char* ExitStatusMeaning(int status) {
  switch (status) {
    case kExitOk: return "done";
    case kExitSettings: return "bad option or value, settings file not read or no home folder";
    case kExitInput: return "a log missing, unreadable, damaged or not recognised, or no log";
    case kExitOutput: return "an output folder, report file or step after the run failed";
    case kExitDatabase: return "statistics database not loaded, saved or locked";
    case kExitCrontab: return "crontab program failed";
    default: return "run stopped";
  }
}

void ClearRunFailures() {
  FirstFailure.store(kExitOk);
  OutOfMemoryTold.store(0);
}

namespace {

// Slots the signal handler reads: a path is used only while its state is 2.
// The states lie apart from the paths, so finding a free slot reads a few
// cache lines, and a path's pages are touched only once used. A run holds
// every page of its report set until the set is whole, so slots come in
// chunks: the first is static, later ones are made when the others are full
// (never in the handler) and kept for the process's life.
constexpr int kSlotsPerChunk = 512;
constexpr int kTempChunks = 128;
struct TempChunk {
  std::atomic<int> states[kSlotsPerChunk];  // 0 free, 1 being filled, 2 registered
  char paths[kSlotsPerChunk][4096];
};
TempChunk FirstTempChunk;
std::atomic<TempChunk*> TempChunks[kTempChunks];

TempChunk* TempChunkAt(int chunk) {
  return chunk == 0 ? &FirstTempChunk : TempChunks[chunk].load(std::memory_order_acquire);
}

// The chunk, made when it is not there yet (a normal thread only).
TempChunk* MakeTempChunk(int chunk) {
  if (TempChunk* there = TempChunkAt(chunk)) return there;
  auto* made = new (std::nothrow) TempChunk;  // atomics start at 0
  if (!made) return nullptr;
  TempChunk* expected = nullptr;
  if (!TempChunks[chunk].compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    delete made;
    return expected;
  }
  return made;
}

// The report folder this run made, removed whole by a stop: state 2 while set.
std::atomic<int> RunFolderState{0};
char RunFolderPath[4096];

// Removes everything below an open folder, with system calls only (a signal
// handler runs it). Passes repeat while they remove something, since a
// listing read while its entries go may skip some.
void EmptyFolderAt(int folder, int depth) {
  char buffer[8192];
  for (int pass = 0; pass < 16; ++pass) {
    bool removed = false;
    ::lseek(folder, 0, SEEK_SET);
    for (;;) {
      const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (entry->d_type == DT_DIR) {
          const int sub = depth < 8 ? ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW) : -1;
          if (sub >= 0) {
            EmptyFolderAt(sub, depth + 1);
            ::close(sub);
          }
          removed = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || removed;
        } else {
          removed = ::unlinkat(folder, name, 0) == 0 || removed;
        }
      }
    }
    if (!removed) break;
  }
}

// A stop has begun (set once, the process ends after it), and how many
// threads are between registering a temporary and creating it.
std::atomic<int> TempsStopping{0};
std::atomic<int> TempsBeingMade{0};

// Async-signal-safe: unlink, write and nanosleep only.
void RemoveRunTemps() {
  // A file being made now would be created after its name was unlinked:
  // wait for those in hand (briefly: the stop may have come on such a
  // thread); the makers after this one see the stop and make nothing.
  TempsStopping.store(1);
  for (int waits = 0; waits < 500 && TempsBeingMade.load() > 0; ++waits) {
    struct timespec pause_for{0, 1000000};
    ::nanosleep(&pause_for, nullptr);
  }
  for (int chunk = 0; chunk < kTempChunks; ++chunk) {
    TempChunk* slots = TempChunkAt(chunk);
    if (!slots) break;
    for (int i = 0; i < kSlotsPerChunk; ++i)
      if (slots->states[i].load() == 2) ::unlink(slots->paths[i]);
  }
  if (RunFolderState.load() == 2) {
    const int folder = ::open(RunFolderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder >= 0) {
      EmptyFolderAt(folder, 0);
      ::close(folder);
    }
    ::rmdir(RunFolderPath);
  }
}

void WriteStderr(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(2, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Set while the process serves (-http, -server): a stop is its normal end.
std::atomic<int> ServingMode{0};

// A status line left on the terminal is blanked, so that the message starts
// a clean line without an empty one before it. System calls only.
void ClearStatusLineNow() {
  int left = LastStatusLength;
  const int mode = StatusTerminalMode.load();
  if (left <= 0 || !(mode != kTerminalAskSystem ? mode != kTerminalNo : ::isatty(STDOUT_FILENO) == 1)) return;
  static const char kBlanks[] = "                                                                ";
  while (left > 0) {
    const int n = left < static_cast<int>(sizeof kBlanks - 1) ? left : static_cast<int>(sizeof kBlanks - 1);
    if (::write(STDOUT_FILENO, kBlanks, static_cast<size_t>(n)) <= 0) return;
    left -= n;
  }
  if (::write(STDOUT_FILENO, "\r", 1) <= 0) return;
}

void OnStopSignal(int signal_number) {
  RemoveRunTemps();
  ClearStatusLineNow();
  if (ServingMode.load() != 0) {
    WriteStderr("xvltx: stopped\n");
    ::_exit(kExitOk);
  }
  WriteStderr(signal_number == SIGINT ? "xvltx: interrupted (SIGINT): the run stopped, its temporary files removed\n"
                                      : "xvltx: interrupted (SIGTERM): the run stopped, its temporary files removed\n");
  ::_exit(128 + signal_number);
}

std::terminate_handler PreviousTerminate = nullptr;

void OnTerminate() {
  if (std::exception_ptr caught = std::current_exception()) {
    try {
      std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
      StopOutOfMemory();
    } catch (...) {
    }
  }
  if (PreviousTerminate) PreviousTerminate();
  std::abort();
}

}  // namespace

int RegisterRunTemp(const char* path) {
  if (!path || std::strlen(path) >= sizeof FirstTempChunk.paths[0]) return -1;
  for (int chunk = 0; chunk < kTempChunks; ++chunk) {
    TempChunk* slots = MakeTempChunk(chunk);
    if (!slots) return -1;
    for (int i = 0; i < kSlotsPerChunk; ++i) {
      int expected = 0;
      if (!slots->states[i].compare_exchange_strong(expected, 1)) continue;
      std::memcpy(slots->paths[i], path, std::strlen(path) + 1);
      slots->states[i].store(2);
      return chunk * kSlotsPerChunk + i;
    }
  }
  return -1;
}

void BeginRunTempMaking() {
  TempsBeingMade.fetch_add(1);
  if (TempsStopping.load() == 0) return;
  // The process is ending with the stop's clean-up: make nothing more.
  TempsBeingMade.fetch_sub(1);
  for (;;) ::pause();
}

void EndRunTempMaking() { TempsBeingMade.fetch_sub(1); }

void ForgetRunTemp(int slot) {
  if (slot < 0 || slot >= kTempChunks * kSlotsPerChunk) return;
  if (TempChunk* slots = TempChunkAt(slot / kSlotsPerChunk)) slots->states[slot % kSlotsPerChunk].store(0);
}

void RegisterRunFolder(const char* path) {
  RunFolderState.store(0);
  if (!path || !*path || std::strlen(path) >= sizeof RunFolderPath) return;
  std::memcpy(RunFolderPath, path, std::strlen(path) + 1);
  RunFolderState.store(2);
}

void ForgetRunFolder() { RunFolderState.store(0); }

void StopQuietlyWhenServing() { ServingMode.store(1); }

void RemoveRunFolder() {
  if (RunFolderState.load() != 2) return;
  const int folder = ::open(RunFolderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    EmptyFolderAt(folder, 0);
    ::close(folder);
  }
  ::rmdir(RunFolderPath);
  RunFolderState.store(0);
}

void InstallStopHandlers() {
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A file-size limit (ulimit -f) is a failed write like a full disk: write
  // gives EFBIG, which every writer tells with its file, and the run ends
  // with its clean-up instead of being killed with its temporaries left.
  signal(SIGXFSZ, SIG_IGN);
  // A reader of standard output that has gone (`| head -1`) must not end a
  // run or a server: the write fails (EPIPE) and what it said is dropped.
  signal(SIGPIPE, SIG_IGN);
  std::terminate_handler previous = std::set_terminate(OnTerminate);
  if (previous != OnTerminate) PreviousTerminate = previous;
}

void TellOutOfMemory(const char* reason, bool run_stops_now) {
  NoteFailure(kExitStopped);
  // Once, whichever thread runs out first and however many do; a stop of a
  // new run is told again.
  if (OutOfMemoryTold.exchange(1) != 0 && !run_stops_now) {
    // Another thread is telling it: the process must not end under it.
    for (int waits = 0; waits < 500 && OutOfMemoryTold.load() != 2; ++waits) {
      struct timespec pause_for{0, 1000000};
      ::nanosleep(&pause_for, nullptr);
    }
    return;
  }
  ClearStatusLineNow();
  WriteStderr("xvltx: out of memory: ");
  WriteStderr(reason);
  const int note = StopDatabaseNoteShown.load();
  if (note >= 0) {
    WriteStderr("; ");
    WriteStderr(StopDatabaseNotes[note]);
  }
  WriteStderr("\n");
  DebugLog("out of memory");
  OutOfMemoryTold.store(2);
}

void SetStopDatabaseNote(const char* note) {
  if (!note || !*note) {
    StopDatabaseNoteShown.store(-1);
    return;
  }
  const int next = StopDatabaseNoteShown.load() == 0 ? 1 : 0;
  std::snprintf(StopDatabaseNotes[next], sizeof StopDatabaseNotes[next], "%s", note);
  StopDatabaseNoteShown.store(next);
}

void NoteDatabaseSavedForStop(const char* file) {
  if (StopDatabaseNoteShown.load() < 0 || !file) return;
  // No allocation: memory may be running out on another thread just now.
  char note[sizeof StopDatabaseNotes[0]];
  std::snprintf(note, sizeof note, "the statistics database %s was saved whole before memory ran out", file);
  SetStopDatabaseNote(note);
}

void StopOutOfMemory() {
  RemoveRunTemps();
  TellOutOfMemory("the run stopped, its temporary files removed", false);
  ::_exit(kExitStopped);
}
