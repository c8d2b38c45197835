/*
 * Holds the program's texts as numbered slots, filled first from the built-in English text and
 * then overlaid by a language file. LoadLanguage sets the order: clear the slots, parse English,
 * save it as each slot's english text, then read, check and parse the chosen file, so a text that
 * file lacks stays English. Slots hold pointers into two static buffers, which the parser cuts up
 * in place by writing NULs. A buffer may therefore change only after the slots that point into it
 * are cleared, and a pointer from GetLangString is good only until the next load.
 */
#include "settings/lang_strings.h"
#include "common/run_failures.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/state.h"
#include "common/status.h"
#include "common/utf8.h"
#include "settings/entities.h"
#include "settings/home_folder_access.h"

LangStringSlot LangStringTable[kLangStringCount];

// A group's first number plus the number in a text line gives the slot: {sy01} is 509 + 1 = 510,
// the character set, and {ti01} is 363 + 1 = 364, the first day name. Code below uses these slot
// numbers directly, so moving a range means changing them too.
const LangGroup LangGroupTable[kLangGroupCount] = {
    {1, 41, 953, "Server Statistics", "ss"},   {42, 57, 917, "Report Categories", "rc"},
    {58, 205, 926, "Report Titles", "rl"},      {206, 362, 709, "General Labels", "gl"},
    {363, 428, 996, "Time Related", "ti"},      {429, 450, 954, "Session Listing", "se"},
    {451, 468, 621, "Comments", "cm"},          {469, 508, 952, "Server Errors", "er"},
    {509, 512, 978, "System Information", "sy"}, {513, 772, 632, "Countries", "co"},
    {773, 788, 805, "Organizations", "or"},
};

namespace {

constexpr size_t kLanguageNameSize = 256;

std::vector<char> g_english_buffer;   // copy of the built-in text, cut in place
std::vector<char> g_language_buffer;  // the loaded language file, cut in place
char g_loaded_language[kLanguageNameSize];
char g_asked_language[kLanguageNameSize];
bool g_parsed = false;
std::string g_decoded;
// The character set the loaded language file declares; its texts are held
// in UTF-8, and slot 510 says so.
std::string g_declared_charset = "ISO-8859-1";
const char kHeldCharset[] = "UTF-8";


void CopyName(char* dst, const char* src) {
  size_t n = strnlen(src, kLanguageNameSize - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// A language name selects a file below the Languages folder; it must not
// reach outside it.
bool IsPlainLanguageName(const char* name) {
  return name && *name && !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}

const LangGroup* FindGroupByCode(char a, char b) {
  for (const LangGroup& g : LangGroupTable)
    if (g.code[0] == a && g.code[1] == b) return &g;
  return nullptr;
}

int VersionOfRest(const char* p) {
  if (strstr(p, "Version 3")) return 3;
  if (strstr(p, "Version 4")) return 4;
  if (strstr(p, "Version 5")) return 5;
  return 2;
}

bool IsLineEnd(char c) { return c == '\0' || c == '\n' || c == '\r'; }

char* SkipToLineEnd(char* p) {
  while (!IsLineEnd(*p)) ++p;
  return p;
}

// The version the parser would decide: from the first comment it meets.
int DetectVersion(const char* text) {
  // This has to run on the uncut text, since the parser's NULs would end the search early. A text
  // with no comment outside its '{' lines gives 0, which LoadLanguage accepts; only 2 is turned
  // down.
  const char* p = text;
  while (*p) {
    char c = *p;
    if (c == '#' || c == '/' || c == ';') return VersionOfRest(p);
    if (c == '{') {
      while (!IsLineEnd(*p)) ++p;
      continue;
    }
    ++p;
  }
  return 0;
}

void ClearSlots() {
  for (LangStringSlot& slot : LangStringTable) {
    slot.line = nullptr;
    slot.key = 0;
    slot.text = nullptr;
    slot.english = nullptr;
  }
}

// Parses `buffer` and, when the texts declare a character set other than
// UTF-8, converts the whole buffer to UTF-8 once and parses it again. A file
// that declares no set keeps `fallback`.
void ParseInUtf8(std::vector<char>& buffer, const std::string& fallback) {
  // The first parse leaves NULs in the buffer, so the copy for the conversion is made before it.
  const std::string original(buffer.data());
  const char* before = LangStringTable[510].text;
  ParseLanguageText(buffer.data());
  const char* declared = LangStringTable[510].text;
  // An unchanged pointer means that this buffer set no slot 510 and the value comes from an
  // earlier parse.
  g_declared_charset = declared && declared != before && *declared ? declared : fallback;
  bool known = true;
  std::string converted = ToUtf8FromCharset(original.c_str(), g_declared_charset.c_str(), &known);
  if (!known) {
    char msg[160];
    snprintf(msg, sizeof msg, "Language File - character set '%.60s' is unknown, texts are used as they are.",
             g_declared_charset.c_str());
    DebugLog(msg);
  }
  // assign may move the buffer's memory, so the slots that point into it are emptied first and the
  // second parse fills them again.
  if (converted != original) {
    // Slots of the earlier (English) parse keep their own buffer.
    for (LangStringSlot& slot : LangStringTable)
      if (slot.text >= buffer.data() && slot.text < buffer.data() + buffer.size()) slot.text = nullptr;
    buffer.assign(converted.begin(), converted.end());
    buffer.resize(buffer.size() + 256, '\0');
    ParseLanguageText(buffer.data());
  }
  LangStringTable[510].text = kHeldCharset;
}

bool SetUpEnglishText() {
  if (ReadLanguageFile(nullptr, g_english_buffer)) return true;
  return ReadLanguageFile("English", g_english_buffer) != 0;
}

}  // namespace

const char* GetLangString(int n) {
  if (n < 0 || n > kLangStringLast) return nullptr;
  return LangStringTable[n].text;
}

const char* GetEnglishLangString(int n) {
  if (n < 0 || n > kLangStringLast) return nullptr;
  return LangStringTable[n].english;
}

const char* GetLangStringDecoded(int n) {
  const char* text = GetLangString(n);
  // One shared string holds the result, so the next call overwrites it; a caller that needs two
  // texts must copy the first.
  g_decoded.assign(text ? text : "");
  DecodeEntitiesInString(g_decoded);
  return g_decoded.c_str();
}

void ParseLanguageText(char* text) {
  if (!text) {
    ClearSlots();
    return;
  }
  const LangGroup* group = nullptr;
  int number = 0;
  char* p = text;
  while (*p) {
    char c = *p;
    if (c == '\t' || c == '\n' || c == '\r') {
      ++p;
      continue;
    }
    if (c == '#' || c == '/' || c == ';') {
      while (!IsLineEnd(*p) && *p != '{') ++p;
      // A group code inside a comment line, such as "# {gl}", opens that group for the text lines
      // below. An unknown code leaves the previous group in force.
      if (*p == '{' && p[1] && p[2]) {
        const LangGroup* found = FindGroupByCode(p[1], p[2]);
        if (!found) {
          char msg[160];
          snprintf(msg, sizeof msg,
                   "Language File - group '%c%c' found, this group is not being translated.\n"
                   "The language file is incorrect, please rectify.",
                   p[1], p[2]);
          DebugLog(msg);
        } else {
          group = found;
        }
      }
      p = SkipToLineEnd(p);
      continue;
    }
    if (c != '{') {
      ++p;
      continue;
    }
    // A text line: {xxNN},text
    char head[6] = {' ', ' ', ' ', ' ', ' ', '\0'};
    for (int i = 0; i < 5 && !IsLineEnd(p[i + 1]); ++i) head[i] = p[i + 1];
    if (!group || head[0] != group->code[0] || head[1] != group->code[1]) {
      char msg[160];
      snprintf(msg, sizeof msg,
               "Language File - Ignoring line staring with '{%s' as '%c%c' is not a valid group.",
               head, head[0], head[1]);
      DebugLog(msg);
      p = SkipToLineEnd(p);
      continue;
    }
    // {gl24} gives 24; a line without a digit takes the number after that of the text line before
    // it. The digit loop stops once v is past kLangStringLast, so a long row of digits cannot
    // overflow.
    if (isdigit(static_cast<unsigned char>(p[3]))) {
      long v = 0;
      for (const char* d = p + 3; isdigit(static_cast<unsigned char>(*d)) && v <= kLangStringLast; ++d)
        v = v * 10 + (*d - '0');
      number = static_cast<int>(v);
    } else {
      ++number;
    }
    int index = group->first + number;
    if (index > kLangStringLast) {
      DebugLog(
          "\n\n\nTrying to access string greater than END_OF_STRINGS or we have to update "
          "the size of MAXTOKENS - please fix...\n\n\n");
      break;
    }
    char* comma = p;
    while (!IsLineEnd(*comma) && *comma != ',') ++comma;
    // A line without a comma ends the whole parse, and the slots of later lines keep the text they
    // had.
    if (*comma != ',') break;
    LangStringSlot& slot = LangStringTable[index];
    slot.line = p;
    uint32_t key = 0;
    bool ended = false;
    for (int i = 1; i <= 4; ++i) {
      ended = ended || IsLineEnd(p[i]);
      // {gl01} gives 0x676C3031, the bytes of "gl01".
      key = (key << 8) | (ended ? 0u : static_cast<unsigned char>(p[i]));
    }
    slot.key = key;
    char* start = comma + 1;
    // The text ends at the first control character, a tab included, or at "//", so it cannot
    // contain "//" itself.
    char* end = start;
    while (static_cast<unsigned char>(*end) >= 32 && !(end[0] == '/' && end[1] == '/')) ++end;
    slot.text = start;
    if (*end == '\0') break;
    bool comment = *end == '/';
    *end = '\0';
    // Going on from end + 1 steps over the NUL just written, which the outer loop would take for
    // the end of the text.
    p = comment ? SkipToLineEnd(end + 1) : end + 1;
  }
  g_parsed = true;
}

void SaveEnglishLangStrings() {
  for (int i = 1; i <= kLangStringLast; ++i) LangStringTable[i].english = LangStringTable[i].text;
}

const char* GetDeclaredCharset() { return g_declared_charset.c_str(); }

int IsLanguageLoaded() { return g_parsed ? 1 : 0; }

const char* InUseLanguageName() {
  return !g_language_buffer.empty() && g_loaded_language[0] ? g_loaded_language : "English";
}

int LoadLanguage(const char* name, int force) {
  InitEntityMaps();
  if (!name || !*name) name = "English";
  // A repeated name is not read again unless force is set, even when the first try fell back to
  // English. If the English text failed to load, g_loaded_language is empty and the next call
  // tries afresh.
  if (!force && g_loaded_language[0] && strcmp(name, g_asked_language) == 0) return 0;
  CopyName(g_asked_language, name);

  ParseLanguageText(nullptr);
  g_loaded_language[0] = '\0';
  if (!SetUpEnglishText()) return 1;
  ParseInUtf8(g_english_buffer, "ISO-8859-1");
  SaveEnglishLangStrings();
  CopyName(g_loaded_language, name);
  // The date library takes its day and month names from the loaded language.
  ResetDayMonthNames();

  // Emptied before the read because ReadLanguageFile leaves its output alone on failure;
  // InUseLanguageName takes an empty buffer to mean English.
  g_language_buffer.clear();
  if (!ReadLanguageFile(name, g_language_buffer)) return 2;
  if (DetectVersion(g_language_buffer.data()) == 2) {
    ReportWarning("language file ignored", name, "a version 2 file (version 4 is needed); English is used");
    g_language_buffer.clear();
    return 1;
  }
  // A file that names no character set is taken to use that of the English text just parsed.
  ParseInUtf8(g_language_buffer, g_declared_charset);
  ResetDayMonthNames();
  return 0;
}

void LoadDayMonthNames(char* day_names, char* month_copy, char* month_names) {
  auto put = [](char* slot, int n) {
    const char* text = GetLangStringDecoded(n);
    size_t len = strnlen(text, 15);
    memcpy(slot, text, len);
    slot[len] = '\0';
  };
  if (day_names) {
    // The block needs 7 * 16 + 1 = 113 bytes: each name has 16, for up to 15 bytes of text and a
    // NUL. put copies at once because the decoded string is shared.
    for (int i = 0; i < 7; ++i) put(day_names + 16 * i, 364 + i);
    day_names[7 * 16] = '\0';
  }
  for (int i = 0; i < 12; ++i) {
    if (month_copy) put(month_copy + 16 * i, 390 + i);
    if (month_names) put(month_names + 16 * i, 390 + i);
  }
}

FILE* OpenLanguageFile(const char* name) {
  if (!IsPlainLanguageName(name)) return nullptr;
  const char* folders[] = {GetHomeFolder(), "/usr/local/Riruzero/", "/local/Riruzero",
                           "/opt/Riruzero", "."};
  // The first folder that has the file wins, with the home folder ahead of the fixed ones; last
  // comes a file straight in the current folder.
  for (const char* folder : folders) {
    std::string path = std::string(folder) + "/Languages/" + name + ".lang";
    if (FILE* f = fopen(path.c_str(), "rb")) return f;
  }
  return fopen((std::string(name) + ".lang").c_str(), "rb");
}

int ReadLanguageFile(const char* name, std::vector<char>& out) {
  if (!name) {
    size_t len = strlen(kBuiltinEnglishText);
    out.assign(len + 1, '\0');
    memcpy(out.data(), kBuiltinEnglishText, len);
    return 1;
  }
  FILE* f = OpenLanguageFile(name);
  if (!f) return 0;
  std::vector<char> data;
  char block[8192];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + n);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return 0;
  data.resize(data.size() + 256, '\0');
  out.swap(data);
  return 1;
}

const char* Lang(int n) {
  const char* text = GetLangString(n);
  return text ? text : "";
}

const char* GetColumnTypeTitle(int kind) {
  int id;
  // The ids are slot numbers: 230 is 206 + 24, the text {gl24}. An unlisted kind gives nullptr, as
  // does a slot without text.
  switch (kind) {
    case 1: case 10: case 18: id = 230; break;
    case 2: id = 207; break;
    case 3: id = 232; break;
    case 4: id = 213; break;
    case 5: case 13: id = 228; break;
    case 6: id = 229; break;
    case 11: case 14: id = 410; break;
    case 17: id = 320; break;
    case 19: id = 319; break;
    case 20: id = 325; break;
    case 21: id = 322; break;
    case 22: id = 333; break;
    case 23: id = 326; break;
    case 24: id = 344; break;
    case 25: id = 327; break;
    case 26: id = 342; break;
    case 27: id = 343; break;
    case 28: id = 348; break;
    default: return nullptr;
  }
  return GetLangString(id);
}
