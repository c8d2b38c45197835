/*
 * Turns the raw text and codes of a hit into names for the statistics: agent strings into an
 * operating system, robot, browser or media player, a referrer into its search phrase, a status
 * code into a message, and a domain ending into a country. Agent, player and search rules are
 * tried in list order and the first that fits decides, so their order is part of the result;
 * country rows are read backwards instead. Robot and browser matching share one static pair of
 * pattern sets built from the definitions, and country lookups share an index that is built before
 * its first use.
 */
#include "engine/classify/classify.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/http_status.h"
#include "common/pattern_set.h"
#include "common/strings.h"
#include "common/wildcard.h"
#include "settings/definitions.h"
#include "settings/lang_strings.h"

// The position of a name is its code: WindowsCode and the rule table in
// ClassifyOperatingSystemUncached return these numbers as literals, so inserting or moving a name
// would relabel their results.
const char* const OsNames[kOsNameCount] = {
    "Unknown", "Windows 3.1", "Windows 95", "Windows 98", "Windows NT", "Windows 2000",
    "Mac OS", "Mac OS X", "WebTV", "SunOS", "IRIX", "AIX", "HP-UX", "OSF", "FreeBSD",
    "Linux", "Amiga", "OpenVMS", "OS/2", "Unix Console", "BeOS", "Windows XP", "Windows Me",
    "Windows Unknown"};

const char* const RegionNames[kRegionCount] = {"Unknown",       "Africa",        "Antartica",
                                               "Asia",          "North America", "South America",
                                               "Oceania",       "Europe"};

const char* const ProtocolNames[kProtocolNameCount] = {
    "Unknown", "web", "secureweb", "mail", "ftp", "telnet", "realaudio", "dns", "pop3"};

namespace {

// The fixed text that stands for the download-accelerator tool's domain.
constexpr char kDownloadAcceleratorDomain[] = "speedbit.com";

// Cuts text to fit and ends it with a zero byte, so at most outSize - 1 bytes of it arrive. The
// view need not be zero-terminated itself.
void CopyOut(char* out, size_t outSize, std::string_view text) {
  if (!out || outSize == 0) return;
  size_t n = text.size() < outSize - 1 ? text.size() : outSize - 1;
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool Has(const char* text, const char* plain) { return StrFindNoCase(text, plain) != nullptr; }

bool Like(const char* text, const char* pattern) { return WildcardMatch(text, pattern, 1) != 0; }

// Picks an OsNames index for text that starts at "Win". Narrow tests stand before wide ones:
// "Windows 98; Win 9x 4.90" must give 22 (Windows Me) before the "98" test would give 3, and
// "Windows NT 5.1" must give 21 before "Windows?NT*" would give 4. Text that fits no test counts
// as 3, Windows 98.
int WindowsCode(const char* rest) {
  if (Has(rest, "16")) return 1;
  if (Has(rest, "95")) return 2;
  if (Like(rest, "*9x?4.90*")) return 22;
  if (Has(rest, "98")) return 3;
  if (Like(rest, "Windows?NT?5.0*")) return 5;
  if (Like(rest, "Windows?NT?5.1*")) return 21;
  if (Like(rest, "Windows?NT?5*")) return 5;
  if (Like(rest, "Windows?2002*")) return 21;
  if (Like(rest, "Windows?2000*")) return 5;
  if (Like(rest, "Windows?NT*")) return 4;
  if (Like(rest, "Windows?ME*")) return 22;
  if (Has(rest, "Windows%20NT")) return 4;
  if (Like(rest, "WinNT?5.0")) return 5;
  if (Like(rest, "WinNT?5.1")) return 21;
  if (Has(rest, "WinNT")) return 4;
  return 3;
}

// A plain text to look for, with the family and the OsNames index it yields.
struct Rule {
  const char* text;
  int family;
  int code;
};

}  // namespace

const char* ClassifyOperatingSystemUncached(const char* agent, int* family, int* code) {
  int f = kOsFamilyOther, c = 0;
  if (agent) {
    // Product tokens ahead of the first parenthesis are skipped; an agent without one is searched
    // whole.
    const char* from = strchr(agent, '(');
    if (!from) from = agent;
    if (const char* win = StrFindNoCase(from, "Win")) {
      // The Windows rules read the agent's comment only: version numbers of
      // the product tokens behind it ("Chrome/116.0") are no Windows release.
      char rest[512];
      const char* close = strchr(win, ')');
      size_t n = close ? static_cast<size_t>(close - win) : strlen(win);
      // For "(compatible; MSIE 6.0; Windows NT 5.1)" rest becomes "Windows NT 5.1", which gives
      // code 21, Windows XP.
      CopyOut(rest, sizeof rest, std::string_view(win, n));
      f = kOsFamilyWindows;
      c = WindowsCode(rest);
    } else if (Has(from, "NT 5")) {
      f = kOsFamilyWindows;
      c = 4;
    } else if (Has(from, "PowerPC") && (Has(from, "OmniWeb") || Has(from, "MSIE 5.1"))) {
      // This narrower test has to precede the general Mac test, which also accepts "PowerPC" and
      // would give 6 instead of 7.
      f = kOsFamilyMac;
      c = 7;
    } else if (Has(from, "PowerPC") || Has(from, "PPC") || Has(from, "68k") || Has(from, "Mac")) {
      f = kOsFamilyMac;
      c = 6;
    } else {
      // The first text found wins. Lynx stands last, so an agent that names both Linux and Lynx
      // counts as Linux.
      static const Rule rules[] = {
          {"WebTV", 4, 8},  {"SunOS", 3, 9},    {"IRIX", 3, 10},    {"AIX", 3, 11},
          {"HP-UX", 3, 12}, {"OSF", 3, 13},     {"FreeBSD", 3, 14}, {"Linux", 3, 15},
          {"Amiga", 4, 16}, {"OpenVMS", 4, 17}, {"OS/2", 4, 18},    {"BeOS", 4, 20},
          {"gozilla", 1, 23}, {kDownloadAcceleratorDomain, 1, 23}, {"Lynx", 3, 19}};
      for (const Rule& r : rules) {
        if (Has(from, r.text)) {
          f = r.family;
          c = r.code;
          break;
        }
      }
    }
  }
  if (family) *family = f;
  if (code) *code = c;
  return OsNames[c];
}

namespace {

// The robot and browser patterns of the definitions, each list searched in
// one pass over an agent. Rebuilt when the definitions are read again.
struct AgentPatternSets {
  // The definitions pointer and its generation together tell which definitions the sets were built
  // from; a change in either makes AgentPatterns rebuild both sets.
  const AgentDefinitions* defs = nullptr;
  uint32_t generation = 0;
  NoCasePatternSet robots, browsers;
};

// Keeps the definitions' order and passes empty patterns along too, because the index a search
// returns is used directly on the definitions' list. Leaving one out would shift the names of all
// patterns behind it.
void BuildSet(NoCasePatternSet* set, const std::vector<NamePatternDef>& defs) {
  std::vector<const std::string*> patterns;
  patterns.reserve(defs.size());
  for (const NamePatternDef& d : defs) patterns.push_back(&d.pattern);  // an empty one never matches
  BuildNoCasePatternSet(set, patterns);
}

const AgentPatternSets& AgentPatterns() {
  static AgentPatternSets sets;
  static std::mutex lock;
  const AgentDefinitions* defs = GetDefinitions();
  // The lock covers the check and the rebuild, but the returned reference is used after it is
  // released. The definitions must therefore not be read again while another thread is still
  // matching agents.
  std::lock_guard<std::mutex> hold(lock);
  if (sets.defs != defs || sets.generation != defs->generation || sets.robots.pairStart.empty()) {
    BuildSet(&sets.robots, defs->robots);
    BuildSet(&sets.browsers, defs->browsers);
    sets.defs = defs;
    sets.generation = defs->generation;
  }
  return sets;
}

// The robot pattern an agent (and its folded copy) holds first in list order.
const char* MatchRobot(const AgentPatternSets& sets, const std::string& folded, int* number) {
  if (number) *number = 0;
  const int i = FindFirstPattern(sets.robots, folded, nullptr);
  if (i < 0) return nullptr;
  // Numbers start at 1, so the first pattern gives 1 and 0 remains free for "no robot".
  if (number) *number = i + 1;
  // The name belongs to the definitions, so the pointer lasts only as long as they stay unchanged.
  return GetDefinitions()->robots[static_cast<size_t>(i)].name.c_str();
}

// The browser names of an agent that no robot pattern claims.
int MatchBrowser(const AgentPatternSets& sets, const std::string& folded, char* out, size_t outSize,
                 const char* agent) {
  size_t at = 0;
  const int i = FindFirstPattern(sets.browsers, folded, &at);
  if (i < 0) return 0;
  const NamePatternDef& b = GetDefinitions()->browsers[static_cast<size_t>(i)];
  std::string name = b.name;
  char version[32];
  // The offset was found in the folded copy but is applied to the original agent, which works only
  // while folding keeps every byte at its position. The version is looked for right behind the
  // pattern.
  if (ExtractVersionNumber(version, agent + at + b.pattern.size(), 31)) {
    name += ' ';
    name += version;
  }
  CopyOut(out, outSize, name);
  return 1;
}

}  // namespace

const char* FindRobotAgentUncached(const char* agent, int* number) {
  if (number) *number = 0;
  if (!agent) return nullptr;
  const AgentPatternSets& sets = AgentPatterns();
  std::string folded;
  FoldText(sets.robots, agent, &folded);
  return MatchRobot(sets, folded, number);
}

// One folded copy serves both searches, so the robot and browser sets must fold text alike.
// Browsers are tried only when no robot matched, and the browser buffer is left untouched unless
// isBrowser becomes true.
void ClassifyAgentPatterns(const char* agent, const char** robot, int* robotNumber, char* browser,
                           size_t browserSize, bool* isBrowser, std::string& folded) {
  const AgentPatternSets& sets = AgentPatterns();
  FoldText(sets.robots, agent ? agent : "", &folded);
  *robot = MatchRobot(sets, folded, robotNumber);
  *isBrowser = !*robot && MatchBrowser(sets, folded, browser, browserSize, agent ? agent : "") != 0;
}

int ClassifyMediaPlayerUncached(char* out, size_t outSize, const char* agent) {
  if (!agent) return 0;
  struct Player {
    const char* text;
    const char* name;
    bool version;
  };
  // The first text found wins, so "play32 6.0.9" has to come before "play32". Names end in a space
  // to let the version follow directly.
  static const Player players[] = {
      {"RealPlayer 6.0.10", "RealOne Player ", false}, {"player", "WindowsMedia ", true},
      {"play32 6.0.9", "RealPlayer 8 ", false},        {"plus32 6.0.9", "RealPlayer 8 Plus ", false},
      {"play32", "RealPlayer ", true},                 {"plus32", "RealPlayer Plus ", true},
      {"RealMedia", "RealMedia ", true},               {"Winamp", "Winamp ", true},
  };
  char version[11] = "";
  for (const Player& p : players) {
    const char* at = StrFindNoCase(agent, p.text);
    if (!at) continue;
    std::string name = p.name;
    if (p.version && ExtractVersionNumber(version, at, 10)) name += version;
    CopyOut(out, outSize, name);
    return 1;
  }
  if (const char* at = StrFindNoCase(agent, "qtver=")) {
    // Steps over the six characters of "qtver=". The value runs to the next ';' or the end, so
    // "qtver=6.5;os=x" yields "QuickTime 6.5".
    at += 6;
    const char* end = strchr(at, ';');
    std::string name = "QuickTime ";
    name.append(at, end ? static_cast<size_t>(end - at) : strlen(at));
    CopyOut(out, outSize, name);
    return 1;
  }
  if (const char* at = StrFindNoCase(agent, "Windows_Media")) {
    // Here the whole agent serves as the name, with a version added when one is found.
    std::string name = agent;
    if (ExtractVersionNumber(version, at, 10)) {
      name += ' ';
      name += version;
    }
    CopyOut(out, outSize, name);
    return 1;
  }
  return 0;
}

// Decodes one parameter value up to '&' or the end of the text and tells whether anything is left.
// What doesn't fit in out is dropped, and out is terminated in either case.
bool DecodeQueryValue(const char* value, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = '\0';
  if (!value) return false;
  size_t n = 0;
  bool leadingSkipped = false;
  const char* p = value;
  for (; *p && *p != '&'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '+') {
      // A run of '+' gives a single space, so "blue++car" becomes "blue car". The raw text is
      // compared, so an encoded plus ("%2B") stays a plus sign.
      if (p > value && p[-1] == '+') continue;
      c = ' ';
    } else if (c == '%' && HexDigitValue(p[1]) >= 0 && HexDigitValue(p[2]) >= 0) {
      c = static_cast<unsigned char>(HexPairToByte(p[1], p[2]));
      p += 2;
    }
    // Control characters become spaces; this also keeps a decoded "%00" from ending the phrase
    // early.
    if (c < 32) c = ' ';
    // Drops just one leading space: "%20%20car" keeps its second one.
    if (c == ' ' && n == 0 && !leadingSkipped) {
      leadingSkipped = true;
      continue;
    }
    if (n + 1 < outSize) out[n++] = static_cast<char>(c);
  }
  if (*p != '&' && n > 0 && out[n - 1] == ' ') --n;
  out[n] = '\0';
  return n > 0;
}

// Tries each engine whose pattern occurs in the referrer, and each of its keys in order, until a
// value decodes to something. With the key "q=", the query "hl=en&q=blue+car" gives "blue car". Go
// by the return value, not by out, which stays unwritten when no key is found.
char* ExtractSearchPhraseUncached(char* out, size_t outSize, const char* referrer, const char* query) {
  if (!out || outSize == 0 || !referrer) return nullptr;
  if (!query) {
    query = strchr(referrer, '?');
    if (!query) return nullptr;
    ++query;
  }
  for (const SearchEngineDef& engine : GetDefinitions()->searchEngines) {
    if (engine.pattern.empty() || !StrFindNoCase(referrer, engine.pattern.c_str())) continue;
    for (const std::string& key : engine.keys) {
      if (key.empty()) continue;  // an empty key would take the whole query
      const char* at = strstr(query, key.c_str());
      if (!at) continue;
      if (at != query && at[-1] != '&') {
        // The key may end an encoded parameter name ("%71=" for "q=").
        const char* from = at;
        while (from > query && from[-1] != '&') --from;
        std::string param(from, at + key.size());
        char decoded[512];
        UrlDecode(param.c_str(), decoded, sizeof decoded);
        const char* d = decoded;
        while (*d == ' ') ++d;
        if (key != d) continue;
      }
      // An empty value doesn't end the search; the next key or engine may still supply a phrase.
      if (DecodeQueryValue(at + key.size(), out, outSize)) return out;
    }
  }
  return nullptr;
}

// Returns the message text, not its id: the language string if there is one, else "Status" and the
// number.
const char* StatusCodeMessageId(int status) {
  static const int kStatusStrings[][2] = {
      {201, 471}, {202, 472}, {204, 473}, {206, 474}, {301, 475}, {302, 476}, {331, 490},
      {332, 491}, {350, 492}, {400, 478}, {401, 479}, {403, 480}, {404, 481}, {405, 482},
      {406, 483}, {407, 484}, {408, 485}, {415, 506}, {421, 493}, {425, 494}, {426, 495},
      {450, 496}, {451, 497}, {452, 498}, {453, 507}, {500, 486}, {501, 487}, {502, 488},
      {503, 489}, {504, 499}, {530, 500}, {532, 501}, {550, 502}, {551, 503}, {552, 504},
      {553, 505}};
  int id = status == kHttpNoStatus ? 470 : 0;
  for (const auto& row : kStatusStrings) {
    if (row[0] == status) {
      id = row[1];
      break;
    }
  }
  // A listed code whose language string is missing falls through to the numbered texts below.
  if (const char* text = id ? GetLangString(id) : nullptr) return text;
  if (status == kHttpNoStatus) return "";
  // A code without a name keeps a row of its own under its number. The
  // texts stay valid for the run, as list entries and restores point at them.
  // Filled all at once, so that reading threads never write them.
  constexpr int kNumberedCodes = 1000;
  struct Numbered {
    // The longest text, "Status 999", takes 11 bytes with its terminator.
    char text[kNumberedCodes][12];
    Numbered() {
      for (int i = 0; i < kNumberedCodes; ++i) snprintf(text[i], sizeof text[i], "Status %d", i);
    }
  };
  static const Numbered kNumbered;
  if (status > kHttpNoStatus && status < kNumberedCodes) return kNumbered.text[status];
  // Codes outside 1-999 each get a text of their own too: a map node never
  // moves, so its text stays where the entry points.
  static std::mutex kOtherLock;
  static std::map<int, std::string> kOther;
  std::lock_guard<std::mutex> hold(kOtherLock);
  std::string& out = kOther[status];
  // Written only on the first request for a code. Later calls leave the string alone, so pointers
  // handed out earlier remain valid after the lock is released.
  if (out.empty()) out = "Status " + std::to_string(status);
  return out.c_str();
}

// Codes 0 to 15 select a table entry; larger values already are seconds. So 3 gives 600 and 45
// gives 45, while a negative code gives 0.
int RefreshIntervalSeconds(int code) {
  static const int kSeconds[16] = {0,     60,    300,    600,    900,     1800,    3600,    7200,
                                   10800, 21600, 43200,  86400,  604800,  1209600, 1814400, 2592000};
  if (code < 0) return 0;
  return code < 16 ? kSeconds[code] : code;
}

// ---- Countries ----

namespace {

constexpr int kIndexRows = 27;
// Columns 0 to 25 hold two-letter domains by their second letter, column 26 all three-letter ones
// and column 27 the longer ones.
constexpr int kIndexColumns = 28;

// Every row of a slot, in table order; a later row with the same domain
// takes precedence, so lookups read a slot from its end.
std::array<std::vector<const CountryRow*>, kIndexRows * kIndexColumns> CountryIndex;
// No lock guards the index, so it has to be built before several threads look up countries.
bool CountryIndexBuilt = false;

// Gives the slot of a domain, or -1 if it is too short or its letters fall outside the table. "de"
// is row 3, column 4, slot 3 * 28 + 4 = 88; "com" is row 2, column 26, slot 82.
int IndexSlot(const char* domain) {
  size_t len = strlen(domain);
  if (len < 2) return -1;
  int row = tolower(static_cast<unsigned char>(domain[0])) - 'a';
  int column = len == 2 ? tolower(static_cast<unsigned char>(domain[1])) - 'a' : len == 3 ? 26 : 27;
  if (row < 0 || row >= kIndexRows || column < 0 || column >= kIndexColumns) return -1;
  return row * kIndexColumns + column;
}

}  // namespace

void BuildCountryIndex() {
  // Emptying the slots first lets the index be rebuilt without listing rows twice.
  for (auto& slot : CountryIndex) slot.clear();
  // A row with an empty domain ends the table.
  for (const CountryRow* row = CountryTable; row->domain[0]; ++row) {
    int slot = IndexSlot(row->domain);
    if (slot >= 0) CountryIndex[slot].push_back(row);
  }
  CountryIndexBuilt = true;
}

const CountryRow* GetCountryRow(const char* domain) {
  if (!domain) return nullptr;
  if (!CountryIndexBuilt) BuildCountryIndex();
  int slot = IndexSlot(domain);
  if (slot < 0) return nullptr;
  const auto& rows = CountryIndex[slot];
  // A slot can hold different domains, such as "com" and "cat", so the full text is still
  // compared.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (strcasecmp((*it)->domain, domain) == 0) return *it;
  return nullptr;
}

// An unknown domain gives a NULL name and region 0.
const char* GetCountryName(const char* domain, int* region) {
  const CountryRow* row = GetCountryRow(domain);
  if (region) *region = row ? row->region : 0;
  return row ? GetLangString(row->stringId) : nullptr;
}
