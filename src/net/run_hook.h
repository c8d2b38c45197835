// How the console and the HTTP server start a batch run. The run itself
// belongs to the shell above; it hands its starter in at start-up.
#pragma once

// The starter: 1 when a run was made, 0 when none could start.
using ReportRunStarter = int (*)(int console_echo);
void SetReportRunStarter(ReportRunStarter fn);

// Starts a batch run through the starter handed in; 0 when there is none.
int StartServerReportRun(int console_echo);
