// Helpers of the settings tests: they look into the option tables without
// applying anything.
#pragma once

namespace testsupport {

// Whether the dispatcher has a row or group row for the option (with its '-'
// or '+'), or the settings table a row; a name a group's prefix merely
// captures does not count.
bool IsKnownOption(const char* option);

}  // namespace testsupport
