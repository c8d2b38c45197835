// Helpers of the engine tests: they build what the program fills in its own
// way, so that a test can start from a known state.
#pragma once

#include <cstdint>

#include "engine/lists/domains.h"

namespace testsupport {

// Counts one more hit of the client value under the key (a value of 0 counts
// the hit only), as a run's stored entry map holds it.
void AddClientCounter(ClientCounterMap* map, uint32_t key, uint32_t value);

}  // namespace testsupport
