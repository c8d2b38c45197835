// The progress of the one run in progress: the busy flag, the last
// percentage shown and the progress lines every run reports through.
// Process-wide and unlocked, like the run itself.
#pragma once

// Set while a batch run is busy; a second run is refused meanwhile.
extern int BusyFlag;
// The percentage of the last progress line shown.
extern int LastProgressPercent;

int ShowProgress(int permille, int lines, const char* text, double start_time);
int PollUserAbort();

// Builds the progress line that ShowProgress shows, for `now` (seconds of
// the time of day). Returns the percentage; nothing is built for a reset.
int FormatProgressLine(int permille, int lines, const char* text, double start_time, double now,
                       char* out, int out_size);
