// A whole log through format recognition: its header lines and the shape of
// its first data line pick the parser every later line goes to.
#include <cstddef>
#include <cstdint>

#include "log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedLog(data, size, {}, true);
  return 0;
}
