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
                 uint32_t* offset);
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
    uint32_t keyHash;
    bool hashGiven;
  };
  void Grow();
  std::vector<Name> names_;
  std::vector<int32_t> slots_;  // id + 1, 0 empty; a power of two, at most half full
  bool stale_ = true;           // slots_ still hold the ids of the last batch
};
