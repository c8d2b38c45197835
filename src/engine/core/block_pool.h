// Fixed-size blocks carved from large slabs, for the small records a run
// makes by the million (time records, session records): no allocator call
// and no per-block header for each, and freed blocks are reused.
#pragma once

#include <cstddef>

struct BlockPool {
  size_t blockSize;   // bytes per block, a multiple of 16
  void* freeList;     // freed blocks, linked through their first bytes
  char* slab;         // current slab and how much of it is handed out
  size_t slabUsed;
  void* slabs;        // every slab, linked through its first bytes
};

// A zero-filled block of the pool's size; null when no slab could be had.
void* PoolAlloc(BlockPool* pool);
// Gives a block of this pool back (null is ignored).
void PoolFree(BlockPool* pool, void* block);
