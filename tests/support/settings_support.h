// Helpers of the settings tests: they look into the option table without
// applying anything.
#pragma once

namespace testsupport {

// Whether a row of the option table answers the option (with its '-' or
// '+').
bool IsKnownOption(const char* option);

}  // namespace testsupport
