// The formats whose header line names the columns (WebSTAR, Netscape
// "format=", Purveyer, NetCache, Oracle WRB): every data line through each of
// their parsers, with the map the log's headers made.
#include <cstddef>
#include <cstdint>

#include "engine/reading/fieldmap_parsers.h"
#include "log_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FeedLog(data, size, {ParseWebstarLine, ParseNetscapeLine, ParsePurveyerLine, ParseNetCacheLine, ParseOracleWrbLine},
          false);
  return 0;
}
