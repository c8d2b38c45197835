/*
 * Turns HTML character entities into UTF-8 by way of two hash maps, one keyed by name and one by
 * decimal number. Both string decoders walk their text once, hand what follows each '&' to
 * DecodeEntityChar and, on a hit, write the character and jump past the ';'. The maps are filled
 * from the constant table at the first lookup, so callers need no set-up step. A text with no row,
 * such as "amp" or "lt", gives 0 and is copied as it stands.
 */
#include "settings/entities.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "common/utf8.h"

namespace {

struct EntityRow {
  const char* name;  // nullptr for a number-only row
  int number;
  int code;
};

// quot, the Latin-1 names from 161 to 255 (no ETH, no divide) and the
// trade mark sign.
const EntityRow kEntityTable[] = {
    {"quot", 34, 34},     {"iexcl", 161, 161},  {"cent", 162, 162},   {"pound", 163, 163},
    {"curren", 164, 164}, {"yen", 165, 165},    {"brvbar", 166, 166}, {"sect", 167, 167},
    {"uml", 168, 168},    {"copy", 169, 169},   {"ordf", 170, 170},   {"laquo", 171, 171},
    {"not", 172, 172},    {"shy", 173, 173},    {"reg", 174, 174},    {"macr", 175, 175},
    {"deg", 176, 176},    {"plusmn", 177, 177}, {"sup2", 178, 178},   {"sup3", 179, 179},
    {"acute", 180, 180},  {"micro", 181, 181},  {"para", 182, 182},   {"middot", 183, 183},
    {"cedil", 184, 184},  {"sup1", 185, 185},   {"ordm", 186, 186},   {"raquo", 187, 187},
    {"frac14", 188, 188}, {"frac12", 189, 189}, {"frac34", 190, 190}, {"iquest", 191, 191},
    {"Agrave", 192, 192}, {"Aacute", 193, 193}, {"Acirc", 194, 194},  {"Atilde", 195, 195},
    {"Auml", 196, 196},   {"Aring", 197, 197},  {"AElig", 198, 198},  {"Ccedil", 199, 199},
    {"Egrave", 200, 200}, {"Eacute", 201, 201}, {"Ecirc", 202, 202},  {"Euml", 203, 203},
    {"Igrave", 204, 204}, {"Iacute", 205, 205}, {"Icirc", 206, 206},  {"Iuml", 207, 207},
    {"Ntilde", 209, 209}, {"Ograve", 210, 210}, {"Oacute", 211, 211}, {"Ocirc", 212, 212},
    {"Otilde", 213, 213}, {"Ouml", 214, 214},   {"times", 215, 215},  {"Oslash", 216, 216},
    {"Ugrave", 217, 217}, {"Uacute", 218, 218}, {"Ucirc", 219, 219},  {"Uuml", 220, 220},
    {"Yacute", 221, 221}, {"THORN", 222, 222},  {"szlig", 223, 223},  {"agrave", 224, 224},
    {"aacute", 225, 225}, {"acirc", 226, 226},  {"atilde", 227, 227}, {"auml", 228, 228},
    {"aring", 229, 229},  {"aelig", 230, 230},  {"ccedil", 231, 231}, {"egrave", 232, 232},
    {"eacute", 233, 233}, {"ecirc", 234, 234},  {"euml", 235, 235},   {"igrave", 236, 236},
    {"iacute", 237, 237}, {"icirc", 238, 238},  {"iuml", 239, 239},   {"eth", 240, 240},
    {"ntilde", 241, 241}, {"ograve", 242, 242}, {"oacute", 243, 243}, {"ocirc", 244, 244},
    {"otilde", 245, 245}, {"ouml", 246, 246},   {"oslash", 248, 248}, {"ugrave", 249, 249},
    {"uacute", 250, 250}, {"ucirc", 251, 251},  {"uuml", 252, 252},   {"yacute", 253, 253},
    {"thorn", 254, 254},  {"yuml", 255, 255},   {nullptr, 8482, 8482},
};

std::unordered_map<uint32_t, int> g_name_map;
std::unordered_map<uint32_t, int> g_number_map;

// Four characters as one number, first character most significant; missing
// characters count as NUL.
uint32_t KeyOf(const char* s, size_t len) {
  // Shorter texts are padded with NUL bytes, so "#34" becomes 0x23333400 and differs from "#340".
  // Anything after the fourth character is dropped: "eacute" is keyed as "eacu".
  uint32_t key = 0;
  for (size_t i = 0; i < 4; ++i)
    key = (key << 8) | (i < len ? static_cast<unsigned char>(s[i]) : 0u);
  return key;
}

// "frac14" is keyed "fr14": the first two and the fifth and sixth characters.
uint32_t NameKey(const char* s, size_t len) {
  // The first four characters of "frac14", "frac12" and "frac34" are all "frac", which would leave
  // one row for the three.
  if (len >= 4 && memcmp(s, "frac", 4) == 0) {
    char k[4] = {s[0], s[1], len > 4 ? s[4] : '\0', len > 5 ? s[5] : '\0'};
    return KeyOf(k, 4);
  }
  return KeyOf(s, len);
}

}  // namespace

void InitEntityMaps() {
  if (!g_name_map.empty()) return;
  for (const EntityRow& row : kEntityTable) {
    // emplace keeps the row that came first, so a new name must differ from the others in its key,
    // not just in its full spelling.
    if (row.name) g_name_map.emplace(NameKey(row.name, strlen(row.name)), row.code);
    char num[16];
    int n = snprintf(num, sizeof num, "#%d", row.number);
    g_number_map.emplace(KeyOf(num, static_cast<size_t>(n)), row.code);
  }
}

int DecodeEntityChar(const char* text) {
  if (!text) return 0;
  InitEntityMaps();
  size_t len = 0;
  while (text[len] != ';') {
    // A name may have up to 10 characters before the ';'. The limit keeps a lone '&' in a long
    // text from searching far ahead for a ';' that belongs to something else.
    if (text[len] == '\0' || len >= 10) return 0;
    ++len;
  }
  if (len == 0) return 0;
  if (text[0] == '#') {
    auto it = g_number_map.find(KeyOf(text, len));
    return it == g_number_map.end() ? 0 : it->second;
  }
  auto it = g_name_map.find(NameKey(text, len));
  return it == g_name_map.end() ? 0 : it->second;
}

void DecodeEntitiesInString(std::string& s) {
  if (s.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      int code = DecodeEntityChar(s.c_str() + i + 1);
      if (code) {
        Utf8Append(out, static_cast<uint32_t>(code));
        // i is left on the ';' and the loop's ++i steps past it: in "A&eacute;B" it goes from 1 to
        // 8, then on to 9. The find cannot fail, as a nonzero code means a ';' was met.
        i = s.find(';', i);
        continue;
      }
    }
    out.push_back(s[i]);
  }
  s.swap(out);
}

void DecodeEntities(char* text) {
  if (!text) return;
  char* src = strchr(text, '&');
  if (!src) return;
  char* dst = src;
  while (*src) {
    if (*src == '&') {
      int code = DecodeEntityChar(src + 1);
      if (code) {
        // UTF-8 is never longer than the entity it replaces ("&#N;" is 4).
        std::string ch;
        Utf8Append(ch, static_cast<uint32_t>(code));
        // dst never passes src, so the write cannot reach text still to be read: "&#8482;" gives
        // up 7 bytes and takes 3.
        memcpy(dst, ch.data(), ch.size());
        dst += ch.size();
        src = strchr(src, ';') + 1;
        continue;
      }
    }
    *dst++ = *src++;
  }
  *dst = '\0';
}
