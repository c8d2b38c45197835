// The reverse-DNS cache: which host name an IPv4 address resolved to, or
// that it could not be resolved, until an expiry time; kept across runs in
// the DNS cache file (the `dnrfile` setting). Names are stored in key form,
// labels reversed, as the client list keys its entries.
#pragma once

#include <cstddef>
#include <cstdint>

// Growth step of the item array.
constexpr int32_t kDNSListIncr = 1000;
// Longest host name taken from an answer or the cache file.
constexpr size_t kMaxHostNameLength = 253;
// Longest line the cache file reader takes; longer lines are skipped whole.
constexpr size_t kDNSCacheLineMax = 254;

struct DNSCacheItem {
  uint32_t address;  // first octet in the top byte
  const char* name;  // owned copy, or the shared empty text (unresolvable)
  int32_t expiry;    // time value
  int32_t next;      // next item of the chain, -1 at the end
};

class CKDNSCache {
 public:
  CKDNSCache(int32_t step, bool flag);
  ~CKDNSCache();
  CKDNSCache(const CKDNSCache&) = delete;
  CKDNSCache& operator=(const CKDNSCache&) = delete;

  // Appends an item; a null or empty name marks the address unresolvable.
  // Without an expiry text the item expires `dnr_expire` days from now.
  // Address 0 is not entered. 1 added, 0 not.
  int Add(uint32_t address, const char* name, const char* expiryText);
  // The newest name of the address ("" for unresolvable), or null.
  const char* Find(uint32_t address) const;
  // Writes the `dnrfile` file; returns the item count.
  int Save() const;
  // Reads the `dnrfile` file into the cache; returns the lines taken.
  int Load();

  int32_t Count() const { return count_; }
  const DNSCacheItem* Item(int32_t i) const { return i >= 0 && i < count_ ? &items_[i] : nullptr; }

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t step_;
  DNSCacheItem* items_ = nullptr;
  int32_t chains_[256];
  bool flag_;
};

// True for a host name that may become a client name, a cache line and a
// report file name: at most 253 characters of letters, digits, '-' and '_'
// in non-empty labels of at most 63 characters separated by single dots,
// at most 32 labels, and a top-level label that is not all digits (so its
// key form never reads as an address). keyForm: the name has its labels
// reversed, so the top-level label comes first.
bool IsSafeHostName(const char* name, bool keyForm);
