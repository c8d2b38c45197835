// Many patterns looked for in one text at once, case folded: which pattern
// of a list comes first in list order among those the text holds, found in
// one pass over a lower-cased copy of the text (not one pass per pattern).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NoCasePatternSet {
  unsigned char lower[256];           // the folding used for both sides
  std::vector<std::string> patterns;  // folded; an empty one never matches
  // Patterns of two bytes or more by a hash of their first two bytes, and
  // one-byte patterns by their byte; each run of ids in list order.
  std::vector<uint32_t> pairStart, pairIds;
  std::vector<uint32_t> byteStart, byteIds;
};

// Builds the set from the patterns in list order, folding with the current
// locale's tolower (as StrFindNoCase does).
void BuildNoCasePatternSet(NoCasePatternSet* set, const std::vector<const std::string*>& patterns);
// The folded copy of a text the set searches.
void FoldText(const NoCasePatternSet& set, const char* text, std::string* out);
// The lowest index of a pattern found in the folded text, or -1; *at is
// where that pattern first occurs. Equal to asking StrFindNoCase for each
// pattern in turn and taking the first found.
int FindFirstPattern(const NoCasePatternSet& set, const std::string& folded, size_t* at);
