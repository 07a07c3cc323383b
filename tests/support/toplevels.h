#pragma once

#include <QString>

// What a test left behind: every top-level widget still alive, hidden or not, once deferred
// deletes have run, described by class and object name; "" when there is none.
QString leftTopLevels();

// Fails the current test when leftTopLevels() names anything; call it from cleanup().
void verifyNoTopLevels();
