// HTML character entities of language texts, decoded to ISO 8859-1 bytes.
#pragma once

#include <string>

// Builds the name and number lookup maps when they are empty.
void InitEntityMaps();

// The byte code (1 to 255) of the entity that starts `text` (the text after
// '&'), or 0 when the text starts no known entity.
int DecodeEntityChar(const char* text);

// Replaces every known entity of `s` by its byte; unknown ones stay.
void DecodeEntitiesInString(std::string& s);

// The same for a NUL-terminated text, in place (the result never grows).
void DecodeEntities(char* text);
