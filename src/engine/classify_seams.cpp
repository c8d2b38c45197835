#include "engine/classify_seams.h"

void ResolveNewClients(DomainStats* /*domain*/) {}

void ResolveDomainClients(DomainStats* /*domain*/, int /*serverKind*/) {}
