/*
 * Turns the name of a language file into a language tag for the PDF catalogue. A name that already
 * has the form of a tag is passed through; otherwise its letters are put in lower case and
 * compared with the beginnings listed in kNames. A missing or empty name counts as English, and an
 * unknown one gives an empty string.
 */
#include "pdf/pdf_language.h"

#include <cctype>
#include <cstring>

namespace {

// Names are compared byte for byte with lower-cased input, so an entry with a capital, blank or
// hyphen would never match.
struct LanguageName {
  const char* name;  // lower case, letters only
  const char* tag;
};

// English names and the languages' own, as language files are named.
constexpr LanguageName kNames[] = {
    {"english", "en"},     {"french", "fr"},      {"francais", "fr"},   {"german", "de"},
    {"deutsch", "de"},     {"spanish", "es"},     {"espanol", "es"},    {"italian", "it"},
    {"italiano", "it"},    {"brazilian", "pt-BR"}, {"portuguese", "pt"}, {"portugues", "pt"},
    {"dutch", "nl"},       {"nederlands", "nl"},  {"swedish", "sv"},    {"svenska", "sv"},
    {"danish", "da"},      {"dansk", "da"},       {"norwegian", "no"},  {"norsk", "no"},
    {"finnish", "fi"},     {"suomi", "fi"},       {"polish", "pl"},     {"polski", "pl"},
    {"czech", "cs"},       {"slovak", "sk"},      {"hungarian", "hu"},  {"magyar", "hu"},
    {"russian", "ru"},     {"ukrainian", "uk"},   {"greek", "el"},      {"turkish", "tr"},
    {"japanese", "ja"},    {"korean", "ko"},      {"chinese", "zh"},    {"catalan", "ca"},
    {"romanian", "ro"},    {"croatian", "hr"},    {"slovenian", "sl"},  {"serbian", "sr"},
    {"bulgarian", "bg"},   {"hebrew", "he"},      {"arabic", "ar"},     {"estonian", "et"},
    {"latvian", "lv"},     {"lithuanian", "lt"},  {"icelandic", "is"},  {"indonesian", "id"},
    {"thai", "th"},        {"vietnamese", "vi"},  {"welsh", "cy"},      {"irish", "ga"},
    {"basque", "eu"},      {"galician", "gl"},    {"afrikaans", "af"},  {"malay", "ms"},
};

// "pt-BR", "de", "zh-Hant": two or three letters, then parts of letters
// and digits after hyphens.
bool IsTag(const char* name) {
  // Only the form is tested, not whether the language exists: "xyz" passes, while "thai" has four
  // letters and goes to the table. "en-" fails because its last part is empty.
  size_t n = 0;
  while (std::isalpha(static_cast<unsigned char>(name[n]))) ++n;
  if (n < 2 || n > 3) return false;
  while (name[n] == '-') {
    size_t part = 0;
    ++n;
    while (std::isalnum(static_cast<unsigned char>(name[n]))) ++n, ++part;
    if (part < 2 || part > 8) return false;
  }
  return name[n] == '\0';
}

}  // namespace

std::string PDFLanguageTag(const char* languageName) {
  if (!languageName || !*languageName) return "en";
  if (IsTag(languageName)) return languageName;
  // "GermanSwiss", "Chinese_Simplified": the name the file begins with.
  std::string letters;
  for (const char* p = languageName; *p; ++p)
    if (std::isalpha(static_cast<unsigned char>(*p)))
      letters += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // The longest matching entry wins, whatever the order of the table: "Portuguese" begins with
  // both "portugues" and "portuguese", and the latter is taken. Input shorter than an entry does
  // not match it.
  const LanguageName* best = nullptr;
  for (const LanguageName& entry : kNames) {
    const size_t length = std::strlen(entry.name);
    if (letters.compare(0, length, entry.name) == 0 &&
        (!best || length > std::strlen(best->name)))
      best = &entry;
  }
  return best ? best->tag : "";
}
