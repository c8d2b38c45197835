// Common and combined log lines, whatever recognition would make of them.
#include <cstddef>
#include <cstdint>

#include "engine/reading/common_log_parser.h"
#include "log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedLog(data, size, {ParseCommonLogLine}, false);
  return 0;
}
