#pragma once

#include <QCoreApplication>
#include <QString>

#include "spreadsheetreader.h"
#include "statspipe.h"
#include "statsreader.h"

class QProcess;

// Reads a statistics file or a spreadsheet with the reader program beside the executable, so that
// no file, however damaged, can take down the window that holds unsaved work: the reader runs with
// bounded memory and time, and what it hands back is checked before it is used.
class StatsProcess
{
    Q_DECLARE_TR_FUNCTIONS(StatsProcess)

public:
    // As StatsReader::read, and like it meant for a worker thread: it waits for the reader.
    // vSheet: which sheet of a workbook, and the words that mean missing in it.
    static StatsReader::Result read(const QString& vPath, StatsTable& vTable, QString* vReason,
        const StatsReader::Progress& vProgress = StatsReader::Progress(),
        const SpreadsheetReader::Options& vSheet = SpreadsheetReader::Options());

    static QString program();
    // Tests put another program in its place or tighten the limits; 0 seconds is the default,
    // which grows with the file's size.
    static void setProgram(const QString& vPath);
    static void setLimits(int vMemoryMb, int vSeconds);

private:
    static StatsReader::Result listen(QProcess& vReader, StatsPipe::Decoder& vAnswer, int vSeconds,
        const StatsReader::Progress& vProgress, QString* vWhy);
    static bool takeAnswer(
        QProcess& vReader, StatsPipe::Decoder& vAnswer, StatsTable& vTable, QString* vWhy);
    static QString garbageReason();
    static QStringList arguments(const QString& vPath, int vMemoryMb, int vSeconds,
        const SpreadsheetReader::Options& vSheet);
};
