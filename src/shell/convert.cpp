/*
 * Hands the configured input logs one by one to CompressLogFiles, as gzip or bzip2 depending on
 * the public function called. An empty list is reported as an input failure and gives 0.
 */
#include "shell/convert.h"

#include <cerrno>
#include <cstring>

#include "common/debuglog.h"
#include "common/run_failures.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/log_compress.h"

namespace {

int ConvertLogs(int kind) {
  int count = gInputLogs.count;
  if (count <= 0) {
    ReportFailure(kExitInput, "no log given to convert (name the logs before the option)", nullptr,
                  nullptr);
    return 0;
  }
  const char* const* names = gInputLogs.names;
  for (int i = 0; i < count; ++i) {
    // A log already in gzip form is left as it is.
    if (kind == kCompressGzip && std::strstr(names[i], ".gz")) continue;
    CompressLogFiles(&names[i], 1, kind, 1, kExitInput);
  }
  // Tells only that the list held logs: skipped ones count too, and the results of the single
  // compressions are not looked at here.
  return 1;
}

}  // namespace

int ConvertLogsToGzip() { return ConvertLogs(kCompressGzip); }
int ConvertLogsToBzip2() { return ConvertLogs(kCompressBzip2); }
