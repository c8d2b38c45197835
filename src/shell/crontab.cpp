/*
 * Adds the scheduler's line to the user's crontab by running the crontab program twice: once to
 * list the current table, once to install the edited text from a temporary file. InstallCronEntry
 * directs this and works on the whole table as one string, so the user's other entries go back as
 * they were read. Steps that fail leave their reason in CrontabFailure, which InstallCronEntry
 * clears at its start and LastCrontabFailure hands out.
 */
#include "shell/crontab.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/state.h"

char CrontabProgram[kCrontabProgramSize] = "/usr/bin/crontab";

namespace {

// Why the last InstallCronEntry failed.
std::string CrontabFailure;

// The first line the program wrote on its error stream, or its exit status.
std::string ChildReason(int exit_code, const std::string& err) {
  // Without a line feed find gives npos, and substr then takes the whole text.
  std::string line = err.substr(0, err.find('\n'));
  if (!line.empty()) return line;
  if (exit_code < 0) return "did not finish";
  return "ended with status " + std::to_string(exit_code);
}

struct ChildResult {
  int exit_code = -1;  // -1: could not run or did not exit normally
  std::string out;
  std::string err;
};

// Runs the crontab program with one argument, no shell involved, and
// collects what it writes on both streams.
ChildResult RunCrontab(const char* arg) {
  // Each early return below hands back exit_code -1 with empty texts, which ChildReason words as
  // "did not finish".
  ChildResult result;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid < 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    return result;
  }
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    // With /dev/null as input, a program that reads its standard input gets end of file at once
    // instead of waiting on the terminal.
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    char* argv[3] = {CrontabProgram, const_cast<char*>(arg), nullptr};
    execv(CrontabProgram, argv);
    // Reached only when execv failed. _exit skips the exit handlers and the flushing of stdio
    // buffers copied from the parent, which would otherwise print pending output twice. The parent
    // sees status 127.
    _exit(127);
  }
  // The parent must drop its copies of the write ends: while one stays open, read never reports
  // end of file and the loop below would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Both pipes are watched together. Reading one to its end first could hang, since the child
  // blocks once the other pipe is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so a finished stream can stay in the array; the -1
        // also keeps the loop after this one from closing it twice.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) close(fds[i].fd);
  int status = 0;
  // Waiting also reaps the child, so no zombie is left; a signal that interrupts the wait just
  // repeats it.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // A child ended by a signal has no exit status and keeps the -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// Repeats write until all the text is out, since one call may take only a part of it; false on an
// error other than an interruption.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Installs `table` through a file in a private folder of its own.
bool InstallTable(const std::string& table) {
  const char* tmp = getenv("TMPDIR");
  if (!tmp || !*tmp) tmp = "/tmp";
  char folder[512];
  int n = snprintf(folder, sizeof folder, "%s/xvltx-cron-XXXXXX", tmp);
  if (n <= 0 || n >= static_cast<int>(sizeof folder)) return false;
  if (!mkdtemp(folder)) {  // mkdtemp makes it 0700
    CrontabFailure = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return false;
  }
  chmod(folder, 0700);
  char file[600];
  snprintf(file, sizeof file, "%s/crontab-XXXXXX", folder);
  int fd = mkstemp(file);
  bool ok = false;
  if (fd >= 0) {
    ok = WriteAll(fd, table);
    // Closed before the crontab program reads the file; a write error that shows only at close
    // counts as a failure too, so a cut table is not installed.
    if (close(fd) != 0) ok = false;
    if (!ok) CrontabFailure = std::string("cannot write a temporary file: ") + std::strerror(errno);
    if (ok) {
      ChildResult installed = RunCrontab(file);
      ok = installed.exit_code == 0;
      if (!ok) CrontabFailure = ChildReason(installed.exit_code, installed.err);
    }
    // The file has to go first, as rmdir removes only empty folders. Both steps run whether or not
    // the install worked.
    unlink(file);
  }
  rmdir(folder);
  return ok;
}

// The scheduler's line among the table's lines, or npos; `line_end` is set
// past its line feed.
size_t FindScheduleLine(const std::string& table, size_t* line_end) {
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    // A last line without a line feed ends at the table's size: "A\nB" is read as the ranges 0 to
    // 2 and 2 to 3.
    end = end == std::string::npos ? table.size() : end + 1;
    if (table.substr(start, end - start).find("-checkschedule") != std::string::npos) {
      *line_end = end;
      return start;
    }
    start = end;
  }
  return std::string::npos;
}

void TellCronLine(const char* what, const std::string& line) {
  if (OutputLevel < 1) return;
  std::string shown = line;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  std::printf("%s: %s\n", what, shown.c_str());
  std::fflush(stdout);
}

}  // namespace

const char* LastCrontabFailure() { return CrontabFailure.c_str(); }

std::string RunningProgramPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating null, so the length comes from n. A result that fills the buffer
  // may have been cut and is treated as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path - 1) return kCronProgramName;
  return std::string(path, static_cast<size_t>(n));
}

std::string CronLineFor(const std::string& program) {
  bool plain = !program.empty();
  for (unsigned char c : program)
    if (!std::isalnum(c) && !std::strchr("/._+-", c)) plain = false;
  std::string quoted;
  if (plain) {
    quoted = program;
  } else {
    // Single quotes for the shell; cron turns a bare '%' into a line end.
    quoted = "'";
    for (char c : program) {
      // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote
      // added and the text reopened: /opt/it's becomes '/opt/it'\''s'.
      if (c == '\'') quoted += "'\\''";
      else if (c == '%') quoted += "\\%";
      else quoted += c;
    }
    quoted += "'";
  }
  std::vector<char> line(quoted.size() + std::strlen(kCronLineFormat) + 1);
  snprintf(line.data(), line.size(), kCronLineFormat, quoted.c_str());
  return line.data();
}

int InstallCronEntry(int enable) {
  if (!enable) return 0;
  // Cleared only for a real request, so that a reason from an earlier call is not reported for
  // this one.
  CrontabFailure.clear();
  if (access(CrontabProgram, X_OK) != 0) {
    CrontabFailure = std::strerror(errno);
    return 0;
  }
  ChildResult current = RunCrontab("-l");
  std::string table;
  if (current.exit_code == 0) {
    table = current.out;
  } else if (current.exit_code > 0 && current.err.find("no crontab") != std::string::npos) {
    // No table yet: start an empty one.
  } else {
    // The current table is unknown; never overwrite it.
    CrontabFailure = ChildReason(current.exit_code, current.err);
    return 0;
  }
  const std::string program = RunningProgramPath();
  for (unsigned char c : program)
    if (std::iscntrl(c)) {
      // A line end in the path would split the crontab line.
      CrontabFailure = "the program's path holds a control character: " + program;
      return 0;
    }
  const std::string line = CronLineFor(program);
  // The line as it looks with the bare program name; only a line equal to this one is replaced
  // below.
  char bare[256];
  snprintf(bare, sizeof bare, kCronLineFormat, kCronProgramName);
  size_t end = 0;
  const size_t at = FindScheduleLine(table, &end);
  if (at != std::string::npos) {
    const std::string found = table.substr(at, end - at);
    // The second comparison covers a bare line that ends the table without a line feed. A line
    // that differs in any way, such as another path or interval, is kept and counts as present.
    if (found != bare && found + "\n" != bare) {
      TellCronLine("The crontab already holds the scheduler line", found);
      return 1;
    }
    table.replace(at, end - at, line);
  } else {
    // Without this line feed the new entry would be joined to the user's last one and spoil both.
    if (!table.empty() && table.back() != '\n') table += '\n';
    table += line;
  }
  if (!InstallTable(table)) return 0;
  TellCronLine("Installed the crontab line", line);
  return 1;
}
