/*
 * Counts client hits in a map by key, and does nothing when the map is null.
 */
#include "support/engine_support.h"

namespace testsupport {

void AddClientCounter(ClientCounterMap* map, uint32_t key, uint32_t value) {
  if (!map) return;
  ClientCounterRecord& record = (*map)[key];
  ++record.count;
  if (value != 0) record.values.insert(value);
}

}  // namespace testsupport
