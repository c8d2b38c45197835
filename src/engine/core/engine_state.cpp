/*
 * Defines and initialises the engine's process-wide state in one place, before any run uses it.
 * The block pools start with their block size and otherwise empty, one pair for each role that
 * allocates records. The two thread_local pointers give every new thread the shared pair until
 * that thread points them at pools of its own.
 */
#include "engine/core/engine_state.h"


std::atomic<int32_t> ProcessStatus{0};
OwnerThreadId RunThreadId{};
TableSizePresets TableSizes;
int64_t RunInputBytes = 0;
bool RunEndsProcess = false;
int32_t EngineAllocFailures = 0;
thread_local char DottedNameBuffer[16];
int32_t NoClientLines = 0;
ExtensionLookupTable ExtensionLookupTables[4];
uint32_t ExtensionTablesGeneration = 0;
BlockPool TimeRecPool{kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr};
BlockPool SessionRecPool{64, nullptr, nullptr, 0, nullptr};
// One initialiser per counting thread: an array element without one would be zero-filled and get a
// block size of 0.
BlockPool CountingTimeRecPools[kMaxCountingThreads] = {
    {kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr}, {kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr},
    {kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr}, {kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr}};
BlockPool CountingSessionRecPools[kMaxCountingThreads] = {
    {64, nullptr, nullptr, 0, nullptr}, {64, nullptr, nullptr, 0, nullptr},
    {64, nullptr, nullptr, 0, nullptr}, {64, nullptr, nullptr, 0, nullptr}};
BlockPool ClientTimeRecPool{kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr};
BlockPool ClientSessionRecPool{64, nullptr, nullptr, 0, nullptr};
BlockPool UrlTimeRecPool{kTimeRecBlockBytes, nullptr, nullptr, 0, nullptr};
BlockPool UrlSessionRecPool{64, nullptr, nullptr, 0, nullptr};
thread_local BlockPool* ThreadTimeRecPool = &TimeRecPool;
thread_local BlockPool* ThreadSessionRecPool = &SessionRecPool;
HitPreparationState HitPrep;
