#pragma once

#include <QByteArray>
#include <QString>

class QTemporaryDir;

// Writes a fixture file with exactly these bytes into the folder and returns its path.
QString writeFixture(const QTemporaryDir& vDir, const QString& vName, const QByteArray& vBytes);

// Reads a file's bytes back, or a null array when it cannot be read.
QByteArray readBytes(const QString& vPath);

// Every import test starts here: the default settings, a table with no rows and no names, and
// no missing-value code.
void resetImportState();

// The stand-in command-line tool built with the tests (see tools/standin.cpp).
QString standInToolPath();

// Puts an empty file as the default command-line tool where the settings controller looks for
// it, beside the running test program, and removes it again.
class DefaultTool
{
public:
    explicit DefaultTool(bool vPresent);
    ~DefaultTool();
    bool created = false;
};

// True when no process has this id any more, or only its zombie waits for a parent that may
// never reap it.
bool processGone(qint64 vPid);
