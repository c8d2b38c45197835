// Installing the scheduler's crontab line.
#pragma once

#include <string>

// Path of the crontab program; a setting so that tests can point it at a fake.
inline constexpr int kCrontabProgramSize = 256;
extern char CrontabProgram[kCrontabProgramSize];

// The line added to the user's crontab: the scheduler runs every two minutes.
// The program goes in by its absolute path: cron's PATH holds only /usr/bin
// and /bin.
inline constexpr const char* kCronLineFormat = "*/2 * * * * %s -nogui -q -checkschedule\n";
inline constexpr const char* kCronProgramName = "xvltx";

// The crontab line for the program at `program` (an absolute path), quoted
// for the shell cron hands it to and with cron's '%' escaped.
std::string CronLineFor(const std::string& program);
// The running program's absolute path ("xvltx" when the system cannot say).
std::string RunningProgramPath();

// Makes sure the user's crontab holds the scheduler line. Reads the current
// table through `crontab -l`; installs the extended table only when that read
// worked or said there is no crontab yet. The line that earlier versions
// wrote with the bare program name (which cron cannot find) is replaced.
// Prints the line installed, or the one found, unless -q. Returns 1 when the
// line is present afterwards (installed now or already there), 0 when
// nothing could be done.
int InstallCronEntry(int enable);

// Why the last InstallCronEntry gave 0 (the system's or the program's text).
const char* LastCrontabFailure();
