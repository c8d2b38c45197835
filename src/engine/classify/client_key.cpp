#include "engine/classify/client_key.h"

#include <cctype>
#include <cstring>

#include "common/strings.h"
#include "engine/reading/logentry.h"

namespace {

constexpr int kMaxDots = 31;
constexpr size_t kMaxLabel = 254;

// Appends [start, start + length) to out at *n, bounded.
void Append(char* out, size_t outSize, size_t* n, const char* start, size_t length) {
  if (*n + 1 >= outSize) return;
  size_t room = outSize - 1 - *n;
  if (length > room) length = room;
  memcpy(out + *n, start, length);
  *n += length;
  out[*n] = 0;
}

// Labels of a dotted text: their starts and lengths, at most kMaxDots + 1.
int SplitLabels(const char* text, const char** starts, size_t* lengths) {
  int count = 0;
  const char* p = text;
  while (count < kMaxDots) {
    const char* dot = strchr(p, '.');
    if (!dot) break;
    starts[count] = p;
    lengths[count++] = static_cast<size_t>(dot - p);
    p = dot + 1;
  }
  starts[count] = p;
  lengths[count++] = strlen(p);
  return count;
}

}  // namespace

char* ReverseDottedName(const char* text, char* out, size_t outSize) {
  if (!out || outSize == 0) return out;
  out[0] = 0;
  if (!text) return out;
  if (strchr(text, '=')) {
    StrCopyBounded(out, text, outSize - 1);
    return out;
  }
  const char* starts[kMaxDots + 1];
  size_t lengths[kMaxDots + 1];
  const int count = SplitLabels(text, starts, lengths);
  size_t n = 0;
  for (int i = count - 1; i >= 0; --i) {
    if (lengths[i] <= kMaxLabel) Append(out, outSize, &n, starts[i], lengths[i]);
    if (i > 0) Append(out, outSize, &n, ".", 1);
  }
  return out;
}

char* ArpaNameToAddress(const char* text, char* out, size_t outSize) {
  if (!out || outSize == 0) return out;
  out[0] = 0;
  if (!text) return out;
  const char* starts[kMaxDots + 1];
  size_t lengths[kMaxDots + 1];
  const int count = SplitLabels(text, starts, lengths);
  size_t n = 0;
  for (int i = count - 1, taken = 0; i >= 0 && taken < 4; --i, ++taken) {
    if (taken > 0) Append(out, outSize, &n, ".", 1);
    Append(out, outSize, &n, starts[i], lengths[i]);
  }
  return out;
}

bool NormalizeClientName(LogEntry* entry, char* key, size_t keySize) {
  char* client = entry ? entry->client : nullptr;
  if (!client || !client[0]) {
    // The hit has no client: it must not count on the previous line's one.
    key[0] = 0;
    return false;
  }
  size_t length = strlen(client);
  // Nearly every client has no colon at all: its one search finds none.
  const char* colon = static_cast<const char*>(memchr(client, ':', length));
  if (colon && memchr(colon + 1, ':', length - static_cast<size_t>(colon + 1 - client))) {
    // An IPv6 address is its own key; "[addr]:port" loses the brackets and port.
    if (client[0] == '[') {
      char* close = strchr(client, ']');
      const size_t inner = close ? static_cast<size_t>(close - client - 1) : length - 1;
      memmove(client, client + 1, inner);
      client[inner] = 0;
    }
    StrCopyBounded(key, client, keySize - 1);
    return false;
  }
  if (client[length - 1] == '.') client[--length] = 0;
  // A port: the colon (the only one) within the last six characters.
  const size_t from = length > 6 ? length - 6 : 0;
  if (colon && static_cast<size_t>(colon - client) >= from && static_cast<size_t>(colon - client) < length) {
    length = static_cast<size_t>(colon - client);
    client[length] = 0;
  }
  bool address = false;
  if (length > 0 && isdigit(static_cast<unsigned char>(client[0]))) {
    // Only a text with a '-' can hold the arpa suffix: a plain address is
    // not searched for it.
    char* arpa = memchr(client, '-', length) ? strstr(client, ".in-addr.arpa") : nullptr;
    if (arpa) {
      *arpa = 0;
      char dotted[64];
      ArpaNameToAddress(client, dotted, sizeof dotted);
      // The address is never longer than the name it came from.
      StrCopyBounded(client, dotted, strlen(client));
      length = strlen(client);
      address = true;
    } else {
      address = isdigit(static_cast<unsigned char>(client[length - 1])) != 0;
    }
  }
  if (address) {
    // The client's length is known: copied without measuring it again.
    const size_t n = length < keySize - 1 ? length : keySize - 1;
    memcpy(key, client, n);
    key[n] = 0;
  } else {
    ReverseDottedName(client, key, keySize);
  }
  return address;
}
