// The live-report connection: report text written to kLiveReportHandle goes
// to the connection of the live request being answered.
#pragma once

#include <cstddef>

// The connection of the current live request; -1 when none.
extern int LiveReportConnection;

// Sends report text over a connection; returns 1 when all of it was sent.
using LiveReportSender = int (*)(int connection, const char* text, size_t length);

// Sends `length` bytes to LiveReportConnection through the registered sender
// (ReportLayerHooks, report_driver.h); 0 when there is none or the
// connection failed.
int SendLiveReportText(const char* text, size_t length);
