#include "common/catalogue.h"

#include <cstring>

const int CatalogMonthIds[12] = {722, 698, 749, 602, 750, 724, 723, 603, 951, 799, 798, 648};

const char* GetCatalogString(int id) {
  if (id == 0) return nullptr;
  // The table is small and rarely read; a linear walk is enough.
  for (const CatalogueRow* row = MessageCatalogue; row->id != 0; ++row) {
    if (row->id == id) return row->text;
  }
  return nullptr;
}
