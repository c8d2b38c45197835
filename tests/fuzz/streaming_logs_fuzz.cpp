// Streaming-server logs (Windows Media, QTSS by their "#Fields:" headers,
// RealServer by position): every data line through each of their parsers.
#include <cstddef>
#include <cstdint>

#include "engine/reading/streaming_parsers.h"
#include "log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedLog(data, size, {ParseWindowsMediaLine, ParseQtssLine, ParseRealServerLine}, false);
  return 0;
}
