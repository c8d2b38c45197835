// Where reverse DNS joins the counting of hits and the post-calculation.
// Each function here does the least that keeps a run whole until the
// resolver is built; classification and post-calculation are real and come
// in through their own headers.
#pragma once

#include "engine/classify.h"
#include "engine/process.h"

struct DomainStats;

// One step of background reverse lookups for the domain's new clients.
void ResolveNewClients(DomainStats* domain);
// Resolves the names of the domain's clients before post-calculation.
void ResolveDomainClients(DomainStats* domain, int serverKind);
