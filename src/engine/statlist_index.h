// The hash index of a statistics list and the position helpers the list's
// files share; not for use outside the list.
#pragma once

#include <cstdint>

#include "engine/statlist.h"

namespace statlist_detail {

// Index slots for a list of `entries`: a power of two, at most half full.
uint32_t IndexSizeFor(int64_t entries);
// Makes an index of `size` slots holding every used entry.
bool BuildIndex(StatList* list, uint32_t size);
// Enters the entry at `position` in the index.
void IndexInsert(StatList* list, int32_t position);
// The used entry at `index`, made current; null past used.
StatEntry* EntryAt(StatList* list, int32_t index);

}  // namespace statlist_detail
