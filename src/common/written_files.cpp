#include "common/written_files.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/pathtokens.h"
#include "common/checked_output.h"
#include "common/confined_output.h"
#include "common/wildcard.h"

namespace {

constexpr size_t kExpandedPathSize = kPathTokenBufferSize;

// Process-wide state of the written-files list: the paths, oldest first, a
// set of their lower-cased forms for the duplicate check, and the recording
// flag. Written by the run that is in progress.
struct WrittenFileList {
  std::vector<std::string> paths;
  std::unordered_set<std::string> keys;
  bool recording = false;
};

WrittenFileList& List() {
  static WrittenFileList list;
  return list;
}

std::string FoldKey(const char* path) {
  std::string key(path);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

void ClearList(bool recording) {
  WrittenFileList& list = List();
  list.paths.clear();
  list.keys.clear();
  list.recording = recording;
}

}  // namespace

void StartWrittenFileList() { ClearList(true); }

void StopWrittenFileList() { ClearList(false); }

void AddWrittenFile(const char* path) {
  WrittenFileList& list = List();
  if (!path || !list.recording) return;
  std::string key = FoldKey(path);
  if (list.keys.count(key)) return;
  list.paths.emplace_back(path);
  list.keys.insert(std::move(key));
}

int RemoveWrittenFile(const char* path) {
  WrittenFileList& list = List();
  if (!path) return 0;
  const std::string key = FoldKey(path);
  if (!list.keys.erase(key)) return 0;
  // The newest entry with that path is the one the list would meet first.
  for (size_t i = list.paths.size(); i-- > 0;) {
    if (FoldKey(list.paths[i].c_str()) == key) {
      list.paths.erase(list.paths.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return 1;
}

const char* GetWrittenFile(int n) {
  const WrittenFileList& list = List();
  if (n <= 0 || static_cast<size_t>(n) > list.paths.size()) return nullptr;
  return list.paths[list.paths.size() - static_cast<size_t>(n)].c_str();
}

int CountWrittenFiles() { return static_cast<int>(List().paths.size()); }

int IsRecordingWrittenFiles() { return List().recording ? 1 : 0; }

FILE* OpenOutputFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  char expanded[kExpandedPathSize];
  if (std::strlen(path) >= sizeof(expanded) - 1) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  std::memcpy(expanded, path, std::strlen(path) + 1);
  ExpandPathTokens(expanded, nullptr, sizeof(expanded));
  // An expansion that filled the buffer may have been cut: refuse it rather
  // than write somewhere else.
  if (std::strlen(expanded) >= sizeof(expanded) - 1) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // The file name may come from log data (pages, clients): it is %-decoded
  // and made safe. The folder comes from the settings and stays as given.
  if (std::strchr(mode, 'w')) {
    char* slash = std::strrchr(expanded, '/');
    UrlDecodeToFileName(slash ? slash + 1 : expanded);
  }
  // Pages are written under a temporary name and every write is checked;
  // appends and updates of existing files are plain opens.
  FILE* file = (std::strchr(mode, 'w') ? OpenCheckedOutput(expanded, mode) : OpenOutputStream(expanded, mode));
  if (!file) return nullptr;
  if (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) {
    AddWrittenFile(expanded);
  }
  return file;
}
