// The live report: the report page written straight to the connection of the
// live request being answered.
#pragma once

#include <cstddef>

#include "reports/report_output.h"

// Sends report text over a connection; returns 1 when all of it was sent.
using LiveReportSender = int (*)(int connection, const char* text, size_t length);

// The sink of one live request: every chunk written goes to the connection
// through the registered sender (ReportLayerHooks, report_driver.h), as it
// stands (the HTTP server's sender expands placeholders chunk by chunk).
class LiveReportSink final : public ReportSink {
 public:
  explicit LiveReportSink(int connection) : connection_(connection) {}
  void Write(const char* data, size_t length) override { Send(data, length); }
  // Returns 1 when all of it was sent; 0 for no connection or a failed send.
  int Send(const char* data, size_t length);
  int connection() const { return connection_; }

 private:
  int connection_;
};
