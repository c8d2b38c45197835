// Literal-string escaping and HTML character entities of the PDF font.
#include <cstdio>
#include <cstring>

#include "pdf/pdf_font.h"

namespace {

// One table serves two lookups: EntityCode searches the names for "&copy;" and the numbers for
// "&#169;". The code need not equal the number: "shy" is 173 as a number but yields 055, the plain
// hyphen, and 8482 yields 0231, which is byte 153.
struct EntityRow {
  const char* name;  // null: known only by number
  int number;        // the numeric form "&#N;", 0: known only by name
  int code;          // the character in the document encoding (WinAnsi)
};

// The Latin-1 entities keep their code point; the rest are mapped to the
// nearest WinAnsi character.
constexpr EntityRow kEntities[] = {
    {"quot", 0, 042},    {"Dot", 0, 056},     {"iexcl", 161, 161}, {"cent", 162, 162},
    {"curren", 164, 164}, {"yen", 165, 165},  {"brvbar", 166, 166}, {"pound", 163, 163},
    {"sect", 167, 167},  {"uml", 168, 168},   {"copy", 169, 169},  {"ordf", 170, 170},
    {"laquo", 171, 171}, {"not", 172, 172},   {"shy", 173, 055},   {"reg", 174, 174},
    {"macr", 175, 175},  {"deg", 176, 176},   {"plusmn", 177, 177}, {"sup2", 178, 178},
    {"sup3", 179, 179},  {"acute", 180, 180}, {"micro", 181, 181}, {"para", 182, 182},
    {"middot", 183, 183}, {"cedil", 184, 184}, {"sup1", 185, 185}, {"ordm", 186, 186},
    {"raquo", 187, 187}, {"frac14", 188, 188}, {"frac12", 189, 189}, {"frac34", 190, 190},
    {"iquest", 191, 191}, {"Agrave", 192, 192}, {"Aacute", 193, 193}, {"Acirc", 194, 194},
    {"Atilde", 195, 195}, {"Auml", 196, 196}, {"Aring", 197, 197}, {"AElig", 198, 198},
    {"Ccedil", 199, 199}, {"Egrave", 200, 200}, {"Eacute", 201, 201}, {"Ecirc", 202, 202},
    {"Euml", 203, 203},  {"Igrave", 204, 204}, {"Iacute", 205, 205}, {"Icirc", 206, 206},
    {"Iuml", 207, 207},  {"Ntilde", 209, 209}, {"Ograve", 210, 210}, {"Oacute", 211, 211},
    {"Ocirc", 212, 212}, {"Otilde", 213, 213}, {"Ouml", 214, 214},  {"times", 215, 215},
    {"Oslash", 216, 216}, {"Ugrave", 217, 217}, {"Uacute", 218, 218}, {"Ucirc", 219, 219},
    {"Uuml", 220, 220},  {"Yacute", 221, 221}, {"THORN", 222, 222}, {"szlig", 223, 223},
    {"agrave", 224, 224}, {"aacute", 225, 225}, {"acirc", 226, 226}, {"atilde", 227, 227},
    {"auml", 228, 228},  {"aring", 229, 229}, {"aelig", 230, 230}, {"ccedil", 231, 231},
    {"egrave", 232, 232}, {"eacute", 233, 233}, {"ecirc", 234, 234}, {"euml", 235, 235},
    {"eth", 240, 240},   {"igrave", 236, 236}, {"iacute", 237, 237}, {"icirc", 238, 238},
    {"iuml", 239, 239},  {"ntilde", 241, 241}, {"ograve", 242, 242}, {"oacute", 243, 243},
    {"ocirc", 244, 244}, {"otilde", 245, 245}, {"ouml", 246, 246},  {"oslash", 248, 248},
    {"ugrave", 249, 249}, {"uacute", 250, 250}, {"ucirc", 251, 251}, {"uuml", 252, 252},
    {"yacute", 253, 253}, {"thorn", 254, 254}, {"yuml", 255, 255},  {nullptr, 8482, 0231},
};
// The array takes its size from its rows, so this count has to change together with a row added or
// removed.
static_assert(sizeof kEntities / sizeof kEntities[0] == 96);

// The code of the entity whose name (without "&" and ";") is `name`, or -1.
// Names are matched whole, so "&copyx;" or "&#1690;" are not taken for
// "&copy;" or "&#169;".
int EntityCode(std::string_view name) {
  if (name.empty()) return -1;
  if (name[0] == '#') {
    std::string_view digits = name.substr(1);
    // Seven digits reach at most 9999999, so the sum below cannot overflow an int. Leading zeros
    // count as digits but do no harm: "#0169" still gives 169.
    if (digits.empty() || digits.size() > 7) return -1;
    int number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      number = number * 10 + (c - '0');
    }
    // Zero marks the rows known only by name. Without the test for it, "&#0;" would match the
    // "quot" row and turn into a quotation mark.
    for (const EntityRow& row : kEntities)
      if (row.number == number && number != 0) return row.code;
    return -1;
  }
  // The comparison respects case, which the table relies on: "Agrave" is 192 and "agrave" is 224.
  // The row without a name is skipped because a string_view cannot be compared with a null
  // pointer.
  for (const EntityRow& row : kEntities)
    if (row.name && name == row.name) return row.code;
  return -1;
}

// The entity name after "&" up to ";" within the first ten characters.
bool EntityName(std::string_view chars, std::string_view& name) {
  // `chars` starts after the "&", so the ";" must be at index 0 to 9 and a name has at most nine
  // characters. "&;" gives an empty name, which EntityCode then refuses.
  size_t semi = chars.substr(0, 10).find(';');
  if (semi == std::string_view::npos) return false;
  name = chars.substr(0, semi);
  return true;
}

}  // namespace

// Makes text fit between the parentheses of a PDF literal string, which the caller writes. A bare
// parenthesis or backslash could end the string early or change the character after it. Bytes
// outside printable ASCII become octal, so the result is pure ASCII: byte 233 becomes \351.
std::string PDFFont::EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 10 + 1);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '(' || c == ')') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c > 126) {
      char oct[8];
      // The octal form has three digits in each case, so a digit that follows in the text is not
      // read as part of it: a line feed before "1" gives \0121.
      std::snprintf(oct, sizeof oct, "\\%03o", static_cast<unsigned>(c) & 0377u);
      out += oct;
    } else {
      out += ch;
    }
  }
  return out;
}

// Replaces the entities of kEntities in one pass from left to right. An entity that is unknown or
// lacks its ";" stays as it was, "&" included. Names missing from the table, such as "amp" and
// "lt", are left for DecodeBasicEntities.
void PDFFont::DecodeEntities(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  // This view stays valid because `text` is not changed before the swap at the end.
  std::string_view in(text);
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '&') {
      std::string_view name;
      if (EntityName(in.substr(i + 1), name)) {
        int code = EntityCode(name);
        if (code >= 0) {
          out += static_cast<char>(code);
          // Steps over the name and its "&" and ";": for "&copy;" that is 4 + 2 = 6 characters.
          i += name.size() + 2;
          continue;
        }
      }
    }
    out += in[i++];
  }
  text.swap(out);
}

// Decodes the four entities in kBasic, and a decoded character is not read again: "&amp;lt;"
// becomes "&lt;" and not "<".
void DecodeBasicEntities(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  static constexpr struct {
    const char* entity;
    char ch;
  } kBasic[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", ' '}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool done = false;
    if (text[i] == '&') {
      for (const auto& b : kBasic) {
        size_t n = std::strlen(b.entity);
        // compare() stops at the end of the text, so a cut-off "&am" is merely unequal and its
        // characters are copied unchanged.
        if (text.compare(i, n, b.entity) == 0) {
          out += b.ch;
          i += n;
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i++];
  }
  text.swap(out);
}
