// Settings (profile) files: one option per line in the dispatcher's syntax,
// the first line beginning with "#Vel", the last one "#END".
// Process-wide state of this unit: SettingsFileFailures.
#pragma once

// The name of the profile (settings file) in use; "Untitled.vxs" from start-up.
inline constexpr int kProfileNameSize = 512;
extern char ProfileName[kProfileNameSize];

#include <cstddef>
#include <cstdio>
#include <string>

#include "settings/settings_record.h"

// The longest line the readers take; longer lines go on as the next line.
inline constexpr int kSettingsLineLength = 4095;
inline constexpr int kMaxOptionTokens = 255;
// Longest text FilePrintf formats.
inline constexpr size_t kFilePrintfLimit = 10240;

// Counts the settings files that options named and that could not be read
// or written; the front end may end the run with an error when it is not 0.
extern int SettingsFileFailures;

// Reads up to LF, CR, the end of the file or max characters; LF and CR end
// the line and are not kept. The buffer holds max + 1 bytes and is always
// terminated. Returns the number of characters stored, -1 at the end of the
// file before any character.
int ReadTextLine(char* buffer, int max, FILE* file);

// Splits the line in place into at most 255 tokens: a token that begins
// with a double quote runs to the next double quote, any other to the next
// blank; a backslash keeps the next character in the token. Returns the
// token count.
int SplitOptionLine(char* line, char** tokens, int max_tokens);

enum TokenEnd { kEndAtBlank, kEndAtQuote };
// Length of the token up to the first blank or double quote.
int ScanOptionToken(const char* text, TokenEnd end);

// 1 when the file's first four bytes are "VLTX" or "#Vel".
int IsSettingsFile(const char* path);

// Readers: the number of non-empty lines read, 0 when the file could not be
// read (each says why on standard output).
// Over the record.
int ReadProfileFile(const char* path, SettingsRecord* record);
// Over the record, after the path's tokens have been expanded.
int IncludeSettingsFile(const char* path, SettingsRecord* record);
// Resets the record first; a file that is missing or not a settings file
// leaves the record as it was.
int LoadSettingsFile(const char* path, SettingsRecord* record);

// Writes the record as a settings file, mode 0600 since it may hold
// passwords: 0 when written, 1 when the file cannot be written.
int SaveSettingsFile(const char* path, SettingsRecord* record);
void WriteSettingsFile(FILE* file, SettingsRecord* record);

// Opens a file for writing, created or truncated, readable by its owner
// only (files that may hold passwords); nullptr when it cannot be opened.
FILE* OpenPrivateFile(const char* path);

// Formats at most 10,240 characters, writes them and flushes the file;
// returns the number of characters written.
int FilePrintf(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// FTP URLs with their password part in the stored form, and back.
std::string EncodeFtpUrlPassword(const char* url);
std::string DecodeFtpUrlPassword(const char* url);

// The console password's old file form: each byte replaced by a constant
// less the byte, its own inverse. Files keep it readable; the writer uses
// the stored-password form.
void ScrambleConsolePassword(char* text);

// Mail text in a file: CR written as the two characters "\n", LF dropped,
// a backslash doubled. Reading turns "\n" into CR LF, a backslash before any
// other character into that character, and puts CR before a lone LF.
std::string EscapeText(const char* text);
std::string UnescapeText(const char* text);
void WriteEscapedText(FILE* file, const char* text);
