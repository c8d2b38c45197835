// HTML character entities of language texts, decoded to UTF-8.
#pragma once

#include <string>

// Builds the name and number lookup maps when they are empty.
void InitEntityMaps();

// The code point of the entity that starts `text` (the text after
// '&'), or 0 when the text starts no known entity.
int DecodeEntityChar(const char* text);

// Replaces every known entity of `s` by its UTF-8 character; unknown ones stay.
void DecodeEntitiesInString(std::string& s);

// The same for a NUL-terminated text, in place (the result never grows).
void DecodeEntities(char* text);
