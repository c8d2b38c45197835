#include "settings/input_logs.h"

#include <cstring>
#include <strings.h>

InputLogList gInputLogs{};

namespace {

char* input_log_pool = nullptr;

bool IsUrlName(const char* name) {
  if (strncasecmp(name, "ftp:", 4) == 0 || strncasecmp(name, "http:", 5) == 0) return true;
  const char* dot = std::strrchr(name, '.');
  return dot && strncasecmp(dot, ".url", 4) == 0;
}

}  // namespace

char* GetInputLogPool(size_t size) {
  if (!input_log_pool) input_log_pool = new char[size];
  return input_log_pool;
}

int AddInputLog(const char* name, int index) {
  InputLogList& list = gInputLogs;
  if (!name) return list.count;
  // Remote wildcards are expanded from a server listing, which adds nothing yet.
  if (IsUrlName(name) && std::strchr(name, '*')) return list.count;
  size_t length = std::strlen(name);
  if (length < 2 || index < 0 || index >= kMaxInputLogs || index > list.count) return list.count;
  char* pool = GetInputLogPool(kInputLogPoolSize);
  size_t offset = 0;
  if (index > 0 && list.count > 0) {
    const char* last = list.names[list.count - 1];
    offset = static_cast<size_t>(last - pool) + std::strlen(last) + 1;
  }
  if (offset + length + 1 > kInputLogPoolSize) return list.count;
  std::memcpy(pool + offset, name, length + 1);
  list.names[index] = pool + offset;
  list.count = index + 1;
  return list.count;
}

int AddInputLogAt(const char* name, int index) { return AddInputLog(name, index); }

int AddInputLogPattern(const char* name) {
  if (!name) return gInputLogs.count;
  return AddInputLog(name, gInputLogs.count);
}
