#pragma once

#include <QLoggingCategory>

// The program's diagnostic lines: off unless asked for, e.g. QT_LOGGING_RULES="quarn.debug=true",
// so a terminal shows only real warnings.
Q_DECLARE_LOGGING_CATEGORY(lcQuarn)
