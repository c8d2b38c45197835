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

// Catalogue ids of the month abbreviations "Jan" to "Dec".
extern const int CatalogMonthIds[12];

// The text of an id, or nullptr when the catalogue has no such id.
const char* GetCatalogString(int id);
