// The language a PDF document declares (/Lang of its catalogue).
#pragma once

#include <string>

// The language tag (BCP 47) of a language file's name: "English" gives
// "en", "Deutsch" or "German" gives "de"; a name that is a tag already
// ("pt-BR") stands as it is. "" for a name it does not know.
std::string PDFLanguageTag(const char* languageName);
