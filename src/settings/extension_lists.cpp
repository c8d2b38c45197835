/*
 * Fills, edits and writes lists of file extensions kept as fixed-size text slots. A list has no
 * stored length: the first empty slot ends it, and ExtensionCount finds the length by walking
 * there. The functions that change a list therefore put an empty slot behind the last entry. The
 * written form, a key and comma-separated extensions, uses the same commas that SetExtensionList
 * splits at.
 */
#include "settings/extension_lists.h"

#include <cstring>

namespace {

const char* const kPageExt[] = {".html", ".htm",  ".shtml", ".lhtml", ".htmls", ".phtml", ".dbm", ".ssi",
                                ".asp",  ".txt",  ".cgi",   ".pl",    ".exe",   ".dll",   ".tmpl", ".tpl",
                                ".cfm",  ".php3", ".php",   ".fcgi",  ".lasso", ".srch",  ".nclk", ".t",
                                ".taf",  ".qry",  ".flx",   ".acgi",  ".jsp",   ".swf",   nullptr};
const char* const kDownloadExt[] = {".zip", ".bin", ".sit", ".hqx", ".tar", ".exe", ".pdf", ".wrl", ".tgz",
                                    ".gz",  ".z",   ".rpm", ".arj", ".lha", ".rar", ".ps",  ".bz2", nullptr};
const char* const kAudioExt[] = {".mp3", ".ram", ".ra", ".wma", ".aiff", ".wav", ".mp2", ".ac3", ".vqf", nullptr};
const char* const kVideoExt[] = {".mov", ".asf", ".asx", ".wmv", ".rm",  ".qt",
                                 ".mpg", ".avi", ".m2v", ".m1v", ".vob", nullptr};

// The last slot is held back for the empty one that ends a full list.
constexpr int kMaxExtensions = kExtensionSlots - 1;

void StoreSlot(ExtensionList* list, int index, const char* text, size_t length) {
  if (length > kExtensionSlotSize - 1) length = kExtensionSlotSize - 1;
  std::memcpy(list->slot[index], text, length);
  list->slot[index][length] = '\0';
}

void CopyDefaults(ExtensionList* list, const char* const* defaults) {
  int n = 0;
  // A default table needs its closing nullptr and at most kMaxExtensions entries, since the loop
  // stops at nothing else.
  for (; defaults[n]; ++n) StoreSlot(list, n, defaults[n], std::strlen(defaults[n]));
  list->slot[n][0] = '\0';
}

}  // namespace

void SetDefaultExtensionLists(SettingsRecord* r) {
  if (!r) return;
  CopyDefaults(&r->page_ext, kPageExt);
  CopyDefaults(&r->download_ext, kDownloadExt);
  CopyDefaults(&r->audio_ext, kAudioExt);
  CopyDefaults(&r->video_ext, kVideoExt);
}

int ExtensionCount(const ExtensionList* list) {
  int n = 0;
  while (n < kMaxExtensions && list->slot[n][0]) ++n;
  return n;
}

void SetExtensionList(ExtensionList* list, const char* text) {
  if (!list || !text) return;
  int n = 0;
  const char* piece = text;
  // An empty text skips the loop and so empties the list. Blanks around a comma are kept as part
  // of the piece.
  if (*text) {
    while (n < kMaxExtensions) {
      const char* comma = std::strchr(piece, ',');
      size_t length = comma ? static_cast<size_t>(comma - piece) : std::strlen(piece);
      StoreSlot(list, n++, piece, length);
      if (!comma) break;
      piece = comma + 1;
    }
  }
  list->slot[n][0] = '\0';
}

void AddExtension(ExtensionList* list, const char* extension) {
  if (!list || !extension) return;
  int n = ExtensionCount(list);
  if (n >= kMaxExtensions) return;
  StoreSlot(list, n, extension, std::strlen(extension));
  // Slot n + 1 may still hold an entry of an earlier, longer list, which would count again without
  // this.
  list->slot[n + 1][0] = '\0';
}

void WriteExtensionList(FILE* file, const ExtensionList* list, const char* key) {
  if (!file || !list || !key) return;
  std::fprintf(file, "%s ", key);
  int n = ExtensionCount(list);
  for (int i = 0; i < n; ++i) std::fprintf(file, i ? ",%s" : "%s", list->slot[i]);
  std::fputc('\n', file);
}
