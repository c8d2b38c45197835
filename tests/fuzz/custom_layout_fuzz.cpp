// The user-defined layout. The input's first line is the layout: the
// separator character, then the date format, the time format and the
// column of each field, as numbers ("\t 5 1 1 2 3 ..."); the other lines
// are the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/reading/custom_layout_parser.h"
#include "log_fuzz.h"
#include "settings/settings_record.h"

namespace {

void TakeLayout(std::string_view line) {
  SettingsRecord& s = gSettings;
  s.usecustomformat = 1;
  s.custom_seperator = line.empty() ? ' ' : static_cast<unsigned char>(line[0]);
  s.custom_dateformat = 0;
  s.custom_timeformat = 0;
  for (int16_t& column : s.custom_dataIndex) column = 0;
  const std::string numbers(line.empty() ? line : line.substr(1));
  const char* p = numbers.c_str();
  int16_t* targets[2 + kCustomDataItems] = {&s.custom_dateformat, &s.custom_timeformat};
  for (int i = 0; i < kCustomDataItems; ++i) targets[2 + i] = &s.custom_dataIndex[i];
  for (int16_t* target : targets) {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p) break;
    *target = static_cast<int16_t>(value);
    p = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareLogFuzzing();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t end = text.find('\n');
  if (end == std::string_view::npos) end = text.size();
  TakeLayout(text.substr(0, end));
  const size_t rest = end < size ? end + 1 : size;
  // Through recognition, which hands every line to the layout, and straight.
  FeedLog(data + rest, size - rest, {ParseCustomLogLine}, true);
  return 0;
}
