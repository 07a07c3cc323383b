#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "statstable.h"

// Reads an SPSS, Stata or SAS data file into a StatsTable with ReadStat. Holds no state of its
// own, so it may run on any thread.
class StatsReader
{
public:
    enum Result { Ok, Failed, Cancelled };
    // Told the share read so far (0 to 100); answers false to cancel.
    using Progress = std::function<bool(int vPercent)>;

    static QStringList patterns();
    static bool isStatsFile(const QString& vPath);

    // On failure vReason says why, in ReadStat's words where it had any. A table of more than
    // vMaxCells cells (0: any size) is refused as soon as the file shows it.
    static Result read(const QString& vPath, StatsTable& vTable, QString* vReason,
        const Progress& vProgress = Progress(), size_t vMaxCells = 0);
};
