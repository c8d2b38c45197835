#include "engine/run_seams.h"

// The domain steps of a run (CreateLogDomain and the rest) live with the hit
// preparation; only the input check waits for its stage here.
int FilterInputLogs(const char** /*names*/, int count, const char* /*database_path*/) { return count; }
