// Names interned per batch of list updates. The thread that fills a batch
// gives each distinct (list, name) an id, copies the name's text into the
// batch once and works out its 32-bit name hash once; the counting thread
// finds the entry of an id once per batch and counts every later update of
// that id straight into it, with no hash, copy or index look-up.
//
// The entry is still picked by the name hash alone, so names whose hashes
// are equal merge into one entry exactly as when each update is looked up.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct StatList;

class BatchNameIds {
 public:
  // The id of `name` for `list` in this batch (0, 1, ... in order of first
  // sight). A new name's text goes to the end of `text`; `*offset` is where
  // the batch holds it. With `hashGiven`, `*hash` is the caller's hash of
  // the name and is part of the key; otherwise it is set to HashitName of
  // the name.
  int32_t Intern(std::vector<char>& text, const StatList* list, const char* name, bool hashGiven, uint32_t* hash,
                 uint32_t* offset) {
    if (!hashGiven || stale_) return InternText(text, list, name, hashGiven, hash, offset);
    // A name with its hash given, met before: most of the calls, found
    // here without measuring the name.
    const uint32_t key = GivenKey(list, *hash);
    const size_t mask = slots_.size() - 1;
    size_t s = key & mask;
    for (; slots_[s].id1 != 0; s = (s + 1) & mask) {
      if (slots_[s].key != key) continue;
      const Name& n = names_[static_cast<size_t>(slots_[s].id1 - 1)];
      if (n.list == list && n.hashGiven && n.hash == *hash && strcmp(text.data() + n.offset, name) == 0) {
        *offset = n.offset;
        return slots_[s].id1 - 1;
      }
    }
    return Add(text, list, name, strlen(name), true, *hash, key, s, offset);
  }
  // Ids given since the last Clear.
  uint32_t Count() const { return static_cast<uint32_t>(names_.size()); }
  // Forgets every id; the batch's text is the caller's to clear.
  void Clear();

 private:
  struct Name {
    const StatList* list;
    uint32_t offset;
    uint32_t length;
    uint32_t hash;
    bool hashGiven;
  };
  // The key beside the id, so that a probe past another name reads no
  // Name.
  struct Slot {
    uint32_t key;
    int32_t id1;  // id + 1, 0 empty
  };
  static uint32_t GivenKey(const StatList* list, uint32_t hash) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const uint64_t h = ((reinterpret_cast<uintptr_t>(list) * kMul) ^ hash) * kMul;
    return static_cast<uint32_t>(h >> 32);
  }
  int32_t InternText(std::vector<char>& text, const StatList* list, const char* name, bool hashGiven,
                     uint32_t* hash, uint32_t* offset);
  int32_t Add(std::vector<char>& text, const StatList* list, const char* name, size_t length, bool hashGiven,
              uint32_t hash, uint32_t key, size_t slot, uint32_t* offset);
  void Grow();
  std::vector<Name> names_;
  std::vector<Slot> slots_;  // a power of two, at most half full
  bool stale_ = true;        // slots_ still hold the ids of the last batch
};
