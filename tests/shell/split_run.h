// Runs the real xvltx with standard output and standard error apart, so a
// test can tell what went where.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Output {
  int status = -1;
  std::string out;  // standard output (a pipe, or the terminal)
  std::string err;  // standard error, always a pipe
};

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

// Runs xvltx in `cwd` with standard output on a pipe or, with `terminal`,
// on a pseudo-terminal (`columns` wide when given); standard error on a
// pipe of its own. A shell prefix ("ulimit -f 8;") runs before the program.
Output RunOn(const std::vector<std::string>& args, const std::string& cwd, bool terminal = false,
             const std::string& shell_prefix = "", unsigned short columns = 0) {
  std::vector<std::string> argv;
  if (!shell_prefix.empty()) argv = {"/bin/sh", "-c", shell_prefix + " exec \"$0\" \"$@\""};
  argv.push_back(XVLTX_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  int err_pipe[2];
  int out_pipe[2] = {-1, -1};
  if (pipe(err_pipe) != 0 || (!terminal && pipe(out_pipe) != 0)) return {};
  int master = -1;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = columns;
  pid_t pid = terminal ? forkpty(&master, nullptr, nullptr, columns ? &size : nullptr) : fork();
  if (pid == 0) {
    if (!terminal) dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("VLTXHOME", XVLTX_HOME_DIR, 1);
    setenv("HOME", cwd.c_str(), 1);
    std::vector<char*> list;
    for (std::string& a : argv) list.push_back(a.data());
    list.push_back(nullptr);
    execv(list[0], list.data());
    _exit(127);
  }
  close(err_pipe[1]);
  if (!terminal) close(out_pipe[1]);
  Output r;
  // The terminal reads until the program is gone (read then fails with EIO).
  r.out = ReadAll(terminal ? master : out_pipe[0]);
  r.err = ReadAll(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(err_pipe[0]);
  close(terminal ? master : out_pipe[0]);
  return r;
}

}  // namespace
