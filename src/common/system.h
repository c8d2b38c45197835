// Pauses, the call that runs the program itself, wall-clock seconds and the
// user and platform texts.
#pragma once

#include <pthread.h>

// Writes the BEL character to standard output.
void Beep();

// Pauses n times 17 microseconds.
void SleepTicks(int n);

// Runs this program's own executable with the blank-separated words of
// `arguments` as its argument vector (no shell is involved) and waits for
// it. Returns its exit status, or -1 when it could not be started or did
// not exit normally.
int RunProgramCommand(const char* arguments);

// Seconds since the epoch with microseconds, for measuring durations.
double NowFloatSeconds();

// The user's login name into `buffer`: *size holds the buffer's size on
// entry and the length written on return. Returns the length plus one;
// 0 for a NULL buffer or size. The text is empty when no name is known.
int GetLoginName(char* buffer, int* size);

// "Unix", with the same conventions as GetLoginName.
int GetOSName(char* buffer, int* size);

// "[UNIX]".
const char* GetPlatformTag();

using ThreadFunc = void (*)(int);
// Starts a detached thread running fn(arg). Returns 1 on success.
int StartThread(ThreadFunc fn, int arg, pthread_t* thread_id);
