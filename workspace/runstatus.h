#pragma once

#include "runner.h"

#include <QString>

// The words of the run status label: what is running now and how the last run ended.
namespace RunStatus {

QString running(qint64 vElapsedMs);
QString ended(const RunOutcome& vOutcome);
// A run that ended with a non-zero exit code is shown in red.
bool isAlarming(const RunOutcome& vOutcome);

} // namespace RunStatus
