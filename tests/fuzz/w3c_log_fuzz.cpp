// W3C extended lines read by the columns the log's own "#Fields:" and
// "#Software:" headers name.
#include <cstddef>
#include <cstdint>

#include "engine/reading/w3c_log_parser.h"
#include "log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedLog(data, size, {ParseW3CLine}, false);
  return 0;
}
