/*
 * A byte buffer that doubles as it fills, and a Base64 encoder that writes through it.
 * Base64EncodeLines sends its characters through AppendChar, which breaks lines by the buffer's
 * own count, so content already there shifts the breaks. The public functions do nothing on a null
 * buffer.
 */
#include "common/base64.h"

#include <cstdlib>

namespace {

bool Grow(ByteBuffer* b) {
  // Starting from 16 lets a zeroed buffer take bytes without ByteBufferInit, as realloc of null
  // allocates.
  size_t bigger = b->capacity ? b->capacity * 2 : 16;
  if (bigger < b->capacity) return false;
  void* p = std::realloc(b->data, bigger);
  // A failed realloc leaves the old block in place, so the buffer keeps its bytes and fields.
  if (!p) return false;
  b->data = static_cast<unsigned char*>(p);
  b->capacity = bigger;
  b->pos = b->count;
  return true;
}

void AppendChar(ByteBuffer* b, char c) {
  ByteBufferAppend(b, static_cast<unsigned char>(c));
  // The CR LF counts too: in an empty buffer the first line has 72 characters and the next 70,
  // from count 74 to 144.
  if (b->count % 72 == 0) {
    ByteBufferAppend(b, '\r');
    ByteBufferAppend(b, '\n');
  }
}

}  // namespace

int ByteBufferInit(ByteBuffer* buffer, size_t capacity) {
  if (!buffer) return 0;
  if (capacity == 0) capacity = 1;
  buffer->data = static_cast<unsigned char*>(std::malloc(capacity));
  buffer->capacity = buffer->data ? capacity : 0;
  buffer->pos = buffer->count = 0;
  if (buffer->data) buffer->data[0] = 0;
  return buffer->data ? 1 : 0;
}

int ByteBufferAppend(ByteBuffer* buffer, unsigned char byte) {
  if (!buffer) return 0;
  if (buffer->count >= buffer->capacity && !Grow(buffer)) return 0;
  buffer->data[buffer->pos++] = byte;
  buffer->count++;
  if (buffer->count == buffer->capacity) Grow(buffer);  // retried on the next append
  return 1;
}

void ByteBufferReset(ByteBuffer* buffer) {
  if (!buffer) return;
  buffer->count = buffer->pos = 0;
  if (buffer->data && buffer->capacity) buffer->data[0] = 0;
}

void ByteBufferRelease(ByteBuffer* buffer) {
  if (!buffer) return;
  std::free(buffer->data);
  *buffer = ByteBuffer{};
}

void Base64EncodeLines(ByteBuffer* buffer, const unsigned char* data, size_t length) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!buffer) return;
  size_t i = 0;
  for (; data && i + 3 <= length; i += 3) {
    // Three bytes make 24 bits, read as four 6-bit indexes: 1, 2, 3 gives "AQID".
    const unsigned v = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
    AppendChar(buffer, kAlphabet[(v >> 18) & 63]);
    AppendChar(buffer, kAlphabet[(v >> 12) & 63]);
    AppendChar(buffer, kAlphabet[(v >> 6) & 63]);
    AppendChar(buffer, kAlphabet[v & 63]);
  }
  if (data && i < length) {
    // One or two bytes remain, with zero bits in place of the missing ones: a single 1 gives
    // "AQ==".
    const bool two = length - i == 2;
    const unsigned v = (unsigned{data[i]} << 16) | (two ? unsigned{data[i + 1]} << 8 : 0u);
    AppendChar(buffer, kAlphabet[(v >> 18) & 63]);
    AppendChar(buffer, kAlphabet[(v >> 12) & 63]);
    AppendChar(buffer, two ? kAlphabet[(v >> 6) & 63] : '=');
    AppendChar(buffer, '=');
  }
  ByteBufferAppend(buffer, '\r');
  ByteBufferAppend(buffer, '\n');
}
