// A growable byte buffer and the Base64 encoder that fills it.
#pragma once

#include <cstddef>

struct ByteBuffer {
  unsigned char* data = nullptr;
  size_t capacity = 0;  // bytes allocated
  size_t pos = 0;       // write position
  size_t count = 0;     // bytes written
};

// Allocates the data (at least one byte) and empties the buffer; 0 without memory.
int ByteBufferInit(ByteBuffer* buffer, size_t capacity);

// Stores the byte; the capacity doubles when the count reaches it. Returns 0
// (and drops the byte) only when the buffer is full and cannot grow.
int ByteBufferAppend(ByteBuffer* buffer, unsigned char byte);

// Count 0, write position at the start, first byte 0.
void ByteBufferReset(ByteBuffer* buffer);

// Frees the data and zeroes the fields.
void ByteBufferRelease(ByteBuffer* buffer);

// Appends the Base64 form of the bytes; a CR LF follows every character that
// brings the buffer's count to a multiple of 72, and one always ends it.
void Base64EncodeLines(ByteBuffer* buffer, const unsigned char* data, size_t length);
