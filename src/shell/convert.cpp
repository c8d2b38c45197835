#include "shell/convert.h"

#include "common/debuglog.h"
#include "common/status.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_record.h"
#include "shell/log_compress.h"

namespace {

int ConvertLogs(int kind) {
  int count = gInputLogs.count;
  if (count <= 0) {
    ShowStatus("There are no logs to be converted...\n");
    return 0;
  }
  const char* const* names = gInputLogs.names;
  for (int i = 0; i < count; ++i) CompressLogFiles(&names[i], 1, kind, 1);
  return 1;
}

}  // namespace

int ConvertLogsToGzip() { return ConvertLogs(kCompressGzip); }
int ConvertLogsToBzip2() { return ConvertLogs(kCompressBzip2); }
