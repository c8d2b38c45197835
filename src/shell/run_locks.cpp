#include "shell/run_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/run_failures.h"
#include "common/status.h"

namespace {

// The locks the run holds: descriptor and path; -1 when none.
struct HeldLock {
  int fd = -1;
  std::string path;
  int temp_slot = -1;  // removed should the run be stopped, once held
};
HeldLock HeldLocks[2];

// The lock file is removed when the run ends, so a run that waited may hold
// a file that is gone: it then locks the one now at the path.
bool StillThere(int fd, const std::string& path) {
  struct stat held, now;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}

int TakeLock(const std::string& lock_path, const char* what, int failure) {
  bool told = false;
  for (;;) {
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      ReportFailure(failure, "cannot make the lock file", lock_path.c_str(), std::strerror(errno));
      return -1;
    }
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
      if (!told) {
        char text[1200];
        std::snprintf(text, sizeof text, "Waiting for another run to finish with %s ...", what);
        ShowProgressLine(text);
        told = true;
      }
      while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (locked != 0) {
      ReportFailure(failure, "cannot lock", lock_path.c_str(), std::strerror(errno));
      ::close(fd);
      return -1;
    }
    if (StillThere(fd, lock_path)) return fd;  // held: only now is the file ours to remove
    ::close(fd);
  }
}

}  // namespace

int LockRun(const char* output_folder, const char* database_file) {
  UnlockRun();
  if (output_folder && *output_folder) {
    std::string folder(output_folder);
    if (folder.back() != '/') folder += '/';
    HeldLocks[0].path = folder + ".xvltx.lock";
    HeldLocks[0].fd = TakeLock(HeldLocks[0].path, output_folder, kExitOutput);
    if (HeldLocks[0].fd < 0) return 0;
    HeldLocks[0].temp_slot = RegisterRunTemp(HeldLocks[0].path.c_str());
  }
  if (database_file && *database_file) {
    HeldLocks[1].path = std::string(database_file) + ".lock";
    HeldLocks[1].fd = TakeLock(HeldLocks[1].path, database_file, kExitDatabase);
    if (HeldLocks[1].fd < 0) {
      UnlockRun();
      return 0;
    }
    HeldLocks[1].temp_slot = RegisterRunTemp(HeldLocks[1].path.c_str());
  }
  return 1;
}

void UnlockRun() {
  for (HeldLock& lock : HeldLocks) {
    // Forgotten before the removal: a stop in between must not remove the
    // lock file the next run makes at the same path.
    ForgetRunTemp(lock.temp_slot);
    lock.temp_slot = -1;
    if (lock.fd >= 0) {
      // Removed while still held; closing drops the flock.
      ::unlink(lock.path.c_str());
      ::close(lock.fd);
    }
    lock.fd = -1;
  }
}
