// Real peers on loopback for the network tests: small Python servers started
// by the test and stopped with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testpeers {

inline const char* kPython = "/usr/bin/python3";

// True when the Python module can be imported.
inline bool HasPythonModule(const std::string& module) {
  return testsupport::RunProgram({kPython, "-c", "import " + module}).exit_code == 0;
}

// One peer process: the script's first output line is its port.
class Peer {
 public:
  Peer(const std::string& script, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The peer ends with the test process, whatever way that ends, and
      // holds none of its output streams.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd >= 0) dup2(null_fd, 2);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::string path = std::string(XVLTX_SOURCE_DIR) + "/tests/net/peers/" + script;
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(kPython));
      argv.push_back(const_cast<char*>(path.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kPython, argv.data());
      _exit(127);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    if (in) {
      char line[32] = "";
      if (std::fgets(line, sizeof line, in)) port_ = std::atoi(line);
      std::fclose(in);
    }
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testpeers

#define REQUIRE_PYTHON_MODULE(module, package)                                         \
  do {                                                                                 \
    if (!testpeers::HasPythonModule(module))                                           \
      GTEST_SKIP() << "the Debian package " package " is not installed: no test peer"; \
  } while (0)
