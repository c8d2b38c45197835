// The definitions file "VTXSettings.txt": the search engines (with the query
// keys that carry a search phrase), robots and browsers the analysis
// recognises. Read once at start-up into the one AgentDefinitions object;
// the classifiers and the report writers read it through GetDefinitions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr char kDefinitionsFileName[] = "VTXSettings.txt";
// Longest query key kept; a longer key is cut to this length.
inline constexpr size_t kMaxQueryKeyLength = 255;

struct SearchEngineDef {
  std::string name;
  std::string pattern;
  std::vector<std::string> keys;
};

struct NamePatternDef {
  std::string name;
  std::string pattern;
};

struct AgentDefinitions {
  std::vector<SearchEngineDef> searchEngines;
  std::vector<NamePatternDef> robots;
  std::vector<NamePatternDef> browsers;
  // The whole file, read on the first section lookup of a file.
  std::string fileText;
  bool fileTextRead = false;
  // Goes up whenever the arrays are replaced, so cached classifications
  // made from older definitions are dropped.
  uint32_t generation = 0;
};

// The one object of the process, built empty on the first call.
AgentDefinitions* GetDefinitions();

// ReadDefinitionsFile; shows the "Couldn't find configuration file" message
// when no file could be opened. Returns its result.
int LoadDefinitions(AgentDefinitions* defs, const char* path);
// Opens the file at path (or the home folder's "VTXSettings.txt" when path
// is null), then "VTXSettings.txt" in the current folder, then the home folder
// followed by "..\" and the name; reads the three sections of the first that
// opens. 1 when a file was opened, 0 when none could be.
int ReadDefinitionsFile(AgentDefinitions* defs, const char* path);
// Each replaces its array by the section's lines; 0 (array kept) when the
// section is missing.
int ReadSearchEnginesSection(AgentDefinitions* defs, FILE* file);
int ReadRobotsSection(AgentDefinitions* defs, FILE* file);
int ReadBrowsersSection(AgentDefinitions* defs, FILE* file);
// The text of "[name]" up to the next '[' (or the end); 0 when missing.
int GetDefinitionsSection(AgentDefinitions* defs, FILE* file, const char* name, std::string* out);

// 1 when the line is taken.
int ParseSearchEngineLine(SearchEngineDef* entry, const char* line);
int ParseNamePatternLine(NamePatternDef* pair, const char* line);
// Empty the array and append every line taken. ParseNamePatternSection
// leaves the array as it was when the text begins with '#'.
void ParseSearchEnginesSection(std::vector<SearchEngineDef>* engines, const char* text);
void ParseNamePatternSection(std::vector<NamePatternDef>* pairs, const char* text);

// Name of the first search engine whose pattern occurs in text
// (case-sensitive); null when none does.
const char* FindSearchEngineName(const AgentDefinitions* defs, const char* text);
// "engine (text)" when an engine matches, else the text itself.
std::string FormatSearchEngineLabel(const AgentDefinitions* defs, const char* text);
