// The schedule transcript: one dated line per event under $HOME, readable
// by its owner only, with the passwords of addresses masked.
#pragma once

#include <string>

struct ScheduleEntry;

// $HOME, "." when it is unset.
const char* HomeDir();
void TranscriptPath(char* out, int size);         // Library/Preferences/Veltrax/Transcript

// Appends the text as one dated line to the transcript (its folder is made
// when missing).
void AppendTranscript(const char* text);
// Masks the password of every "scheme://user:password@" in the text.
void MaskTranscriptPasswords(std::string& text);
void TranscriptPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The first log of an entry with its password masked.
void FirstLogMasked(const ScheduleEntry* e, char* out, int size);
