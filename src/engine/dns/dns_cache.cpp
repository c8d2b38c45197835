/*
 * Remembers reverse-DNS answers for IPv4 addresses in one growing array and carries them between
 * runs in a text file. Each item is also linked into one of 256 chains, picked by the address's
 * low byte, and the chains hold array indices rather than pointers so that they survive a move of
 * the array. Both Load and outside callers enter items through Add, which puts the newest at the
 * head of its chain, where Find meets it first. Items are not removed one by one: expired ones are
 * skipped when the file is read or written.
 */
#include "engine/dns/dns_cache.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/confined_output.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/ipv4.h"
#include "common/run_failures.h"
#include "engine/core/diagnostics.h"
#include "settings/settings_record.h"

namespace {

// The one text every unresolvable item points to.
const char kNoName[] = "";

const char kRule[] = "###############################################\n";

constexpr int kMaxLabels = 32;
constexpr size_t kMaxLabelLength = 63;

// Expiry times are kept in 32 bits. A time too far ahead becomes INT32_MAX instead of wrapping to
// a negative number that would look long expired.
int32_t ClampToTime(long long value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Reading stops at the first character that is no digit, and text without a number gives 0. Load
// lets an expiry of 0 in, but Save counts it as expired, so such an item lasts for this run only.
int32_t ParseExpiry(const char* text) {
  errno = 0;
  long long value = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE) value = value < 0 ? INT32_MIN : INT32_MAX;
  return ClampToTime(value);
}

bool AllDigits(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

// Walks the name once, checking each label as its dot or the final zero is reached. The first and
// last labels are remembered because either may be the top-level one, depending on keyForm.
bool IsSafeHostName(const char* name, bool keyForm) {
  if (!name || !name[0]) return false;
  const size_t length = std::strlen(name);
  if (length > kMaxHostNameLength) return false;
  int labels = 0;
  const char* label = name;
  const char* first = nullptr;
  size_t firstLength = 0;
  const char* last = nullptr;
  size_t lastLength = 0;
  for (const char* p = name;; ++p) {
    const char c = *p;
    if (c == '.' || c == 0) {
      const size_t n = static_cast<size_t>(p - label);
      // An empty label means a leading, doubled or trailing dot, so "a..b" and "example.com." are
      // both refused.
      if (n == 0 || n > kMaxLabelLength || ++labels > kMaxLabels) return false;
      if (!first) {
        first = label;
        firstLength = n;
      }
      last = label;
      lastLength = n;
      if (c == 0) break;
      label = p + 1;
      continue;
    }
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return keyForm ? !AllDigits(first, firstLength) : !AllDigits(last, lastLength);
}

// A step of 0 or less would keep Add from ever growing the array, so the default replaces it.
CKDNSCache::CKDNSCache(int32_t step, bool flag) : step_(step > 0 ? step : kDNSListIncr), flag_(flag) {
  // An empty chain is marked by -1, since 0 is the index of a real item.
  for (int32_t& head : chains_) head = -1;
}

CKDNSCache::~CKDNSCache() {
  // The test compares pointers, not text: unresolvable items share kNoName, which was not
  // allocated and must not be freed.
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i].name != kNoName) std::free(const_cast<char*>(items_[i].name));
  std::free(items_);
}

int CKDNSCache::Add(uint32_t address, const char* name, const char* expiryText) {
  // An address of 0 is a line or answer that did not parse: nothing to keep.
  if (address == 0) return 0;
  if (count_ == capacity_) {
    // Keeps capacity_ + step_ from overflowing the 32-bit index type.
    if (capacity_ > INT32_MAX - step_) return 0;
    const int32_t wanted = capacity_ + step_;
    auto* grown = static_cast<DNSCacheItem*>(
        EngineRealloc(items_, static_cast<size_t>(wanted) * sizeof(DNSCacheItem)));
    if (!grown) {
      ReportOutOfMemory("Could not duplicate DNS list", static_cast<long>(wanted));
      return 0;
    }
    // The members change only once the new block is there, so a failed allocation leaves the count
    // and capacity as they were.
    items_ = grown;
    capacity_ = wanted;
  }
  const char* stored = kNoName;
  if (name && name[0]) {
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(EngineRealloc(nullptr, length + 1));
    if (!copy) {
      ReportOutOfMemory("Could not duplicate DNS list", static_cast<long>(length + 1));
      return 0;
    }
    std::memcpy(copy, name, length + 1);
    stored = copy;
  }
  int32_t expiry;
  if (expiryText) {
    expiry = ParseExpiry(expiryText);
  } else {
    // The sum is done in 64 bits before clamping. With the time at 1,700,000,000 and 30 days to
    // keep, the item expires at 1,702,592,000.
    expiry = ClampToTime(static_cast<long long>(NowSeconds()) +
                         static_cast<long long>(gSettings.dnr_expire) * 86400LL);
  }
  DNSCacheItem& item = items_[count_];
  item.address = address;
  item.name = stored;
  item.expiry = expiry;
  item.next = chains_[address & 255];
  chains_[address & 255] = count_;
  ++count_;
  return 1;
}

// Null means the address is not known here, while "" means it is known to have no name; callers
// must keep the two apart. The expiry is not looked at. The text belongs to the cache and lives as
// long as it does.
const char* CKDNSCache::Find(uint32_t address) const {
  if (address == 0) return nullptr;
  for (int32_t i = chains_[address & 255]; i >= 0; i = items_[i].next)
    if (items_[i].address == address) return items_[i].name;
  return nullptr;
}

namespace {

// A web run's refusal (a link on the way) fails the run; elsewhere a cache
// that cannot be written is a warning: the report does not depend on it.
void TellSaveFailure(const char* path, int error) {
  if (IsOutputConfined()) ReportFailure(kExitOutput, "cannot write DNS cache", path, OutputErrorText(error));
  else ReportWarning("cannot save DNS cache", path, error ? std::strerror(error) : "write failed");
}

}  // namespace

// The returned count says nothing about success: it is the same after a failed save, and failures
// are told only through messages.
int CKDNSCache::Save() const {
  const char* path = gSettings.dnrfile;
  // Written beside the file and renamed over it, so a failed save never
  // leaves a cut-off cache behind.
  char temp[sizeof gSettings.dnrfile + 8];
  if (!path[0]) {
    // No file named and no home folder to put it in: never at the root.
    ReportWarning("DNS cache not saved", nullptr, "HOME is not set; name the cache file with -dnrfile");
    return count_;
  }
  FILE* f = nullptr;
  // A stop removes the temporary; the cache it would replace stays.
  int slot = -1;
  // snprintf returns the length it wanted to write, so a path that does not fit shows up here and
  // is not opened under a cut-off name.
  if (std::snprintf(temp, sizeof temp, "%s.tmp", path) < static_cast<int>(sizeof temp)) {
    slot = RegisterRunTemp(temp);
    f = OpenOutputStream(temp, "w+");
  } else {
    errno = ENAMETOOLONG;
  }
  if (!f) {
    TellSaveFailure(path, errno);
    ForgetRunTemp(slot);
    DebugPrintf("Saved DNR, total_ips=%d, names=%d, unresolved=%d, expired=%d", 0, 0, 0, 0);
    return count_;
  }
  const int32_t now = NowSeconds();
  std::fputs(kRule, f);
  std::fputs("# DNS Cache data file\n", f);
  std::fputs("# format: ipaddress,resolved_address,expire_unixtime\n", f);
  std::fprintf(f, "# saved time = %d\n", now);
  std::fputs(kRule, f);
  DebugPrintf("Saving %d DNR Lookups", count_);
  int written = 0, named = 0, unresolved = 0, expired = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const DNSCacheItem& item = items_[i];
    // An item that expires this very second is dropped here, although Load would still accept it.
    if (item.expiry <= now) {
      ++expired;
      continue;
    }
    char dotted[kIPv4TextSize];
    FormatIPv4(item.address, dotted);
    if (item.name[0]) {
      std::fprintf(f, "%s,%s,%d\n", dotted, item.name, item.expiry);
      ++named;
    } else {
      std::fprintf(f, "%s, ,%d\n", dotted, item.expiry);
      ++unresolved;
    }
    ++written;
  }
  std::fputs(kRule, f);
  std::fprintf(f, "# total addresses  = %d\n", written);
  std::fprintf(f, "# total resolved   = %d\n", named);
  std::fprintf(f, "# total unresolved = %d\n", unresolved);
  std::fputs(kRule, f);
  // Cleared so that an old value is not reported as the cause; a failure that sets no errno
  // becomes EIO below.
  errno = 0;
  // ferror also catches writes that failed earlier in the loop. fsync has the data on disk before
  // the rename, so the new name cannot end up on a file whose contents never arrived.
  bool ok = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0;
  int error = ok ? 0 : (errno ? errno : EIO);
  // The stream is closed whatever happened before, but its error counts only when nothing failed
  // earlier, so the first cause is the one reported.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && RenameOutput(temp, path) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    TellSaveFailure(path, error);
    RemoveOutput(temp);
    ForgetRunTemp(slot);
    DebugPrintf("Saved DNR, total_ips=%d, names=%d, unresolved=%d, expired=%d", 0, 0, 0, 0);
    return count_;
  }
  ForgetRunTemp(slot);
  DebugPrintf("Saved DNR, total_ips=%d, names=%d, unresolved=%d, expired=%d", written, named,
              unresolved, expired);
  return count_;
}

// Adds to what the cache already holds, without looking for duplicates; of two lines for one
// address the later one is found. Expired lines and lines that Add refuses are not in the result.
int CKDNSCache::Load() {
  const char* path = gSettings.dnrfile;
  FILE* f = path[0] ? std::fopen(path, "r") : nullptr;
  if (!f) {
    DebugPrintf("Loaded DNS, %d ips, %d names, expired=%d, total=%d", 0, 0, 0, count_);
    return 0;
  }
  DebugPrintf("Loading DNR File %s", path);
  const int32_t now = NowSeconds();
  int unresolved = 0, named = 0, expired = 0;
  char line[kDNSCacheLineMax + 2];
  while (std::fgets(line, sizeof line, f)) {
    size_t n = std::strlen(line);
    // A full buffer without a newline means the line goes on. The feof test lets through a last
    // line that merely lacks its newline.
    if (n > 0 && line[n - 1] != '\n' && !std::feof(f)) {
      // Longer than a cache line can be: skip it whole, never read its tail
      // as a line of its own.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      continue;
    }
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (line[0] == '#') continue;
    char* nameField = std::strchr(line, ',');
    if (!nameField) {
      // An address alone: unresolvable, with a fresh expiry.
      if (Add(ParseIPv4(line), nullptr, nullptr)) ++unresolved;
      continue;
    }
    *nameField++ = 0;
    // With no second comma expiryField stays null, and Add then gives the item a fresh expiry.
    char* expiryField = std::strchr(nameField, ',');
    if (expiryField) {
      *expiryField++ = 0;
      const int32_t expiry = ParseExpiry(expiryField);
      if (expiry > 0 && expiry < now) {
        ++expired;
        continue;
      }
    }
    const uint32_t address = ParseIPv4(line);
    if (nameField[0] == ' ' || nameField[0] == 0) {
      if (Add(address, nullptr, expiryField)) ++unresolved;
    } else if (IsSafeHostName(nameField, true)) {
      // The file holds names in key form, hence the true: the top-level label is checked at the
      // front.
      if (Add(address, nameField, expiryField)) ++named;
    } else {
      DebugPrintf("DNR cache: skipped a line with a bad name for %s", line);
    }
  }
  std::fclose(f);
  DebugPrintf("Loaded DNS, %d ips, %d names, expired=%d, total=%d", unresolved, named, expired, count_);
  return unresolved + named;
}
