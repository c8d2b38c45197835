// Captures what the code under test writes to standard output or standard
// error (the file descriptor itself, so stdio and raw writes both count).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

class StreamCapture {
 public:
  explicit StreamCapture(int fd = STDOUT_FILENO) : fd_(fd) {
    Flush();
    path_ = dir_.file("captured");
    saved_ = dup(fd_);
    int out = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, fd_);
    close(out);
  }
  ~StreamCapture() { Finish(); }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // Restores the stream and returns everything written since the start.
  std::string Finish() {
    if (saved_ >= 0) {
      Flush();
      dup2(saved_, fd_);
      close(saved_);
      saved_ = -1;
      text_ = testsupport::ReadFile(path_);
    }
    return text_;
  }

 private:
  void Flush() { fflush(fd_ == STDERR_FILENO ? stderr : stdout); }
  int fd_;
  int saved_ = -1;
  testsupport::TempDir dir_;
  std::string path_;
  std::string text_;
};
