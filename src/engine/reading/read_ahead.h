// Reading ahead of a reader: a thread of its own calls a fill function
// (a read, a decompression) into a few blocks, which the reader takes in
// order. The fill function's end (0 or negative) is kept behind the last
// block, so the reader meets it only after every byte read before it.
#pragma once

// Reads up to size bytes into buffer: > 0 bytes read, 0 at the end,
// negative on an error. Called by the read-ahead thread, or by a take when
// no thread can be had; never by two at once.
using ReadAheadFill = int (*)(void* context, char* buffer, int size);

struct ReadAhead;

// Nothing is read until the first take. Blocks are block_size bytes.
ReadAhead* MakeReadAhead(ReadAheadFill fill, void* context, int block_size);

// Up to size bytes in order, > 0; or the fill's end result (0 or negative)
// with *end set once every block was taken. Starts the thread when none
// runs; where no thread can be had, fills the next block itself.
int TakeReadAhead(ReadAhead* ahead, char* buffer, int size, bool* end);

// As TakeReadAhead, but hands out the rest of the next block in place:
// *data stays valid until the next take or free.
int TakeReadAheadBlock(ReadAhead* ahead, const char** data, bool* end);

// Stops the thread once its fill in progress is done (the blocks read stay
// to be taken) and forgets an end of 0 that no take has met yet, so that
// the fill's state may be touched and the next take reads on.
void PauseReadAhead(ReadAhead* ahead);

// Stops the thread (a fill in progress finishes first), joins and frees.
void FreeReadAhead(ReadAhead* ahead);
