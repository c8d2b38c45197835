// What the engine, the shell and the servers use of report generation.
#pragma once

#include "reports/report_driver.h"
#include "reports/report_state.h"
#include "reports/report_utils.h"
