/*
 * Sends a chunk of report text through the sender in the report layer hooks or, when none is
 * registered, through a loop that repeats write() after short or interrupted writes.
 */
#include "reports/live_output.h"

#include <cerrno>
#include <unistd.h>

#include "reports/report_driver.h"

namespace {

int SendPlain(int connection, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(connection, text, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    text += n;
    length -= static_cast<size_t>(n);
  }
  return 1;
}

}  // namespace

int LiveReportSink::Send(const char* text, size_t length) {
  if (connection_ < 0 || !text) return 0;
  const LiveReportSender sender = RegisteredReportLayerHooks().live_report_sender;
  return (sender ? sender : SendPlain)(connection_, text, length);
}
