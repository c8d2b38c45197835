// The table that compares the domains of a multi-domain run (the report of
// kind 'virt'): baseFile::WriteVirtualDomainTable, in vd_summary.cpp.
#pragma once

#include <cstdint>

// The name-cell colour of the domain at chain position `position` whose row
// is the `row`-th written (from 0): the bar colours in turn for the first 50
// positions, none (-1) after.
int32_t VirtualDomainNameColour(int position, int row);
