// Numbered interface texts: built-in English, overlaid by a language file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int kLangStringCount = 789;  // slots 0 to 788
constexpr int kLangStringLast = 788;
constexpr int kLangGroupCount = 11;

struct LangStringSlot {
  const char* line = nullptr;     // start of the line the text came from
  uint32_t key = 0;               // the four characters after '{'
  const char* text = nullptr;     // current text (points into a parsed buffer)
  const char* english = nullptr;  // English text
};

struct LangGroup {
  int first;
  int last;
  int title_message;        // message catalogue number of the group's title
  const char* title;        // English text of that message
  const char* code;         // two-letter group code
};

extern LangStringSlot LangStringTable[kLangStringCount];
extern const LangGroup LangGroupTable[kLangGroupCount];

// The built-in English text in language-file syntax (766 texts).
extern const char kBuiltinEnglishText[];

// Current text of slot n; nullptr outside 0..788 or for an empty slot.
const char* GetLangString(int n);
// English text of slot n; nullptr outside 0..788 or for an empty slot.
const char* GetEnglishLangString(int n);
// Slot n with its entities decoded, in one process-wide string that the
// next call overwrites; empty for an empty slot or a number outside.
const char* GetLangStringDecoded(int n);

// Loads the named language (none or "" means English) over the English
// texts. 0 done or nothing to do, 1 no English text or a version-2 file,
// 2 the language file cannot be read (the English texts stay).
int LoadLanguage(const char* name, int force);

// Parses a whole language text into the table, cutting it in place; the
// text must outlive the table's use of it. nullptr clears every slot.
void ParseLanguageText(char* text);
// Copies each slot's current text into its English text (slots 1 to 788).
void SaveEnglishLangStrings();

// The character set the loaded language file declared (its texts are held
// in UTF-8 all the same); the Excel writer keeps it as its code page.
const char* GetDeclaredCharset();

int IsLanguageLoaded();
// The name of the language whose texts are in use: the loaded file's, or
// "English" when no file was read.
const char* InUseLanguageName();

// Day names of slots 364-370 (Sunday first) into 7 slots of 16 bytes
// followed by a NUL byte (113 bytes in all), and the short month names of
// slots 390-401 into two arrays of 12 slots of 16 bytes; every name is
// decoded and cut to 15 characters. Any pointer may be nullptr.
void LoadDayMonthNames(char* day_names, char* month_copy, char* month_names);

// The language's file "<name>.lang" from a "Languages" folder of the home
// folder, the install folders or the current folder; nullptr when none
// opens or the name is not a plain file name.
FILE* OpenLanguageFile(const char* name);
// The whole language file into `out` (256 zero bytes added past its end);
// with no name, the built-in English text. 1 done, 0 failed.
int ReadLanguageFile(const char* name, std::vector<char>& out);

// A language string by number; "" for an empty slot, so it can be printed.
const char* Lang(int n);
// The language text naming a statistics value kind, nullptr for an unknown kind.
const char* GetColumnTypeTitle(int kind);
