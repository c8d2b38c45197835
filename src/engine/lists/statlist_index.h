// The hash index of a statistics list and the position helpers the list's
// files share; not for use outside the list.
#pragma once

#include <cstdint>

#include "engine/lists/statlist.h"

namespace statlist_detail {

// Index slots for a list of `entries`: a power of two, at most half full.
uint32_t IndexSizeFor(int64_t entries);
// Makes an index of `size` slots holding every used entry.
bool BuildIndex(StatList* list, uint32_t size);
// Enters the entry at `position` in the index.
void IndexInsert(StatList* list, int32_t position);
// The used entry at `index`, made current; null past used.
StatEntry* EntryAt(StatList* list, int32_t index);

// The index slot a hash starts looking at.
inline uint32_t SlotOf(uint32_t hash, uint32_t size) { return StatIndexSlotOf(hash, size); }

// The entry of `hash`, made current: the current entry when it is that one,
// else through the index (rebuilt first when it waits for that); null when
// absent. For a list with entries. Inline: every hit looks up a dozen lists.
inline StatEntry* FindEntryByHash(StatList* list, uint32_t hash) {
  const int32_t current = list->current;
  if (current >= 0 && current < list->used && list->entries[current].hash == hash) return &list->entries[current];
  if (list->rebuild) RehashStatList(list);
  if (!list->index) return nullptr;
  for (uint32_t s = SlotOf(hash, list->indexSize);; s = (s + 1) & (list->indexSize - 1)) {
    const StatIndexSlot& slot = list->index[s];
    if (slot.position == 0) return nullptr;
    if (slot.hash == hash) {
      list->current = slot.position - 1;
      return &list->entries[slot.position - 1];
    }
  }
}

}  // namespace statlist_detail
