// Writing the statistics database: the magic, the domain block and one
// block per statistics list, every number byte by byte, big-endian.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/confined_output.h"
#include "common/run_failures.h"
#include "common/debuglog.h"
#include "common/paths.h"
#include "common/pathtokens.h"
#include "common/status.h"
#include "common/strings.h"
#include "engine/database/database.h"
#include "engine/database/database_layout.h"
#include "engine/lists/domains.h"
#include "engine/lists/statlist.h"
#include "settings/settings_record.h"

// Saves one or more domains as a gzip stream in a temporary file, which takes the place of the old
// database only when everything has succeeded. The state here is shared by the whole save: the
// first SaveHostDatabase opens the stream, later calls append their domain to it, and
// CloseDatabase finishes it and either renames or removes the file. A failed write is remembered
// here rather than returned by each helper, so it still counts when the file is closed. Saves must
// therefore not overlap, and each must end in CloseDatabase.
DatabaseOutputState DatabaseOutput;

namespace {

// The write of one block; a short write marks the whole save as failed.
void WriteBytes(gzFile stream, const void* data, size_t size) {
  if (size == 0) return;
  if (gzwrite(stream, data, static_cast<unsigned>(size)) != static_cast<int>(size)) {
    // Only the first failure sets the error code; later short writes in the same save must not
    // replace the original cause.
    if (!DatabaseOutput.failed) DatabaseOutput.error = errno;
    DatabaseOutput.failed = true;
  }
}

void WriteInt32(gzFile stream, int32_t value) {
  uint8_t b[4];
  PutBE32(b, value);
  WriteBytes(stream, b, sizeof b);
}

// The block is zeroed first and each name copied one byte short of its field, so an overlong name
// is cut but still ends in a zero byte, and unused bytes are written as zeros.
void FillDomainBlock(const DomainStats* d, uint8_t* b) {
  memset(b, 0, kDatabaseDomainBlockSize);
  memcpy(b + kDomainNameAt, d->name, strnlen(d->name, kDomainNameSize - 1));
  memcpy(b + kDomainDisplayNameAt, d->displayName, strnlen(d->displayName, kDomainDisplayNameSize - 1));
  PackFields<kDomainFields>(*d, b);
}

void FillListHeader(const StatList* l, uint8_t* b) {
  memset(b, 0, kDatabaseListHeaderSize);
  memcpy(b + kListLabelAt, l->label, strnlen(l->label, sizeof l->label - 1));
  PackFields<kListFields>(*l, b);
}

// The name bytes a text entry stores: its own length field is 16 bits.
size_t StoredNameLength(const StatEntry* e) {
  if (e->nameLength == kNamePackedAddress || !e->name) return 0;
  const size_t length = strlen(e->name);
  // The reader takes the length as a signed 16-bit number. A name of 40000 bytes would come back
  // as -25536 and be refused as damage, so longer names are cut to 32767 bytes.
  return length > 0x7FFF ? 0x7FFF : length;
}

// withSecond only sets a flag in the header. The caller must write the second history directly
// after this one, because the reader looks for it there.
void WriteTimeRec(gzFile stream, const TimeRec* rec, bool withSecond) {
  uint8_t header[kDatabaseTimeRecHeaderSize] = {};
  PutBE32(header + kTimeRecCountAt, rec->count);
  // The slot count is never written smaller than the item count; the reader uses it as a hint and
  // sizes its array by the items it reads.
  PutBE32(header + kTimeRecSlotsAt, rec->slots > rec->count ? rec->slots : rec->count);
  PutBE32(header + kTimeRecSecondAt, withSecond ? 1 : 0);
  WriteBytes(stream, header, sizeof header);
  for (int32_t i = 0; i < rec->count; ++i) {
    uint8_t item[kTimeItemSize] = {};
    PackFields<kTimeItemFields>(rec->items[i], item);
    WriteBytes(stream, item, sizeof item);
  }
}

void WriteSessionRec(gzFile stream, const SessionRec* s) {
  uint8_t b[kDatabaseSessionRecSize] = {};
  PackFields<kSessionFields>(*s, b);
  WriteBytes(stream, b, sizeof b);
  for (int32_t i = 0; i < s->eventCount; ++i) {
    uint8_t event[kSessionEventSize] = {};
    PackFields<kSessionEventFields>(s->events[i], event);
    WriteBytes(stream, event, sizeof event);
  }
}

void WriteClipRec(gzFile stream, const ClipRecord* c) {
  uint8_t b[kDatabaseClipRecSize] = {};
  PackFields<kClipFields>(*c, b);
  WriteBytes(stream, b, sizeof b);
}

// Keys ascending, values ascending: the order of the maps themselves.
void WriteClientMap(gzFile stream, const ClientCounterMap* map) {
  if (!map) {
    // A missing map is still written as zero keys. The reader expects a key count after every
    // entry of such a block and would otherwise take the next entry's bytes for it.
    WriteInt32(stream, 0);
    return;
  }
  WriteInt32(stream, static_cast<int32_t>(map->size()));
  for (const auto& [key, record] : *map) {
    WriteInt32(stream, static_cast<int32_t>(key));
    WriteInt32(stream, record.count);
    WriteInt32(stream, static_cast<int32_t>(record.values.size()));
    for (uint32_t value : record.values) WriteInt32(stream, static_cast<int32_t>(value));
  }
}

// Looks the entry up by its hash in the owning domain's map. Null means that nothing is stored for
// it, which WriteClientMap turns into an empty map.
const ClientCounterMap* StoredClientMap(const StatList* list, const StatEntry* e) {
  const DomainStats* d = list->owner;
  if (!d || !d->entryMap) return nullptr;
  auto it = d->entryMap->find(e->hash);
  return it == d->entryMap->end() ? nullptr : &it->second;
}

// Writes the fixed record, then the optional parts in the order ReadEntry takes them: name bytes,
// history, second history, session or clip, client map. Nothing marks where a part begins, so a
// change of order or condition here needs the same change in the reader.
void WriteEntry(gzFile stream, StatList* list, const StatEntry* e, bool withMap) {
  uint8_t b[kDatabaseEntrySize] = {};
  const bool packed = e->nameLength == kNamePackedAddress;
  const size_t nameLength = StoredNameLength(e);
  // The name field holds the address itself for a packed entry, otherwise 1, which tells the
  // reader that a name exists. Length 0xFFFF reads back as -1 and marks the packed case.
  PutBE32(b + kEntryNameAt, packed ? static_cast<int32_t>(e->address) : 1);
  PutBE16(b + kEntryNameLengthAt, packed ? static_cast<uint16_t>(0xFFFF) : static_cast<uint16_t>(nameLength));
  PackFields<kEntryFields>(*e, b);
  // The flags are worked out from what the entry really holds, and the same values decide below
  // what is written, so a flag can't announce a record that does not follow.
  const bool history = list->historyFlags != 0 && e->history;
  const bool second = history && (list->historyFlags & kHistorySecond) && e->history->second;
  const bool session = (list->detailMode == kDetailSession && e->session) ||
                       (list->detailMode == kDetailClip && e->clip);
  PutBE32(b + kEntryHistoryFlagAt, history ? 1 : 0);
  PutBE32(b + kEntryDetailFlagAt, session ? 1 : 0);
  WriteBytes(stream, b, sizeof b);
  // Lists with borrowed names store no bytes here even though the length field is filled; the
  // reader restores those names from fixed tables or the owning list.
  if ((list->nameMode == kNameCopy || list->nameMode == kNamePackIPv4) && !packed && nameLength > 0)
    WriteBytes(stream, e->name, nameLength);
  if (history) {
    WriteTimeRec(stream, e->history, second);
    if (second) WriteTimeRec(stream, e->history->second, false);
  }
  if (session && list->detailMode == kDetailSession) WriteSessionRec(stream, e->session);
  if (session && list->detailMode == kDetailClip) WriteClipRec(stream, e->clip);
  if (withMap) WriteClientMap(stream, StoredClientMap(list, e));
}

}  // namespace

// An empty list leaves no trace in the file, not even its tag. The list is not const because its
// label is rewritten from the tag before the header is filled.
void SaveStatTable(StatList* list, gzFile stream, const char* tag) {
  if (!list || !stream || !tag || list->used <= 0 || !list->entries) return;
  char tagBlock[kDatabaseTagSize] = {};
  // Five characters of prefix and at most ten of the tag leave room for the closing zero. The
  // reader accepts a shortened tag because it matches leading parts of the known names.
  snprintf(tagBlock, sizeof tagBlock, "STAT-%.10s", tag);
  WriteBytes(stream, tagBlock, sizeof tagBlock);
  snprintf(list->label, sizeof list->label, "(%.13s)", tag);
  uint8_t header[kDatabaseListHeaderSize];
  FillListHeader(list, header);
  WriteBytes(stream, header, sizeof header);
  DebugPrintf("saving %d records into %s...", list->used, tag);
  ShowProgressStatus(DatabaseOutput.blocksWritten * 100 / 40, nullptr);
  ++DatabaseOutput.blocksWritten;
  const bool weekdays = StrICompare(tag, "wkday") == 0 && list->used == 7;
  const bool withMap = DatabaseBlockHasClientMap(tag);
  for (int32_t i = 0; i < list->used; ++i) {
    // Turns the list's order, which starts at the configured first day, into a file order starting
    // at Sunday. With weekstartday 1, record 0 comes from position 6 and record 1 from position 0.
    // LoadStatBlock uses the same formula to undo it.
    const int32_t position = weekdays ? (i - gSettings.weekstartday % 7 + 7) % 7 : i;
    WriteEntry(stream, list, &list->entries[position], withMap);
  }
}

// The path matters only when no stream is open yet; with one open, the domain is appended to that
// file. Returns 1 only if no write has failed since the file was opened.
int SaveHostDatabase(DomainStats* domain, const char* path) {
  if (!domain) return 0;
  char text[300];
  snprintf(text, sizeof text, "Saving host %s", domain->name);
  ShowProgressStatus(0, text);
  DatabaseOutputState& out = DatabaseOutput;
  if (!out.stream) {
    char name[kPathTokenBufferSize];
    if (path && path[0]) {
      snprintf(name, sizeof name, "%s", path);
      ExpandPathTokens(name, out.finalName, sizeof out.finalName);
    } else {
      // A domain name may come from log data: it stays one file name here.
      char safe[kDomainNameSize];
      MakeSafeDomainName(domain->name, safe, sizeof safe);
      snprintf(out.finalName, sizeof out.finalName, "%s.vdb", safe);
    }
    // Saved beside the file a link points at: the link stays as it is.
    char target[sizeof out.finalName];
    // Resolved before the temporary name is built, so that the temporary file lies in the real
    // file's folder and the final rename stays within one directory.
    ResolveDatabaseLink(out.finalName, target, sizeof target);
    memcpy(out.finalName, target, sizeof target);
    static_assert(sizeof out.tempName >= sizeof out.finalName + 4, "the temporary name must hold .tmp");
    const size_t final_length = strnlen(out.finalName, sizeof out.finalName - 1);
    memcpy(out.tempName, out.finalName, final_length);
    // Five bytes, because the closing zero is copied along with the suffix.
    memcpy(out.tempName + final_length, ".tmp", 5);
    out.failed = false;
    out.error = 0;
    out.blocksWritten = 0;
    // A temporary file left by a killed run is simply written over.
    ForgetRunTemp(out.tempSlot);
    out.tempSlot = RegisterRunTemp(out.tempName);
    // Opened through the confinement of a web run (a plain open otherwise).
    const int fd = OpenOutputFd(out.tempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // The new file keeps the old one's owner (where the process may set
    // it) and mode: a private database stays private.
    struct stat old;
    if (fd >= 0 && stat(out.finalName, &old) == 0 && S_ISREG(old.st_mode)) {
      // If the full change of owner is refused, the group alone is tried. Failing both is only
      // logged, unlike a failed mode change, which ends the save. The owner comes first because
      // changing it can clear special mode bits.
      if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        DebugPrintf("Cannot give %s the owner of %s", out.tempName, out.finalName);
      if (fchmod(fd, old.st_mode & 07777) != 0) {
        out.error = errno;
        close(fd);
        RemoveOutput(out.tempName);
        ShowMessage("Cannot open database %s", out.tempName);
        return 0;
      }
    }
    out.stream = fd < 0 ? nullptr : gzdopen(fd, "wb");
    if (!out.stream) {
      out.error = errno;
      // A failed gzdopen leaves the descriptor with the caller; after a successful one, gzclose
      // closes it.
      if (fd >= 0) close(fd);
      ShowMessage("Cannot open database %s", out.tempName);
      return 0;
    }
  }
  char magic[kDatabaseMagicSize + 1];
  snprintf(magic, sizeof magic, "VXDB%s", kDatabaseVersion);
  // The magic opens every domain, not just the file. The reader finds the next host by meeting it
  // where a block tag would stand.
  WriteBytes(out.stream, magic, kDatabaseMagicSize);
  uint8_t block[kDatabaseDomainBlockSize];
  FillDomainBlock(domain, block);
  WriteBytes(out.stream, block, sizeof block);
  for (const DatabaseBlock& b : kDatabaseBlocks) {
    if (b.weekdayList) {
      for (StatList* list : domain->wdays) SaveStatTable(list, out.stream, b.tag);
    } else {
      SaveStatTable(domain->*(b.list), out.stream, b.tag);
    }
  }
  return out.failed ? 0 : 1;
}

// A zero rename discards the save. Returns 1 only when the new file has taken the final name.
int CloseDatabase(int rename) {
  DatabaseOutputState& out = DatabaseOutput;
  DebugLog("Database closing");
  if (!out.stream) {
    DebugLog("? not open");
    return 0;
  }
  // Closing flushes the data zlib still buffers, so a full disk may show up only here; the result
  // has to be checked before any rename.
  if (gzclose(out.stream) != Z_OK) {
    if (!out.failed) out.error = errno;
    out.failed = true;
  }
  out.stream = nullptr;
  DebugLog("Database closed");
  int replaced = 0;
  // On disk before it replaces the old file, which stays until the rename:
  // a crash leaves the one or the other, whole.
  if (rename && !out.failed) {
    // gzclose has already closed the descriptor, so the file is opened again just to sync it.
    int fd = OpenOutputFd(out.tempName, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0 || ::fsync(fd) != 0) {
      out.error = errno;
      out.failed = true;
    }
    if (fd >= 0) ::close(fd);
  }
  if (rename && !out.failed) {
    if (RenameOutput(out.tempName, out.finalName) != 0) {
      out.error = errno;
    } else {
      DebugPrintf("renaming %s to %s", out.tempName, out.finalName);
      replaced = 1;
    }
  }
  // A save that did not complete never replaces the database it was for.
  if (!replaced) RemoveOutput(out.tempName);
  ForgetRunTemp(out.tempSlot);
  out.tempSlot = -1;
  return replaced;
}

// Follows links one step at a time and leaves the last name reached in out. A link to a file that
// does not exist yet yields that file's name. The limit of 40 steps ends a circle of links.
void ResolveDatabaseLink(const char* name, char* out, size_t size) {
  if (!out || size == 0) return;
  snprintf(out, size, "%s", name ? name : "");
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return;
    char target[4096];
    const ssize_t n = readlink(out, target, sizeof target - 1);
    if (n <= 0) return;
    target[n] = '\0';
    std::string next;
    if (target[0] == '/') {
      next = target;
    } else {
      // A relative target is taken from the link's own folder.
      const char* slash = strrchr(out, '/');
      // For a link /data/cur.vdb pointing to old/a.vdb, the kept part is /data/ and the result
      // /data/old/a.vdb.
      next = slash ? std::string(out, static_cast<size_t>(slash - out + 1)) + target : std::string(target);
    }
    if (next.size() >= size) return;  // too long to name: the link's name stays
    snprintf(out, size, "%s", next.c_str());
  }
}

// Null means no objection, also when the file does not exist yet. The text lies in a per-thread
// buffer that the next refusal on that thread overwrites.
const char* DatabaseWriteRefusal(const char* name) {
  static thread_local char reason[200];
  if (!name || !name[0]) return nullptr;
  char file[kPathTokenBufferSize];
  ResolveDatabaseLink(name, file, sizeof file);
  struct stat st;
  if (stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // A file without any write permission is frozen, for every user.
  if ((st.st_mode & 0222) == 0 || access(file, W_OK) != 0) {
    snprintf(reason, sizeof reason, "the file is not writable (mode %04o); it is left as it was",
             static_cast<unsigned>(st.st_mode & 07777));
    return reason;
  }
  char folder[kPathTokenBufferSize];
  PathDirPart(file, folder);
  // The save creates and renames a file in this folder, which needs both write and search
  // permission there, whatever the file's own mode allows.
  if (access(folder[0] ? folder : ".", W_OK | X_OK) != 0) {
    snprintf(reason, sizeof reason, "its folder is not writable (%s); it is left as it was", strerror(errno));
    return reason;
  }
  return nullptr;
}

void MakeDatabaseFileName(const char* path, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!path || strlen(path) >= kPathTokenBufferSize) return;
  char folder[kPathTokenBufferSize];
  PathDirPart(path, folder);
  const char* file = PathFileName(path);
  // The name given is used as it is; only a name without an extension
  // (no '.' after its first character) gets ".vdb".
  const char* dot = file[0] ? strrchr(file + 1, '.') : nullptr;
  if (dot)
    snprintf(out, size, "%s%s", folder, file);
  else
    snprintf(out, size, "%s%s.vdb", folder, file);
}

int SaveDatabaseFile(DomainStats* domain, const char* path) {
  if (!path || strlen(path) >= kPathTokenBufferSize) return 0;
  char name[kPathTokenBufferSize + 8];
  MakeDatabaseFileName(path, name, sizeof name);
  const int saved = SaveHostDatabase(domain, name);
  // The save's result serves as the rename flag, so a failed save removes its temporary file and
  // the old database stays.
  return CloseDatabase(saved);
}

// Puts all domains into one file; highest is itself a valid index, and empty slots are skipped.
// The first failure drops the whole file, and with no domain at all nothing is replaced and 0 is
// returned.
int SaveDatabaseFiles(DomainStats* const* domains, int highest, const char* path) {
  if (!domains || !path || strlen(path) >= kPathTokenBufferSize) return 0;
  char name[kPathTokenBufferSize + 8];
  MakeDatabaseFileName(path, name, sizeof name);
  int saved = 0;
  for (int i = 0; i <= highest; ++i) {
    if (!domains[i]) continue;
    saved = SaveHostDatabase(domains[i], name);
    if (!saved) break;
  }
  return CloseDatabase(saved);
}
