// What went wrong in this process, for the exit status: every failure that
// loses or skips data is told once on standard error (what failed, for which
// file, and the system's reason) and leaves its exit status behind. The
// first failure of a process decides the status.
#pragma once

// The exit statuses of the program (also listed in README and `-h`).
enum ExitStatus : int {
  kExitOk = 0,
  kExitSettings = 1,  // bad option or value, output over a log, unreadable settings file, no home folder
  kExitInput = 2,     // a log missing, unreadable, damaged or not recognised; no log
  kExitOutput = 3,    // an output folder or report file cannot be written; a post-processing step failed
  kExitDatabase = 4,  // the statistics database cannot be loaded, saved or locked
  kExitCrontab = 5,   // the crontab program failed or is missing
  kExitStopped = 6,   // the run stopped for another reason (out of memory, ...)
};

// Records the status (the first one stays) and writes "xvltx: <what>: <file>:
// <reason>" on standard error; a null or empty file or reason is left out.
void ReportFailure(int status, const char* what, const char* file, const char* reason);

// Writes "xvltx: warning: <what>: <file>: <reason>" on standard error and
// leaves the exit status as it is (data was kept, but the user should know);
// nothing at OutputLevel 0 (-q).
void ReportWarning(const char* what, const char* file, const char* reason);

// Records the status without a message (the message was told already).
void NoteFailure(int status);

// The status the process ends with: 0 when nothing failed.
int RunExitStatus();

// A few words on what a status means (the README's table), for the
// closing summary line.
const char* ExitStatusMeaning(int status);

// Forgets what failed (tests, and each console-started run).
void ClearRunFailures();

// Files a stop must not leave behind (hidden temporary pages, the database's
// ".tmp", lock files): registered while they exist, removed by a stop.
// RegisterRunTemp gives a slot (-1 when every slot is taken); ForgetRunTemp
// frees it once the file is renamed or removed.
int RegisterRunTemp(const char* path);
void ForgetRunTemp(int slot);
// Pages are made on several threads while a stop may come on another: a
// maker brackets registering and creating its file with these, so that the
// stop either removes the file or sees it was never made. Once a stop has
// begun, Begin does not return (the process is ending).
void BeginRunTempMaking();
void EndRunTempMaking();

// The report folder a run made: a stop removes it with everything in it (an
// earlier report set lives in a folder the run did not make and is never
// touched). One at a time; Forget once the run is over.
void RegisterRunFolder(const char* path);
void ForgetRunFolder();
// Removes the registered folder with everything in it, as a stop would (a
// run that failed), and forgets it.
void RemoveRunFolder();

// SIGINT and SIGTERM stop the run: the registered files are removed (a
// database not yet renamed into place stays as it was), "interrupted" is told
// on standard error and the process ends with status 128 + the signal.
// SIGXFSZ is ignored, so that a file-size limit fails the write (EFBIG).
void InstallStopHandlers();

// A server (-http, -server) ends on SIGINT or SIGTERM as it should: the
// same clean-up, "xvltx: stopped" on standard error, status 0. A batch run
// keeps its 130 and 143.
void StopQuietlyWhenServing();

// Out of memory where no caller can go on (any thread): the same clean-up,
// "out of memory" on standard error, status 6.
[[noreturn]] void StopOutOfMemory();
// "xvltx: out of memory: <reason>" with the database's note, told once
// whichever threads run out (`run_stops_now`: the caller is the one that
// stops a run, which is told even after an earlier run's); status 6.
void TellOutOfMemory(const char* reason, bool run_stops_now);
// What that line says of the statistics database ("the statistics database
// X stays as it was", then "... was saved whole before") as the run learns
// it; null or empty for none.
void SetStopDatabaseNote(const char* note);
// Once the database is saved, while a run's note is set: it says so.
void NoteDatabaseSavedForStop(const char* file);
