// Where reverse DNS joins the counting of hits and the post-calculation:
// ResolveNewClients (one background step per hit) and ResolveDomainClients
// (after reading) come from the resolver.
#pragma once

#include "engine/classify.h"
#include "engine/dns_resolver.h"
#include "engine/process.h"
