#include "engine/core/block_pool.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/diagnostics.h"

namespace {

// Big enough that slabs are rare, small enough for a run with few entries.
constexpr size_t kSlabBytes = 1 << 20;
// The slab's first bytes link it to the previous one.
constexpr size_t kSlabHeader = 16;

}  // namespace

void* PoolAlloc(BlockPool* pool) {
  if (void* block = pool->freeList) {
    pool->freeList = *static_cast<void**>(block);
    memset(block, 0, pool->blockSize);
    return block;
  }
  if (!pool->slab || pool->slabUsed + pool->blockSize > kSlabBytes) {
    // Slab memory comes zero-filled, so fresh blocks need no clearing.
    auto* slab = static_cast<char*>(EngineCalloc(1, kSlabBytes));
    if (!slab) return nullptr;
    *reinterpret_cast<void**>(slab) = pool->slabs;
    pool->slabs = slab;
    pool->slab = slab;
    pool->slabUsed = kSlabHeader;
  }
  void* block = pool->slab + pool->slabUsed;
  pool->slabUsed += pool->blockSize;
  return block;
}

void PoolFree(BlockPool* pool, void* block) {
  if (!block) return;
  *static_cast<void**>(block) = pool->freeList;
  pool->freeList = block;
}
