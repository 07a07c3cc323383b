#pragma once

#include <QStringList>

class MainWindow;

// Everything start-up does between building the main window and running the event loop.
// Returns false when another instance took the file argument and this process should end.
bool startUp(MainWindow& vWindow, const QStringList& vArguments);
