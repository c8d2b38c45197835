// The formats of fixed columns: every line through each of their parsers.
#include <cstddef>
#include <cstdint>

#include "engine/reading/fixed_parsers.h"
#include "log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedLog(data, size,
          {ParseIisLine, ParseWebsiteLine, ParseZeusLine, ParseFirstClassLine, ParseFilemakerLine, ParseNetPresenzLine},
          false);
  return 0;
}
