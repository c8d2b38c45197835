// The statistics database: the analysed domains of a run (counters, every
// statistics list with its entries, histories, session records and entry
// counter maps) in one gzip stream, so that a later run can go on from them.
// All numbers are big-endian with their declared widths; doubles are IEEE
// 754, big-endian. The writer and the reader are each other's mirror.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

struct DomainStats;
struct StatList;

// Sizes of the fixed blocks of the file.
constexpr size_t kDatabaseMagicSize = 8;
constexpr size_t kDatabaseDomainBlockSize = 1056;
constexpr size_t kDatabaseTagSize = 16;
constexpr size_t kDatabaseListHeaderSize = 140;
constexpr size_t kDatabaseEntrySize = 84;
constexpr size_t kDatabaseTimeRecHeaderSize = 16;
constexpr size_t kDatabaseSessionRecSize = 48;
constexpr size_t kDatabaseClipRecSize = 60;
constexpr const char* kDatabaseVersion = "5.0";

// The one output stream of a save, open from the first SaveHostDatabase
// until CloseDatabase. Written only by the database writer.
struct DatabaseOutputState {
  gzFile stream = nullptr;
  char finalName[1024] = "";
  char tempName[1040] = "";
  bool failed = false;      // a write of this save failed: the final file is kept
  int error = 0;            // errno of the first failure, 0 when unknown
  int blocksWritten = 0;    // for the progress display
  int tempSlot = -1;        // the ".tmp", removed should the run be stopped
};
extern DatabaseOutputState DatabaseOutput;

// The file a database path names: its folder, then its file name as given,
// with ".vdb" added only to a name without an extension. Saving and loading
// both use it.
void MakeDatabaseFileName(const char* path, char* out, size_t size);

// The file a save of `name` replaces: through symbolic links (up to 40) to
// the file they point at, so that the link stays a link and every name of
// one database writes the same file. `name` itself when it is no link.
void ResolveDatabaseLink(const char* name, char* out, size_t size);
// Why the database file `name` cannot be saved over (a file without write
// permission, or in a folder the user cannot write), or nullptr when it can
// (also when it does not exist yet). The text stays valid until the next call.
const char* DatabaseWriteRefusal(const char* name);

// 1 when something is at the (token-expanded) path.
int DatabaseFileExists(const char* path);

// ---- Writing ----
// Saves one domain (all domains 0..highest) into the database named by
// path (".vdb" appended unless the file name holds it) and closes it; the
// previous file is replaced only when the whole save succeeded.
int SaveDatabaseFile(DomainStats* domain, const char* path);
int SaveDatabaseFiles(DomainStats* const* domains, int highest, const char* path);
// Writes one domain, opening the temporary file "<name>.tmp" on the first
// call (path tokens expanded). Without a path the file is named after the
// domain, as one safe file-name component. 1 written, 0 failed.
int SaveHostDatabase(DomainStats* domain, const char* path);
// One statistics block; nothing for no list or an empty list.
void SaveStatTable(StatList* list, gzFile stream, const char* tag);
// Closes the output; with rename not 0 (and no failed write) the temporary
// file replaces the final one, otherwise the temporary file is removed.
// Returns 1 when the final file was replaced.
int CloseDatabase(int rename);

// ---- Reading ----
// The stream of a statistics database positioned at its start, or none when
// the path is a URL, an archive, a bzip2 file or lacks the magic.
gzFile OpenDatabaseFile(const char* path);
int IsDatabaseFile(const char* path);
void CloseDatabaseStream(gzFile stream);
// Reads every domain of the stream into new domains from first_index on and
// adds their hits to *hit_total. Returns the last index used (first_index - 1
// when nothing was read), or -1 when the stream is not a sound database: a
// wrong magic, an unknown tag, a block cut short or a count out of range.
// On -1 nothing of this stream stays in DomainTable. Since first_index 0
// with nothing read also gives -1, `damaged` (when given) tells the two apart.
int LoadDatabase(gzFile stream, int first_index, int* hit_total, bool* damaged = nullptr);
