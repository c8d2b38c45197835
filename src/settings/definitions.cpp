/*
 * Turns a text file of bracketed sections into lists of search engines, robots and browsers, and
 * matches text against the engine patterns. Loading opens one of three candidate paths; each
 * section reader then fetches its block through GetDefinitionsSection and hands it to a line
 * parser. The first fetch pulls the whole file into fileText and later ones search that copy, so
 * fileText and fileTextRead must be reset together before another file is read. The lists are
 * shared and nothing here locks them.
 */
#include "settings/definitions.h"

#include <cstring>
#include <memory>

#include "common/debuglog.h"
#include "common/status.h"
#include "settings/home_folder_access.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes [begin, end) without white space at either end.
std::string Trimmed(const char* begin, const char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  return std::string(begin, end);
}

// Calls take(line) for each line of text: split at line feeds, a carriage
// return and trailing blanks removed, '#' comment lines and empty lines
// skipped.
template <typename Take>
void ForEachLine(const char* text, Take take) {
  // One buffer serves every line, so take must copy what it keeps. A line of blanks shrinks to
  // empty and is skipped; '#' counts only in the first column, so "  #x" still reaches take.
  std::string line;
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, '\n');
    const char* stop = end ? end : p + strlen(p);
    const char* last = stop;
    while (last > p && (last[-1] == '\r' || last[-1] == ' ' || last[-1] == '\t')) --last;
    line.assign(p, last);
    if (!line.empty() && line[0] != '#') take(line.c_str());
    if (!end) break;
    p = end + 1;
  }
}

int ReadWholeFile(AgentDefinitions* defs, FILE* file) {
  // The first lookup reads the stream to its end, so reading again would yield nothing; the flag
  // makes later sections use the stored text.
  if (defs->fileTextRead) return 1;
  defs->fileText.clear();
  char block[1024];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0) defs->fileText.append(block, n);
  defs->fileTextRead = true;
  return 1;
}

}  // namespace

AgentDefinitions* GetDefinitions() {
  static std::unique_ptr<AgentDefinitions> defs(new AgentDefinitions);
  return defs.get();
}

int LoadDefinitions(AgentDefinitions* defs, const char* path) {
  int ok = ReadDefinitionsFile(defs, path);
  // A missing file is told by the start-up search, which names the places.
  if (!ok) DebugPrintf("definitions not read from %s", path ? path : "");
  return ok;
}

int ReadDefinitionsFile(AgentDefinitions* defs, const char* path) {
  if (!defs) return 0;
  // Names are joined to the home folder with no separator between, so the folder text has to end
  // with one.
  std::string home = GetHomeFolder();
  std::string first = path ? std::string(path) : home + kDefinitionsFileName;
  FILE* file = fopen(first.c_str(), "rb");
  if (!file) file = fopen(kDefinitionsFileName, "rb");
  if (!file) file = fopen((home + "..\\" + kDefinitionsFileName).c_str(), "rb");
  if (!file) return 0;
  // A new file: its text replaces whatever an earlier file left.
  defs->fileText.clear();
  defs->fileTextRead = false;
  // The three results are ignored: a missing section keeps its earlier list, and the load still
  // returns 1.
  ReadSearchEnginesSection(defs, file);
  ReadRobotsSection(defs, file);
  ReadBrowsersSection(defs, file);
  fclose(file);
  ++defs->generation;
  return 1;
}

int GetDefinitionsSection(AgentDefinitions* defs, FILE* file, const char* name, std::string* out) {
  if (!defs || !name || !out) return 0;
  if (file) ReadWholeFile(defs, file);
  const std::string& text = defs->fileText;
  const size_t nameLength = strlen(name);
  size_t at = 0;
  while ((at = text.find('[', at)) != std::string::npos) {
    const size_t after = at + 1 + nameLength;
    // With name "Robots" and '[' at offset 10, after is 10 + 1 + 6 = 17, which must hold ']'; the
    // section text then starts at 18. Case counts, and the first match wins.
    if (after < text.size() && text.compare(at + 1, nameLength, name) == 0 && text[after] == ']') {
      const size_t begin = after + 1;
      size_t end = text.find('[', begin);
      if (end == std::string::npos) end = text.size();
      out->assign(text, begin, end - begin);
      // Text after a NUL byte is not part of the section.
      out->resize(strlen(out->c_str()));
      return 1;
    }
    ++at;
  }
  return 0;
}

int ReadSearchEnginesSection(AgentDefinitions* defs, FILE* file) {
  std::string text;
  if (!GetDefinitionsSection(defs, file, "Search Engines", &text)) return 0;
  ParseSearchEnginesSection(&defs->searchEngines, text.c_str());
  return 1;
}

int ReadRobotsSection(AgentDefinitions* defs, FILE* file) {
  std::string text;
  if (!GetDefinitionsSection(defs, file, "Robots", &text)) return 0;
  ParseNamePatternSection(&defs->robots, text.c_str());
  return 1;
}

int ReadBrowsersSection(AgentDefinitions* defs, FILE* file) {
  std::string text;
  if (!GetDefinitionsSection(defs, file, "Browsers", &text)) return 0;
  ParseNamePatternSection(&defs->browsers, text.c_str());
  return 1;
}

int ParseSearchEngineLine(SearchEngineDef* entry, const char* line) {
  if (!entry || !line) return 0;
  while (*line == ' ' || *line == '\t') ++line;
  const char* comma1 = strchr(line, ',');
  if (!comma1) return 0;
  // Both commas are found before anything is stored, so a refused line leaves entry untouched.
  const char* comma2 = strchr(comma1 + 1, ',');
  if (!comma2) return 0;
  entry->name = Trimmed(line, comma1);
  entry->pattern = Trimmed(comma1 + 1, comma2);
  entry->keys.clear();
  const char* p = comma2 + 1;
  for (;;) {
    const char* comma = strchr(p, ',');
    const char* end = comma ? comma : p + strlen(p);
    std::string key = Trimmed(p, end);
    if (key.size() > kMaxQueryKeyLength) key.resize(kMaxQueryKeyLength);
    if (!comma) {
      if (!key.empty()) entry->keys.push_back(key);
      break;
    }
    // Empty keys between commas are kept, an empty last one is not: "Name,pat,q,,p," gives "q", ""
    // and "p".
    entry->keys.push_back(key);
    p = comma + 1;
  }
  return 1;
}

int ParseNamePatternLine(NamePatternDef* pair, const char* line) {
  if (!pair || !line) return 0;
  while (*line == ' ' || *line == '\t') ++line;
  // Only the first comma splits: "A, b,c" gives name "A" and pattern "b,c".
  const char* comma = strchr(line, ',');
  if (!comma) return 0;
  pair->name = Trimmed(line, comma);
  pair->pattern = Trimmed(comma + 1, comma + 1 + strlen(comma + 1));
  return 1;
}

void ParseSearchEnginesSection(std::vector<SearchEngineDef>* engines, const char* text) {
  if (!engines || !text) return;
  engines->clear();
  ForEachLine(text, [engines](const char* line) {
    SearchEngineDef entry;
    if (ParseSearchEngineLine(&entry, line)) engines->push_back(std::move(entry));
  });
}

void ParseNamePatternSection(std::vector<NamePatternDef>* pairs, const char* text) {
  // Section text starts right after ']', so the '#' test catches "[Robots]#"; a '#' on the next
  // line is just a skipped comment line.
  if (!pairs || !text || text[0] == '#') return;
  pairs->clear();
  ForEachLine(text, [pairs](const char* line) {
    NamePatternDef pair;
    if (ParseNamePatternLine(&pair, line)) pairs->push_back(std::move(pair));
  });
}

const char* FindSearchEngineName(const AgentDefinitions* defs, const char* text) {
  if (!defs || !text) return nullptr;
  // List order decides when several patterns occur. An empty pattern would be found in any text,
  // hence the check. The returned pointer belongs to the entry and is valid only until the list is
  // replaced.
  for (const SearchEngineDef& engine : defs->searchEngines)
    if (!engine.pattern.empty() && strstr(text, engine.pattern.c_str())) return engine.name.c_str();
  return nullptr;
}

std::string FormatSearchEngineLabel(const AgentDefinitions* defs, const char* text) {
  if (!text) return std::string();
  const char* name = FindSearchEngineName(defs, text);
  if (!name) return text;
  return std::string(name) + " (" + text + ")";
}
