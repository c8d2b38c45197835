// The built-in message catalogue: English status, progress and alert texts
// looked up by id (591 to 1096, with gaps).
#pragma once

#include <cstddef>

struct CatalogueRow {
  int id;
  const char* text;
};

// Read-only rows, ended by a row with id 0.
extern const CatalogueRow MessageCatalogue[];
// Number of text rows (the end row not counted).
extern const int MessageCatalogueCount;

// Catalogue ids of the month abbreviations "Jan" to "Dec".
extern const int CatalogMonthIds[12];

// The text of an id, or nullptr when the catalogue has no such id.
const char* GetCatalogString(int id);

// Copies the text of an id into dest (at most size - 1 characters, always
// terminated when size > 0). Returns 1, or 0 for an unknown id (dest is then
// made empty) or a missing destination.
int CopyCatalogString(int id, char* dest, size_t size);
