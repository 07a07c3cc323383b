/*
 * Defines the category with info as its lowest level enabled by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcQuarn, "quarn", QtInfoMsg)
