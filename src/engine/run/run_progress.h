// The progress of the one run in progress: the busy flag, the last
// percentage shown and the progress lines every run reports through.
#pragma once

#include <atomic>

// Set while a batch run is busy; a second run is refused meanwhile. Written
// by the thread that runs the analysis (a starter claims it with exchange);
// read by the scheduler, the console and the HTTP connection threads.
extern std::atomic<int> BusyFlag;
// The percentage of the last progress line shown. Written by the run's
// thread (ShowProgress) and by the web run's starter; read by the progress
// page's connection thread.
extern std::atomic<int> LastProgressPercent;

int ShowProgress(int permille, int lines, const char* text, double start_time);

// Builds the progress line that ShowProgress shows, for `now` (seconds of
// the time of day). Returns the percentage; nothing is built for a reset.
int FormatProgressLine(int permille, int lines, const char* text, double start_time, double now,
                       char* out, int out_size);
